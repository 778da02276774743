// libFuzzer target: any bytes as a sprite file must give images or a PX8Exception, nothing else.
#include "px8/px8_exception.h"
#include "px8/px8_library.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Each input is opened as an in-memory sprite library. An input refused with a PX8Exception ends
// the run early. Any other exception escapes the target, and libFuzzer reports it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPX8Library library;
    try {
        library.OpenStream(
            std::make_unique<TPX8MemoryStream>(std::vector<uint8_t>(data, data + size)),
            "fuzz.px8");
    } catch (const PX8Exception&) {
        return 0;
    }
    // This is a 64 by 48 destination for the blits. Its offsets and source rectangles below reach
    // past the edges of both images, so the blits have to clip.
    TImageNode* board = library.CreateImage("board", 64, 48);
    TPX8ImageData* target = library.GetImageData(board);
    // The names are copied out first, so the loop walks its own list rather than library.Index
    // while images are loaded and released.
    std::vector<std::string> names;
    for (const auto& entry : *library.Index) {
        names.push_back(entry.first);
    }
    for (const std::string& name : names) {
        try {
            TImageNode* node = library.LoadImage(PX8ImageName(name));
            TPX8ImageData* surface = library.GetImageData(node);
            if (surface != nullptr) {
                // Reaching every row loads stored bands; the blits read across band edges.
                const uint8_t* first = surface->StartLine(0, 0);
                // The sum depends on the pixels that were read. It sets the second blit's x
                // offset, so different contents take different blit paths.
                uint8_t sum = first[0];
                for (int32_t y = 0; y < surface->Height; ++y) {
                    const uint8_t* row = surface->StartLine(0, y);
                    sum = static_cast<uint8_t>(sum + row[surface->Width - 1]);
                    // Every StartLine of a row is matched by UnlockSegment for that row before the
                    // next row is read.
                    surface->UnlockSegment(0, y);
                }
                target->Blit({-3, -2}, *surface, surface->GetBounds());
                // sum % 40 gives an x offset from 0 to 39.
                target->Blit({sum % 40, 5}, *surface, {2, 1, 40, 90});
            }
            library.ReleaseImage(node);
        } catch (const PX8Exception&) {
        }
    }
    library.ReleaseImage(board);
    return 0;
}
