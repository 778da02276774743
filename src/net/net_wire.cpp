// The layout of each message in its frame, the checked reader, and the invitation code's text.
#include "net/net_wire.h"

#include <algorithm>

#include "net/net_crypto.h"

namespace {

// Builds a message's bytes in order; every multi-byte number goes out big-endian, high byte first,
// which is the order TReader reads them back in.
class TWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v >> 8));
        U8(static_cast<uint8_t>(v));
    }
    // Two U16 calls, so 0x01020304 becomes the bytes 01 02 03 04.
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v >> 16));
        U16(static_cast<uint16_t>(v));
    }
    template <std::size_t N>
    void Array(const std::array<uint8_t, N>& a) {
        bytes_.insert(bytes_.end(), a.begin(), a.end());
    }
    // A text of at most `limit` bytes after a length byte; longer ones are cut at a character.
    void Text(const std::string& text, std::size_t limit) {
        // Backs up from the cut while the byte at the cut is a UTF-8 continuation byte, so no
        // character is split. With limit 64 and a two-byte character in bytes 63 and 64, n goes
        // from 64 to 63 and that character is dropped whole.
        std::size_t n = std::min(text.size(), limit);
        while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) {
            --n;
        }
        // The callers' limits are 64 and 200, so n always fits the single length byte.
        U8(static_cast<uint8_t>(n));
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Moves the bytes out, leaving the writer empty.
    TBytes Take() { return std::move(bytes_); }

private:
    TBytes bytes_;
};

