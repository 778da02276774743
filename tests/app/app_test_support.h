// Shared helpers of the Qt program's tests: driving modal dialogs and private settings folders.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "game/game_state.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFormDrelk;

namespace apptest {

struct Committed {
    int Mover;
    int Distance;
};

// Stands between the game and the window's own owner, passing every call on and noting the
// commits.
class TCommitSpy : public TGameOwner {
public:
    TCommitSpy(TGameOwner& window, std::vector<Committed>& moves) : Window(window), Moves(moves) {}

    void ShowStatus(TStatusKind kind, int player, int value) override {
        Window.ShowStatus(kind, player, value);
    }
    void ScoresChanged(int player) override { Window.ScoresChanged(player); }
    void PlaySoundEffect(const std::string& name) override { Window.PlaySoundEffect(name); }
    void RefreshBoard() override { Window.RefreshBoard(); }
    uint32_t TickCount() override { return Window.TickCount(); }
    bool IsActive() override { return Window.IsActive(); }
    bool ProcessMessages() override { return Window.ProcessMessages(); }
    void Diagnostic(const std::string& message) override { Window.Diagnostic(message); }
    bool LayoutBoard(TGameState& state) override { return Window.LayoutBoard(state); }
    void NewGameStarting(const TGameState& state) override { Window.NewGameStarting(state); }
    void OfferMade(const TGameState& state, int offer) override { Window.OfferMade(state, offer); }
    void MoveCommitted(const TGameState& state, int mover, int distance) override {
        Moves.push_back({mover, distance});
        Window.MoveCommitted(state, mover, distance);
    }
    void PlaybackEnded(const TGameState& state) override { Window.PlaybackEnded(state); }
    void ValvesSettled(const TGameState& state) override { Window.ValvesSettled(state); }

private:
    TGameOwner& Window;
    std::vector<Committed>& Moves;
};

// Waits for the next modal widget of type T and hands it to act, which must close it. A modal
// widget of another type, or none within the time limit, is closed by force and recorded in
// Failure, so a test never hangs on a dialog it did not expect.
class TModalDriver {
public:
    template <typename T>
    void When(std::function<void(T*)> act, int limitMs = 10000) {
        Failure.clear();
        Acted = false;
        // The driver owns its timer, so the timer's connection never keeps the timer alive.
        Timer = std::make_unique<QTimer>();
        QTimer* timer = Timer.get();
        Clock.start();
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, act, limitMs] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal->isVisible()) {
                timer->stop();
                if (T* wanted = qobject_cast<T*>(modal)) {
                    Acted = true;
                    act(wanted);
                } else {
                    Failure = QStringLiteral("unexpected modal widget ") +
                              QString::fromLatin1(modal->metaObject()->className());
                    modal->close();
                }
                // A dialog the action left open would hang the test.
                if (QApplication::activeModalWidget() == modal && modal->isVisible()) {
                    Failure = QStringLiteral("the action left the dialog open");
                    modal->close();
                }
            } else if (Clock.elapsed() > limitMs) {
                timer->stop();
                Failure = QStringLiteral("no modal widget appeared");
            }
        });
        timer->start();
    }

    // Stops waiting (for a test that expected no dialog at all).
    void Stop() {
        if (Timer != nullptr) {
            Timer->stop();
        }
    }

    QString Failure;
    bool Acted = false;

private:
    std::unique_ptr<QTimer> Timer;
    QElapsedTimer Clock;
};

// A private folder for the settings file, so tests never touch the user's configuration.
class TSettingsFolder {
public:
    TSettingsFolder();
    QString Path() const { return Dir.path(); }
    QString SettingsFile() const;

private:
    QTemporaryDir Dir;
};

// While it lives, the system bus is one that is not there, so that no Avahi daemon the machine
// runs is seen: hosted games cannot be listed. The bus library reads the address at its first
// use in the process only, so this must be made before anything reaches the system bus.
class TNoSystemBus {
public:
    TNoSystemBus();
    ~TNoSystemBus();
    TNoSystemBus(const TNoSystemBus&) = delete;
    TNoSystemBus& operator=(const TNoSystemBus&) = delete;

private:
    QByteArray Saved;
};

// A game window over the given settings file text in the folder, with an About box made
// after it as the program makes one, and the timer stopped so that the test alone moves the
// game. The program's files are looked for in runtimeDir.
std::unique_ptr<TFormDrelk> MakeStillForm(const TSettingsFolder& folder, const QByteArray& settings,
                                          const char* runtimeDir);
// The owner the window gave its game, which a spy passes every call on to.
TGameOwner& WindowOwner(TFormDrelk& form);
// Puts the spy between the window's game and the window.
void SetSpy(TFormDrelk& form, TGameOwner& spy);
// Shows the window and asks for it to be active; when requireActive, waits until it is, and a
// window that does not become active ends the test run (one whose start opens a message box may
// not get the focus back, and is not waited for).
void ShowActive(TFormDrelk& form, bool requireActive = true);

// A spy of type Spy (a TCommitSpy made from the window's owner and moves) noting the window's
// committed moves in moves, which are cleared first; the spy is kept in spy.
template <typename Spy = TCommitSpy>
void WatchMoves(TFormDrelk& form, std::vector<Committed>& moves, std::unique_ptr<Spy>& spy) {
    moves.clear();
    spy = std::make_unique<Spy>(WindowOwner(form), moves);
    SetSpy(form, *spy);
}

// A still window as MakeStillForm makes it, its moves watched by a spy as WatchMoves watches
// them, shown and active.
template <typename Spy = TCommitSpy>
std::unique_ptr<TFormDrelk> MakeSpiedForm(const TSettingsFolder& folder, const QByteArray& settings,
                                          const char* runtimeDir, std::vector<Committed>& moves,
                                          std::unique_ptr<Spy>& spy, bool requireActive = true) {
    std::unique_ptr<TFormDrelk> form = MakeStillForm(folder, settings, runtimeDir);
    WatchMoves(*form, moves, spy);
    ShowActive(*form, requireActive);
    return form;
}
// The bytes of a file, empty when it cannot be read.
QByteArray FileBytes(const QString& path);
// Closes such a window and its About box.
void EndForm(std::unique_ptr<TFormDrelk>& form);
// Ticks with the clock made to run ahead, so that a move's playback or the computer's pause is
// over within a few ticks, until done (at most 3,000 ticks).
void TickUntil(TFormDrelk& form, const std::function<bool()>& done);

} // namespace apptest
