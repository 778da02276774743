// TKivButton: loading the button image, composing frames and following the mouse.
#include "px8/kiv_button.h"

#include "px8/px8_exception.h"
#include "px8/px8_library.h"

TPX8Library* TKivButton::DefaultLibrary = nullptr;

TKivButton::TKivButton(TKivButtonHost* host) : Host(host) {}

// Images go back before the library reference is dropped, so each handle returns its image while
// the library is still known.
TKivButton::~TKivButton() {
    // A library destroyed first has already freed the nodes and emptied the handles.
    ReleaseImages();
    if (Library != nullptr) {
        Library->RemoveReference(&Library);
    }
}

// Setting the same library again returns at once, so its registration is neither dropped nor
// doubled; null clears the default. The static pointer is registered by its own address, in the
// same way each button registers its Library.
void TKivButton::SetDefaultLibrary(TPX8Library* library) {
    if (library == DefaultLibrary) {
        return;
    }
    if (DefaultLibrary != nullptr) {
        DefaultLibrary->RemoveReference(&DefaultLibrary);
    }
    DefaultLibrary = library;
    if (DefaultLibrary != nullptr) {
        DefaultLibrary->AddReference(&DefaultLibrary);
    }
}

// A button without a library of its own takes the current default on first request and registers
// with it. A later SetDefaultLibrary does not reach a button that has already taken one; with no
// default it stays null and tries again on the next call.
TPX8Library* TKivButton::GetLibrary() {
    if (Library == nullptr) {
        SetLibrary(DefaultLibrary);
    }
    return Library;
}

// Old images are released only when there was an old library, and the current Name is loaded again
// from the new one; a null library leaves the button without images.
void TKivButton::SetLibrary(TPX8Library* library) {
    if (Library != nullptr) {
        Library->RemoveReference(&Library);
        ReleaseImages();
    }
    Library = library;
    if (Library != nullptr) {
        Library->AddReference(&Library);
        SetImageName(Name);
    }
}

void TKivButton::SetImageName(const PX8ImageName& name) {
    ReleaseImages();
    Name = name;
    // A name the library does not hold (ImageOffset 0) leaves the button imageless without an
    // error.
    if (Library == nullptr || Library->ImageOffset(Name) == 0) {
        return;
    }
    // Until both images are complete they are held here, so a failure gives them back.
    TImageHandle source = TImageHandle::Load(*Library, Name);
    TPX8ImageData* sourcePixels = source.Data();
    // A surface that cannot be made would leave Compose asking for it again and again.
    if (sourcePixels == nullptr) {
        throw PX8Exception("SetImageName: no surface for image \"" + Name.str() + "\"");
    }
    // Left and Top stay, the width is the source's and the height is one frame. For example a
    // 75×76 source with 3 frames gives 75×25; the leftover row is never shown.
    const TRect bounds{Left, Top, Left + sourcePixels->Width, Top + sourcePixels->Height / Frames};
    Left = bounds.Left;
    Top = bounds.Top;
    Width = RectWidth(bounds);
    Height = RectHeight(bounds);
    if (Host != nullptr) {
        Host->SetButtonBounds(bounds);
    }
    TImageHandle work = TImageHandle::Create(*Library, Name, static_cast<uint16_t>(Width),
                                             static_cast<uint16_t>(Height));
    TPX8ImageData* workPixels = work.Data();
    if (workPixels == nullptr) {
        throw PX8Exception("SetImageName: no work surface for image \"" + Name.str() + "\"");
    }
    // Members change only after both surfaces exist; an earlier throw lets the local handles give
    // both images back as the stack unwinds.
    SourceImage = std::move(source);
    SourcePixels = sourcePixels;
    WorkImage = std::move(work);
    WorkPixels = workPixels;
    Compose();
}

// The pixel pointers are cleared with their handles because they belong to those images.
void TKivButton::ReleaseImages() {
    // The work image goes back before the image it is composed from.
    WorkImage.Reset();
    WorkPixels = nullptr;
    SourceImage.Reset();
    SourcePixels = nullptr;
}

// Each call without a work surface retries loading Name.
TPX8ImageData* TKivButton::GetWorkSurface() {
    if (WorkPixels == nullptr) {
        SetImageName(Name);
    }
    return WorkPixels;
}

