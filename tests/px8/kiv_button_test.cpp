// The image button without a window: sizes, frames through the mouse rules, libraries, painting.
#include "px8/display_bitmap_info.h"
#include "px8/kiv_button.h"
#include "px8/px8_exception.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_library.h"
#include "px8/px8_stream.h"
#include "px8_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Frame k of every test image is filled with FrameColour(k); pixel (1, 1) of each frame holds the
// transparent index 0, so the background pen shows there.
uint8_t FrameColour(int32_t k) {
    // Frames 0, 1 and 2 get indices 10, 11 and 12, which stay apart from the transparent index 0.
    return static_cast<uint8_t>(10 + k);
}

// Stacks the frames from top to bottom, each height / frames rows tall. For 30 rows and 3 frames
// each frame is 10 rows.
TPX8SourceImage FramedImage(const std::string& name, uint16_t width, uint16_t height,
                            int32_t frames) {
    TPX8SourceImage image{name, width, height, 0, true, {}};
    image.Pixels.resize(static_cast<size_t>(width) * height);
    const int32_t frameHeight = height / frames;
    for (int32_t y = 0; y < height; ++y) {
        // Rows left over below the last whole frame go to the last frame, through min.
        const int32_t k = std::min(y / frameHeight, frames - 1);
        for (int32_t x = 0; x < width; ++x) {
            // The hole sits at x = 1 in the second row of each frame, so every frame has one
            // transparent pixel at (1, 1).
            const bool hole = x == 1 && y % frameHeight == 1;
            image.Pixels[static_cast<size_t>(y) * width + x] = hole ? 0 : FrameColour(k);
        }
    }
    return image;
}

// Three images: snd_btn has three 35-row frames, wide_btn has two 35-row frames and long_nam has
// three 10-row frames.
std::vector<uint8_t> LibraryBytes() {
    TPX8FileWriter writer;
    writer.SetPalette(px8test::DistinctPalette());
    writer.AddImage(FramedImage("snd_btn", 35, 105, 3));
    writer.AddImage(FramedImage("wide_btn", 60, 70, 2));
    writer.AddImage(FramedImage("long_nam", 20, 30, 3));
    return writer.Bytes();
}

// The library is opened from a stream in memory, so no file is needed. Passing bytes in lets a
// test supply its own library.
std::unique_ptr<TPX8Library> OpenLibrary(std::vector<uint8_t> bytes = LibraryBytes()) {
    auto library = std::make_unique<TPX8Library>();
    library->OpenStream(std::make_unique<TPX8MemoryStream>(std::move(bytes)), "memory.px8");
    return library;
}

// Reads one pixel of a surface, unlocking its band afterwards so later reads and composition find
// the band free.
uint8_t PixelOfSurface(TPX8ImageData& surface, int32_t x, int32_t y) {
    const uint8_t value = *surface.StartLine(x, y);
    surface.UnlockSegment(x, y);
    return value;
}

// The frame the work surface shows, from its top-left pixel; -1 when it shows none of them.
int32_t ShownFrame(TKivButton& button) {
    TPX8ImageData* work = button.CurrentWorkSurface();
    if (work == nullptr) {
        return -1;
    }
    const uint8_t v = PixelOfSurface(*work, 0, 0);
    // Any value other than 10, 11 or 12, such as the hole or the pen, counts as no frame.
    return v >= FrameColour(0) && v <= FrameColour(2) ? v - FrameColour(0) : -1;
}

// Host that records each callback in order, so tests can compare whole call sequences and the last
// bounds given.
class TRecordingHost : public TKivButtonHost {
public:
    void InvalidateButton() override { Log.push_back("invalidate"); }
    void SetButtonBounds(const TRect& bounds) override {
        Bounds = bounds;
        Log.push_back("bounds");
    }
    void SetButtonEnabled(bool value) override {
        ToolkitEnabled = value;
        Log.push_back(value ? "enable" : "disable");
    }
    std::vector<std::string> Log;
    TRect Bounds;
    bool ToolkitEnabled = true;
};

class KivButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The display info and library must exist before the button is bound and given its name.
        // The name comes last, so the image is composed on an enabled button.
        DisplayBitmapInfo = MakeDisplayBitmapInfo();
        Library = OpenLibrary();
        Button = std::make_unique<TKivButton>(&Host);
        // The click handler records the frame and the checked state as they are at the moment of
        // the click.
        Button->OnClick = [this](TKivButton& sender) {
            ASSERT_EQ(&sender, Button.get());
            ++Clicks;
            FrameAtClick = ShownFrame(sender);
            CheckedAtClick = sender.Checked();
        };
        Button->SetLibrary(Library.get());
        Button->SetEnabled(true);
        Button->SetImageName("snd_btn");
    }
    // The default library is static, so it is cleared after each test and cannot leak into the
    // next one.
    void TearDown() override { TKivButton::SetDefaultLibrary(nullptr); }

    TRecordingHost Host;
    std::unique_ptr<TPX8Library> Library;
    std::unique_ptr<TKivButton> Button;
    int Clicks = 0;
    int32_t FrameAtClick = -1;
    bool CheckedAtClick = false;
};

TEST_F(KivButtonTest, TakesTheSizeOfOneFrameAndKeepsItsPlace) {
    TKivButton button(&Host);
    button.Left = 454;
    button.Top = 3;
    button.SetLibrary(Library.get());
    // With no image the button keeps the toolkit default width of 75.
    EXPECT_EQ(button.Width, 75) << "size before any image is the toolkit default";
    button.SetImageName("snd_btn");
    EXPECT_EQ(button.Width, 35);
    EXPECT_EQ(button.Height, 35);
    // The bounds keep Left and Top and add the 35 x 35 frame: 454 + 35 = 489 and 3 + 35 = 38.
    EXPECT_EQ(Host.Bounds, (TRect{454, 3, 489, 38}));
    ASSERT_NE(button.CurrentWorkSurface(), nullptr);
    EXPECT_EQ(button.CurrentWorkSurface()->Width, 35);
    EXPECT_EQ(button.CurrentWorkSurface()->Height, 35);
    button.SetEnabled(true);
    button.MouseDown(TMouseButton::mbLeft, 3, 3);
    // A press inside shows frame 1, which is source rows 35 to 69.
    EXPECT_EQ(button.FrameRect(), (TRect{0, 35, 35, 70})) << "frame 1 is rows 35..69";

    // A 60 x 70 image of two frames gives a 60 x 35 button, whatever FrameCount was when drawn.
    button.SetFrameCount(2);
    button.SetImageName("wide_btn");
    EXPECT_EQ(button.Width, 60);
    EXPECT_EQ(button.Height, 35);
}

TEST_F(KivButtonTest, PushButtonFramesFollowThePressAndTheDrag) {
    struct TStep {
        const char* What;
        // Field order: what the step does, which mouse call it makes, where, the frame expected
        // after it and the clicks counted so far.
        int Kind; // 0 down, 1 move, 2 up
        int32_t X, Y;
        int32_t Frame;
        int Clicks;
    };
    // The button covers 0 to 34 on each axis, so x = 35, y = -1 and the corner (35, 35) are
    // outside. Only a release inside counts as a click, and a move after the release never presses
    // again.
    const std::vector<std::vector<TStep>> runs = {
        {{"press inside", 0, 5, 5, 1, 0},
         {"drag out to the right", 1, 35, 5, 0, 0},
         {"drag back in", 1, 34, 34, 1, 0},
         {"drag out above", 1, 5, -1, 0, 0},
         {"drag in again", 1, 0, 0, 1, 0},
         {"release inside", 2, 10, 10, 0, 1},
         {"move after release", 1, 50, 50, 0, 1}},
        {{"press inside", 0, 0, 0, 1, 0},
         {"drag out", 1, -5, 3, 0, 0},
         {"release outside", 2, -5, 3, 0, 0},
         {"drag back in after the release", 1, 3, 3, 0, 0}},
        {{"press inside", 0, 10, 10, 1, 0},
         {"release at the far corner, which is outside", 2, 35, 35, 0, 0}},
    };
    for (const auto& run : runs) {
        // Only the click count is reset between runs. Each run must end unpressed, so the next one
        // starts from the same state.
        Clicks = 0;
        for (const TStep& s : run) {
            SCOPED_TRACE(s.What);
            if (s.Kind == 0) {
                Button->MouseDown(TMouseButton::mbLeft, s.X, s.Y);
            } else if (s.Kind == 1) {
                Button->MouseMove(s.X, s.Y);
            } else {
                Button->MouseUp(TMouseButton::mbLeft, s.X, s.Y);
            }
            EXPECT_EQ(ShownFrame(*Button), s.Frame);
            EXPECT_EQ(Clicks, s.Clicks);
        }
        EXPECT_FALSE(Button->Pressed());
    }
}

