// TFormDrelk: the game window, its paint box over the board view, the buttons, timer and settings.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/accessible_widgets.h"
#include "app/view/player_names.h"
#include "app/window_settings.h"
#include "app/window_zoom.h"
#include "game/game_state.h"
#include "platform/display_services.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class TBoardView;
class TCellOverlay;
class TDlgAbout;
class TGameRecord;
class THintMark;
class TKivButtonWidget;
class TPX8Library;
class TSoundEffects;
class TSystemGlyphs;
class TFormDrelk;
struct TEndedGame;
class TGameMemory;
class TModalHold;
class TNetGame;
class TWindowCommands;

// The texts the version label is made from.
inline constexpr char kVersionNumber[] = "1.7.5.1";
inline constexpr char kVersionDate[] = "2011-06-27";

// The client area of the window: it shows the device buffer and hands the mouse to the form.
class TPaintBox : public TDescribedCanvas {
    Q_OBJECT
public:
    TPaintBox(TFormDrelk& form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TFormDrelk& Form;
    // Whether the last press landed on something the press acts on; its menu then stays shut.
    bool PressActed = false;
};

class TFormDrelk : public QWidget {
    Q_OBJECT
public:
    explicit TFormDrelk(QWidget* parent = nullptr);
    ~TFormDrelk() override;

    static constexpr int ClientWidth = 492;
    static constexpr int ClientHeight = 433;

    // The part of the window below the menu bar: the paint box and the controls on the picture.
    QWidget* BoardArea = nullptr;
    TPaintBox* pbxDrelk = nullptr;
    TKivButtonWidget* cmdSound = nullptr;
    TKivButtonWidget* cmdSetName = nullptr;
    TKivButtonWidget* cmdNewGame = nullptr;
    TKivButtonWidget* cmdHelp = nullptr;
    TKivButtonWidget* cmdAbout = nullptr;
    TKivButtonWidget* cmdReset = nullptr;
    // The version label, shown while Caps Lock is on; made by VersionLabel() on first need.
    QLabel* lblVersion = nullptr;
    QTimer* tmrTick = nullptr;
    // The status line and the names-and-scores panel as texts for assistive tools.
    TAccessibleText* accStatus = nullptr;
    TAccessibleText* accScores = nullptr;
    // The frame that marks the target chosen with the keyboard; shown only in keyboard play.
    TCellOverlay* KeySelectionFrame = nullptr;

    // Whether FormCreate ran to its end; else the program ends instead of running its event loop.
    bool Created() const { return CreateDone; }
    TGameState& State() { return *Game; }
    // Null when the creation failed before the view was made.
    TBoardView* View() const { return BoardView.get(); }
    // The device buffer the board is presented to: what the paint box shows.
    const QImage& DeviceImage() const { return DeviceBuffer; }
    // The part of the paint box waiting to be repainted because the board wrote into it.
    QRect PendingRepaint() const { return Pending.boundingRect(); }

    QString PlayerName(int player) const;
    // Where the pieces stand and which squares are offered, in words.
    QString BoardDescription() const;
    // The target (1 or 2) the keyboard selection is on while it is shown, else 0.
    int KeySelection() const;
    bool SoundOn() const;
    // The highest computer level allowed, from the setting "MaxPly"; 0 until the settings are
    // read.
    uint8_t MaxPly() const { return HighestLevel; }
    // Whether the computer is choosing its move and the event loop runs inside its search.
    bool Choosing() const { return InSearch; }
    const TSoundEffects& Sounds() const { return *Sound; }

