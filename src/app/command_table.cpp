// Making the window's keys, menu actions, button tooltips and help list from its command table.
#include "app/command_table.h"

#include "app/guarded.h"
#include "app/kiv_button_widget.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// A printable symbol other than a letter, a digit or the space: on many keyboards Shift is what
// types it, and the symbol alone is what the command's key names (Ctrl and + zoom in).
bool ShiftMakesSymbol(int key) {
    // Between the space and the tilde, Qt's key codes are the ASCII codes, so '+' and '=' count
    // here, while the space, digits and letters do not.
    const bool printable = key > Qt::Key_Space && key <= Qt::Key_AsciiTilde;
    const bool alphanumeric =
        (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
    return printable && !alphanumeric;
}

// The modifiers must match exactly. The first command in table order that has a Run and holds the
// key wins. Commands without Run (Tab, Esc) are skipped, so their keys go on to the toolkit.
std::optional<TKeyMatch> CommandOfCombination(QKeyCombination pressed) {
    for (const TCommand& command : WindowCommands()) {
        if (command.Run == nullptr) {
            continue;
        }
        for (const TCommandKey& key : command.Keys) {
            if (key.Key == pressed) {
                return TKeyMatch{&command, key.Argument};
            }
        }
    }
    return std::nullopt;
}

// Only listed keys are returned, in the platform's own spelling such as "Ctrl+N", so the Return
// key beside Enter is never shown.
QStringList ListedKeys(const TCommand& command) {
    QStringList keys;
    for (const TCommandKey& key : command.Keys) {
        if (key.Listed) {
            keys << QKeySequence(key.Key).toString(QKeySequence::NativeText);
        }
    }
    return keys;
}

} // namespace

// The search is linear over the table by name. An unknown name throws logic_error instead of
// giving back a reference to nothing.
const TCommand& CommandNamed(std::string_view name) {
    const auto commands = WindowCommands();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [name](const TCommand& c) { return name == c.Name; });
    if (found == commands.end()) {
        throw std::logic_error("CommandNamed: no command " + std::string(name));
    }
    return *found;
}

std::optional<TKeyMatch> CommandOfKey(const QKeyEvent& event) {
    // With the keypad flag dropped, the keypad's digits and symbols match the same keys on the
    // main keyboard.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const auto key = static_cast<Qt::Key>(event.key());
    if (const auto match = CommandOfCombination(QKeyCombination(mods, key))) {
        return match;
    }
    // Shift is dropped only after the exact combination fails, and only for symbols. On a keyboard
    // where '+' needs Shift, Ctrl+Shift+'+' therefore runs the Ctrl+'+' command, while Shift still
    // tells letters and digits apart.
    if (mods.testFlag(Qt::ShiftModifier) && ShiftMakesSymbol(key)) {
        return CommandOfCombination(QKeyCombination(mods & ~Qt::ShiftModifier, key));
    }
    return std::nullopt;
}

QString KeysText(const TCommand& command) {
    return ListedKeys(command).join(QStringLiteral(", "));
}

// A command appears only if it has both KeyHelp and at least one listed key. Keys and help text
// are HTML-escaped because key names can hold characters such as '<'.
QString KeyListHtml() {
    QString rows;
    for (const TCommand& command : WindowCommands()) {
        const QStringList keys = ListedKeys(command);
        if (command.KeyHelp == nullptr || keys.isEmpty()) {
            continue;
        }
        QStringList shown;
        for (const QString& key : keys) {
            shown << QStringLiteral("<b>%1</b>").arg(key.toHtmlEscaped());
        }
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n")
                    .arg(shown.join(QStringLiteral(", ")),
                         QString::fromUtf8(command.KeyHelp).toHtmlEscaped());
    }
    return QStringLiteral("\n<h3><a name=\"keys\"></a>Keyboard shortcuts</h3>\n"
                          "<table cellspacing=\"0\" cellpadding=\"2\">\n") +
           rows + QStringLiteral("</table>\n");
}

// Buttons keeps the pairing so that Trigger can press the button. The click handler holds
// references to command and to this, so both must outlive the button. A click always runs with
// argument 0.
void TWindowCommands::AttachButton(const TCommand& command, TKivButtonWidget* button) {
    Buttons.emplace_back(&command, button);
    button->SetHint(QString::fromUtf8(command.Tooltip));
    button->SetShortcutText(KeysText(command));
    QObject::connect(button, &TKivButtonWidget::Click, button, [this, &command, button] {
        RunGuarded(button->window(), [&] { command.Run(Form, 0); });
    });
}