TEST_F(KivButtonTest, ClickComesAfterTheButtonHasPoppedOut) {
    Button->MouseDown(TMouseButton::mbLeft, 5, 5);
    Button->MouseUp(TMouseButton::mbLeft, 5, 5);
    EXPECT_EQ(Clicks, 1);
    // The click handler sees frame 0, which shows the button is redrawn as released before OnClick
    // runs.
    EXPECT_EQ(FrameAtClick, 0);
}

// A toggle flips Checked and clicks on the press itself, and never stays pressed. It shows frame 1
// while checked and frame 0 while unchecked.
TEST_F(KivButtonTest, ToggleFlipsOnEveryPressAndClicksThen) {
    Button->Toggles = true;
    for (int press = 1; press <= 4; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        const bool expected = press % 2 == 1;
        Button->MouseDown(TMouseButton::mbLeft, 4, 4);
        EXPECT_EQ(Button->Checked(), expected);
        EXPECT_EQ(Clicks, press);
        EXPECT_EQ(CheckedAtClick, expected) << "the click sees the flipped state";
        EXPECT_EQ(ShownFrame(*Button), expected ? 1 : 0);
        EXPECT_FALSE(Button->Pressed());
        // Moving out and releasing neither clicks nor changes the frame shown.
        Button->MouseMove(50, 50);
        Button->MouseUp(TMouseButton::mbLeft, 4, 4);
        EXPECT_EQ(Clicks, press) << "releasing a toggle does nothing";
        EXPECT_EQ(ShownFrame(*Button), expected ? 1 : 0);
    }
}

TEST_F(KivButtonTest, OnlyTheLeftButtonCounts) {
    for (const bool toggles : {false, true}) {
        for (const TMouseButton b : {TMouseButton::mbRight, TMouseButton::mbMiddle}) {
            SCOPED_TRACE(std::string(toggles ? "toggle " : "push ") +
                         (b == TMouseButton::mbRight ? "right" : "middle"));
            Button->Toggles = toggles;
            Host.Log.clear();
            Button->MouseDown(b, 5, 5);
            Button->MouseMove(6, 6);
            Button->MouseUp(b, 5, 5);
            EXPECT_EQ(Clicks, 0);
            EXPECT_FALSE(Button->Pressed());
            EXPECT_FALSE(Button->Checked());
            EXPECT_EQ(ShownFrame(*Button), 0);
            // A press with another button must not recompose the image, so the host sees no calls
            // at all.
            EXPECT_TRUE(Host.Log.empty()) << "nothing was even recomposed";
        }
    }
    // A right release does not end a left press.
    Button->Toggles = false;
    Button->MouseDown(TMouseButton::mbLeft, 5, 5);
    Button->MouseUp(TMouseButton::mbRight, 5, 5);
    EXPECT_TRUE(Button->Pressed());
    EXPECT_EQ(ShownFrame(*Button), 1);
    EXPECT_EQ(Clicks, 0);
}

TEST_F(KivButtonTest, DisabledButtonShowsItsLastFrameAndIgnoresTheMouse) {
    Host.Log.clear();
    Button->SetEnabled(false);
    // Disabling recomposes first, which gives the invalidate, and only then tells the toolkit. The
    // button then shows frame 2, the last of three.
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"invalidate", "disable"}));
    EXPECT_FALSE(Host.ToolkitEnabled);
    EXPECT_EQ(ShownFrame(*Button), 2);
    for (const bool toggles : {false, true}) {
        Button->Toggles = toggles;
        Button->MouseDown(TMouseButton::mbLeft, 5, 5);
        Button->MouseMove(6, 6);
        Button->MouseUp(TMouseButton::mbLeft, 5, 5);
        EXPECT_EQ(Clicks, 0);
        EXPECT_FALSE(Button->Checked());
        EXPECT_FALSE(Button->Pressed());
        EXPECT_EQ(ShownFrame(*Button), 2);
    }
    Host.Log.clear();
    Button->SetEnabled(false);
    EXPECT_TRUE(Host.Log.empty()) << "setting the same value does nothing";
}

