// The image button widget on screen: what it paints through the press, drag, release and toggle,
// its size, hint, cursor and placeholder.
#include "app/cursor_table.h"
#include "app/kiv_button_widget.h"
#include "px8/display_bitmap_info.h"
#include "px8/px8_file_writer.h"
#include "px8/px8_library.h"
#include "px8/px8_stream.h"
#include "px8_test_support.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Frame k of the test image is one flat colour index, 20 + k.
constexpr uint8_t kFrameIndex[3] = {20, 21, 22};

// Builds a library holding one image, "snd_btn", 35 wide and 105 tall, made of three stacked 35 by
// 35 frames. Each frame is filled with its own colour index from kFrameIndex. For example, row 70
// gives 70 / 35 = 2, so it gets index 22. The writer's bytes are then opened again through a
// memory stream, so the test reads the image back the same way the widget does.
std::unique_ptr<TPX8Library> MakeLibrary() {
    TPX8FileWriter writer;
    writer.SetPalette(px8test::DistinctPalette());
    TPX8SourceImage image{"snd_btn", 35, 105, 0, false, {}};
    image.Pixels.resize(35 * 105);
    for (int y = 0; y < 105; ++y) {
        for (int x = 0; x < 35; ++x) {
            image.Pixels[y * 35 + x] = kFrameIndex[y / 35];
        }
    }
    writer.AddImage(image);
    auto library = std::make_unique<TPX8Library>();
    library->OpenStream(std::make_unique<TPX8MemoryStream>(writer.Bytes()), "memory.px8");
    return library;
}

} // namespace

// Qt runs init before each private slot and cleanup after it, so every test starts with a new
// form, library and button.
class TestKivButtonWidget : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void takesItsSizeFromTheImage();
    void pushFramesThroughPressDragAndRelease();
    void releaseOutsideGivesNoClick();
    void toggleFlipsOnPressIncludingAQuickSecondClick();
    void rightAndMiddleButtonsDoNothing();
    void disabledShowsFrameTwoAndIgnoresClicks();
    void placeholderWithoutImage();
    void hintCursorAndDecoration();
    void libraryGoneFirst();

private:
    // The frame the widget paints, read from the screen image; -1 for anything else.
    int ShownFrame();
    void Press(Qt::MouseButton button, QPoint p);
    void Move(QPoint p, Qt::MouseButtons held);
    void Release(Qt::MouseButton button, QPoint p);

    // Destroyed in cleanup only after Form, so no widget outlives the image library it paints
    // from.
    std::unique_ptr<TPX8Library> Library;
    std::unique_ptr<QWidget> Form;
    // Made with Form as its parent; nothing here deletes it except by resetting Form.
    TKivButtonWidget* Button = nullptr;
};

// The order copies the main window: the button is made and named while no default library exists,
// and only then is the library set. Waiting for the window to be exposed lets grab and repaint
// show real paints.
void TestKivButtonWidget::init() {
    DisplayBitmapInfo = MakeDisplayBitmapInfo();
    TCursorTable::Instance().Clear();
    Form = std::make_unique<QWidget>();
    Form->resize(492, 433);
    // As the main window makes its buttons: before the library, then the library as default.
    Button = new TKivButtonWidget(Form.get(), "cmdSound");
    Button->move(454, 3);
    Button->SetImageName("snd_btn");
    Library = MakeLibrary();
    TKivButton::SetDefaultLibrary(Library.get());
    Button->SetEnabled(true);
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
}

// Widgets go first, then the default pointer, then the library itself, so nothing is left pointing
// at a destroyed library.
void TestKivButtonWidget::cleanup() {
    Form.reset();
    TKivButton::SetDefaultLibrary(nullptr);
    Library.reset();
}

// Both corners of the first 35 by 35 square must show the same frame colour. For example, frame 1
// gives index 21, so both pixels must equal the palette's entry 21. If the corners differ, or
// neither matches any frame, the result is -1.
int TestKivButtonWidget::ShownFrame() {
    const QImage shot = Button->grab().toImage();
    const std::vector<PALETTEENTRY> palette = GetPaletteEntries(Library->GetHPal());
    for (int k = 0; k < 3; ++k) {
        const uint32_t want = PixelOf(palette[kFrameIndex[k]]);
        if (shot.pixel(0, 0) == want && shot.pixel(34, 34) == want) {
            return k;
        }
    }
    return -1;
}

// sendEvent skips Qt's mouse grab, so events at points outside the button still reach it. A press
// reports its button both as the cause and as held.
void TestKivButtonWidget::Press(Qt::MouseButton button, QPoint p) {
    QMouseEvent e(QEvent::MouseButtonPress, p, Button->mapToGlobal(p), button, button,
                  Qt::NoModifier);
    QApplication::sendEvent(Button, &e);
}

