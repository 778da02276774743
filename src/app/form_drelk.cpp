// TFormDrelk: creation, settings, sound, commands, mouse and keyboard, painting and the tick.
#include "app/form_drelk.h"

#include "app/accessible_widgets.h"
#include "app/application_title.h"
#include "app/board_overlays.h"
#include "app/board_words.h"
#include "app/caps_lock.h"
#include "app/command_table.h"
#include "app/cursor_table.h"
#include "app/dialog_fonts.h"
#include "app/dlg_about.h"
#include "app/dlg_analysis.h"
#include "app/dlg_help.h"
#include "app/dlg_how_to_play.h"
#include "app/dlg_players.h"
#include "app/exact_hints.h"
#include "app/form_drelk_network.h"
#include "app/game_memory.h"
#include "app/guarded.h"
#include "app/key_repeat.h"
#include "app/kiv_button_widget.h"
#include "app/menu_bar.h"
#include "app/modal_hold.h"
#include "app/name_text.h"
#include "app/screen_check.h"
#include "app/settings_values.h"
#include "app/sound_effects.h"
#include "app/system_glyphs.h"
#include "app/view/board_view.h"
#include "app/view/move_marks.h"
#include "app/window_settings.h"
#include "foundation/paths.h"
#include "game/board.h"
#include "game/game_record.h"
#include "game/moves.h"
#include "game/opponent.h"
#include "game/perfect_player.h"
#include "game/playback.h"
#include "game/random.h"
#include "game/turn_flow.h"
#include "platform/clock.h"
#include "px8/font_metrics.h"
#include "px8/kiv_button.h"
#include "px8/px8_font.h"
#include "px8/px8_library.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <exception>
#include <iterator>
#include <new>
#include <vector>

namespace {

// What title bars and borders usually add, for sizing a window that is not yet on the screen.
const QSize kUsualFrame(16, 48);
// Where the status line and the names and scores stand in the picture at 1x.
const QRect kStatusArea(52, 405, 387, 25);
const QRect kScoresArea(218, 40, 225, 56);
// Every square of the board is this many pixels high; the rows follow each other without a gap.
constexpr int kSquareHeight = 41;
constexpr char kResetQuestion[] =
    "Set both scores back to 0? The scores of the games played so far are lost.";

QString SoundHintWord(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

std::string Utf8Of(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

std::u16string Utf16Of(const std::string& text) {
    return QString::fromStdString(text).toStdU16String();
}

// The player chose to quit rather than start with a setting's default: the start-up ends
// without a second message.
struct TStartupDeclined {};

// A level of the settings file that is no integer is put to the player, who may start with the
// key's default (its line of the file rewritten) or quit.
void AskToStartWithDefault(const TBadSetting& setting) {
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                    QString::fromStdString(BadSettingQuestion(setting)),
                    QMessageBox::Ok | QMessageBox::Abort);
    // The value and the path are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Start with default"));
    box.button(QMessageBox::Abort)->setText(QStringLiteral("Quit"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Abort);
    if (box.exec() != QMessageBox::Ok) {
        throw TStartupDeclined{};
    }
}

} // namespace

// ---- The paint box ----------------------------------------------------------------------------

TPaintBox::TPaintBox(TFormDrelk& form, QWidget* parent) : TDescribedCanvas(parent), Form(form) {
    setObjectName(QStringLiteral("pbxDrelk"));
    // Every pixel comes from the device buffer, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Tab reaches the board for keyboard play; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Board"));
    SetDescriptionSource([&form] { return form.BoardDescription(); });
}

void TPaintBox::paintEvent(QPaintEvent* event) {
    Form.pbxDrelkPaint(event->region());
}

namespace {

// The board pixel under a point of the paint box; a point beside the picture lies on nothing.
QPoint BoardPoint(const TFormDrelk& form, const QPointF& position) {
    return form.ZoomMapping().ToPicture(position.toPoint()).value_or(QPoint(-1, -1));
}

} // namespace

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    const QPoint point = BoardPoint(Form, event->position());
    PressActed = Form.ActsOn(point);
    Form.pbxDrelkMouseDown(point);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    Form.pbxDrelkMouseMove(BoardPoint(Form, event->position()));
}

void TPaintBox::contextMenuEvent(QContextMenuEvent* event) {
    // Any button plays a target, so the right button opens the menu only where it plays nothing.
    if (event->reason() == QContextMenuEvent::Mouse && PressActed) {
        return;
    }
    Form.ViewMenu()->popup(event->globalPos());
}

void TPaintBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        Form.BoardFocusedByKey(event->reason() == Qt::TabFocusReason);
    }
}

void TPaintBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        Form.BoardLeftByKey();
    }
}

bool TPaintBox::focusNextPrevChild(bool next) {
    // Tab first walks the offered targets, then leaves the board.
    return Form.StepKeySelection(next) || QWidget::focusNextPrevChild(next);
}

// ---- Creation and destruction -----------------------------------------------------------------

