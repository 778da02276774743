// Tests of the window's command table: which command a key press runs, and with what argument.
#include "app/command_table.h"

#include <QKeyEvent>
#include <QtTest>

// Each row pairs a key and modifiers with the command name and argument expected, and an empty
// name means the key runs no command.
class CommandTableTest : public QObject {
    Q_OBJECT

private slots:
    void keysFindTheirCommands_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("argument");
        // The modifiers are kept as plain ints in the data and turned back into
        // Qt::KeyboardModifiers when the event is built.
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("3") << int(Qt::Key_3) << none << "actPlay" << 3;
        // The keypad modifier does not stop a digit from matching, so keypad 2 runs the same
        // command as the top-row 2.
        QTest::newRow("keypad 2") << int(Qt::Key_2) << keypad << "actPlay" << 2;
        // Return and keypad Enter both give actPlayChosen with 1, and Space gives it with 0, so
        // the argument is what separates them.
        QTest::newRow("Return") << int(Qt::Key_Return) << none << "actPlayChosen" << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << "actPlayChosen" << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << none << "actPlayChosen" << 0;
        QTest::newRow("Right") << int(Qt::Key_Right) << none << "actChoose" << 1;
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << ctrl << "actNewGame" << 0;
        // Both the plus and the equals key reach actZoomIn when Shift is held with Ctrl, unlike
        // Ctrl+Shift+N below, which runs nothing.
        QTest::newRow("Ctrl++ typed with Shift")
            << int(Qt::Key_Plus) << (ctrl | shift) << "actZoomIn" << 0;
        QTest::newRow("Ctrl+= typed with Shift")
            << int(Qt::Key_Equal) << (ctrl | shift) << "actZoomIn" << 0;
        // Shift is part of the key where it types no other symbol.
        QTest::newRow("Shift+F2") << int(Qt::Key_F2) << shift << "" << 0;
        QTest::newRow("Shift+1") << int(Qt::Key_1) << shift << "" << 0;
        QTest::newRow("Shift+Space") << int(Qt::Key_Space) << shift << "" << 0;
        QTest::newRow("Ctrl+Shift+N") << int(Qt::Key_N) << (ctrl | shift) << "" << 0;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << "" << 0;
        QTest::newRow("N") << int(Qt::Key_N) << none << "" << 0;
        // The toolkit's own keys are listed in the help but left to the toolkit.
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "" << 0;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << "" << 0;
    }

    // Builds a bare key press with no text from the row and asks the table for its match.
    void keysFindTheirCommands() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, command);
        QFETCH(int, argument);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(mods));
        const std::optional<TKeyMatch> match = CommandOfKey(event);
        if (command.isEmpty()) {
            // On an expected miss, the failure message names the command that was wrongly found.
            QVERIFY2(!match, match ? match->Command->Name : "");
            return;
        }
        QVERIFY(match.has_value());
        QCOMPARE(QString::fromUtf8(match->Command->Name), command);
        QCOMPARE(match->Argument, argument);
    }

    // No two commands share a key: the first would silently shadow the second.
    void everyKeyRunsOneCommand() {
        // Gathers every key combination of every command in table order, and a repeat fails with
        // the name of the command whose key was already taken.
        QList<QKeyCombination> seen;
        for (const TCommand& command : WindowCommands()) {
            for (const TCommandKey& key : command.Keys) {
                QVERIFY2(!seen.contains(key.Key), command.Name);
                seen << key.Key;
            }
        }
    }
};

QTEST_MAIN(CommandTableTest)
#include "command_table_test.moc"
