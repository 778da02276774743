// The window's commands, each once: its name, keys, menu text, tooltip, when it is enabled and
// what it does; the menus' actions, the key handling, the buttons' tooltips and the help's list
// of keys are all made from it.
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class TFormDrelk;
class TKivButtonWidget;

// The menu of a menu bar that a command belongs in.
enum class TMenuPlace : uint8_t { None, Game, View, Help };

// A key of a command and what it passes on: the digits pass their distance.
struct TCommandKey {
    QKeyCombination Key;
    int Argument = 0;
    // Whether the help and the menus show it: Enter is shown, the Return key beside it is not.
    bool Listed = true;
};

struct TCommand {
    // The object name of the actions made for it, "actUndo".
    const char* Name = nullptr;
    // Its text in a menu; none for a command no menu holds.
    const char* MenuText = nullptr;
    // What its button's or menu item's tooltip says it does.
    const char* Tooltip = nullptr;
    // What the help's list of keys says the keys do; none for keys left out of the list.
    const char* KeyHelp = nullptr;
    QList<TCommandKey> Keys = {};
    TMenuPlace Menu = TMenuPlace::None;
    // Its place in its menu, lowest first; the tens are groups, set apart by a separator.
    int MenuOrder = 0;
    // The group of the right-click menu it is in, 1 upwards in the menu's order; 0 none.
    int ContextGroup = 0;
    // Whether a held key runs it again; any other command runs once per press.
    bool Repeats = false;
    // When it may run; none: always.
    bool (*Enabled)(const TFormDrelk&) = nullptr;
    // Whether it is on, for a command that switches something; its menu items then show a tick.
    bool (*Checked)(const TFormDrelk&) = nullptr;
    // What it does, with its key's argument (0 from a menu or a button). None for the keys the
    // toolkit itself handles (Tab, Esc), which the table holds for the help's list.
    void (*Run)(TFormDrelk&, int argument) = nullptr;
};

// The window's commands, in the order of the help's list of keys.
std::span<const TCommand> WindowCommands();
const TCommand& CommandNamed(std::string_view name);

// The command a key press runs and the argument of its key; none when no command has the key.
// The keypad's keys count as the others, and a symbol typed with Shift as that symbol's key.
struct TKeyMatch {
    const TCommand* Command = nullptr;
    int Argument = 0;
};
std::optional<TKeyMatch> CommandOfKey(const QKeyEvent& event);
// The keys the help and the tooltips show, "F2, Ctrl+N"; empty for a command without keys.
QString KeysText(const TCommand& command);
// The help's list of keys, an HTML section: a heading and a table of keys and what they do.
QString KeyListHtml();

// Runs the window's commands from keys, menus and buttons, and keeps the actions made for menus
// enabled as their commands' conditions say.
class TWindowCommands {
public:
    explicit TWindowCommands(TFormDrelk& form) : Form(form) {}

    // The button that runs the command when clicked: the button shows the command's tooltip
    // with its keys, and the command's keys and menu items press the button, so that a command
    // goes the way a click goes.
    void AttachButton(const TCommand& command, TKivButtonWidget* button);
    // Runs the command when its condition allows, through its button when it has one.
    void Trigger(const TCommand& command, int argument = 0);
    // The one place where keys become commands; false when no command has the key.
    bool HandleKey(const QKeyEvent& event);
    // An action for the command in the menu, which owns it; it shows the command's keys.
    QAction* AddTo(QMenu& menu, const TCommand& command);
    // The right-click menu's commands, group by group, each group closed by a separator.
    void AddContextCommands(QMenu& menu);
    // The commands of one menu of the menu bar, in their order, a separator between groups.
    void AddMenuCommands(QMenu& menu, TMenuPlace place);
    // The action made for the command, the last one when there are several; null when none.
    QAction* ActionOf(const TCommand& command) const;
    // Enables (and ticks) every action made as its command's conditions say now.
    void Refresh();

private:
    TFormDrelk& Form;
    std::vector<std::pair<const TCommand*, TKivButtonWidget*>> Buttons;
    std::vector<std::pair<const TCommand*, QPointer<QAction>>> Actions;
};