void TestKivButtonWidget::Move(QPoint p, Qt::MouseButtons held) {
    // A move has no causing button; held tells the widget which buttons are still down.
    QMouseEvent e(QEvent::MouseMove, p, Button->mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(Button, &e);
}

void TestKivButtonWidget::Release(Qt::MouseButton button, QPoint p) {
    // After a release nothing is held, so buttons is Qt::NoButton.
    QMouseEvent e(QEvent::MouseButtonRelease, p, Button->mapToGlobal(p), button, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(Button, &e);
}

void TestKivButtonWidget::takesItsSizeFromTheImage() {
    // 35 by 35 is one frame: the image's height of 105 divided by its three frames.
    QCOMPARE(Button->geometry(), QRect(454, 3, 35, 35));
    QCOMPARE(ShownFrame(), 0);
    QVERIFY(!Button->testAttribute(Qt::WA_NativeWindow));
    QVERIFY(Button->testAttribute(Qt::WA_OpaquePaintEvent));

    // Made while there is no library: the form's size until the first paint binds the default.
    TKivButton::SetDefaultLibrary(nullptr);
    auto* early = new TKivButtonWidget(Form.get(), "cmdHelp");
    early->move(37, 98);
    early->SetImageName("snd_btn");
    early->SetEnabled(true);
    early->show();
    // 75 by 25 is what the widget keeps while it has no library and no image.
    QCOMPARE(early->geometry(), QRect(37, 98, 75, 25));
    TKivButton::SetDefaultLibrary(Library.get());
    // The repaint is what picks up the default library and resizes the button to the image.
    early->repaint();
    QCOMPARE(early->geometry(), QRect(37, 98, 35, 35));

    // A move by the owner is followed by the button.
    Button->move(10, 20);
    QCOMPARE(Button->Button().Left, 10);
    QCOMPARE(Button->Button().Top, 20);
}

// The press at (10,10) shows the pushed frame 1. Moving to x = 40, past the width of 35, shows
// frame 0, and moving back inside shows frame 1 again. The release inside clicks, and the lambda
// records that frame 0 was already painted when Click was sent.
void TestKivButtonWidget::pushFramesThroughPressDragAndRelease() {
    QSignalSpy clicks(Button, &TKivButtonWidget::Click);
    int frameAtClick = -1;
    connect(Button, &TKivButtonWidget::Click, this, [&] { frameAtClick = ShownFrame(); });
    Button->repaint();
    Press(Qt::LeftButton, {10, 10});
    QCOMPARE(ShownFrame(), 1);
    Move({40, 10}, Qt::LeftButton);
    QCOMPARE(ShownFrame(), 0);
    Move({20, 30}, Qt::LeftButton);
    QCOMPARE(ShownFrame(), 1);
    QCOMPARE(clicks.count(), 0);
    Release(Qt::LeftButton, {20, 30});
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).value<TKivButtonWidget*>(), Button);
    QCOMPARE(frameAtClick, 0);
    QCOMPARE(ShownFrame(), 0);

    // Through the real event path as well: Qt hands the release to the pressed button.
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 2);
}

void TestKivButtonWidget::releaseOutsideGivesNoClick() {
    QSignalSpy clicks(Button, &TKivButtonWidget::Click);
    Button->repaint();
    // x = -4 is left of the button, so the release happens outside and gives no click.
    Press(Qt::LeftButton, {3, 3});
    Move({-4, 3}, Qt::LeftButton);
    Release(Qt::LeftButton, {-4, 3});
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(ShownFrame(), 0);
}

// A toggling button flips and sends Click on the press, not on the release, and stays on frame 1
// while checked.
void TestKivButtonWidget::toggleFlipsOnPressIncludingAQuickSecondClick() {
    QSignalSpy clicks(Button, &TKivButtonWidget::Click);
    Button->SetToggles(true);
    Button->repaint();
    Press(Qt::LeftButton, {5, 5});
    QVERIFY(Button->Checked());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(ShownFrame(), 1);
    Release(Qt::LeftButton, {5, 5});
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(ShownFrame(), 1);
    // A second press soon after arrives as a double click; it still flips the button.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5),
                      Button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Button, &twice);
    QVERIFY(!Button->Checked());
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(ShownFrame(), 0);
}

void TestKivButtonWidget::rightAndMiddleButtonsDoNothing() {
    QSignalSpy clicks(Button, &TKivButtonWidget::Click);
    // Both plain and toggling modes are checked, and neither right nor middle clicks change the
    // frame, the click count or the checked state.
    for (bool toggles : {false, true}) {
        Button->SetToggles(toggles);
        for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
            Press(b, {5, 5});
            QCOMPARE(ShownFrame(), 0);
            Release(b, {5, 5});
        }
    }
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!Button->Checked());
}

