// TFormDrelk: creation, settings, sound, commands, mouse and keyboard, painting and the tick.
#include "app/form_drelk.h"

#include "app/application_title.h"
#include "app/caps_lock.h"
#include "app/cursor_table.h"
#include "app/dlg_about.h"
#include "app/dlg_help.h"
#include "app/dlg_players.h"
#include "app/kiv_button_widget.h"
#include "app/settings_values.h"
#include "app/view/board_view.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "game/moves.h"
#include "game/opponent.h"
#include "game/playback.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "platform/clock.h"
#include "px8/font_metrics.h"
#include "px8/kiv_button.h"
#include "px8/px8_font.h"
#include "px8/px8_library.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSoundEffect>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

uint8_t MaxPly = 0;
bool StartupFailed = false;

namespace {

constexpr char kSection[] = "Options";

QString SoundHintWord(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

std::string Utf8Of(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

std::u16string Utf16Of(const std::string& text) {
    return QString::fromStdString(text).toStdU16String();
}

} // namespace

// ---- The paint box ----------------------------------------------------------------------------

TPaintBox::TPaintBox(TFormDrelk& form, QWidget* parent) : QWidget(parent), Form(form) {
    setObjectName(QStringLiteral("pbxDrelk"));
    // Every pixel comes from the device buffer, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent* event) {
    Form.pbxDrelkPaint(event->region());
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    Form.pbxDrelkMouseDown(event->position().toPoint());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    Form.pbxDrelkMouseMove(event->position().toPoint());
}

// ---- Creation and destruction -----------------------------------------------------------------

TFormDrelk::TFormDrelk(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Game(std::make_unique<TGameState>()),
      DeviceBuffer(ClientWidth, ClientHeight, QImage::Format_RGB32) {
    setObjectName(QStringLiteral("FormDrelk"));
    setWindowTitle(QStringLiteral("Drelk"));
    setFixedSize(ClientWidth, ClientHeight);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    DeviceBuffer.fill(palette().color(QPalette::Button));
    Device = std::make_unique<TDeviceContext>(reinterpret_cast<uint32_t*>(DeviceBuffer.bits()),
                                              DeviceBuffer.width(), DeviceBuffer.height(),
                                              static_cast<int32_t>(DeviceBuffer.bytesPerLine()));
    // Nothing has been shown yet: no pixel of the device matches this (a device pixel always
    // has its top byte set). The zeroed memory comes from the system untouched, and pages in
    // where the window paints, rather than all before the window first appears.
    const std::size_t shownBytes = std::size_t{ClientWidth} * ClientHeight * 4;
    void* shown = std::calloc(shownBytes, 1);
    if (shown == nullptr) {
        throw std::bad_alloc();
    }
    ShownBuffer = QImage(
        static_cast<uchar*>(shown), ClientWidth, ClientHeight, ClientWidth * 4,
        QImage::Format_RGB32, [](void* memory) { std::free(memory); }, shown);
    // A write made while the paint box is painting is drawn by that paint; any other is
    // scheduled, so that only what the board changed is ever repainted. The board redraws
    // some places on every tick with the same pixels; those cost no repaint.
    Device->SetWriteListener([this](const TRect& r) {
        const QRect written(r.Left, r.Top, RectWidth(r), RectHeight(r));
        if (Painting || !DiffersFromShown(written)) {
            return;
        }
        Pending += written;
        if (pbxDrelk != nullptr) {
            pbxDrelk->update(written);
        }
    });
    // The palette-changed message reaches every top-level window.
    PaletteListener = AddPaletteChangedListener([this](HDC realizedIn) {
        ReportPaletteError([&] { WMPaletteChanged(realizedIn == Device.get()); });
    });
    MakeControls();
    FormCreate();
}

TFormDrelk::~TFormDrelk() {
    RemovePaletteChangedListener(PaletteListener);
    FormDestroy();
}

void TFormDrelk::MakeControls() {
    pbxDrelk = new TPaintBox(*this, this);
    pbxDrelk->setGeometry(0, 0, ClientWidth, ClientHeight);
    struct ButtonPlace {
        TKivButtonWidget** Field;
        const char* Name;
        const char* Image;
        int Left, Top;
        const char* Hint;
        void (TFormDrelk::*Click)();
    };
    const ButtonPlace places[] = {
        {&cmdSound, "cmdSound", "snd_btn", 454, 3, "Toggle sound effects",
         &TFormDrelk::cmdSoundClick},
        {&cmdSetName, "cmdSetName", "name_btn", 5, 211, "Set player names and auto-play mode",
         &TFormDrelk::cmdSetNameClick},
        {&cmdNewGame, "cmdNewGame", "game_btn", 5, 308, "Abandon this game, start a new one",
         &TFormDrelk::cmdNewGameClick},
        {&cmdHelp, "cmdHelp", "help_btn", 37, 98, "Explain the rules", &TFormDrelk::cmdHelpClick},
        {&cmdAbout, "cmdAbout", "abt_btn", 37, 135, "Display the About window",
         &TFormDrelk::cmdAboutClick},
        {&cmdReset, "cmdReset", "res_btn", 37, 172, "Reset scores to 0",
         &TFormDrelk::cmdResetClick},
    };
    for (const ButtonPlace& p : places) {
        auto* button = new TKivButtonWidget(this, QString::fromLatin1(p.Name));
        button->move(p.Left, p.Top);
        // The image is named now and loaded once the library is open.
        button->setProperty("ImageName", QString::fromLatin1(p.Image));
        button->SetFrameCount(3);
        button->SetBGPen(0);
        button->SetHint(QString::fromLatin1(p.Hint));
        button->SetShowHint(true);
        connect(button, &TKivButtonWidget::Click, this,
                [this, click = p.Click] { Guarded([&] { (this->*click)(); }); });
        *p.Field = button;
    }
    cmdSound->SetToggles(true);

    tmrTick = new QTimer(this);
    tmrTick->setObjectName(QStringLiteral("tmrTick"));
    tmrTick->setTimerType(Qt::PreciseTimer);
    tmrTick->setInterval(TickMilliseconds);
    connect(tmrTick, &QTimer::timeout, this, &TFormDrelk::tmrTickTimerEvent);
}

class TFormDrelk::TGameLink : public TGameOwner {
public:
    explicit TGameLink(TFormDrelk& form) : Form(form) {}

    void ShowStatus(TStatusKind kind, int player, int value) override {
        Form.BoardView->ShowStatus(kind, static_cast<uint8_t>(player),
                                   static_cast<uint16_t>(value));
    }
    void ScoresChanged(int player) override { Form.BoardView->ScoresChanged(player); }
    void PlaySoundEffect(const std::string& name) override { Form.PlaySoundEffect(name); }
    void RefreshBoard() override { Form.BoardView->RefreshBoard(); }
    uint32_t TickCount() override { return GetTickCount(); }
    bool IsActive() override { return Form.isActiveWindow(); }
    bool ProcessMessages() override { return Form.ProcessMessagesDuringSearch(); }
    void Diagnostic(const std::string& message) override {
        QMessageBox::information(&Form, ApplicationTitle(), QString::fromStdString(message));
    }

private:
    TFormDrelk& Form;
};

void TFormDrelk::FormCreate() {
    // The part of the sprite file being read, so that a damaged one is named in the message.
    std::string reading;
    try {
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    if (s == Qt::ApplicationActive) {
                        ReportPaletteError([this] { RealizeLibraryPalette(); });
                    }
                });
        LoadCursors();
        Library = std::make_unique<TPX8Library>();
        const std::string file = ProgramPath + "drelk.px8";
        reading = file;
        Library->Open(file);
        TKivButton::SetDefaultLibrary(Library.get());
        const auto readingImage = [&](const std::string& name) {
            reading = "the image \"" + name + "\" in " + file;
        };
        for (TKivButtonWidget* b :
             {cmdSound, cmdSetName, cmdNewGame, cmdHelp, cmdAbout, cmdReset}) {
            // Through the button itself: the widget would show an error in a box of its own,
            // and the start-up failure is the one message.
            const std::string image = b->property("ImageName").toString().toStdString();
            readingImage(image);
            b->Button().SetImageName(PX8ImageName(image));
            b->Button().SetEnabled(true);
            b->update();
        }
        TPX8Font::RegisterMetrics(7, &Font07Metrics);
        // The view's images are loaded here one by one first, so that a damaged one is named;
        // the view then finds them loaded.
        std::vector<TImageNode*> viewImages;
        for (const char* name : {"pieces", "caret", "valves", "title"}) {
            readingImage(name);
            viewImages.push_back(Library->LoadImage(name));
        }
        reading.clear();
        BoardView = std::make_unique<TBoardView>(*Library, *Game);
        for (TImageNode* node : viewImages) {
            Library->ReleaseImage(node);
        }
        BoardView->SetDevice(Device.get());
        BoardView->ClientWidth = ClientWidth;
        GameLink = std::make_unique<TGameLink>(*this);
        SetOwner(*Game, GameLink.get());
        LoadSettings();
        SetNextStarter(*Game, static_cast<int>(Random(100) / 50 + 1));
        InitialDraw();
        NewGame(*Game);
        tmrTick->start();
        CheckCapsLock();
        CreateDone = true;
    } catch (const std::exception& e) {
        StartupFailed = true;
        QString message = QString::fromUtf8(e.what());
        if (!reading.empty()) {
            message += QStringLiteral(" (%1)").arg(QString::fromStdString(reading));
        }
        QMessageBox::critical(nullptr, ApplicationTitle(),
                              ApplicationTitle() +
                                  QStringLiteral(" encountered a problem on start-up: ") + message);
    }
}

void TFormDrelk::FormDestroy() {
    tmrTick->stop();
    for (auto& [name, effect] : Sounds) {
        effect->stop();
    }
    // A start-up that failed before the settings were all read would write half of them back
    // over the user's file.
    if (SettingsLoaded) {
        SaveSettings();
    }
    // The buttons hold images of the library: they go first, then the view's images, then the
    // library itself.
    for (TKivButtonWidget* b : {cmdSound, cmdSetName, cmdNewGame, cmdHelp, cmdAbout, cmdReset}) {
        delete b;
    }
    cmdSound = cmdSetName = cmdNewGame = cmdHelp = cmdAbout = cmdReset = nullptr;
    SetOwner(*Game, nullptr);
    BoardView.reset();
    if (TKivButton::GetDefaultLibrary() == Library.get()) {
        TKivButton::SetDefaultLibrary(nullptr);
    }
    Library.reset();
}

bool TFormDrelk::ProcessMessagesDuringSearch() {
    // Input that arrives while the search lets the event loop run must not start or commit
    // another move; InSearch tells the handlers so.
    const bool outer = InSearch;
    InSearch = true;
    QCoreApplication::processEvents();
    InSearch = outer;
    return !Closing && !QCoreApplication::closingDown();
}

void TFormDrelk::LoadCursors() {
    for (int slot = 1; slot <= 2; ++slot) {
        const std::optional<QCursor> cursor = LoadProgramCursor(2999 + slot);
        if (!cursor) {
            break;
        }
        TCursorTable::Instance().SetCursor(slot, *cursor);
    }
}

void TFormDrelk::InitialDraw() {
    TPX8ImageData& board = *BoardView->BoardSurface();
    FillBackground(board);
    DrawBoardFrames(board);
    BoardView->DrawTitle(board);
    BoardView->DrawScorePanel(board);
    BoardView->ShowText(board, u"");
}

// ---- Settings and sound -----------------------------------------------------------------------

void TFormDrelk::LoadSettings() {
    const std::string file = SettingsFileName();
    BoardView->PlayerName[1] = Utf16Of(IniReadString(kSection, "PlayerName 1", "Player 1", file));
    BoardView->PlayerName[2] = Utf16Of(IniReadString(kSection, "PlayerName 2", "Player 2", file));
    uint8_t levels[2] = {SettingByte(IniReadString(kSection, "Autolevel 1", "0", file)),
                         SettingByte(IniReadString(kSection, "Autolevel 2", "1", file))};
    MaxPly = SettingByte(IniReadString(kSection, "MaxPly", "6", file));
    if (MaxPly > 10) {
        MaxPly = 10;
    }
    for (uint8_t& level : levels) {
        if (level > MaxPly) {
            level = MaxPly;
        }
    }
    // "Perfect N" = 1 makes side N the perfect player; "Autolevel N" then keeps a plain level
    // (never the perfect player's), which is what a file without the key or an older program
    // reads.
    for (int p = 1; p <= 2; ++p) {
        if (levels[p - 1] > 0 &&
            IniReadString(kSection, "Perfect " + std::to_string(p), "0", file) == "1") {
            levels[p - 1] = PerfectLevel;
        }
    }
    ChangeLevels(*Game, levels[0], levels[1]);
    SetSound(IniReadString(kSection, "Sound On", "1", file) == "1");
    SettingsLoaded = true;
}

void TFormDrelk::SaveSettings() {
    const std::string file = SettingsFileName();
    IniWriteString(kSection, "PlayerName 1", file, Utf8Of(BoardView->PlayerName[1]));
    IniWriteString(kSection, "PlayerName 2", file, Utf8Of(BoardView->PlayerName[2]));
    IniWriteString(kSection, "Sound On", file, SoundIsOn ? "1" : "0");
    for (int p = 1; p <= 2; ++p) {
        const bool perfect = Game->Level[p] == PerfectLevel;
        const std::string n = std::to_string(p);
        IniWriteString(kSection, "Autolevel " + n, file,
                       std::to_string(perfect ? MaxPly : Game->Level[p]));
        // A file that never had the perfect player keeps its keys as they were.
        if (perfect || IniReadString(kSection, "Perfect " + n, "", file) != "") {
            IniWriteString(kSection, "Perfect " + n, file, perfect ? "1" : "0");
        }
    }
}

void TFormDrelk::SetSound(bool value) {
    if (value == SoundIsOn) {
        return;
    }
    SoundIsOn = value;
    cmdSound->SetChecked(value);
    cmdSound->SetHint(QStringLiteral("Sound is now %1. Click button to turn it %2.")
                          .arg(SoundHintWord(value), SoundHintWord(!value)));
}

void TFormDrelk::PlaySoundEffect(const std::string& name) {
    if (!SoundIsOn) {
        return;
    }
    for (auto& [n, effect] : Sounds) {
        effect->stop();
    }
    const QString file = QString::fromStdString(SoundPath + name + ".wav");
    const QFileInfo info(file);
    if (!info.isFile()) {
        return;
    }
    if (info.size() > kLargestSoundFile) {
        if (RefusedSounds.insert(name).second) {
            qWarning().noquote() << QStringLiteral("drelk: the sound %1 is not played: it holds %2 "
                                                   "bytes, more than the %3 a sound may have")
                                        .arg(info.absoluteFilePath())
                                        .arg(info.size())
                                        .arg(kLargestSoundFile);
        }
        return;
    }
    auto& effect = Sounds[name];
    if (effect == nullptr) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    LastSound = info.absoluteFilePath();
    // A sound still loading starts once it is loaded; one that cannot be decoded stays silent.
    effect->play();
}

QLabel* TFormDrelk::VersionLabel() {
    if (lblVersion == nullptr) {
        // Made on first need: its text is the first in the window, and measuring it loads the
        // fonts, which would otherwise hold up the window's first appearance.
        lblVersion = new QLabel(this);
        lblVersion->setObjectName(QStringLiteral("lblVersion"));
        lblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
        lblVersion->setAttribute(Qt::WA_TranslucentBackground);
        lblVersion->setAttribute(Qt::WA_TransparentForMouseEvents);
        lblVersion->hide();
        lblVersion->setText(
            QStringLiteral("V%1 (%2)")
                .arg(QString::fromLatin1(kVersionNumber), QString::fromLatin1(kVersionDate)));
        // The label is as wide as its text and keeps its right edge where the form puts it.
        constexpr int right = 406 + 41 - 1;
        lblVersion->adjustSize();
        lblVersion->move(right + 1 - lblVersion->width(), 4);
    }
    return lblVersion;
}

void TFormDrelk::CheckCapsLock() {
    const bool on = CapsLockOn();
    if (!on && lblVersion == nullptr) {
        return;
    }
    QLabel* label = VersionLabel();
    if (label->isVisibleTo(this) != on) {
        label->setVisible(on);
    }
}

// ---- Palette ----------------------------------------------------------------------------------

void TFormDrelk::RealizeLibraryPalette() {
    if (Library == nullptr) {
        return;
    }
    HPALETTE previous = SelectPalette(Device.get(), Library->GetHPal(), false);
    if ((RealizePalette(Device.get()) & 0xFFFF) != 0) {
        update();
    }
    SelectPalette(Device.get(), previous, false);
}

intptr_t TFormDrelk::WMPaletteChanged(bool changedByThisWindow) {
    if (Library == nullptr || changedByThisWindow) {
        return 0;
    }
    HPALETTE previous = SelectPalette(Device.get(), Library->GetHPal(), true);
    UpdateColors(Device.get());
    ++ColourUpdateCount;
    SelectPalette(Device.get(), previous, true);
    return 0;
}

template <typename F>
void TFormDrelk::ReportPaletteError(F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        // Every paint and activation would raise the same error again: it is shown once, and
        // after the handler has returned, never from inside a paint.
        if (PaletteErrorReported) {
            return;
        }
        PaletteErrorReported = true;
        const QString message = QString::fromUtf8(e.what());
        QTimer::singleShot(
            0, this, [this, message] { QMessageBox::critical(this, ApplicationTitle(), message); });
    }
}

