// The messages' frames and their reader, the invitation code, and the values both copies draw.
#include <gtest/gtest.h>

#include <set>

#include "net/net_wire.h"
#include "net/offer_rounds.h"

namespace {

// Each type gets its shared fields filled with distinct byte patterns and its own fields set to
// values that test their encoding. 513 and 0x01020304 differ in every byte, so a swapped byte
// order would not survive the round trip. 255 is the top of a byte, and the Welcome text holds
// multi-byte UTF-8 characters.
TMessage Sample(TMessageType type) {
    TMessage m;
    m.Type = type;
    for (std::size_t i = 0; i < 32; ++i) {
        m.Nonce[i] = static_cast<uint8_t>(i + 1);
        m.Mac[i] = static_cast<uint8_t>(200 - i);
        m.Value[i] = static_cast<uint8_t>(i * 7);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        m.SessionId[i] = static_cast<uint8_t>(0xA0 + i);
    }
    // Proof carries nothing beyond the shared fields, so its case sets nothing more.
    switch (type) {
    case TMessageType::Hello:
        m.Version = NetProtocolVersion;
        m.Purpose = THelloPurpose::Resume;
        break;
    case TMessageType::Challenge:
        m.Version = NetProtocolVersion;
        break;
    case TMessageType::Welcome:
        m.Games = 300;
        m.Starter = TStarterChoice::Guest;
        m.Rules = NetRuleHintsAllowed;
        m.Level = 6;
        m.Text = "Zoë Ørsted";
        break;
    case TMessageType::Intro:
        m.Level = 255;
        m.Text = "Guest";
        break;
    case TMessageType::Refuse:
    case TMessageType::Abort:
        m.Reason = TRefusal::CodeUsed;
        m.Text = "This invitation has already been used";
        break;
    case TMessageType::Commit:
    case TMessageType::Reveal:
        m.Game = 513;
        m.Round = 77;
        break;
    case TMessageType::Move:
        m.Game = 2;
        m.Round = 41;
        m.Offer = 12;
        m.Distance = 3;
        break;
    case TMessageType::Goodbye:
        m.Game = 9;
        break;
    case TMessageType::UndoAsk:
    case TMessageType::UndoAnswer:
        m.Game = 3;
        m.Round = 18;
        // UndoAsk carries false and UndoAnswer true, so both values of the flag are encoded.
        m.Agreed = type == TMessageType::UndoAnswer;
        break;
    case TMessageType::Ping:
    case TMessageType::Sync:
        m.Count = 0x01020304;
        break;
    case TMessageType::Proof:
        break;
    }
    return m;
}

// All fifteen message types; the round-trip test expects exactly this many messages back from the
// joined stream.
const TMessageType AllTypes[] = {
    TMessageType::Hello,  TMessageType::Challenge, TMessageType::Proof,      TMessageType::Welcome,
    TMessageType::Refuse, TMessageType::Intro,     TMessageType::Commit,     TMessageType::Reveal,
    TMessageType::Move,   TMessageType::Goodbye,   TMessageType::Abort,      TMessageType::Ping,
    TMessageType::Sync,   TMessageType::UndoAsk,   TMessageType::UndoAnswer,
};

// The frames are joined in AllTypes order into one stream, as a peer would send them back to back.
TBytes AllFrames() {
    TBytes all;
    for (TMessageType type : AllTypes) {
        const TBytes frame = EncodeFrame(Sample(type));
        all.insert(all.end(), frame.begin(), frame.end());
    }
    return all;
}

// Reads messages until the reader stops yielding one, then returns its error text. The round-trip
// test shows this text is empty when every frame read cleanly.
std::string ReadError(const TBytes& bytes) {
    TFrameReader reader;
    reader.Feed(bytes);
    TMessage m;
    while (reader.Next(m) == TFrameReader::TResult::Message) {
    }
    return reader.Error();
}

} // namespace

