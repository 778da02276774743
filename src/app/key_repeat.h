// Telling a held key's repeated presses from new presses, and keeping them from the game window.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

// Which keys are down, from the presses and releases seen. A press of a key already down is a
// repeat whether or not the platform marks it so; where repeats come as a release and a press
// with the same time stamp (X without detectable auto-repeat), that release never let the key go.
class TKeyRepeat {
public:
    // A press: whether it repeats a key still held.
    bool Pressed(const QKeyEvent& event);
    void Released(const QKeyEvent& event);
    // Forgets every key: a release the program never sees (the focus went to another program)
    // must not turn the next real press into a repeat.
    void Clear();

private:
    std::vector<uint32_t> Down;
    // The last key let go and when, to tell the release of a repeat pair from a real one.
    uint32_t LastReleased = 0;
    uint64_t LastReleaseTime = 0;
};

// Watches every key of the program and drops the repeats of a held key on their way to the game
// window, so that a held key plays one move or runs one command; the keys `repeats` names (moving
// the selection, the zoom) go on repeating. `dropped` runs for each repeat dropped.
class TKeyRepeatFilter : public QObject {
    Q_OBJECT
public:
    TKeyRepeatFilter(QWidget& window, std::function<bool(const QKeyEvent&)> repeats,
                     std::function<void()> dropped);
    ~TKeyRepeatFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& Window;
    std::function<bool(const QKeyEvent&)> Repeats;
    std::function<void()> Dropped;
    TKeyRepeat Keys;
    // A press no widget accepts goes on to the widget's parents, and each of them passes it
    // through this filter again: the press being passed on and whether it repeats.
    const QEvent* Passing = nullptr;
    QPointer<const QWidget> PassedTo;
    bool PassingRepeats = false;
};