void TFormDrelk::InstanceMessageReceived() {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    setFocus();
}

// ---- Commands ---------------------------------------------------------------------------------

template <typename F>
void TFormDrelk::Guarded(F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, ApplicationTitle(), QString::fromUtf8(e.what()));
    }
}

void TFormDrelk::cmdSoundClick() {
    SetSound(cmdSound->Checked());
}

void TFormDrelk::cmdSetNameClick() {
    // A new game or a computer move started from inside the search would run a second search
    // over the board the first one is still reading.
    if (InSearch) {
        return;
    }
    const std::u16string oldName1 = BoardView->PlayerName[1];
    const std::u16string oldName2 = BoardView->PlayerName[2];
    const uint8_t oldLevel1 = Game->Level[1];
    const uint8_t oldLevel2 = Game->Level[2];
    std::string name1 = Utf8Of(oldName1);
    std::string name2 = Utf8Of(oldName2);
    uint8_t level1 = oldLevel1;
    uint8_t level2 = oldLevel2;
    if (ExecutePlayersDialog(name1, name2, level1, level2, MaxPly)) {
        BoardView->PlayerName[1] = Utf16Of(name1);
        BoardView->PlayerName[2] = Utf16Of(name2);
        const bool computerTakesOver = ChangeLevels(*Game, level1, level2);
        if (BoardView->PlayerName[1] != oldName1 || BoardView->PlayerName[2] != oldName2 ||
            level1 != oldLevel1 || level2 != oldLevel2) {
            BoardView->ShowStatus(TStatusKind::Repeat, 0, 0);
            BoardView->DrawScorePanel(*BoardView->BoardSurface());
        }
        if (computerTakesOver) {
            ComputerMove(*Game);
        }
    }
    RestartClock(*Game);
}

