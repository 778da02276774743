// TImageHandle: taking and giving back one use of a library image.
#include "px8/image_handle.h"

#include "px8/px8_library.h"

TImageHandle::TImageHandle(TPX8Library& library, TImageNode* node) {
    Adopt(&library, node);
}

TImageHandle TImageHandle::Load(TPX8Library& library, const PX8ImageName& name) {
    return TImageHandle(library, library.LoadImage(name));
}

TImageHandle TImageHandle::Create(TPX8Library& library, const PX8ImageName& name, uint16_t width,
                                  uint16_t height) {
    return TImageHandle(library, library.CreateImage(name, width, height));
}

TImageHandle::~TImageHandle() {
    Reset();
}

// The fields are read before other is cleared, because clearing drops the registration of other's
// Library field; Adopt then registers this handle's own field.
TImageHandle::TImageHandle(TImageHandle&& other) noexcept {
    TPX8Library* library = other.Library;
    TImageNode* node = other.Image;
    other.Adopt(nullptr, nullptr);
    Adopt(library, node);
}

TImageHandle& TImageHandle::operator=(TImageHandle&& other) noexcept {
    // Self-move is skipped, because Reset would release the image and clear the very fields about
    // to be taken.
    if (this != &other) {
        Reset();
        TPX8Library* library = other.Library;
        TImageNode* node = other.Image;
        other.Adopt(nullptr, nullptr);
        Adopt(library, node);
    }
    return *this;
}

TPX8ImageData* TImageHandle::Data() const {
    TImageNode* node = Node();
    return node != nullptr ? Library->GetImageData(node) : nullptr;
}

void TImageHandle::Reset() {
    // Library is already null when the library was destroyed first, since it clears the registered
    // field; the image is then not released here.
    if (Library != nullptr && Image != nullptr) {
        Library->ReleaseImage(Image);
    }
    Adopt(nullptr, nullptr);
}

void TImageHandle::Adopt(TPX8Library* library, TImageNode* node) {
    if (Library != nullptr) {
        Library->RemoveReference(&Library);
    }
    // A null node leaves the handle unregistered, so an empty handle never holds a library
    // reference.
    Library = node != nullptr ? library : nullptr;
    Image = node;
    if (Library != nullptr) {
        // Cleared by the library when it is destroyed: the node dies with it.
        Library->AddReference(&Library);
    }
}