// Source frame for each state. With three frames: 0 when released, 1 when pressed or checked, 2
// when disabled. With two frames there is no disabled frame, so a disabled button shows 0. With
// one frame it always shows 0.
TEST_F(KivButtonTest, FrameChoiceTable) {
    struct {
        uint8_t Frames;
        bool Enabled, Toggles, Checked, PressInside;
        int32_t Frame;
    } cases[] = {
        {3, true, false, false, false, 0},  {3, true, false, false, true, 1},
        {3, false, false, false, false, 2}, {2, false, false, false, false, 0},
        {2, true, false, false, true, 1},   {1, true, false, false, true, 0},
        {3, true, true, true, false, 1},    {3, false, true, true, false, 2},
        {2, false, true, true, false, 0},   {1, true, true, true, false, 0},
        {3, true, true, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "frames " << int(c.Frames) << " enabled " << c.Enabled << " toggles "
                     << c.Toggles << " checked " << c.Checked << " pressed " << c.PressInside);
        // Made without a host, so the button must work with no host to call.
        TKivButton button;
        button.SetLibrary(Library.get());
        button.SetImageName("snd_btn");
        button.SetEnabled(true);
        button.Toggles = c.Toggles;
        button.SetChecked(c.Checked);
        if (c.PressInside) {
            button.MouseDown(TMouseButton::mbLeft, 1, 1);
        }
        // The frame count is set after the press, so the choice must follow the new count. The
        // frame's height stays 35, because the size is only worked out again for the next image.
        button.SetFrameCount(c.Frames);
        button.SetEnabled(c.Enabled);
        const TRect r = button.FrameRect();
        EXPECT_EQ(r, (TRect{0, c.Frame * 35, 35, (c.Frame + 1) * 35}));
        EXPECT_EQ(ShownFrame(button), c.Frame);
    }
}

TEST_F(KivButtonTest, FrameCountOutsideOneToThreeChangesNothing) {
    int decorations = 0;
    Button->OnDecorate = [&](TKivButton&) { ++decorations; };
    // The value 3 equals the current count, so it is also expected to change nothing.
    for (const uint8_t bad : {uint8_t{0}, uint8_t{4}, uint8_t{255}, uint8_t{3}}) {
        SCOPED_TRACE(int(bad));
        Button->SetFrameCount(bad);
        EXPECT_EQ(Button->FrameCount(), 3);
        EXPECT_EQ(decorations, 0) << "no composition";
    }
    // A valid new count recomposes once but leaves the size as it is.
    Button->SetFrameCount(2);
    EXPECT_EQ(Button->FrameCount(), 2);
    EXPECT_EQ(decorations, 1);
    EXPECT_EQ(Button->Height, 35) << "the size waits for the next image";
}

TEST_F(KivButtonTest, LongNamesAreCutToEightCharacters) {
    Button->SetImageName("long_namXY");
    EXPECT_EQ(Button->ImageName().str(), "long_nam");
    ASSERT_NE(Button->CurrentWorkSurface(), nullptr) << "the cut name is the one looked up";
    EXPECT_EQ(Button->Width, 20);
    // The cut name finds long_nam, whose 30 rows over 3 frames give a height of 10.
    EXPECT_EQ(Button->Height, 10);
}

TEST_F(KivButtonTest, MissingImageOrLibraryLeavesThePlaceholder) {
    // The buffer is filled with a known colour so that any drawing would show.
    TPixelBuffer buffer(40, 40, 0xFF123456);
    Button->SetImageName("nosuch");
    EXPECT_EQ(Button->SourceNode(), nullptr);
    EXPECT_EQ(Button->GetWorkSurface(), nullptr);
    EXPECT_FALSE(Button->DrawTo(buffer.DC(), {0, 0, 35, 35}));
    EXPECT_EQ(buffer.Pixel(0, 0), 0xFF123456u) << "nothing drawn";
    // Changing to a missing name gives back snd_btn, so the library holds no images.
    EXPECT_EQ(Library->Images->Count, 0) << "the earlier image was given back";

    // With no library the name is still kept, the size stays at the toolkit default of 75 x 25,
    // and nothing is drawn.
    TKivButton orphan;
    orphan.SetImageName("snd_btn");
    EXPECT_EQ(orphan.ImageName().str(), "snd_btn");
    EXPECT_EQ(orphan.Width, 75);
    EXPECT_EQ(orphan.Height, 25);
    EXPECT_FALSE(orphan.DrawTo(buffer.DC(), {0, 0, 75, 25}));
    // A null device context draws nothing and returns false.
    EXPECT_FALSE(Button->DrawTo(nullptr, {0, 0, 35, 35}));
}