    void LoadSettings();
    void SaveSettings();
    void SetSound(bool value);
    void PlaySoundEffect(const std::string& name);
    void CheckCapsLock();
    QLabel* VersionLabel();
    // Both raise what GetHPal raises; the window's handlers report it.
    void RealizeLibraryPalette();
    // The palette-changed message: changedBy is the window whose realization changed the system
    // palette (this window or another). Returns the message's result.
    intptr_t WMPaletteChanged(bool changedByThisWindow);
    // How often the window has remapped its colours to a system palette another window changed
    // (tests look at it).
    int ColourUpdates() const { return ColourUpdateCount; }
    // A second copy of the program has started: bring this window to the front with the focus.
    void InstanceMessageReceived();
    // Makes the About box, which reads its start-up switch, unless it exists.
    void MakeAboutDialog();
    // The About box once made (it goes with the window), else null.
    TDlgAbout* AboutDialog() const { return AboutBox; }

    // The commands, as the buttons call them.
    void cmdSoundClick();
    void cmdSetNameClick();
    void cmdNewGameClick();
    void cmdHelpClick();
    void cmdAboutClick();
    void cmdResetClick();

    // Mouse input of the paint box, in its coordinates.
    void pbxDrelkMouseDown(QPoint point);
    void pbxDrelkMouseMove(QPoint point);
    void pbxDrelkPaint(const QRegion& clip);
    // Whether a press at this board point does something: the title or an offered target.
    bool ActsOn(QPoint point) const;

    void tmrTickTimerEvent();

    // The zoom the picture is shown at now, and where it sits in the window.
    int Zoom() const { return ZoomView.Zoom(); }
    const TZoomMap& ZoomMapping() const { return ZoomView; }
    // Sizes the window for the zoom (kept within what the screen can hold); a maximised window
    // keeps its size and shows the largest zoom that fits.
    void SetZoom(int zoom);
    void ZoomIn() { SetZoom(Zoom() + 1); }
    void ZoomOut() { SetZoom(Zoom() - 1); }
    // The View menu, which the window opens on a right click away from the board's targets.
    QMenu* ViewMenu();
    // The menu bar above the picture, shown unless the player hid it (remembered by the
    // settings); hidden, the window is the bar's height smaller.
    bool MenuBarShown() const { return BarShown; }
    void SetMenuBarShown(bool shown);
    QMenuBar* MenuBar() const { return mnuBar; }
    // The height the menu bar takes above the picture, 0 while it is hidden.
    int MenuBarHeight() const;
    // The window's size for the picture at zoom, the menu bar included.
    QSize WindowSizeAt(int zoom) const;
    int LargestZoom() const { return LargestZoomOnScreen(); }
    bool ScoresToReset() const;
    void ShowHowToPlay();
    // The rules opened at their list of keys.
    void ShowKeyList();
    // Where the window's frame stood when the settings were last saved; none when not known.
    std::optional<QPoint> SavedPlace() const { return SavedFramePlace; }
    // Whether the game's playback and the computer may go on: the window is shown, not
    // minimised, and none of the program's modal dialogs stands over it.
    bool PlayVisible() const;
    // Takes the last person's move back (Ctrl+Z, the menu's Undo), or before a person has moved
    // in this game brings back the game New Game replaced; between two people the one who asks
    // is asked whether the other agrees. Does nothing while a move plays or the computer is
    // about to choose.
    void UndoMove();
    bool CanUndo() const;
    // The players' records (F3, the menu's Statistics).
    void ShowStatisticsDialog();
    TGameMemory& Memory() { return *GameMemory; }
    // The game on the board as its events came: its moves, its turns to take back, its end.
    const TGameRecord& Record() const { return *GameRecord; }
    // Whether this run found no settings file: the How-to-play page then opens after the start.
    bool FirstStart() const { return IsFirstStart; }
    // The How-to-play page of the first start while it is open, else null.
    QWidget* HowToPlayPage() const { return FirstStartPage.data(); }
    // Plays the offered distance: the one way a click or a key makes a move.
    void PlayDistance(int distance);
    // Left and Right: shows the keyboard's selection, or moves it to the other target.
    void ChooseByKey(bool right);
    // Enter and Space: plays the selected target once the selection is shown; at a game's end
    // Enter starts the next game.
    void PlayChosenByKey(bool enter);
    // Keyboard play of the board: the paint box hands over Tab while it has the focus.
    bool StepKeySelection(bool next);
    void BoardFocusedByKey(bool fromStart);
    void BoardLeftByKey();

