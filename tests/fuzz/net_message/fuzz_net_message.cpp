// Fuzzes the reader of the other copy's bytes: the input arrives in pieces whose sizes its first
// byte chooses; every message read must give back the bytes it came from, and the same bytes read
// as an invitation code must not harm the code reader either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/net_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 64;
    ++data;
    --size;
    TFrameReader reader;
    std::size_t fed = 0;
    std::size_t consumed = 0;
    TMessage m;
    while (fed < size) {
        const std::size_t n = piece < size - fed ? piece : size - fed;
        reader.Feed(data + fed, n);
        fed += n;
        for (;;) {
            const auto result = reader.Next(m);
            if (result != TFrameReader::TResult::Message) {
                break;
            }
            // A message of this version is written back exactly as it was read.
            const TBytes again = EncodeFrame(m);
            const bool otherVersion =
                (m.Type == TMessageType::Hello || m.Type == TMessageType::Challenge) &&
                m.Version != NetProtocolVersion;
            const std::size_t length =
                FrameHeaderBytes + (std::size_t(data[consumed]) << 8 | data[consumed + 1]);
            if (!otherVersion && (again.size() != length ||
                                  !std::equal(again.begin(), again.end(), data + consumed))) {
                std::abort();
            }
            consumed += length;
        }
    }
    (void)DecodeInvitation(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