TEST(NetWire, EveryMessageComesBackAsItWasSentHoweverTheBytesAreCut) {
    const TBytes all = AllFrames();
    // Every cut of the stream into two parts gives the same messages with the same bytes.
    for (std::size_t cut = 0; cut <= all.size(); cut += 3) {
        // A fresh reader for each cut point. Cut 0 feeds nothing first, so the reader must yield
        // no message from an empty buffer and then read everything from the second feed. The step
        // of 3 still lands cuts inside length prefixes, type bytes and payloads.
        TFrameReader reader;
        reader.Feed(all.data(), cut);
        std::vector<TMessage> got;
        TMessage m;
        while (reader.Next(m) == TFrameReader::TResult::Message) {
            got.push_back(m);
        }
        // The second feed appends to whatever partial frame the first left buffered.
        reader.Feed(all.data() + cut, all.size() - cut);
        while (reader.Next(m) == TFrameReader::TResult::Message) {
            got.push_back(m);
        }
        ASSERT_EQ(reader.Error(), "") << "cut at " << cut;
        ASSERT_EQ(got.size(), std::size(AllTypes)) << "cut at " << cut;
        // After the last frame no partial frame may remain buffered.
        EXPECT_FALSE(reader.InFrame());
        // Encoding what was read must give back the original bytes, so decoding drops nothing that
        // encoding writes.
        TBytes again;
        for (const TMessage& message : got) {
            const TBytes frame = EncodeFrame(message);
            again.insert(again.end(), frame.begin(), frame.end());
        }
        ASSERT_EQ(again, all) << "cut at " << cut;
    }
}

TEST(NetWire, TheReaderRefusesWhatDoesNotFitAndReadsNothingAfter) {
    const TBytes move = EncodeFrame(Sample(TMessageType::Move));
    // Copies the Move frame with one byte replaced. Its bytes are a two-byte length, the type, two
    // bytes each of game and round, then the offer at 7 and the distance at 8.
    auto with = [&move](std::size_t at, uint8_t value) {
        TBytes b = move;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* What;
        TBytes Bytes;
        const char* Error;
    };
    // Raising the length's low byte by one and appending a zero gives a complete frame whose
    // payload is one byte longer than a Move's.
    TBytes longer = move;
    longer[1] = static_cast<uint8_t>(longer[1] + 1);
    longer.push_back(0);
    // The first entries fault on the length or type alone: {0x02, 0x01} is a big-endian length of
    // 513, one over the limit, and 0xAB in the junk frame is type 171. Errors name the type by
    // number: 18 is Move, 6 Intro, 22 UndoAnswer and 4 Welcome.
    const Case cases[] = {
        {"a length past the limit",
         {0x02, 0x01},
         "a message of 513 bytes (at most 512 are allowed)"},
        {"an endless length",
         {0xFF, 0xFF, 0x12},
         "a message of 65535 bytes (at most 512 are allowed)"},
        {"no payload", {0x00, 0x00}, "a message of 0 bytes"},
        {"junk", {0x00, 0x03, 0xAB, 0xCD, 0xEF}, "a message of unknown type 171"},
        {"an offer that does not exist", with(7, 14), "a message of type 18 that does not fit"},
        {"a distance of four", with(8, 4), "a message of type 18 that does not fit"},
        {"a byte too many", longer, "a message of type 18 that does not fit"},
        {"a name with a control character",
         [] {
             TMessage intro = Sample(TMessageType::Intro);
             intro.Text = "a\nb";
             return EncodeFrame(intro);
         }(),
         "a message of type 6 that does not fit"},
        {"an answer to an undo that is neither yes nor no",
         [] {
             TBytes answer = EncodeFrame(Sample(TMessageType::UndoAnswer));
             // Offset 7 follows the length, type, game and round; it holds the agreed flag, which
             // may only be 0 or 1.
             answer[2 + 1 + 2 + 2] = 2;
             return answer;
         }(),
         "a message of type 22 that does not fit"},
        {"a house rule this version does not know",
         [] {
             TBytes welcome = EncodeFrame(Sample(TMessageType::Welcome));
             // After the length, type, proof, session id, games and starter.
             welcome[2 + 1 + 32 + 16 + 2 + 1] |= 0x02;
             return welcome;
         }(),
         "a message of type 4 that does not fit"},
        {"a name that is not UTF-8",
         [] {
             TMessage intro = Sample(TMessageType::Intro);
             intro.Text = "\xC0\xAF";
             return EncodeFrame(intro);
         }(),
         "a message of type 6 that does not fit"},
    };
    // Each case is followed by a good Move, and the second Next must still report Fault, so a
    // reader stays stopped after one bad frame.
    for (const Case& c : cases) {
        TBytes bytes = c.Bytes;
        // A good message after the fault is not read.
        bytes.insert(bytes.end(), move.begin(), move.end());
        TFrameReader reader;
        reader.Feed(bytes);
        TMessage m;
        EXPECT_EQ(reader.Next(m), TFrameReader::TResult::Fault) << c.What;
        // rfind at 0 checks that the error starts with the expected text, so the reader may add
        // detail after it.
        EXPECT_EQ(reader.Error().rfind(c.Error, 0), 0u) << c.What << ": " << reader.Error();
        EXPECT_EQ(reader.Next(m), TFrameReader::TResult::Fault) << c.What;
    }
}