    // What the window adds to explain the game: the last move's trace, the pace of the
    // playback, the points a game's end gave, the invitation to the next game, the levels' hint.
    void SetShowLastMove(bool on);
    bool ShowLastMove() const { return LastMoveShown; }
    void SetPace(TPace pace);
    TPace Pace() const;
    // The game is over and its last move has been played: New Game is highlighted and Enter
    // starts the next game.
    bool InvitesNewGame() const;
    // Whether the New Game button shows its highlighted look now.
    bool NewGameHighlighted() const { return PulseLit; }
    // The hint over a player's line of the score panel: what the level after the name means.
    QString ScoreHint(int player) const;
    // Exact play. The hint (key H, and the menu) is there while a person is to choose from an
    // offer; it marks the best target and says what each offered distance is worth. The
    // actions are the View menu's, null until it is first made.
    QAction* actHint = nullptr;
    // The analysis of the last game that ended (key A, and the menu).
    QAction* actAnalyse = nullptr;
    bool HintAvailable() const;
    void ShowHint();
    // The hint's words while it is shown, else empty.
    QString ShownHint() const { return HintShown ? HintLine : QString(); }
    // The hint's mark and words on the window; null before the first hint.
    QWidget* HintMarkWidget() const;
    QLabel* HintLabel() const { return lblHint; }
    bool AnalysisAvailable() const;
    void ShowAnalysis();
    // The last game that ended, kept for its analysis; null before the first end.
    const TEndedGame* EndedGame() const { return LastEnded.get(); }
    // Play Over the Network: the dialog to host or join a game against another copy, which then
    // plays on this window's board until a new game is started.
    void PlayOverNetwork();
    // The game against another copy since the dialog last let one in; null when none.
    TNetGame* NetworkGame() const { return NetGame.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void LoadCursors();
    void InitialDraw();
    void MakeControls();
    // What the game asks of the window, passed on to the form.
    class TGameLink;
    void ShowAboutDialog();
    bool InTargetCell(int target, QPoint point) const;
    // Plays an offered target, as a click on it or Enter on the selection does.
    void PressTarget(int target);
    bool HumanChoosing() const;
    void UpdateKeySelection();
    void UpdateAccessibleTexts();
    // Hides the hint once its offer is gone and keeps it placed at the zoom; enables the
    // commands of exact play.
    void UpdateHint();
    void GameEnded();
    void LayoutControls();
    // The largest zoom whose window the screen's free area can hold, frame included.
    int LargestZoomOnScreen() const;
    bool ProcessMessagesDuringSearch();
    // Runs a palette step; an error of it is shown once, after the handler has returned.
    template <typename F>
    void ReportPaletteError(F&& step);

    // The guidance's share of the window's work (form_drelk_guidance.cpp).
    void MakeGuidance();
    // Added before `before`, or at the end when it is null.
    void AddGuidanceMenuItems(QMenu* menu, QAction* before = nullptr);
    void ScoreGained(int player);
    void AdvanceGuidance();
    void DecorateNewGame();

    // The network game's share of the window's work (form_drelk_network.cpp).
    class TNetworkSeat;
    // Gives the window its own game back; false when the player would rather stay in the
    // network game.
    bool LeaveNetworkGame();
    // Each true when the network game took the tick, the move, the turn.
    bool NetworkTick();
    bool PlayNetworkMove(int distance);
    bool NetworkHoldsInput() const;
    bool NetworkAllowsHints() const;

    bool LastMoveShown = true;
    // The scores as the panel last showed them, to tell what a game's end added.
    uint16_t ShownScores[2] = {0, 0};
    // Ticks left before the points beside a score go.
    int GainTicks = 0;
    int PulseTicks = 0;
    bool PulseLit = false;
    // The turns that may be taken back and the statistics that outlast the run.
    void LoadMemory();
    // Stores the statistics with the series of the names on the board; a failure is told once,
    // and never on the way out, when no message can be answered.
    void StoreMemory(bool tellProblem = true);
    void ShowFirstStartPage();
    // A status text has been shown: the end of a game is recorded and stored.
    void GameEndShown(TStatusKind kind);
    // The board, the analysis's moves and the statistics after moves were taken back.
    // Takes the last move back in the window's record (the position with it) and shows it.
    void TakeBackInRecord();

    std::unique_ptr<TGameState> Game;
    // The names the board shows, read from the settings and changed by the Players dialog.
    TPlayerNames Names;
    uint8_t HighestLevel = 0;
    std::unique_ptr<TGameRecord> GameRecord;
    std::unique_ptr<TGameMemory> GameMemory;
    bool IsFirstStart = false;
    // The About box's start-up switch, read once a run, and the box.
    TSplashSwitch Splash;
    TDlgAbout* AboutBox = nullptr;
    // The application's focus changes, followed to take the board's selection away from a button.
    QMetaObject::Connection FocusWatch;
    QString MemoryMessage;
    bool MemoryProblemTold = false;
    // Emptied by the page itself as it goes, also while the window is being destroyed.
    QPointer<QWidget> FirstStartPage;
    std::unique_ptr<TGameLink> GameLink;
    std::unique_ptr<TWindowCommands> Commands;
    TModalHold* ModalHold = nullptr;
    std::unique_ptr<TPX8Library> Library;
    // The pictures of characters the board's font lacks; outlives the view that draws them.
    std::unique_ptr<TSystemGlyphs> SystemGlyphs;
    std::unique_ptr<TBoardView> BoardView;
    QImage DeviceBuffer;
    std::unique_ptr<TDeviceContext> Device;
    QRegion Pending;
    // The board pixels the paint under way draws, while Painting.
    QRegion PaintArea;
    bool Painting = false;
    bool CreateDone = false;
    bool SettingsLoaded = false;
    bool InSearch = false;
    bool Closing = false;
    bool Shown = false;
    bool PaletteErrorReported = false;
    int ColourUpdateCount = 0;
    int32_t PaletteListener = 0;
    // Keyboard play is on from the first key that moves the selection until the next click on
    // the board; KeyTarget is the selected target, 1 or 2.
    bool KeyboardPlay = false;
    int KeyTarget = 1;
    QString LastBoardDescription;
    std::unique_ptr<TSoundEffects> Sound;
    // The zoom chosen by the settings, the keys or the menu; the window is that size unless it
    // is maximised or resized by hand.
    int ChosenZoom = 1;
    TZoomMap ZoomView{QSize(ClientWidth, ClientHeight), QSize(ClientWidth, ClientHeight), 1};
    // Fills the window beside the picture: the board's background colour once the library is
    // open.
    QColor MarginColour;
    QMenu* ZoomMenu = nullptr;
    QMenuBar* mnuBar = nullptr;
    bool BarShown = true;
    // Places the picture below the menu bar at the zoom that fits the window.
    void LayoutBoardArea();
    std::optional<QPoint> SavedFramePlace;
    // Where the frame stood when the window was last neither maximised nor minimised.
    std::optional<QPoint> NormalFramePlace;
    // The last game that ended, the hint shown and the turn it was asked in.
    std::unique_ptr<TEndedGame> LastEnded;
    QLabel* lblHint = nullptr;
    THintMark* HintMark = nullptr;
    bool HintShown = false;
    QString HintLine;
    int HintTarget = 1;
    std::array<TPoint, 5> HintTurn{};
    std::unique_ptr<TNetworkSeat> NetSeat;
    // After NetSeat: the game goes before the seat it plays in.
    std::unique_ptr<TNetGame> NetGame;
};