void TFormDrelk::cmdNewGameClick() {
    if (InSearch) {
        return;
    }
    NewGame(*Game);
}

void TFormDrelk::cmdHelpClick() {
    ShowRulesDialog();
}

void TFormDrelk::cmdAboutClick() {
    ShowAboutDialog();
    RestartClock(*Game);
}

void TFormDrelk::cmdResetClick() {
    ResetScores(*Game);
    BoardView->DrawScorePanel(*BoardView->BoardSurface());
}

void TFormDrelk::MakeAboutDialog() {
    // The box belongs to the window, so it goes with it.
    if (DlgAbout == nullptr) {
        DlgAbout = new TDlgAbout(this);
    }
}

void TFormDrelk::ShowAboutDialog() {
    MakeAboutDialog();
    DlgAbout->exec();
}

// ---- Mouse, keyboard, painting, tick ----------------------------------------------------------

bool TFormDrelk::InTargetCell(int target, QPoint point) const {
    const TPoint square = Game->Target[target];
    if (IsNoSquare(square)) {
        return false;
    }
    const TPoint origin = PieceOrigin(square);
    return point.x() >= origin.X && point.x() <= origin.X + 34 && point.y() >= origin.Y &&
           point.y() <= origin.Y + 34;
}

static bool InTitle(QPoint point) {
    return point.x() >= TitleRect.Left && point.x() < TitleRect.Right &&
           point.y() >= TitleRect.Top && point.y() < TitleRect.Bottom;
}