TEST(NetWire, AHelloOfAnotherVersionIsReadForItsVersionAlone) {
    // A later version may lay out the rest of its hello otherwise; its version is still read.
    const TBytes hello = {0x00, 0x06, 0x01, 0x00, 0x03, 0xDE, 0xAD, 0x00};
    // The bytes are a length of 6, type 1 for Hello, a two-byte version of 3, and three more bytes
    // that this version does not lay out as a hello.
    TFrameReader reader;
    reader.Feed(hello);
    TMessage m;
    ASSERT_EQ(reader.Next(m), TFrameReader::TResult::Message) << reader.Error();
    EXPECT_EQ(m.Type, TMessageType::Hello);
    EXPECT_EQ(m.Version, 3);
    // The same bytes as a hello of this copy's version do not fit its layout.
    TBytes own = hello;
    // Byte 4 is the version's low byte; setting it to this copy's version makes the reader apply
    // its own hello layout, which these bytes do not fit.
    own[4] = NetProtocolVersion;
    EXPECT_NE(ReadError(own), "");
}

TEST(NetWire, NamesAreCutAtACharacterToTheirLimit) {
    TMessage intro = Sample(TMessageType::Intro);
    intro.Text = std::string(63, 'a') + "é"; // 65 bytes: the two-byte character does not fit
    TFrameReader reader;
    reader.Feed(EncodeFrame(intro));
    TMessage m;
    ASSERT_EQ(reader.Next(m), TFrameReader::TResult::Message) << reader.Error();
    // Keeping 64 bytes would split the é, so the text arrives as the 63 whole characters before
    // it, and the frame still reads without fault.
    EXPECT_EQ(m.Text, std::string(63, 'a'));
}