void TKivButton::Compose() {
    if (GetLibrary() == nullptr || GetWorkSurface() == nullptr) {
        return;
    }
    // Background first, then the frame over it, then OnDecorate on top; a missing library or
    // surface returns without drawing or asking for a repaint.
    WorkPixels->FillRect(WorkPixels->GetBounds(), BackgroundPen);
    WorkPixels->Blit({0, 0}, *SourcePixels, FrameRect());
    if (OnDecorate) {
        OnDecorate(*this);
    }
    if (Host != nullptr) {
        Host->InvalidateButton();
    }
}

TRect TKivButton::FrameRect() const {
    // Frame 2 is used only with three frames while disabled, and frame 1 while enabled and checked
    // (toggle) or pressed with the mouse inside. For example Frames 3, Height 25, pressed inside
    // gives {0,25,75,50}; with one frame k stays 0.
    int32_t k = 0;
    if (Frames == 3 && !EnabledFlag) {
        k = 2;
    } else if (Frames >= 2 && EnabledFlag &&
               (Toggles ? CheckedFlag : (PressedFlag && MouseInsideFlag))) {
        k = 1;
    }
    return {0, k * Height, Width, (k + 1) * Height};
}

bool TKivButton::PtInside(int32_t x, int32_t y) const {
    // Half-open bounds: x equal to Width is outside.
    return x >= 0 && x < Width && y >= 0 && y < Height;
}

bool TKivButton::DrawTo(HDC dc, const TRect& rect) {
    if (dc == nullptr) {
        return false;
    }
    TPX8Library* library = GetLibrary();
    if (library == nullptr || GetWorkSurface() == nullptr) {
        return false;
    }
    // The previous palette is put back on both the normal and the throwing path.
    const HPALETTE previous = SelectPalette(dc, library->GetHPal(), false);
    try {
        WorkPixels->Display(dc, {rect.Left, rect.Top}, rect);
    } catch (...) {
        SelectPalette(dc, previous, false);
        throw;
    }
    SelectPalette(dc, previous, false);
    return true;
}

void TKivButton::SetEnabled(bool value) {
    if (value == EnabledFlag) {
        return;
    }
    EnabledFlag = value;
    // A press that a disabled button can no longer see released must not come back as a stuck
    // pressed frame when the button is enabled again.
    if (!value) {
        PressedFlag = false;
        MouseInsideFlag = false;
    }
    Compose();
    if (Host != nullptr) {
        Host->SetButtonEnabled(value);
    }
}

void TKivButton::SetChecked(bool value) {
    if (value != CheckedFlag) {
        CheckedFlag = value;
        Compose();
    }
}

void TKivButton::SetFrameCount(uint8_t value) {
    // Counts outside 1..3 and an unchanged count are ignored.
    if (value != Frames && value >= 1 && value <= 3) {
        Frames = value;
        Compose();
    }
}

void TKivButton::SetBGPen(uint8_t value) {
    // Recomposes even when the pen is unchanged.
    BackgroundPen = value;
    Compose();
}

// Nothing is composed and the host is not called back.
void TKivButton::BoundsChangedByToolkit(const TRect& bounds) {
    Left = bounds.Left;
    Top = bounds.Top;
    Width = RectWidth(bounds);
    Height = RectHeight(bounds);
}

void TKivButton::MouseDown(TMouseButton button, int32_t x, int32_t y) {
    if (button != TMouseButton::mbLeft || !EnabledFlag) {
        return;
    }
    // A toggle flips and clicks on the press itself; a push button only arms here and clicks on
    // release.
    if (Toggles) {
        SetChecked(!CheckedFlag);
        if (OnClick) {
            OnClick(*this);
        }
        return;
    }
    PressedFlag = true;
    MouseInsideFlag = PtInside(x, y);
    Compose();
}

void TKivButton::MouseMove(int32_t x, int32_t y) {
    // The pointer is tracked only while a push button is pressed, and a redraw happens only when
    // it crosses the edge.
    if (!EnabledFlag || Toggles || !PressedFlag) {
        return;
    }
    const bool inside = PtInside(x, y);
    if (inside != MouseInsideFlag) {
        MouseInsideFlag = inside;
        Compose();
    }
}

void TKivButton::MouseUp(TMouseButton button, int32_t x, int32_t y) {
    // Only a release that ends a press on this button is a click.
    if (button != TMouseButton::mbLeft || !EnabledFlag || Toggles || !PressedFlag) {
        return;
    }
    // The pressed frame goes before OnClick runs; a release outside the button ends the press
    // without a click.
    PressedFlag = false;
    Compose();
    if (PtInside(x, y) && OnClick) {
        OnClick(*this);
    }
}
