// TImageHandle: one use of an image of an open library, given back when the handle goes.
#pragma once

#include <cstdint>

#include "px8/px8_image_name.h"

class TPX8Library;
class TImageNode;
class TPX8ImageData;

// Move-only. The handle registers itself with the library, so a library destroyed first (which
// frees every node) leaves the handle empty instead of dangling.
class TImageHandle {
public:
    TImageHandle() = default;
    // The named image, loaded or shared (TPX8Library::LoadImage).
    static TImageHandle Load(TPX8Library& library, const PX8ImageName& name);
    // A blank image not taken from the file (TPX8Library::CreateImage).
    static TImageHandle Create(TPX8Library& library, const PX8ImageName& name, uint16_t width,
                               uint16_t height);

    ~TImageHandle();
    TImageHandle(TImageHandle&& other) noexcept;
    TImageHandle& operator=(TImageHandle&& other) noexcept;
    TImageHandle(const TImageHandle&) = delete;
    TImageHandle& operator=(const TImageHandle&) = delete;

    // Null when empty or when the library has gone.
    TImageNode* Node() const { return Library != nullptr ? Image : nullptr; }
    TImageNode* operator->() const { return Node(); }
    explicit operator bool() const { return Node() != nullptr; }
    // The image's surface, made on first request; null when it cannot be made.
    TPX8ImageData* Data() const;
    // Gives the image back now; the handle is then empty.
    void Reset();

private:
    TImageHandle(TPX8Library& library, TImageNode* node);
    void Adopt(TPX8Library* library, TImageNode* node);

    TPX8Library* Library = nullptr;
    TImageNode* Image = nullptr;
};