TEST(NetInvitation, ACodeComesBackWhole) {
    TInvitation v4;
    v4.Address = {127, 0, 0, 1};
    v4.Port = 40123;
    TInvitation v6;
    v6.Address.assign(16, 0);
    v6.Address[15] = 1;
    v6.Port = 1;
    for (std::size_t i = 0; i < 32; ++i) {
        v4.Fingerprint[i] = v6.Fingerprint[i] = static_cast<uint8_t>(i * 9);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        v4.Secret[i] = v6.Secret[i] = static_cast<uint8_t>(255 - i);
    }
    for (const TInvitation& invitation : {v4, v6}) {
        const std::string code = EncodeInvitation(invitation);
        // Every code begins with the DRELK- prefix; the typed form below drops it and is still
        // accepted.
        EXPECT_EQ(code.rfind("DRELK-", 0), 0u);
        EXPECT_EQ(DecodeInvitation(code), invitation);
        // As a person might type it: lower case, no dashes, a space and a line break.
        std::string typed;
        for (char c : code.substr(6)) {
            if (c != '-') {
                typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        // With dashes and prefix gone, the space lands after ten letters. The line break lands
        // nineteen letters later, since the space shifted them by one.
        typed.insert(10, " ");
        typed.insert(30, "\n");
        EXPECT_EQ(DecodeInvitation(typed), invitation);
    }
}

TEST(NetInvitation, AMistypedOrCutCodeIsRefused) {
    TInvitation invitation;
    invitation.Address = {192, 0, 2, 7};
    invitation.Port = 5000;
    const std::string code = EncodeInvitation(invitation);
    // Every single letter changed to another is caught by the check sum or the layout.
    for (std::size_t i = 6; i < code.size(); ++i) {
        // Positions before 6 are the prefix and are skipped, as are dashes, so only letters
        // carrying data or the check sum are changed.
        if (code[i] == '-') {
            continue;
        }
        std::string typo = code;
        // Replacing with A, or with B when the letter already is A, always changes it.
        typo[i] = code[i] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(DecodeInvitation(typo)) << "letter " << i;
    }
    // A code five letters short, one with four extra, a far too short one, an empty one and a
    // 100000-letter string are each refused.
    EXPECT_FALSE(DecodeInvitation(code.substr(0, code.size() - 5)));
    EXPECT_FALSE(DecodeInvitation(code + "AAAA"));
    EXPECT_FALSE(DecodeInvitation("DRELK-1111"));
    EXPECT_FALSE(DecodeInvitation(""));
    EXPECT_FALSE(DecodeInvitation(std::string(100000, 'A')));
}

// Each argument is varied on its own: the session, the two numbers, the side 1 or 2, and the
// value. Each change must give a different digest, while the same inputs give the same one.
TEST(NetOffers, ACommitmentNamesItsRoundAndSide) {
    TSessionId session{};
    TRandomValue value{};
    value[0] = 1;
    const TDigest base = OfferCommitment(session, 3, 4, 1, value);
    EXPECT_EQ(base, OfferCommitment(session, 3, 4, 1, value));
    // The other side's commitment to the same value is another hash, so copying it is no use.
    EXPECT_NE(base, OfferCommitment(session, 3, 4, 2, value));
    EXPECT_NE(base, OfferCommitment(session, 3, 5, 1, value));
    EXPECT_NE(base, OfferCommitment(session, 4, 4, 1, value));
    TSessionId other{};
    other[15] = 1;
    EXPECT_NE(base, OfferCommitment(other, 3, 4, 1, value));
    TRandomValue changed = value;
    // Flipping the lowest bit of the last byte shows that the whole value reaches the hash.
    changed[31] ^= 1;
    EXPECT_NE(base, OfferCommitment(session, 3, 4, 1, changed));
    // Both values count in the seed, in their places.
    EXPECT_NE(OfferSeed(session, 3, 4, value, changed), OfferSeed(session, 3, 4, changed, value));
}

TEST(NetOffers, SeededDrawsAreTheSameOnBothCopiesAndEven) {
    TDigest seed{};
    seed[0] = 42;
    // Two generators from one seed stand for the two copies, which must draw the same values in
    // the same order.
    TSeededDraws a(seed);
    TSeededDraws b(seed);
    std::vector<int> counts(100, 0);
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        const uint32_t x = a.Next(100);
        ASSERT_EQ(x, b.Next(100));
        ASSERT_LT(x, 100u);
        ++counts[x];
    }
    // Each value is expected 200 times; 120 and 280 are more than five deviations away.
    for (int c : counts) {
        // With 20000 draws over 100 values the mean is 200 and the standard deviation is about 14,
        // so 120 and 280 sit near 5.7 deviations out.
        EXPECT_GT(c, 120);
        EXPECT_LT(c, 280);
    }
    TSeededDraws one(seed);
    // A range of one and a range of zero both give 0.
    EXPECT_EQ(one.Next(1), 0u);
    EXPECT_EQ(one.Next(0), 0u);
    std::set<uint32_t> big;
    for (int i = 0; i < 50; ++i) {
        // Fifty draws over the full 32-bit range should almost never repeat; more than 45 distinct
        // values shows the draws reach the high bits.
        big.insert(one.Next(0xFFFFFFFFu));
    }
    EXPECT_GT(big.size(), 45u);
}