TEST_F(KivButtonTest, DrawsTheWorkSurfaceThroughTheLibraryPalette) {
    TPixelBuffer buffer(50, 50);
    HDC dc = buffer.DC();
    const HPALETTE stock = GetStockObject(DEFAULT_PALETTE);
    // The pen is index 77. Pressed frame 1 has its hole at surface pixel (1, 1), so the pen's
    // colour must show there.
    Button->SetBGPen(77);
    Button->MouseDown(TMouseButton::mbLeft, 2, 2);
    ASSERT_TRUE(Button->DrawTo(dc, {0, 0, 35, 35}));
    const std::vector<PALETTEENTRY> palette = GetPaletteEntries(Library->GetHPal());
    EXPECT_EQ(buffer.Pixel(0, 0), PixelOf(palette[FrameColour(1)]));
    EXPECT_EQ(buffer.Pixel(34, 34), PixelOf(palette[FrameColour(1)]));
    EXPECT_EQ(buffer.Pixel(1, 1), PixelOf(palette[77])) << "the pen shows through the hole";
    // Pixels outside the 35 x 35 button keep the buffer's initial black.
    EXPECT_EQ(buffer.Pixel(35, 35), 0xFF000000u) << "nothing outside the button";
    // The palette selected before the copy is back in place.
    EXPECT_EQ(SelectPalette(dc, stock, false), stock);

    // Part of the surface lands at the part's own place.
    TPixelBuffer part(50, 50);
    // Only pixels 10 to 14 across and 20 to 24 down are drawn, at their own place. The pixels just
    // outside that rectangle stay black.
    ASSERT_TRUE(Button->DrawTo(part.DC(), {10, 20, 15, 25}));
    EXPECT_EQ(part.Pixel(10, 20), PixelOf(palette[FrameColour(1)]));
    EXPECT_EQ(part.Pixel(9, 20), 0xFF000000u);
    EXPECT_EQ(part.Pixel(15, 25), 0xFF000000u);
}

TEST_F(KivButtonTest, DecorationRunsAfterTheFrameAndBeforeTheRepaint) {
    Button->OnDecorate = [this](TKivButton& sender) {
        Host.Log.push_back("decorate");
        sender.CurrentWorkSurface()->FillRect({0, 0, 2, 2}, 200);
    };
    Host.Log.clear();
    Button->SetChecked(true);
    // SetChecked recomposes; the decoration runs on the new frame, and the host is invalidated
    // afterwards.
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"decorate", "invalidate"}));
    EXPECT_EQ(PixelOfSurface(*Button->CurrentWorkSurface(), 0, 0), 200);
    // The fill rectangle excludes its right and bottom edges, so (2, 2) keeps frame 0's colour.
    EXPECT_EQ(PixelOfSurface(*Button->CurrentWorkSurface(), 2, 2), FrameColour(0));
}

TEST_F(KivButtonTest, DisablingDuringAPressDoesNotLeaveItStuck) {
    Button->MouseDown(TMouseButton::mbLeft, 5, 5);
    Button->SetEnabled(false);
    Button->MouseUp(TMouseButton::mbLeft, 5, 5); // unseen: the control is disabled
    Button->SetEnabled(true);
    // Disabling drops the press, so when the button is enabled again it is not pressed and shows
    // frame 0.
    EXPECT_FALSE(Button->Pressed());
    EXPECT_EQ(ShownFrame(*Button), 0);
    Button->MouseUp(TMouseButton::mbLeft, 5, 5);
    EXPECT_EQ(Clicks, 0) << "a release without a press is no click";
}

TEST_F(KivButtonTest, DefaultLibraryBindsOnFirstComposition) {
    // As a form makes it: before any library exists, with its name already set.
    TRecordingHost host;
    TKivButton button(&host);
    button.SetImageName("snd_btn");
    button.SetEnabled(true);
    // Setting the name alone binds no library, so the size stays at the default until Compose.
    EXPECT_EQ(button.CurrentLibrary(), nullptr);
    EXPECT_EQ(button.Width, 75);

    TKivButton::SetDefaultLibrary(Library.get());
    EXPECT_EQ(TKivButton::GetDefaultLibrary(), Library.get());
    button.Compose();
    EXPECT_EQ(button.CurrentLibrary(), Library.get());
    EXPECT_EQ(button.Width, 35);
    // Left and Top are 0, so the bounds are just the 35 x 35 frame.
    EXPECT_EQ(host.Bounds, (TRect{0, 0, 35, 35}));
    EXPECT_EQ(ShownFrame(button), 0);

    // A second library as default leaves bound buttons where they are.
    auto other = OpenLibrary();
    TKivButton::SetDefaultLibrary(other.get());
    EXPECT_EQ(button.GetLibrary(), Library.get());
    other.reset();
    // Destroying the library that is the default clears the default.
    EXPECT_EQ(TKivButton::GetDefaultLibrary(), nullptr) << "cleared by the library's end";
}

