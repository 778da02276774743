// TKivButton: the image button's state, frames, composition and mouse rules, without a window.
#pragma once

#include "foundation/geometry.h"
#include "platform/display_services.h"
#include "px8/image_handle.h"
#include "px8/px8_image_name.h"

#include <cstdint>
#include <functional>
#include <string>

class TPX8Library;
class TImageNode;
class TPX8ImageData;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// What the button asks of the toolkit control that shows it. The button works without one (every
// request is then dropped), which is how it is tested.
class TKivButtonHost {
public:
    virtual ~TKivButtonHost() = default;
    // The work surface changed: the control should repaint itself soon.
    virtual void InvalidateButton() = 0;
    // The control takes this position and size on its parent.
    virtual void SetButtonBounds(const TRect& bounds) = 0;
    // The toolkit's own enabled state of the control follows the button's.
    virtual void SetButtonEnabled(bool value) = 0;
};

// A push or toggle button whose looks are one library image of up to three frames stacked top to
// bottom: normal, pressed or checked, disabled. It keeps a work surface of its own size, composes
// it on every change of state and copies it to the host's device context when painted.
class TKivButton {
public:
    using TNotifyEvent = std::function<void(TKivButton& sender)>;

    explicit TKivButton(TKivButtonHost* host = nullptr);
    virtual ~TKivButton();
    // The library keeps the address of Library, so a button never moves.
    TKivButton(const TKivButton&) = delete;
    TKivButton& operator=(const TKivButton&) = delete;

    // The library every button without one of its own draws from; none at program start.
    static void SetDefaultLibrary(TPX8Library* library);
    static TPX8Library* GetDefaultLibrary() { return DefaultLibrary; }

    TPX8Library* GetLibrary();
    void SetLibrary(TPX8Library* library);
    // Loads the image (when the button has a library that holds it), sizes the control to one
    // frame and composes. An error while loading leaves the button without images and is passed
    // on.
    void SetImageName(const PX8ImageName& name);
    void ReleaseImages();
    TPX8ImageData* GetWorkSurface();

    // Redraws the work surface: BGPen, then the current frame, then OnDecorate; asks for a repaint.
    void Compose();
    // The current frame's rectangle in the source image.
    TRect FrameRect() const;
    bool PtInside(int32_t x, int32_t y) const;
    // Copies rect of the work surface to dc at rect's top-left through the library's palette.
    // False when the button has nothing to show: the caller paints the placeholder instead.
    bool DrawTo(HDC dc, const TRect& rect);

    void SetEnabled(bool value);
    void SetChecked(bool value);
    void SetFrameCount(uint8_t value);
    void SetBGPen(uint8_t value);
    // The toolkit moved or resized the control; the button only records it.
    void BoundsChangedByToolkit(const TRect& bounds);

    // Co-ordinates are relative to the button.
    void MouseDown(TMouseButton button, int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp(TMouseButton button, int32_t x, int32_t y);

    const PX8ImageName& ImageName() const { return Name; }
    bool Enabled() const { return EnabledFlag; }
    bool Checked() const { return CheckedFlag; }
    uint8_t FrameCount() const { return Frames; }
    uint8_t BGPen() const { return BackgroundPen; }
    bool Pressed() const { return PressedFlag; }
    bool MouseInside() const { return MouseInsideFlag; }
    TImageNode* SourceNode() const { return SourceImage.Node(); }
    TImageNode* WorkNode() const { return WorkImage.Node(); }
    TPX8ImageData* SourceSurface() const { return SourcePixels; }
    // The work surface as it stands, without loading anything.
    TPX8ImageData* CurrentWorkSurface() const { return WorkPixels; }
    // The library the button holds now, without falling back to the default.
    TPX8Library* CurrentLibrary() const { return Library; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDecorate;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 75;
    int32_t Height = 25;
    int32_t Version = 1;
    bool Toggles = false;

private:
    static TPX8Library* DefaultLibrary;

    TKivButtonHost* Host;
    TPX8Library* Library = nullptr;
    PX8ImageName Name;
    bool EnabledFlag = false;
    bool CheckedFlag = false;
    uint8_t Frames = 3;
    uint8_t BackgroundPen = 0;
    bool PressedFlag = false;
    bool MouseInsideFlag = false;
    TImageHandle SourceImage;
    TPX8ImageData* SourcePixels = nullptr;
    TImageHandle WorkImage;
    TPX8ImageData* WorkPixels = nullptr;
};