// A disabled command does nothing at all, whether it comes from a key, a menu or a button press
// through Trigger. The argument is used only when no button is attached.
void TWindowCommands::Trigger(const TCommand& command, int argument) {
    if (command.Run == nullptr || (command.Enabled != nullptr && !command.Enabled(Form))) {
        return;
    }
    const auto attached = std::find_if(Buttons.begin(), Buttons.end(),
                                       [&](const auto& b) { return b.first == &command; });
    if (attached != Buttons.end()) {
        attached->second->Press();
    } else {
        command.Run(Form, argument);
    }
}

// A repeat of a non-repeating command still returns true, so the held key counts as handled rather
// than falling through to other handlers.
bool TWindowCommands::HandleKey(const QKeyEvent& event) {
    const std::optional<TKeyMatch> match = CommandOfKey(event);
    if (!match) {
        return false;
    }
    // A held key repeats; a move or a command is one press.
    if (!event.isAutoRepeat() || match->Command->Repeats) {
        Trigger(*match->Command, match->Argument);
    }
    return true;
}

// Actions holds a QPointer. An action deleted with its menu becomes null, and ActionOf and Refresh
// then skip it.
QAction* TWindowCommands::AddTo(QMenu& menu, const TCommand& command) {
    QAction* action = menu.addAction(QString::fromUtf8(command.MenuText));
    action->setObjectName(QString::fromUtf8(command.Name));
    if (command.Tooltip != nullptr) {
        action->setToolTip(QString::fromUtf8(command.Tooltip));
    }
    QList<QKeySequence> keys;
    for (const TCommandKey& key : command.Keys) {
        if (key.Listed) {
            keys << QKeySequence(key.Key);
        }
    }
    action->setShortcuts(keys);
    // The keys themselves are read by HandleKey; the menu only shows them.
    action->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(action, &QAction::triggered, &menu, [this, &command] {
        Trigger(command);
        // A ticked item shows what the command made of it, not only the click's own toggle.
        Refresh();
    });
    Actions.emplace_back(&command, action);
    // The enabled state and tick are set once here, so a new item is correct even before its menu
    // first opens.
    if (command.Enabled != nullptr) {
        action->setEnabled(command.Enabled(Form));
    }
    if (command.Checked != nullptr) {
        action->setCheckable(true);
        action->setChecked(command.Checked(Form));
    }
    return action;
}

// Groups run from 1 to the highest ContextGroup, and within a group the commands keep table order.
// Each group, even an empty one, adds a separator after itself: groups 1 and 2 give items,
// separator, items, separator.
void TWindowCommands::AddContextCommands(QMenu& menu) {
    int last = 0;
    for (const TCommand& command : WindowCommands()) {
        last = std::max(last, command.ContextGroup);
    }
    for (int group = 1; group <= last; ++group) {
        for (const TCommand& command : WindowCommands()) {
            if (command.ContextGroup == group) {
                AddTo(menu, command);
            }
        }
        menu.addSeparator();
    }
}

// A stable sort keeps table order for equal MenuOrder. A separator goes in where the tens change,
// so 10 and 19 share a group and 19 and 21 do not. Commands without MenuText are left out.
void TWindowCommands::AddMenuCommands(QMenu& menu, TMenuPlace place) {
    std::vector<const TCommand*> items;
    for (const TCommand& command : WindowCommands()) {
        if (command.Menu == place && command.MenuText != nullptr) {
            items.push_back(&command);
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const TCommand* a, const TCommand* b) {
        return a->MenuOrder < b->MenuOrder;
    });
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && items[i]->MenuOrder / 10 != items[i - 1]->MenuOrder / 10) {
            menu.addSeparator();
        }
        AddTo(menu, *items[i]);
    }
    // Shown only when opened, so the conditions are read then rather than a tick earlier.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] { Refresh(); });
}

// The search runs from the end, so the newest live action wins when a command is in several menus.
QAction* TWindowCommands::ActionOf(const TCommand& command) const {
    for (auto it = Actions.rbegin(); it != Actions.rend(); ++it) {
        if (it->first == &command && it->second != nullptr) {
            return it->second;
        }
    }
    return nullptr;
}

// This runs when a menu opens and after each command triggered from a menu. Actions whose command
// has no condition keep what AddTo gave them, and only states that differ are changed.
void TWindowCommands::Refresh() {
    for (const auto& [command, action] : Actions) {
        if (action == nullptr) {
            continue;
        }
        if (command->Enabled != nullptr) {
            const bool enabled = command->Enabled(Form);
            if (action->isEnabled() != enabled) {
                action->setEnabled(enabled);
            }
        }
        if (command->Checked != nullptr) {
            const bool on = command->Checked(Form);
            if (action->isChecked() != on) {
                action->setChecked(on);
            }
        }
    }
}