TEST_F(KivButtonTest, LibraryDestroyedBeforeTheButtons) {
    TKivButton::SetDefaultLibrary(Library.get());
    auto second = std::make_unique<TKivButton>();
    second->SetImageName("snd_btn");
    EXPECT_EQ(second->GetWorkSurface(), nullptr) << "setting the name alone binds no library";
    second->Compose();
    ASSERT_NE(second->CurrentWorkSurface(), nullptr);
    // The library's end clears the default and unbinds every button bound to it.
    Library.reset();
    EXPECT_EQ(TKivButton::GetDefaultLibrary(), nullptr);
    EXPECT_EQ(Button->CurrentLibrary(), nullptr);
    EXPECT_EQ(second->CurrentLibrary(), nullptr);
    // Releasing nodes the library has already freed would be caught by the sanitizer build.
    second.reset();
    // Releasing images after the library has gone does nothing, and drawing returns false.
    Button->ReleaseImages();
    EXPECT_FALSE(Button->DrawTo(nullptr, {0, 0, 1, 1}));
}

TEST_F(KivButtonTest, ImagesGoBackToTheLibrary) {
    {
        TKivButton twin;
        twin.SetLibrary(Library.get());
        twin.SetImageName("snd_btn");
        twin.SetEnabled(true);
        // Buttons on the same image share its decoded node, so its use count is 2. Each button
        // still gets its own work surface.
        EXPECT_EQ(twin.SourceNode(), Button->SourceNode()) << "the decoded image is shared";
        EXPECT_EQ(Button->SourceNode()->Uses, 2);
        EXPECT_NE(twin.WorkNode(), Button->WorkNode());
        twin.MouseDown(TMouseButton::mbLeft, 1, 1);
        EXPECT_EQ(ShownFrame(twin), 1);
        EXPECT_EQ(ShownFrame(*Button), 0) << "each button composes on its own surface";
    }
    // The twin's destructor gave back its use of the shared node.
    EXPECT_EQ(Button->SourceNode()->Uses, 1);
    // A button made after the twin still finds the decoded image, not a blank work image.
    TKivButton late;
    late.SetLibrary(Library.get());
    // Name lookup ignores case. late was never enabled, so it shows frame 2, the disabled frame.
    late.SetImageName("SND_BTN");
    EXPECT_EQ(late.SourceNode(), Button->SourceNode());
    EXPECT_EQ(ShownFrame(late), 2);

    // Moving to another library gives everything back to the first.
    auto other = OpenLibrary();
    late.SetLibrary(other.get());
    Button->SetLibrary(other.get());
    // Rebinding both buttons gave every image and reference back to the first library.
    EXPECT_EQ(Library->Images->Count, 0);
    EXPECT_TRUE(Library->References.empty());
    // The other library now holds the shared decoded image and one work image for each of the two
    // buttons.
    EXPECT_EQ(other->Images->Count, 3) << "one decoded image and two work images";
    Button.reset();
    // Binding to no library gives back late's images, which empties the other library.
    late.SetLibrary(nullptr);
    EXPECT_EQ(other->Images->Count, 0);
    EXPECT_TRUE(other->References.empty());
}

TEST_F(KivButtonTest, DamagedImageLeavesTheButtonWithoutImages) {
    TPX8FileWriter writer;
    writer.SetPalette(px8test::DistinctPalette());
    std::vector<uint8_t> record = TPX8FileWriter::BuildRecord(
        px8test::ArtImage("bad_btn", 35, 105, 7), false, TPX8SegmentForm::Smallest);
    // Cut the coded rows short while keeping the record's own length.
    for (size_t i = record.size() - 40; i < record.size(); ++i) {
        record[i] = 0xFF;
    }
    writer.AddRecord(record);
    auto library = OpenLibrary(writer.Bytes());
    TKivButton button;
    button.SetLibrary(library.get());
    // The load failure comes out of SetImageName as a KivException.
    EXPECT_THROW(button.SetImageName("bad_btn"), KivException);
    EXPECT_EQ(button.SourceNode(), nullptr);
    EXPECT_EQ(button.CurrentWorkSurface(), nullptr);
    EXPECT_EQ(library->Images->Count, 0);
    // The button keeps no image and the library holds nothing, yet the name that was asked for is
    // kept.
    EXPECT_EQ(button.ImageName().str(), "bad_btn");
}

} // namespace
