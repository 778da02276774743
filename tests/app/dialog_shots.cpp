// dialog_shots: saves a picture of each dialog and of the image buttons, for looking at.
// Usage: dialog_shots OUTPUT_FOLDER [SPRITE_FILE]; run it under Xvfb (or offscreen).
//        dialog_shots --modal SECONDS: the players dialog as the game opens it, for a screen grab.
#include "app/dlg_about.h"
#include "app/dlg_help.h"
#include "app/dlg_players.h"
#include "app/kiv_button_widget.h"
#include "foundation/paths.h"
#include "px8/px8_library.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Shows the widget, logs but goes on if it is never exposed, waits 200 ms for painting, then grabs
// it and saves to the file, whose extension picks the format. It prints "saved" or "FAILED" and
// returns whether the save worked.
bool Save(QWidget& w, const QString& file) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        std::fprintf(stderr, "window not exposed: %s\n", qPrintable(file));
    }
    QTest::qWait(200);
    const bool ok = w.grab().save(file);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(file));
    return ok;
}

} // namespace

// Exits with 2 when no argument is given. In --modal mode it exits with 0 whatever happens, and
// otherwise it exits with 1 if any picture failed to save.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog_shots OUTPUT_FOLDER [SPRITE_FILE]\n");
        return 2;
    }
    // "--modal" without a number of seconds falls through to the normal path, where "--modal" is
    // taken as the output folder.
    if (std::string_view(argv[1]) == "--modal" && argc >= 3) {
        // The timer is armed before the dialog runs because ExecutePlayersDialog blocks until the
        // dialog closes. A non-numeric argument gives atoi 0, so the dialog is closed as soon as
        // the event loop runs.
        QTimer::singleShot(std::atoi(argv[2]) * 1000, &app, [] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                w->close();
            }
        });
        std::string name1 = "Ann";
        std::string name2 = "Computer";
        uint8_t level1 = 0;
        uint8_t level2 = 3;
        ExecutePlayersDialog(name1, name2, level1, level2, 6);
        return 0;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // The About dialog reads and writes the start-up switch: keep it away from real settings.
    QTemporaryDir settings;
    // Both the environment variable and SetPaths point at the temporary folder before any dialog
    // is built, and the folder is removed when main returns.
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    SetPaths(settings.path().toStdString());

    // Each step is written as Save(...) && ok so that the save always runs, and every picture is
    // still taken after one has failed.
    bool ok = true;
    {
        TDlgPlayers players;
        players.txtPlayer1->setText("Player 1");
        players.txtPlayer2->setText("Player 2");
        players.chkAuto2->setChecked(true);
        players.scrLevel2->setEnabled(true);
        players.scrLevel2->setValue(4);
        players.scrLevel1->setEnabled(false);
        ok = Save(players, out + "/players.png") && ok;
        // The second players picture differs from the first only in this text, which the file name
        // marks as the same-names case.
        players.txtPlayer2->setText("player 1 ");
        ok = Save(players, out + "/players_same_names.png") && ok;
    }
    {
        TDlgHelp help;
        ok = Save(help, out + "/rules.png") && ok;
        help.resize(760, 560);
        ok = Save(help, out + "/rules_large.png") && ok;
        // Moving the cursor to the end scrolls the text to its last part for the third rules
        // picture.
        help.richHelp->moveCursor(QTextCursor::End);
        ok = Save(help, out + "/rules_keys.png") && ok;
    }
    {
        TDlgAbout about;
        ok = Save(about, out + "/about.png") && ok;
        // The About dialog is shot a second time with the link in its hot style and the rotating
        // line moved on by one.
        about.SetLinkHot(true);
        about.NextHomeOfLine();
        ok = Save(about, out + "/about_link_hot.png") && ok;
    }
    // The optional sprite file becomes the default library for the buttons before any button is
    // made, and it is unset at the end while the library is still alive.
    if (argc >= 3) {
        auto library = std::make_unique<TPX8Library>();
        library->Open(argv[2]);
        TKivButton::SetDefaultLibrary(library.get());
        QWidget form;
        form.setFixedSize(492, 433);
        QPalette p = form.palette();
        p.setColor(QPalette::Window, QColor(40, 60, 70));
        form.setPalette(p);
        form.setAutoFillBackground(true);
        // Each entry gives a button's name, image and place, and the last one names an image
        // called "nosuch".
        struct {
            const char* Name;
            const char* Image;
            int X, Y;
        } buttons[] = {{"cmdSound", "snd_btn", 454, 3},    {"cmdSetName", "name_btn", 5, 211},
                       {"cmdNewGame", "game_btn", 5, 308}, {"cmdHelp", "help_btn", 37, 98},
                       {"cmdAbout", "abt_btn", 37, 135},   {"cmdReset", "res_btn", 37, 172},
                       {"cmdMissing", "nosuch", 120, 20}};
        std::vector<TKivButtonWidget*> made;
        for (const auto& b : buttons) {
            auto* w = new TKivButtonWidget(&form, b.Name);
            w->move(b.X, b.Y);
            w->SetImageName(b.Image);
            w->SetEnabled(true);
            made.push_back(w);
        }
        // Entry 0 (the sound button) is turned into a checked toggle, and entry 5 (the reset
        // button) is shown disabled.
        made[0]->SetToggles(true);
        made[0]->SetChecked(true);
        made[5]->SetEnabled(false);
        ok = Save(form, out + "/buttons.png") && ok;
        form.close();
        // Clearing the list only drops the pointers; the buttons are children of form and are
        // deleted with it.
        made.clear();
        TKivButton::SetDefaultLibrary(nullptr);
    }
    return ok ? 0 : 1;
}