void TFormDrelk::pbxDrelkMouseDown(QPoint point) {
    if (!CreateDone) {
        return;
    }
    if (InTitle(point)) {
        ShowAboutDialog();
        return;
    }
    if (InSearch) {
        return;
    }
    Guarded([&] {
        if (InTargetCell(1, point)) {
            CommitMove(*Game, Game->TargetDistance);
        }
        if (InTargetCell(2, point)) {
            CommitMove(*Game, Game->TargetDistance + 1);
        }
    });
}

void TFormDrelk::pbxDrelkMouseMove(QPoint point) {
    if (!CreateDone) {
        return;
    }
    const bool clickable = InTitle(point) || InTargetCell(1, point) ||
                           (!IsNoSquare(Game->Target[1]) && InTargetCell(2, point));
    if (clickable) {
        pbxDrelk->setCursor(TCursorTable::Instance().Cursor(1));
    } else {
        pbxDrelk->unsetCursor();
    }
}

void TFormDrelk::pbxDrelkPaint(const QRegion& clip) {
    const QRegion area = clip.intersected(QRect(0, 0, ClientWidth, ClientHeight));
    // Qt hands over a region of several rectangles; presenting their bounding box instead
    // would copy all that lies between them on every tick.
    ReportPaletteError([this] { RealizeLibraryPalette(); });
    if (BoardView != nullptr && BoardView->BoardSurface() != nullptr) {
        Painting = true;
        try {
            for (const QRect& c : area) {
                BoardView->BoardSurface()->Invalidate(
                    {c.left(), c.top(), c.left() + c.width(), c.top() + c.height()});
            }
            BoardView->RefreshBoard();
        } catch (const std::exception&) {
            // A message box from inside a paint would be painted over and over; what is in the
            // buffer is shown.
        }
        Painting = false;
    }
    // Qt leaves out of the region what the buttons cover; those parts wait for nothing.
    Pending -= clip.boundingRect();
    QPainter painter(pbxDrelk);
    for (const QRect& c : area) {
        painter.drawImage(c.topLeft(), DeviceBuffer, c);
        for (int y = c.top(); y <= c.bottom(); ++y) {
            std::memcpy(ShownBuffer.scanLine(y) + c.left() * 4,
                        DeviceBuffer.constScanLine(y) + c.left() * 4,
                        static_cast<size_t>(c.width()) * 4);
        }
    }
}

