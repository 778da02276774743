// TFormDrelk: the game window, its paint box over the board view, the buttons, timer and settings.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "game/game_state.h"
#include "platform/display_services.h"

class QLabel;
class QSoundEffect;
class TAccessibleText;
class TBoardView;
class TKivButtonWidget;
class TPX8Library;
class TFormDrelk;

// The highest computer level allowed, from the setting "MaxPly"; 0 until the settings are read.
extern uint8_t MaxPly;
// Set when the window's creation (or a start-up step before it) failed: the program then ends
// instead of running its event loop.
extern bool StartupFailed;

// The texts the version label is made from.
inline constexpr char kVersionNumber[] = "1.7.5.1";
inline constexpr char kVersionDate[] = "2011-06-27";

// The client area of the window: it shows the device buffer and hands the mouse to the form.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    TPaintBox(TFormDrelk& form, QWidget* parent);

    TFormDrelk& Owner() const { return Form; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TFormDrelk& Form;
};

class TFormDrelk : public QWidget {
    Q_OBJECT
public:
    explicit TFormDrelk(QWidget* parent = nullptr);
    ~TFormDrelk() override;

    static constexpr int ClientWidth = 492;
    static constexpr int ClientHeight = 433;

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
    QWidget* KeySelectionFrame = nullptr;

    // Whether FormCreate ran to its end.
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
    // The names, levels and scores of the panel, in words.
    QString ScoresText() const;
    // The target (1 or 2) the keyboard selection is on while it is shown, else 0.
    int KeySelection() const;
    bool SoundOn() const { return SoundIsOn; }
    // Whether the computer is choosing its move and the event loop runs inside its search.
    bool Choosing() const { return InSearch; }
    // A sound is held whole in memory while the program runs; the game's own are under 200 KB,
    // so a file beyond this is no sound of the game and is refused.
    static constexpr qint64 kLargestSoundFile = 4 * 1024 * 1024;
    // The full name of the last sound file started (tests look at it; empty before any).
    QString LastSoundFile() const { return LastSound; }

    void LoadSettings();
    void SaveSettings();
    void SetSound(bool value);
    void PlaySoundEffect(const std::string& name);
    void CheckCapsLock();
    QLabel* VersionLabel();
    void RealizeLibraryPalette();
    // The palette-changed message: changedBy is the window whose realization changed the system
    // palette (this window or another). Returns the message's result.
    intptr_t WMPaletteChanged(bool changedByThisWindow);
    // A second copy of the program has started: bring this window to the front with the focus.
    void InstanceMessageReceived();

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

    void tmrTickTimerEvent();

    // Keyboard play of the board: the paint box hands over Tab while it has the focus.
    bool StepKeySelection(bool next);
    void BoardFocusedByKey(bool fromStart);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void LoadCursors();
    void InitialDraw();
    void MakeControls();
    void ConnectHooks();
    void ShowAboutDialog();
    bool InTargetCell(int target, QPoint point) const;
    // Plays an offered target: the one way a click or a key makes a move.
    void PressTarget(int target);
    bool HandleShortcut(QKeyEvent* event);
    bool HumanChoosing() const;
    void UpdateKeySelection();
    void UpdateAccessibleTexts();
    bool DiffersFromShown(const QRect& rect) const;
    bool ProcessMessagesDuringSearch();
    // Runs a step of the game; an error is shown as the toolkit shows any unhandled error.
    template <typename F>
    void Guarded(F&& step);

    std::unique_ptr<TGameState> Game;
    std::unique_ptr<TPX8Library> Library;
    std::unique_ptr<TBoardView> BoardView;
    QImage DeviceBuffer;
    // What the paint box has last been given of the device buffer.
    QImage ShownBuffer;
    std::unique_ptr<TDeviceContext> Device;
    QRegion Pending;
    bool Painting = false;
    bool SoundIsOn = false;
    bool CreateDone = false;
    bool SettingsLoaded = false;
    bool InSearch = false;
    bool Closing = false;
    bool Shown = false;
    // Keyboard play is on from the first key that moves the selection until the next click on
    // the board; KeyTarget is the selected target, 1 or 2.
    bool KeyboardPlay = false;
    int KeyTarget = 1;
    QString LastBoardDescription;
    QString LastSound;
    std::map<std::string, std::unique_ptr<QSoundEffect>> Sounds;
    std::set<std::string> RefusedSounds;
};