// Disabled shows frame 2. Both Qt's normal event path and direct events are ignored, and enabling
// the button again shows frame 0.
void TestKivButtonWidget::disabledShowsFrameTwoAndIgnoresClicks() {
    QSignalSpy clicks(Button, &TKivButtonWidget::Click);
    Button->repaint();
    Button->SetEnabled(false);
    QVERIFY(!Button->isEnabled());
    QCOMPARE(ShownFrame(), 2);
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(5, 5));
    Press(Qt::LeftButton, {5, 5});
    Release(Qt::LeftButton, {5, 5});
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(ShownFrame(), 2);
    Button->SetEnabled(true);
    QCOMPARE(ShownFrame(), 0);
}

// An unknown image name gives the 75 by 25 placeholder with a (255,0,255) background.
void TestKivButtonWidget::placeholderWithoutImage() {
    auto* missing = new TKivButtonWidget(Form.get(), "cmdNowhere");
    missing->SetImageName("nosuch");
    missing->SetEnabled(true);
    missing->show();
    const QImage shot = missing->grab().toImage();
    QCOMPARE(shot.size(), QSize(75, 25));
    QCOMPARE(QColor(shot.pixel(0, 0)), QColor(255, 0, 255));
    // The component name is written in white from the top left corner.
    int white = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            white += QColor(shot.pixel(x, y)) == QColor(Qt::white) ? 1 : 0;
            // The first two columns must stay free of white, so the text starts a little in from
            // the left edge.
            QVERIFY(!(x < 2 && QColor(shot.pixel(x, y)) == QColor(Qt::white)));
        }
    }
    // More than 10 white pixels shows that some text was drawn.
    QVERIFY(white > 10);
}

void TestKivButtonWidget::hintCursorAndDecoration() {
    Button->SetHint("Toggle sound effects");
    QCOMPARE(Button->toolTip(), QString("Toggle sound effects"));
    Button->SetShowHint(false);
    QVERIFY(Button->toolTip().isEmpty());
    Button->SetShowHint(true);
    QCOMPARE(Button->toolTip(), QString("Toggle sound effects"));
    // The keys follow the hint in the tool tip only; a screen reader's description is the hint.
    Button->SetShortcutText("M");
    QCOMPARE(Button->toolTip(), QString("Toggle sound effects (M)"));
    QCOMPARE(Button->accessibleDescription(), QString("Toggle sound effects"));
    Button->SetHint("Sound is now on.");
    QCOMPARE(Button->toolTip(), QString("Sound is now on. (M)"));
    Button->SetShowHint(false);
    QVERIFY(Button->toolTip().isEmpty());
    Button->SetShowHint(true);
    Button->SetShortcutText({});
    QCOMPARE(Button->toolTip(), QString("Sound is now on."));

    QCOMPARE(Button->cursor().shape(), Qt::ArrowCursor);
    // Changing entry 1 of the cursor table changes the button's cursor at once, while init's Clear
    // leaves the arrow.
    TCursorTable::Instance().SetCursor(1, QCursor(Qt::PointingHandCursor));
    QCOMPARE(Button->cursor().shape(), Qt::PointingHandCursor);

    // A decoration drawn on the work surface shows on screen.
    Button->repaint();
    // The handler fills the whole 35 by 35 work surface with index 99. SetBGPen is what makes the
    // button paint again, and the centre pixel (17,17) must then show palette entry 99.
    connect(Button, &TKivButtonWidget::Decorate, this, [](TKivButtonWidget* sender) {
        sender->Button().CurrentWorkSurface()->FillRect({0, 0, 35, 35}, 99);
    });
    Button->SetBGPen(1);
    const QImage shot = Button->grab().toImage();
    const std::vector<PALETTEENTRY> palette = GetPaletteEntries(Library->GetHPal());
    QCOMPARE(shot.pixel(17, 17), PixelOf(palette[99]));
}

void TestKivButtonWidget::libraryGoneFirst() {
    Button->repaint();
    QCOMPARE(ShownFrame(), 0);
    // The library is destroyed while the button still exists. Painting must fall back to the
    // placeholder, and a click must still be handled, before Form is torn down.
    TKivButton::SetDefaultLibrary(nullptr);
    Library.reset();
    // The button lets go of nothing twice and falls back to its placeholder.
    const QImage shot = Button->grab().toImage();
    QCOMPARE(QColor(shot.pixel(0, 0)), QColor(255, 0, 255));
    Press(Qt::LeftButton, {5, 5});
    Release(Qt::LeftButton, {5, 5});
    Form.reset();
}

QTEST_MAIN(TestKivButtonWidget)
#include "kiv_button_widget_test.moc"