// Reads fields from a payload; every read checks the end first.
class TReader {
public:
    // Borrows the bytes without copying, so they must outlive the reader; after any false return
    // the position is of no further use and the caller abandons the whole message.
    TReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool U8(uint8_t& v) {
        if (at_ + 1 > size_) {
            return false;
        }
        v = data_[at_++];
        return true;
    }
    bool U16(uint16_t& v) {
        uint8_t hi = 0;
        uint8_t lo = 0;
        if (!U8(hi) || !U8(lo)) {
            return false;
        }
        // Big-endian, the mirror of TWriter::U16.
        v = static_cast<uint16_t>(hi << 8 | lo);
        return true;
    }
    bool U32(uint32_t& v) {
        uint16_t hi = 0;
        uint16_t lo = 0;
        if (!U16(hi) || !U16(lo)) {
            return false;
        }
        v = uint32_t(hi) << 16 | lo;
        return true;
    }
    template <std::size_t N>
    bool Array(std::array<uint8_t, N>& a) {
        // The whole array must be present; nothing is copied from a short payload.
        if (at_ + N > size_) {
            return false;
        }
        std::copy(data_ + at_, data_ + at_ + N, a.begin());
        at_ += N;
        return true;
    }
    bool Text(std::string& text, std::size_t limit) {
        uint8_t n = 0;
        // Refuses a length over the field's limit even when the bytes are there, and any length
        // that runs past the payload.
        if (!U8(n) || n > limit || at_ + n > size_) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        // The bytes are consumed before the check, which is harmless because a false return ends
        // the whole parse.
        return IsCleanText(text);
    }
    // ParsePayload uses this to refuse bytes left over after the last field.
    bool AtEnd() const { return at_ == size_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The only offers a Move may carry.
bool ValidOffer(uint8_t offer) {
    return offer == 2 || offer == 6 || offer == 12;
}

// Accepts 0 to 10 and 255; any other level makes the message malformed.
bool ValidLevel(uint8_t level) {
    return level <= 10 || level == 255;
}

// Relies on TRefusal's values running without gaps from Version to Quit, 1 to 7.
bool ValidReason(uint8_t reason) {
    return reason >= static_cast<uint8_t>(TRefusal::Version) &&
           reason <= static_cast<uint8_t>(TRefusal::Quit);
}

// The fields of a message of a known type; false when they do not fit its layout.
bool ReadFields(TReader& in, TMessage& m) {
    // Scratch space for bytes that are checked before being cast to an enum or bool.
    uint8_t byte = 0;
    switch (m.Type) {
    case TMessageType::Hello:
        if (!in.U16(m.Version)) {
            return false;
        }
        // A Hello of another version is read no further: its version is all this copy needs.
        if (m.Version != NetProtocolVersion) {
            return true;
        }
        // The purpose byte must be Join (0) or Resume (1) before it is cast.
        if (!in.U8(byte) || byte > 1 || !in.Array(m.Nonce)) {
            return false;
        }
        m.Purpose = static_cast<THelloPurpose>(byte);
        // Only a Resume carries a session id, matching what EncodeFrame writes.
        return m.Purpose == THelloPurpose::Join || in.Array(m.SessionId);
    case TMessageType::Challenge:
        if (!in.U16(m.Version)) {
            return false;
        }
        // Like a Hello, a Challenge of another version is read no further than its version.
        return m.Version != NetProtocolVersion || in.Array(m.Nonce);
    case TMessageType::Proof:
        return in.Array(m.Mac);
    case TMessageType::Welcome:
        // A Welcome must offer at least one game and a starter choice of 0 to 2. Reads stop at the
        // first failure, so later fields keep their defaults.
        if (!in.Array(m.Mac) || !in.Array(m.SessionId) || !in.U16(m.Games) || m.Games == 0 ||
            !in.U8(byte) || byte > 2) {
            return false;
        }
        m.Starter = static_cast<TStarterChoice>(byte);
        // Any bit other than NetRuleHintsAllowed makes the Welcome malformed.
        if (!in.U8(m.Rules) || (m.Rules & ~NetRuleHintsAllowed) != 0) {
            return false;
        }
        return in.U8(m.Level) && ValidLevel(m.Level) && in.Text(m.Text, MaxNameBytes);
    case TMessageType::Intro:
        return in.U8(m.Level) && ValidLevel(m.Level) && in.Text(m.Text, MaxNameBytes);
    case TMessageType::Refuse:
    case TMessageType::Abort:
        if (!in.U8(byte) || !ValidReason(byte)) {
            return false;
        }
        m.Reason = static_cast<TRefusal>(byte);
        return in.Text(m.Text, MaxTextBytes);
    case TMessageType::Commit:
    case TMessageType::Reveal:
        // Commit and Reveal share one layout of 2 + 2 + 32 bytes.
        return in.U16(m.Game) && in.U16(m.Round) && in.Array(m.Value);
    case TMessageType::Move:
        return in.U16(m.Game) && in.U16(m.Round) && in.U8(m.Offer) && ValidOffer(m.Offer) &&
               in.U8(m.Distance) && m.Distance >= 1 && m.Distance <= 3;
    case TMessageType::UndoAsk:
        return in.U16(m.Game) && in.U16(m.Round);
    case TMessageType::UndoAnswer:
        // The answer byte must be exactly 0 or 1.
        if (!in.U16(m.Game) || !in.U16(m.Round) || !in.U8(byte) || byte > 1) {
            return false;
        }
        m.Agreed = byte == 1;
        return true;
    case TMessageType::Goodbye:
        return in.U16(m.Game);
    case TMessageType::Ping:
    case TMessageType::Sync:
        return in.U32(m.Count);
    }
    // Reached only for a type outside the switch, which KnownType already keeps out of
    // ParsePayload.
    return false;
}

// Any byte may be cast to the enum; the switch then accepts only the named values, so 0x07 or 0x17
// return false.
bool KnownType(uint8_t type) {
    switch (static_cast<TMessageType>(type)) {
    case TMessageType::Hello:
    case TMessageType::Challenge:
    case TMessageType::Proof:
    case TMessageType::Welcome:
    case TMessageType::Refuse:
    case TMessageType::Intro:
    case TMessageType::Commit:
    case TMessageType::Reveal:
    case TMessageType::Move:
    case TMessageType::Goodbye:
    case TMessageType::Abort:
    case TMessageType::UndoAsk:
    case TMessageType::UndoAnswer:
    case TMessageType::Ping:
    case TMessageType::Sync:
        return true;
    }
    return false;
}

} // namespace

// Accepts printable ASCII and well-formed UTF-8 for characters from U+00A0 upward; an empty text
// passes.
bool IsCleanText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 0x80) {
            // C0 controls 0x00 to 0x1F, and DEL.
            if (c < 0x20 || c == 0x7F) {
                return false;
            }
            ++i;
            continue;
        }
        // The shortest form only, no surrogates, nothing past U+10FFFF.
        std::size_t extra = c >= 0xC2 && c <= 0xDF   ? 1
                            : c >= 0xE0 && c <= 0xEF ? 2
                            : c >= 0xF0 && c <= 0xF4 ? 3
                                                     : 0;
        // The last continuation byte sits at i + extra, so that index must lie inside the text.
        if (extra == 0 || i + extra >= text.size()) {
            return false;
        }
        // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
        // For C3 A9, code starts as 0x03 and becomes 0x03 << 6 | 0x29 = 0xE9.
        uint32_t code = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<uint8_t>(text[i + k]);
            if ((t & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (t & 0x3F);
        }
        // Two-byte forms need no test here, because the lead-byte range already rules out overlong
        // ones.
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        // C1 control characters are no more welcome than C0 ones.
        if (code >= 0x80 && code < 0xA0) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Writes the type byte, then the fields in the order ReadFields reads them. The largest layout is
// a Refuse or Abort with 200 text bytes: 1 + 1 + 1 + 200 = 203 payload bytes, so every frame stays
// within MaxFrameBytes.
TBytes EncodeFrame(const TMessage& m) {
    TWriter out;
    out.U16(0); // the length, filled in below
    out.U8(static_cast<uint8_t>(m.Type));
    switch (m.Type) {
    case TMessageType::Hello:
        out.U16(m.Version);
        out.U8(static_cast<uint8_t>(m.Purpose));
        out.Array(m.Nonce);
        if (m.Purpose == THelloPurpose::Resume) {
            out.Array(m.SessionId);
        }
        break;
    case TMessageType::Challenge:
        out.U16(m.Version);
        out.Array(m.Nonce);
        break;
    case TMessageType::Proof:
        out.Array(m.Mac);
        break;
    case TMessageType::Welcome:
        out.Array(m.Mac);
        out.Array(m.SessionId);
        out.U16(m.Games);
        out.U8(static_cast<uint8_t>(m.Starter));
        out.U8(m.Rules);
        out.U8(m.Level);
        out.Text(m.Text, MaxNameBytes);
        break;
    case TMessageType::Intro:
        out.U8(m.Level);
        out.Text(m.Text, MaxNameBytes);
        break;
    case TMessageType::Refuse:
    case TMessageType::Abort:
        out.U8(static_cast<uint8_t>(m.Reason));
        out.Text(m.Text, MaxTextBytes);
        break;
    case TMessageType::Commit:
    case TMessageType::Reveal:
        out.U16(m.Game);
        out.U16(m.Round);
        out.Array(m.Value);
        break;
    case TMessageType::Move:
        out.U16(m.Game);
        out.U16(m.Round);
        out.U8(m.Offer);
        out.U8(m.Distance);
        break;
    case TMessageType::UndoAsk:
    case TMessageType::UndoAnswer:
        out.U16(m.Game);
        out.U16(m.Round);
        if (m.Type == TMessageType::UndoAnswer) {
            out.U8(m.Agreed ? 1 : 0);
        }
        break;
    case TMessageType::Goodbye:
        out.U16(m.Game);
        break;
    case TMessageType::Ping:
    case TMessageType::Sync:
        out.U32(m.Count);
        break;
    }
    TBytes frame = out.Take();
    // The length counts the type byte and the fields but not the header: a Ping is 1 + 4 bytes, so
    // its frame starts 00 05.
    const std::size_t length = frame.size() - FrameHeaderBytes;
    frame[0] = static_cast<uint8_t>(length >> 8);
    frame[1] = static_cast<uint8_t>(length);
    return frame;
}

// Clears the message first, so fields of an earlier message cannot linger in one whose layout
// skips them.
std::optional<std::string> ParsePayload(const uint8_t* data, std::size_t size, TMessage& message) {
    if (size == 0) {
        return "an empty message";
    }
    // Checked before anything else, so ReadFields only ever sees a named type.
    if (!KnownType(data[0])) {
        return "a message of unknown type " + std::to_string(data[0]);
    }
    message = TMessage{};
    message.Type = static_cast<TMessageType>(data[0]);
    // The fields start after the type byte.
    TReader in(data + 1, size - 1);
    // A Hello or Challenge of another version may be laid out otherwise after its version.
    const bool otherVersion =
        (message.Type == TMessageType::Hello || message.Type == TMessageType::Challenge);
    // Trailing bytes are refused, except after a Hello or Challenge of another version, whose
    // remaining bytes may follow a layout this copy does not know.
    if (!ReadFields(in, message) ||
        (!in.AtEnd() && !(otherVersion && message.Version != NetProtocolVersion))) {
        return "a message of type " + std::to_string(data[0]) + " that does not fit its layout";
    }
    return std::nullopt;
}

// Once a fault is recorded, incoming bytes are dropped.
void TFrameReader::Feed(const uint8_t* data, std::size_t size) {
    if (!error_.empty()) {
        return;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

// Frees the buffer, so a faulted reader holds no memory and InFrame reports false; every later
// Next returns Fault.
TFrameReader::TResult TFrameReader::Fail(std::string error) {
    error_ = std::move(error);
    buffer_.clear();
    buffer_.shrink_to_fit();
    return TResult::Fault;
}

// Consumes at most one frame per call, so callers loop until NeedMore or Fault. A frame stays in
// the buffer until it parses, which keeps bytes that arrive in pieces across calls.
TFrameReader::TResult TFrameReader::Next(TMessage& message) {
    if (!error_.empty()) {
        return TResult::Fault;
    }
    if (buffer_.size() < FrameHeaderBytes) {
        return TResult::NeedMore;
    }
    // Big-endian: header bytes 01 F4 give 500, which is accepted; 02 01 give 513, which is
    // refused. A length of 0 cannot even hold the type byte.
    const std::size_t length = std::size_t(buffer_[0]) << 8 | buffer_[1];
    // The length is judged before the rest arrives, so an endless message is refused at once.
    if (length == 0 || length > MaxFrameBytes) {
        return Fail("a message of " + std::to_string(length) + " bytes (at most " +
                    std::to_string(MaxFrameBytes) + " are allowed)");
    }
    if (buffer_.size() < FrameHeaderBytes + length) {
        return TResult::NeedMore;
    }
    if (auto error = ParsePayload(buffer_.data() + FrameHeaderBytes, length, message)) {
        return Fail(*error);
    }
    // Only the parsed frame is removed; bytes of the next frame stay for the next call.
    buffer_.erase(buffer_.begin(),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(FrameHeaderBytes + length));
    return TResult::Message;
}

namespace {

// Base32: each character carries five bits, given by its index in this string.
constexpr std::string_view Base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::string_view InvitationPrefix = "DRELK-";
// The first byte of every invitation; DecodeInvitation refuses any other value.
constexpr uint8_t InvitationFormat = 1;

// Two bytes of a SHA-256 digest of the body, so an altered code slips through only when those 16
// bits happen to match.
std::array<uint8_t, 2> CheckSum(const TBytes& bytes) {
    const TDigest digest =
        Sha256({std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
    return {digest[0], digest[1]};
}

} // namespace

// The layout is the format byte, a family byte (6 for a 16-byte address, else 4), the address, the
// port big-endian, a 32-byte fingerprint, a 16-byte secret, then the check sum. An IPv4 invitation
// is 58 bytes, or 464 bits, which gives 93 letters; an IPv6 one is 70 bytes, exactly 112 letters.
std::string EncodeInvitation(const TInvitation& invitation) {
    TBytes bytes;
    bytes.push_back(InvitationFormat);
    bytes.push_back(invitation.Address.size() == 16 ? 6 : 4);
    bytes.insert(bytes.end(), invitation.Address.begin(), invitation.Address.end());
    bytes.push_back(static_cast<uint8_t>(invitation.Port >> 8));
    bytes.push_back(static_cast<uint8_t>(invitation.Port));
    bytes.insert(bytes.end(), invitation.Fingerprint.begin(), invitation.Fingerprint.end());
    bytes.insert(bytes.end(), invitation.Secret.begin(), invitation.Secret.end());
    const auto check = CheckSum(bytes);
    bytes.insert(bytes.end(), check.begin(), check.end());

    std::string letters;
    // Holds bits not yet emitted in its low end. Bits never exceeds 12, so whatever shifts off the
    // top of the uint32 has already been emitted.
    uint32_t buffer = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        buffer = buffer << 8 | b;
        bits += 8;
        while (bits >= 5) {
            letters += Base32Alphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // The last 1 to 4 bits are padded on the right with zeros into one more letter. With 464 bits,
    // 92 letters leave 4 bits, which become the 93rd letter.
    if (bits > 0) {
        letters += Base32Alphabet[(buffer << (5 - bits)) & 31];
    }
    std::string code(InvitationPrefix);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // A dash after every fourth letter: 93 letters make 23 dashes and a last group of one
        // letter.
        if (i > 0 && i % 4 == 0) {
            code += '-';
        }
        code += letters[i];
    }
    return code;
}

// Returns nothing for any character outside the alphabet, for a wrong format, family or length, or
// for a check sum mismatch.
std::optional<TInvitation> DecodeInvitation(std::string_view code) {
    std::string letters;
    for (char c : code) {
        // Separators and white space are skipped wherever they appear.
        if (c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        letters += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        // A valid code is at most 117 letters counting the prefix, so anything over 200 is refused
        // before decoding.
        if (letters.size() > 200) {
            return std::nullopt;
        }
    }
    // Dashes are already gone, so the prefix shows as its five bare letters. Format byte 1 has its
    // first five bits zero, so a valid code's data starts with 'A' and is never taken for the
    // prefix.
    if (letters.rfind("DRELK", 0) == 0) {
        letters.erase(0, 5);
    }
    TBytes bytes;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : letters) {
        const auto at = Base32Alphabet.find(c);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        // Keeps at most 16 bits, enough because bits stays under 13. Fewer than eight bits left at
        // the end are padding and are dropped: 93 letters give 465 bits, which is 58 bytes and one
        // spare bit.
        buffer = (buffer << 5 | static_cast<uint32_t>(at)) & 0xFFFF;
        bits += 5;
        if (bits >= 8) {
            bytes.push_back(static_cast<uint8_t>(buffer >> (bits - 8)));
            bits -= 8;
        }
    }
    // Makes sure the family byte exists before it is read.
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    const std::size_t addressBytes = bytes[1] == 6 ? 16 : bytes[1] == 4 ? 4 : 0;
    // Format and family bytes, address, port, fingerprint, secret and check sum: 58 bytes for
    // IPv4, 70 for IPv6.
    const std::size_t expected = 2 + addressBytes + 2 + 32 + 16 + 2;
    if (bytes[0] != InvitationFormat || addressBytes == 0 || bytes.size() != expected) {
        return std::nullopt;
    }
    // The check sum covers everything before its own two bytes, as in EncodeInvitation.
    const TBytes body(bytes.begin(), bytes.end() - 2);
    const auto check = CheckSum(body);
    if (check[0] != bytes[expected - 2] || check[1] != bytes[expected - 1]) {
        return std::nullopt;
    }
    TInvitation invitation;
    auto at = bytes.begin() + 2;
    invitation.Address.assign(at, at + static_cast<std::ptrdiff_t>(addressBytes));
    at += static_cast<std::ptrdiff_t>(addressBytes);
    // Big-endian, as written.
    invitation.Port = static_cast<uint16_t>(at[0] << 8 | at[1]);
    at += 2;
    std::copy(at, at + 32, invitation.Fingerprint.begin());
    at += 32;
    std::copy(at, at + 16, invitation.Secret.begin());
    return invitation;
}