TFormDrelk::TFormDrelk(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Game(std::make_unique<TGameState>()), GameRecord(std::make_unique<TGameRecord>()),
      GameMemory(std::make_unique<TGameMemory>()),
      DeviceBuffer(ClientWidth, ClientHeight, QImage::Format_RGB32) {
    Commands = std::make_unique<TWindowCommands>(*this);
    // A move in progress goes on from where it stood, without a jump, once the dialog is gone.
    ModalHold = new TModalHold(*this, [this] { RestartClock(*Game); });
    // A held key plays one move or runs one command; only the keys that move the selection or
    // the zoom repeat. A dropped repeat still tells the version label about Caps Lock.
    new TKeyRepeatFilter(
        *this,
        [](const QKeyEvent& key) {
            const std::optional<TKeyMatch> match = CommandOfKey(key);
            return match && match->Command->Repeats;
        },
        [this] { CheckCapsLock(); });
    Sound = std::make_unique<TSoundEffects>();
    InstallAccessibleWidgets();
    setObjectName(QStringLiteral("FormDrelk"));
    setWindowTitle(QStringLiteral("Drelk"));
    // The picture at 1x is the smallest the window can be; it grows by whole zoom steps.
    setMinimumSize(ClientWidth, ClientHeight);
    resize(ClientWidth, ClientHeight);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    // Keys reach the window through whichever of its controls has the focus; a click on the
    // picture takes it from a button, while Tab goes round the board and the buttons only.
    setFocusPolicy(Qt::ClickFocus);
    DeviceBuffer.fill(palette().color(QPalette::Button));
    MarginColour = palette().color(QPalette::Button);
    Device = std::make_unique<TDeviceContext>(reinterpret_cast<uint32_t*>(DeviceBuffer.bits()),
                                              DeviceBuffer.width(), DeviceBuffer.height(),
                                              static_cast<int32_t>(DeviceBuffer.bytesPerLine()));
    // Only what the board changed is ever repainted: the device reports a copy that leaves its
    // pixels as they were (the board redraws some places on every tick) as no change. A change
    // made while the paint box paints is drawn by that paint where it paints; any other is
    // scheduled.
    Device->SetChangeListener([this](const TRect& r) {
        const QRect written(r.Left, r.Top, RectWidth(r), RectHeight(r));
        if (Painting && QRegion(written).subtracted(PaintArea).isEmpty()) {
            return;
        }
        Pending += written;
        if (pbxDrelk != nullptr) {
            pbxDrelk->update(ZoomView.ToClient(written));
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
    // The widget's own destructor gives the focus away, when this window is no more.
    disconnect(FocusWatch);
    RemovePaletteChangedListener(PaletteListener);
    FormDestroy();
}

void TFormDrelk::MakeControls() {
    // The picture and all that stands on it live in one area below the menu bar, so that a
    // point of the area is a point of the picture at 1x.
    BoardArea = new QWidget(this);
    BoardArea->setObjectName(QStringLiteral("BoardArea"));
    BoardArea->setGeometry(0, 0, ClientWidth, ClientHeight);
    pbxDrelk = new TPaintBox(*this, BoardArea);
    pbxDrelk->setGeometry(0, 0, ClientWidth, ClientHeight);
    struct ButtonPlace {
        TKivButtonWidget** Field;
        const char* Name;
        const char* Image;
        int Left, Top;
        // The command the button runs, which gives its hint.
        const char* Command;
        const char* AccessibleName;
    };
    const ButtonPlace places[] = {
        {&cmdSound, "cmdSound", "snd_btn", 454, 3, "actSound", "Sound"},
        {&cmdSetName, "cmdSetName", "name_btn", 5, 211, "actPlayers", "Players"},
        {&cmdNewGame, "cmdNewGame", "game_btn", 5, 308, "actNewGame", "New game"},
        {&cmdHelp, "cmdHelp", "help_btn", 37, 98, "actRules", "Rules"},
        {&cmdAbout, "cmdAbout", "abt_btn", 37, 135, "actAbout", "About"},
        {&cmdReset, "cmdReset", "res_btn", 37, 172, "actResetScores", "Reset scores"},
    };
    for (const ButtonPlace& p : places) {
        auto* button = new TKivButtonWidget(BoardArea, QString::fromLatin1(p.Name));
        button->move(p.Left, p.Top);
        // Where the button stands at 1x; LayoutControls places it at the zoom.
        button->setProperty("Place", QPoint(p.Left, p.Top));
        // The image is named now and loaded once the library is open.
        button->setProperty("ImageName", QString::fromLatin1(p.Image));
        button->SetFrameCount(3);
        button->SetBGPen(0);
        button->SetShowHint(true);
        button->setAccessibleName(QString::fromLatin1(p.AccessibleName));
        Commands->AttachButton(CommandNamed(p.Command), button);
        *p.Field = button;
    }
    cmdSound->SetToggles(true);
    // A button that takes the focus, by any way, takes it from the board's selection.
    FocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (KeyboardPlay && qobject_cast<TKivButtonWidget*>(now) != nullptr &&
            now->window() == this) {
            BoardLeftByKey();
        }
    });
    // Tab goes from the board down the column of buttons, then to the sound switch.
    QWidget* order[] = {pbxDrelk, cmdHelp, cmdAbout, cmdReset, cmdSetName, cmdNewGame, cmdSound};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // Over the strip below the board and the panel beside the title, which the board draws.
    accStatus = new TAccessibleText(
        BoardArea, QStringLiteral("Status line"), QAccessible::StatusBar, [this] {
            // A hint asked for stands in for the status of its turn.
            if (HintShown) {
                return HintLine;
            }
            return BoardView == nullptr ? QString()
                                        : QString::fromStdU16String(BoardView->LastText);
        });
    accStatus->setGeometry(kStatusArea);
    accScores = new TAccessibleText(
        BoardArea, QStringLiteral("Names and scores"), QAccessible::StaticText,
        [this] { return BoardView == nullptr ? QString() : DescribeScores(*Game, Names); });
    accScores->setGeometry(kScoresArea);
    KeySelectionFrame = new TKeySelectionFrame(BoardArea);
    KeySelectionFrame->hide();

    const TMenuBarMenus menus = MakeMenuBar(*this, *Commands);
    mnuBar = menus.Bar;
    // The trace and the pace go with the zoom, before the group of the sound.
    const QList<QAction*> viewItems = menus.View->actions();
    const qsizetype sound = viewItems.indexOf(Commands->ActionOf(CommandNamed("actSound")));
    AddGuidanceMenuItems(menus.View, sound > 0 ? viewItems[sound - 1] : nullptr);
    setMinimumSize(WindowSizeAt(1));
    resize(WindowSizeAt(1));

    tmrTick = new QTimer(this);
    tmrTick->setObjectName(QStringLiteral("tmrTick"));
    tmrTick->setTimerType(Qt::PreciseTimer);
    tmrTick->setInterval(TickMilliseconds);
    connect(tmrTick, &QTimer::timeout, this, &TFormDrelk::tmrTickTimerEvent);
    MakeGuidance();
}

class TFormDrelk::TGameLink : public TGameOwner {
public:
    explicit TGameLink(TFormDrelk& form) : Form(form) {}

    void ShowStatus(TStatusKind kind, int player, int value) override {
        Form.BoardView->ShowStatus(kind, static_cast<uint8_t>(player),
                                   static_cast<uint16_t>(value));
        // A drawn game ends at the start of a turn, after the last move was committed.
        if (kind == TStatusKind::Draw || kind == TStatusKind::DrawWithBonus ||
            kind == TStatusKind::RepetitionDraw) {
            Form.GameEnded();
        }
        Form.GameEndShown(kind);
    }
    void ScoresChanged(int player) override {
        Form.BoardView->ScoresChanged(player);
        Form.ScoreGained(player);
    }
    // The last move's trace appears when its playback ends (and goes when the next move starts).
    void PlaybackEnded(const TGameState& state) override {
        Form.BoardView->SetTrace(TraceOfScript(state));
    }
    void PlaySoundEffect(const std::string& name) override { Form.PlaySoundEffect(name); }
    void RefreshBoard() override { Form.BoardView->RefreshBoard(); }
    uint32_t TickCount() override { return GetTickCount(); }
    // The game goes on while it can be watched, also from another window.
    bool IsActive() override { return Form.PlayVisible(); }
    bool ProcessMessages() override { return Form.ProcessMessagesDuringSearch(); }
    void Diagnostic(const std::string& message) override {
        QMessageBox::information(&Form, ApplicationTitle(), QString::fromStdString(message));
    }
    // The game's record is the one watcher of its events.
    void NewGameStarting(const TGameState& state) override {
        Form.GameRecord->NewGameStarting(state);
    }
    void OfferMade(const TGameState& state, int offer) override {
        Form.GameRecord->OfferMade(state, offer);
    }
    void MoveCommitted(const TGameState& state, int mover, int distance) override {
        Form.BoardView->ClearTrace();
        Form.GameRecord->MoveCommitted(state, mover, distance);
        if (state.SideToMove == 0) {
            Form.GameEnded();
        }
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
        const std::string file = AssetPath + "drelk.px8";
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
        BoardView = std::make_unique<TBoardView>(*Library, *Game, Names);
        SystemGlyphs = std::make_unique<TSystemGlyphs>();
        BoardView->Fallback = SystemGlyphs.get();
        for (TImageNode* node : viewImages) {
            Library->ReleaseImage(node);
        }
        BoardView->SetDevice(Device.get());
        if (const std::vector<PALETTEENTRY> colours = GetPaletteEntries(Library->GetHPal());
            colours.size() > BoardColours::Background) {
            const PALETTEENTRY& c = colours[BoardColours::Background];
            MarginColour = QColor(c.peRed, c.peGreen, c.peBlue);
        }
        BoardView->ClientWidth = ClientWidth;
        GameLink = std::make_unique<TGameLink>(*this);
        SetOwner(*Game, GameLink.get());
        // Whether the player has been here before: the settings file is written on the way out.
        IsFirstStart = !SettingsFileName().empty() &&
                       !QFileInfo::exists(QString::fromStdString(SettingsFileName()));
        LoadSettings();
        LoadMemory();
        SetNextStarter(*Game, static_cast<int>(Random(100) / 50 + 1));
        InitialDraw();
        NewGame(*Game);
        tmrTick->start();
        CheckCapsLock();
        CreateDone = true;
    } catch (const TStartupDeclined&) {
        // The player chose to quit: nothing more is said.
    } catch (const std::exception& e) {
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
    NetGame.reset();
    Sound->StopAll();
    // A start-up that failed before the settings were all read would write half of them back
    // over the user's file.
    if (SettingsLoaded) {
        SaveSettings();
        StoreMemory(false);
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
    const TWindowSettings settings = ReadWindowSettings(SettingsFileName(), AskToStartWithDefault);
    Names[1] = Utf16Of(settings.Names[0]);
    Names[2] = Utf16Of(settings.Names[1]);
    HighestLevel = settings.MaxPly;
    ChangeLevels(*Game, settings.Levels[0], settings.Levels[1]);
    SetSound(settings.SoundOn);
    SetMenuBarShown(settings.MenuBarShown);
    // The window's zoom and place are the player's comfort, not the game's: a value that makes
    // no sense is passed over rather than stopping the start.
    std::optional<int> zoom = settings.Zoom;
    if (!zoom) {
        const QScreen* s = screen();
        zoom = s == nullptr ? 1
                            : AutomaticZoom(s->availableGeometry().size(), s->devicePixelRatio(),
                                            QSize(ClientWidth, ClientHeight),
                                            kUsualFrame + QSize(0, MenuBarHeight()));
    }
    SetZoom(*zoom);
    if (settings.Place) {
        SavedFramePlace = QPoint(settings.Place->first, settings.Place->second);
    }
    SetShowLastMove(settings.ShowLastMove);
    SetPace(settings.Pace);
    SettingsLoaded = true;
}

void TFormDrelk::SaveSettings() {
    TWindowSettings settings;
    settings.Names = {Utf8Of(Names[1]), Utf8Of(Names[2])};
    settings.Levels = {Game->Level[1], Game->Level[2]};
    settings.MaxPly = HighestLevel;
    settings.SoundOn = SoundOn();
    // A maximised or hand-sized window keeps the zoom it was last given.
    const bool normal = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
    settings.Zoom = normal && Shown ? Zoom() : ChosenZoom;
    if (NormalFramePlace) {
        SavedFramePlace = NormalFramePlace;
        settings.Place = std::make_pair(NormalFramePlace->x(), NormalFramePlace->y());
    }
    settings.ShowLastMove = LastMoveShown;
    settings.Pace = Pace();
    settings.MenuBarShown = BarShown;
    WriteWindowSettings(settings, SettingsFileName());
}

bool TFormDrelk::SoundOn() const {
    return Sound->On();
}

void TFormDrelk::SetSound(bool value) {
    if (value == Sound->On()) {
        return;
    }
    Sound->SetOn(value);
    cmdSound->SetChecked(value);
    cmdSound->SetHint(QStringLiteral("Sound is now %1. Click button to turn it %2.")
                          .arg(SoundHintWord(value), SoundHintWord(!value)));
}

void TFormDrelk::PlaySoundEffect(const std::string& name) {
    Sound->Play(name);
}

QLabel* TFormDrelk::VersionLabel() {
    if (lblVersion == nullptr) {
        // Made on first need: its text is the first in the window, and measuring it loads the
        // fonts, which would otherwise hold up the window's first appearance.
        lblVersion = new QLabel(BoardArea);
        lblVersion->setObjectName(QStringLiteral("lblVersion"));
        lblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
        lblVersion->setAttribute(Qt::WA_TranslucentBackground);
        lblVersion->setAttribute(Qt::WA_TransparentForMouseEvents);
        lblVersion->hide();
        lblVersion->setText(
            QStringLiteral("V%1 (%2)")
                .arg(QString::fromLatin1(kVersionNumber), QString::fromLatin1(kVersionDate)));
        LayoutControls();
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

void TFormDrelk::cmdSoundClick() {
    SetSound(cmdSound->Checked());
}

void TFormDrelk::cmdSetNameClick() {
    // A new game or a computer move started from inside the search would run a second search
    // over the board the first one is still reading. The players of a network game are those
    // the two copies introduced.
    if (InSearch || NetworkGame() != nullptr) {
        return;
    }
    const std::u16string oldName1 = Names[1];
    const std::u16string oldName2 = Names[2];
    const uint8_t oldLevel1 = Game->Level[1];
    const uint8_t oldLevel2 = Game->Level[2];
    std::string name1 = Utf8Of(oldName1);
    std::string name2 = Utf8Of(oldName2);
    uint8_t level1 = oldLevel1;
    uint8_t level2 = oldLevel2;
    if (ExecutePlayersDialog(name1, name2, level1, level2, HighestLevel)) {
        Names[1] = Utf16Of(name1);
        Names[2] = Utf16Of(name2);
        const bool computerTakesOver = ChangeLevels(*Game, level1, level2);
        if (Names[1] != oldName1 || Names[2] != oldName2 || level1 != oldLevel1 ||
            level2 != oldLevel2) {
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
    if (InSearch || !LeaveNetworkGame()) {
        return;
    }
    BoardView->ClearTrace();
    NewGame(*Game);
}

void TFormDrelk::cmdHelpClick() {
    ShowRulesDialog();
}

void TFormDrelk::cmdAboutClick() {
    ShowAboutDialog();
    RestartClock(*Game);
}

bool TFormDrelk::ScoresToReset() const {
    return Game->Score[1] != 0 || Game->Score[2] != 0;
}

void TFormDrelk::ShowHowToPlay() {
    ShowHowToPlayDialog(this);
}

void TFormDrelk::ShowKeyList() {
    ShowRulesDialog(QString::fromLatin1(kRulesResource), QStringLiteral("keys"));
}

void TFormDrelk::cmdResetClick() {
    // The button sits right under About: a stray click must not wipe out a series.
    if (ScoresToReset()) {
        QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                        QString::fromLatin1(kResetQuestion), QMessageBox::Yes | QMessageBox::No,
                        this);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) {
            return;
        }
    }
    ResetScores(*Game);
    BoardView->DrawScorePanel(*BoardView->BoardSurface());
}

void TFormDrelk::MakeAboutDialog() {
    // The box belongs to the window, so it goes with it.
    if (AboutBox == nullptr) {
        AboutBox = new TDlgAbout(this, &Splash);
    }
}

void TFormDrelk::ShowAboutDialog() {
    // A box made before the window's zoom changed is made anew at the zoom of now.
    if (AboutBox != nullptr && AboutBox->property("DialogZoom").toInt() != DialogZoom()) {
        delete AboutBox;
        AboutBox = nullptr;
    }
    MakeAboutDialog();
    AboutBox->exec();
}

// ---- Mouse, keyboard, painting, tick ----------------------------------------------------------

bool TFormDrelk::InTargetCell(int target, QPoint point) const {
    const TPoint square = Game->Target[target];
    if (IsNoSquare(square)) {
        return false;
    }
    // The whole square takes the click, not only the piece's 35 x 35 within it: the squares
    // tile the board, so a point is in one target's square at most.
    const TPoint origin = SquareOrigin(square.X, square.Y);
    return point.x() >= origin.X && point.x() < origin.X + SquareWidth(square.X) &&
           point.y() >= origin.Y && point.y() < origin.Y + kSquareHeight;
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
    if (KeyboardPlay) {
        KeyboardPlay = false;
        UpdateKeySelection();
    }
    if (InTargetCell(1, point)) {
        PressTarget(1);
    }
    // After a move the targets are gone, so one press plays at most one of them.
    if (InTargetCell(2, point)) {
        PressTarget(2);
    }
}

void TFormDrelk::PressTarget(int target) {
    PlayDistance(DistanceOfTarget(*Game, target));
}

void TFormDrelk::PlayDistance(int distance) {
    if (!CreateDone || InSearch || TargetOfDistance(*Game, distance) == 0) {
        return;
    }
    RunGuarded(this, [&] {
        if (!PlayNetworkMove(distance)) {
            CommitMove(*Game, distance);
        }
    });
    UpdateKeySelection();
}

bool TFormDrelk::ActsOn(QPoint point) const {
    return CreateDone && (InTitle(point) || InTargetCell(1, point) ||
                          (!IsNoSquare(Game->Target[1]) && InTargetCell(2, point)));
}

void TFormDrelk::pbxDrelkMouseMove(QPoint point) {
    if (!CreateDone) {
        return;
    }
    if (ActsOn(point)) {
        pbxDrelk->setCursor(TCursorTable::Instance().Cursor(1));
    } else {
        pbxDrelk->unsetCursor();
    }
}

void TFormDrelk::pbxDrelkPaint(const QRegion& clip) {
    // The board pixels the clip touches; at 1x with the window at its own size, the clip itself.
    QRegion area;
    for (const QRect& c : clip) {
        area += ZoomView.ToPicture(c);
    }
    // Qt hands over a region of several rectangles; presenting their bounding box instead
    // would copy all that lies between them on every tick.
    ReportPaletteError([this] { RealizeLibraryPalette(); });
    if (BoardView != nullptr && BoardView->BoardSurface() != nullptr) {
        Painting = true;
        PaintArea = area;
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
    Pending -= ZoomView.ToPicture(clip.boundingRect());
    QPainter painter(pbxDrelk);
    const QRegion margin = clip.subtracted(ZoomView.PictureArea());
    for (const QRect& m : margin) {
        painter.fillRect(m, MarginColour);
    }
    const int zoom = Zoom();
    for (const QRect& c : area) {
        if (zoom == 1) {
            painter.drawImage(ZoomView.ToClient(c).topLeft(), DeviceBuffer, c);
        } else {
            // Scaled for this paint only: a buffer of the whole zoomed picture kept for the
            // window's life would cost several megabytes for the few cells a tick changes.
            QImage block(c.size() * zoom, QImage::Format_RGB32);
            ScaleNearest(DeviceBuffer, c, zoom, -c.topLeft() * zoom, block);
            painter.drawImage(ZoomView.ToClient(c).topLeft(), block);
        }
    }
}

void TFormDrelk::tmrTickTimerEvent() {
    // The computer's pause before its move waits, as the playback does, while nobody can see it.
    if (Game->Thinking && !PlayVisible()) {
        return;
    }
    RunGuarded(this, [&] {
        if (!NetworkTick()) {
            tmrTickTimer(*Game);
        }
    });
    AdvanceGuidance();
    UpdateKeySelection();
    UpdateAccessibleTexts();
}

bool TFormDrelk::PlayVisible() const {
    return isVisible() && !isMinimized() && !ModalHold->Held();
}

// ---- Zoom and the window's place ---------------------------------------------------------------

QMenu* TFormDrelk::ViewMenu() {
    if (ZoomMenu != nullptr) {
        return ZoomMenu;
    }
    // Made on first need, like the version label: the window appears sooner without it.
    ZoomMenu = new QMenu(this);
    ZoomMenu->setObjectName(QStringLiteral("mnuView"));
    ZoomMenu->setTitle(QStringLiteral("View"));
    Commands->AddContextCommands(*ZoomMenu);
    actHint = Commands->ActionOf(CommandNamed("actHint"));
    actAnalyse = Commands->ActionOf(CommandNamed("actAnalyse"));
    auto* sizes = new QActionGroup(ZoomMenu);
    for (int zoom = kSmallestZoom; zoom <= kLargestZoom; ++zoom) {
        QAction* action = ZoomMenu->addAction(QStringLiteral("%1\u00d7").arg(zoom));
        action->setObjectName(QStringLiteral("actZoom%1").arg(zoom));
        action->setCheckable(true);
        action->setActionGroup(sizes);
        connect(action, &QAction::triggered, this, [this, zoom] { SetZoom(zoom); });
    }
    AddGuidanceMenuItems(ZoomMenu);
    connect(ZoomMenu, &QMenu::aboutToShow, this, [this] {
        UpdateHint();
        const int largest = LargestZoomOnScreen();
        for (int zoom = kSmallestZoom; zoom <= kLargestZoom; ++zoom) {
            QAction* action = ZoomMenu->findChild<QAction*>(QStringLiteral("actZoom%1").arg(zoom));
            if (action != nullptr) {
                action->setChecked(zoom == Zoom());
                action->setEnabled(zoom <= largest);
            }
        }
    });
    return ZoomMenu;
}

int TFormDrelk::LargestZoomOnScreen() const {
    const QScreen* s = screen();
    if (s == nullptr) {
        return kLargestZoom;
    }
    QSize frame = frameGeometry().size() - size();
    if (frame.isNull()) {
        frame = isVisible() ? QSize() : kUsualFrame;
    }
    return FittingZoom(s->availableGeometry().size() - frame - QSize(0, MenuBarHeight()),
                       QSize(ClientWidth, ClientHeight));
}

int TFormDrelk::MenuBarHeight() const {
    return BarShown && mnuBar != nullptr ? mnuBar->sizeHint().height() : 0;
}

QSize TFormDrelk::WindowSizeAt(int zoom) const {
    return QSize(ClientWidth * zoom, ClientHeight * zoom + MenuBarHeight());
}

void TFormDrelk::SetMenuBarShown(bool shown) {
    if (shown == BarShown || mnuBar == nullptr) {
        return;
    }
    BarShown = shown;
    mnuBar->setVisible(shown);
    setMinimumSize(WindowSizeAt(1));
    // The picture keeps its zoom: the window grows or shrinks by the bar.
    if (isMaximized() || isFullScreen()) {
        LayoutBoardArea();
    } else {
        SetZoom(Zoom());
    }
    Commands->Refresh();
}

void TFormDrelk::SetZoom(int zoom) {
    ChosenZoom = std::clamp(zoom, kSmallestZoom, std::min(kLargestZoom, LargestZoomOnScreen()));
    if (isMaximized() || isFullScreen()) {
        showNormal();
    }
    const QSize wanted = WindowSizeAt(ChosenZoom);
    resize(wanted);
    // A window whose size does not change gets no resize event, but the bar may have come or gone.
    LayoutBoardArea();
    // A window grown on the screen keeps its whole frame on it (the window manager may take the
    // new size later than this); before it is shown, the start places it.
    if (isVisible() && screen() != nullptr && WindowPlacesKnown()) {
        const QSize frame = frameGeometry().size() - geometry().size();
        const QRect there(pos(), wanted + frame);
        const QPoint place = PlaceInside(there, screen()->availableGeometry());
        if (place != there.topLeft()) {
            move(place);
        }
    }
}

void TFormDrelk::LayoutControls() {
    const int zoom = Zoom();
    SetDialogZoom(zoom);
    for (TKivButtonWidget* b : {cmdSound, cmdSetName, cmdNewGame, cmdHelp, cmdAbout, cmdReset}) {
        if (b != nullptr) {
            b->SetZoom(zoom);
            b->move(ZoomView.Origin() + b->property("Place").toPoint() * zoom);
        }
    }
    if (accStatus != nullptr) {
        accStatus->setGeometry(ZoomView.ToClient(kStatusArea));
        accScores->setGeometry(ZoomView.ToClient(kScoresArea));
    }
    UpdateKeySelection();
    if (lblVersion != nullptr) {
        QFont font = this->font();
        font.setPixelSize(12 * zoom);
        lblVersion->setFont(font);
        // The label is as wide as its text and keeps its right edge where the form puts it.
        constexpr int right = 406 + 41 - 1;
        lblVersion->adjustSize();
        lblVersion->move(ZoomView.Origin() +
                         QPoint((right + 1) * zoom - lblVersion->width(), 4 * zoom));
    }
}

void TFormDrelk::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutBoardArea();
}

void TFormDrelk::LayoutBoardArea() {
    const QSize picture(ClientWidth, ClientHeight);
    const int bar = MenuBarHeight();
    const QRect area(0, bar, width(), std::max(0, height() - bar));
    ZoomView = TZoomMap(area.size(), picture, FittingZoom(area.size(), picture));
    if (mnuBar != nullptr && BarShown) {
        mnuBar->setGeometry(0, 0, width(), bar);
    }
    if (BoardArea != nullptr) {
        BoardArea->setGeometry(area);
        pbxDrelk->setGeometry(BoardArea->rect());
        pbxDrelk->update();
    }
    LayoutControls();
}

void TFormDrelk::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Under Wayland pos() is no place on the screen: the place saved before is kept.
    if (isVisible() && windowState() == Qt::WindowNoState && WindowPlacesKnown()) {
        NormalFramePlace = pos();
    }
}

void TFormDrelk::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key (or Shift+F10) while the window has the focus: the menu opens over the board.
    if (event->reason() == QContextMenuEvent::Mouse) {
        QWidget::contextMenuEvent(event);
        return;
    }
    ViewMenu()->popup(BoardArea->mapToGlobal(ZoomView.PictureArea().center()));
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
    if (CreateDone && !MemoryMessage.isEmpty()) {
        QMessageBox::warning(this, ApplicationTitle(), MemoryMessage);
        MemoryMessage.clear();
    }
    if (CreateDone && Splash.Shown()) {
        ShowAboutDialog();
    }
    if (CreateDone && IsFirstStart) {
        ShowFirstStartPage();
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
    // The keys reach the window through whichever of its controls has the focus and lets them
    // pass.
    if (!CreateDone || !Commands->HandleKey(*event)) {
        QWidget::keyPressEvent(event);
    }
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
    return QString::fromStdU16String(Names[player]);
}

// ---- Keyboard play and what assistive tools are told ------------------------------------------

void TFormDrelk::ChooseByKey(bool right) {
    if (!HumanChoosing()) {
        return;
    }
    const bool two = !IsNoSquare(Game->Target[2]);
    if (KeyboardPlay && two) {
        KeyTarget = 3 - KeyTarget;
    } else if (!KeyboardPlay) {
        KeyTarget = right || !two ? 1 : 2;
    }
    KeyboardPlay = true;
    UpdateKeySelection();
}

void TFormDrelk::PlayChosenByKey(bool enter) {
    if (enter && InvitesNewGame()) {
        // At a game's end Enter answers the highlighted New Game button.
        Commands->Trigger(CommandNamed("actNewGame"));
        return;
    }
    if (!HumanChoosing()) {
        return;
    }
    // The first press shows the selection; a move is only played where it can be seen.
    if (KeySelection() != 0) {
        PressTarget(KeyTarget);
    } else {
        KeyboardPlay = true;
        UpdateKeySelection();
    }
}

bool TFormDrelk::HumanChoosing() const {
    return CreateDone && !InSearch && Game->SideToMove != 0 && !IsNoSquare(Game->Target[1]) &&
           Game->Level[Game->SideToMove] == 0 && !NetworkHoldsInput();
}

int TFormDrelk::KeySelection() const {
    return KeySelectionFrame != nullptr && KeySelectionFrame->isVisibleTo(this) ? KeyTarget : 0;
}

bool TFormDrelk::StepKeySelection(bool next) {
    if (!HumanChoosing()) {
        return false;
    }
    // The board may hold the focus with nothing shown (the window gives it the focus when it
    // opens): the first Tab shows the selection rather than leaving.
    if (!KeyboardPlay) {
        BoardFocusedByKey(next);
        return true;
    }
    if (IsNoSquare(Game->Target[2])) {
        return false;
    }
    if (next == (KeyTarget == 1)) {
        KeyTarget = next ? 2 : 1;
        UpdateKeySelection();
        return true;
    }
    return false;
}

void TFormDrelk::BoardFocusedByKey(bool fromStart) {
    KeyboardPlay = true;
    KeyTarget = fromStart || IsNoSquare(Game->Target[2]) ? 1 : 2;
    UpdateKeySelection();
}

void TFormDrelk::BoardLeftByKey() {
    // The focus has gone on to the buttons: a selection left on the board would look as if Enter
    // played it there.
    KeyboardPlay = false;
    UpdateKeySelection();
}

void TFormDrelk::UpdateKeySelection() {
    if (KeySelectionFrame == nullptr) {
        return;
    }
    const bool show = KeyboardPlay && HumanChoosing();
    if (show) {
        if (IsNoSquare(Game->Target[KeyTarget])) {
            KeyTarget = 1;
        }
        KeySelectionFrame->PlaceOver(Game->Target[KeyTarget], ZoomView);
    }
    if (KeySelectionFrame->isVisibleTo(this) != show) {
        KeySelectionFrame->setVisible(show);
    }
    // The selection is the board's focus: no button shows a focus ring beside it, and Enter
    // reaches the board.
    if (show && focusWidget() != pbxDrelk) {
        pbxDrelk->setFocus(Qt::OtherFocusReason);
    }
    UpdateHint();
}

QString TFormDrelk::BoardDescription() const {
    return CreateDone ? DescribeBoard(*Game, Names, !InSearch) : QString();
}

void TFormDrelk::UpdateAccessibleTexts() {
    // Nobody listens until an assistive tool switches accessibility on; the tick then brings
    // the texts up to date within 55 ms, and the idle game spends nothing on them before.
    if (BoardView == nullptr || accStatus == nullptr || !QAccessible::isActive()) {
        return;
    }
    accStatus->Announce();
    accScores->Announce();
    const QString board = BoardDescription();
    if (board != LastBoardDescription) {
        LastBoardDescription = board;
        QAccessibleEvent changed(pbxDrelk, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

// ---- Exact play: the hint and the analysis of the last game ------------------------------------

bool TFormDrelk::HintAvailable() const {
    // Not while a move plays or the computer waits to choose: the offer is then not the
    // person's to take.
    return HumanChoosing() && !Game->Playing && !Game->Thinking && NetworkAllowsHints();
}

QWidget* TFormDrelk::HintMarkWidget() const {
    return HintMark;
}

namespace {

// What identifies the turn a hint was asked in: the mover, both pieces and both targets.
std::array<TPoint, 5> TurnKey(const TGameState& game) {
    return {TPoint{game.SideToMove, 0}, game.Pos[1], game.Pos[2], game.Target[1], game.Target[2]};
}

} // namespace

void TFormDrelk::ShowHint() {
    if (!HintAvailable()) {
        return;
    }
    const int mover = Game->SideToMove;
    // Solved once per game (a few milliseconds) and shared with the perfect player.
    const TRaceSolution& solution = SolutionOf(*Game);
    const TOfferAdvice advice = AdviseOffer(solution, RacePositionOf(Game->Pos[1], Game->Pos[2]),
                                            mover, OfferFromTargets(*Game));
    // No best distance (0) is no offered target either.
    const int best = TargetOfDistance(*Game, advice.Best);
    if (best == 0) {
        return;
    }
    HintLine = HintText(advice);
    HintTarget = best;
    HintTurn = TurnKey(*Game);
    HintShown = true;
    if (HintMark == nullptr) {
        // Made on first need: the window looks as before until a hint is asked for.
        HintMark = new THintMark(BoardArea);
        lblHint = new QLabel(BoardArea);
        lblHint->setObjectName(QStringLiteral("lblHint"));
        lblHint->setAlignment(Qt::AlignCenter);
        lblHint->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The status strip's place in the art's cream and teal.
        lblHint->setStyleSheet(QStringLiteral("QLabel { background: rgb(238, 231, 213); color: "
                                              "rgb(29, 102, 115); border: 1px solid rgb(29, "
                                              "102, 115); }"));
    }
    lblHint->setText(HintLine);
    UpdateHint();
    if (accStatus != nullptr && QAccessible::isActive()) {
        accStatus->Announce();
    }
}

void TFormDrelk::UpdateHint() {
    Commands->Refresh();
    if (HintMark == nullptr) {
        return;
    }
    if (HintShown &&
        (!HintAvailable() || TurnKey(*Game) != HintTurn || IsNoSquare(Game->Target[HintTarget]))) {
        HintShown = false;
    }
    if (HintShown) {
        HintMark->PlaceOver(Game->Target[HintTarget], ZoomView);
        const QRect strip = ZoomView.ToClient(kStatusArea);
        if (lblHint->geometry() != strip) {
            lblHint->setFont(DialogFont(QStringLiteral("Arial"), 12 * Zoom(), true));
            lblHint->setGeometry(strip);
        }
        lblHint->raise();
    }
    if (HintMark->isVisibleTo(this) != HintShown) {
        HintMark->setVisible(HintShown);
        lblHint->setVisible(HintShown);
    }
}

bool TFormDrelk::AnalysisAvailable() const {
    return CreateDone && !InSearch && LastEnded != nullptr && LastEnded->Solution != nullptr;
}

void TFormDrelk::GameEnded() {
    // The values are those of the board just played: solved now unless a hint or the perfect
    // player has solved it already.
    SolutionOf(*Game);
    LastEnded = std::make_unique<TEndedGame>(
        TEndedGame{GameRecord->PlayedMoves(), {}, Game->Solution, {PlayerName(1), PlayerName(2)}});
    for (const TRecordedMove& move : GameRecord->Moves()) {
        LastEnded->Views.push_back(move.Before);
    }
    UpdateHint();
}

void TFormDrelk::ShowAnalysis() {
    if (!AnalysisAvailable()) {
        return;
    }
    TDlgAnalysis dialog(this, LastEnded->Analyse(), LastEnded->Names);
    dialog.ShowPositions(*Library, LastEnded->Views, Zoom());
    dialog.exec();
    RestartClock(*Game);
}
