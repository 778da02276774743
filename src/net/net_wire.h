// The messages two copies exchange, their byte layout in frames, the one reader of incoming bytes,
// and the invitation code; plain C++ so that the reader can be fuzzed on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::vector<uint8_t>;

// The version of the protocol this copy speaks. The first two bytes after the type of a Hello and
// a Challenge hold the sender's version in every version, so that any copy can say which it met.
constexpr uint16_t NetProtocolVersion = 2;

// A frame is a two-byte big-endian length and that many bytes: a type byte and the fields.
constexpr std::size_t FrameHeaderBytes = 2;
constexpr std::size_t MaxFrameBytes = 512;
constexpr std::size_t NonceBytes = 32;
constexpr std::size_t MacBytes = 32;
constexpr std::size_t SessionIdBytes = 16;
constexpr std::size_t RandomValueBytes = 32;
constexpr std::size_t MaxNameBytes = 64;
constexpr std::size_t MaxTextBytes = 200;

enum class TMessageType : uint8_t {
    // The handshake: the joiner's hello, the host's challenge, the joiner's proof of the secret,
    // the host's welcome (its own proof and the terms of the game), a refusal, and the joiner's
    // introduction.
    Hello = 0x01,
    Challenge = 0x02,
    Proof = 0x03,
    Welcome = 0x04,
    Refuse = 0x05,
    Intro = 0x06,
    // The game: numbered, kept until the other side has them, and sent again after a reconnect.
    Commit = 0x10,
    Reveal = 0x11,
    Move = 0x12,
    Goodbye = 0x13,
    Abort = 0x14,
    // Taking a move back: the mover asks, the other player answers.
    UndoAsk = 0x15,
    UndoAnswer = 0x16,
    // The link: a sign of life that acknowledges the game messages received, and the count of
    // them that opens every connection.
    Ping = 0x20,
    Sync = 0x21,
};

// Whether a message belongs to the game, and so is numbered and sent again after a reconnect.
constexpr bool IsGameMessage(TMessageType type) {
    return static_cast<uint8_t>(type) >= 0x10 && static_cast<uint8_t>(type) < 0x20;
}

// What a Hello asks for.
enum class THelloPurpose : uint8_t { Join = 0, Resume = 1 };

// Why a copy refuses a connection or ends a game; the text says it for people.
enum class TRefusal : uint8_t {
    Version = 1,
    WrongCode = 2,
    CodeUsed = 3,
    Busy = 4,
    Protocol = 5,
    Rules = 6,
    Quit = 7,
};

// How the first game's starter is chosen: by the host for a side, or drawn with the board.
enum class TStarterChoice : uint8_t { Random = 0, Host = 1, Guest = 2 };

// The host's house rules, bits of a Welcome; the other bits are 0.
constexpr uint8_t NetRuleHintsAllowed = 0x01;

// One message. Only the fields of its type are meaningful; the others keep their defaults.
struct TMessage {
    TMessageType Type = TMessageType::Ping;
    uint16_t Version = 0;                            // Hello, Challenge
    THelloPurpose Purpose = THelloPurpose::Join;     // Hello
    std::array<uint8_t, NonceBytes> Nonce{};         // Hello, Challenge
    std::array<uint8_t, SessionIdBytes> SessionId{}; // Hello (resume), Welcome
    std::array<uint8_t, MacBytes> Mac{};             // Proof, Welcome
    std::array<uint8_t, RandomValueBytes> Value{};   // Commit (the hash), Reveal (the value)
    uint16_t Game = 0;                               // Commit, Reveal, Move, Undo*, Goodbye
    uint16_t Round = 0;                              // Commit, Reveal; Move, Undo*: the ply
    uint8_t Offer = 0;                               // Move: 2, 6 or 12
    uint8_t Distance = 0;                            // Move: 1..3
    bool Agreed = false;                             // UndoAnswer
    uint32_t Count = 0;                              // Ping, Sync: game messages received
    uint16_t Games = 0;                              // Welcome: games in the series
    TStarterChoice Starter = TStarterChoice::Random; // Welcome
    uint8_t Rules = 0;                               // Welcome: NetRule bits
    uint8_t Level = 0;                               // Welcome, Intro: 0 a person
    TRefusal Reason = TRefusal::Protocol;            // Refuse, Abort
    std::string Text;                                // Welcome, Intro: the name; Refuse, Abort
};

// The frame that carries a message.
TBytes EncodeFrame(const TMessage& message);

// Reads frames from the bytes as they arrive, however they are cut, and checks every field. After
// the first fault it reads nothing more.
class TFrameReader {
public:
    enum class TResult { NeedMore, Message, Fault };

    void Feed(const uint8_t* data, std::size_t size);
    void Feed(const TBytes& bytes) { Feed(bytes.data(), bytes.size()); }
    // The next whole message, NeedMore, or Fault with Error() saying what was wrong.
    TResult Next(TMessage& message);
    const std::string& Error() const { return error_; }
    // Whether part of a frame has arrived and the rest has not.
    bool InFrame() const { return !buffer_.empty(); }

private:
    TResult Fail(std::string error);

    TBytes buffer_;
    std::string error_;
};

// Parses one frame's payload (type byte and fields); returns the fault, or nothing when it is a
// message this copy reads.
std::optional<std::string> ParsePayload(const uint8_t* data, std::size_t size, TMessage& message);

// Whether the text is UTF-8 with no control characters.
bool IsCleanText(std::string_view text);

// What an invitation code carries: where the host listens, the fingerprint of the certificate it
// made for this game, and the secret that proves a joiner was invited.
struct TInvitation {
    TBytes Address; // 4 bytes for IPv4, 16 for IPv6, in network order
    uint16_t Port = 0;
    std::array<uint8_t, 32> Fingerprint{};
    std::array<uint8_t, 16> Secret{};

    friend bool operator==(const TInvitation&, const TInvitation&) = default;
};

// "DRELK-" and groups of four letters and digits; a check sum catches a mistyped code.
std::string EncodeInvitation(const TInvitation& invitation);
// Reads a code as typed: any letter case, with or without the prefix, dashes and spaces.
std::optional<TInvitation> DecodeInvitation(std::string_view code);