bool TFormDrelk::DiffersFromShown(const QRect& rect) const {
    const QRect r = rect.intersected(QRect(0, 0, ClientWidth, ClientHeight));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        if (std::memcmp(ShownBuffer.constScanLine(y) + r.left() * 4,
                        DeviceBuffer.constScanLine(y) + r.left() * 4,
                        static_cast<size_t>(r.width()) * 4) != 0) {
            return true;
        }
    }
    return false;
}

void TFormDrelk::tmrTickTimerEvent() {
    Guarded([&] { tmrTickTimer(*Game); });
}

void TFormDrelk::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!Shown) {
        Shown = true;
        // The About box opens over the window once the window is on the screen.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TFormDrelk::FormShow() {
    if (CreateDone && GetShowSplash()) {
        ShowAboutDialog();
    }
}

void TFormDrelk::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        ReportPaletteError([this] { RealizeLibraryPalette(); });
    }
}

void TFormDrelk::keyPressEvent(QKeyEvent* event) {
    CheckCapsLock();
    QWidget::keyPressEvent(event);
}

void TFormDrelk::keyReleaseEvent(QKeyEvent* event) {
    // X switches Caps Lock off when the key is let go, not when it goes down.
    if (event->key() == Qt::Key_CapsLock) {
        CheckCapsLock();
    }
    QWidget::keyReleaseEvent(event);
}

void TFormDrelk::closeEvent(QCloseEvent* event) {
    Closing = true;
    QWidget::closeEvent(event);
}

QString TFormDrelk::PlayerName(int player) const {
    if (BoardView == nullptr) {
        return {};
    }
    return QString::fromStdU16String(BoardView->PlayerName[player]);
}
