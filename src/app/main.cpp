// main: the drelk program.
#include "app/menu_bar.h"
#include "app/screen_check.h"
#include "app/startup.h"

#include <QAccessible>
#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// What drelk --help prints; the manual page drelk(6) says the same at more length.
constexpr char kUsage[] = R"(usage: drelk [--help] [QT-OPTIONS]
Starts Drelk, a race for two players through a board of coloured lanes and valves, in a window.
Either side may be a person or the computer. Only one copy runs at a time: starting it again
brings the running window to the front. Every command is in the menu bar with its key; F1 in
the game shows the rules and the keys. F4 plays a friend on another machine: one copy hosts
and shows an invitation code, the other joins with it.

Options:
  -h, --help          print this text and exit
  -platform NAME      Qt's option: the display platform, xcb (X11) or wayland
  -display DISPLAY    Qt's option: the X display to open

Files:
  drelk.px8, wav/     the artwork and the sounds: beside the program, else in the installed data
                      folder, ../share/games/drelk from the program's folder
  drelk-sound.so      the sound player, opened at the first sound: beside the program, else
                      in ../lib/games/drelk from the program's folder
  CONFIG/Pellworth/Drelk/drelk.ini        the settings
  CONFIG/Pellworth/Drelk/drelk-stats.txt  the players' statistics
  CONFIG/Pellworth/Drelk/drelk-abandoned.txt  network games left when the connection was lost
                      CONFIG is $XDG_CONFIG_HOME, else $HOME/.config, else .config in the home
                      folder of the user database
  RUNTIME/drelk-UID/  the lock and the socket of the running copy (mode 0700); RUNTIME is
                      $XDG_RUNTIME_DIR, else the temporary folder ($TMPDIR, else /tmp), or
                      the cache folder ($XDG_CACHE_HOME, else ~/.cache) when another user has
                      taken the name in the temporary folder

Environment:
  XDG_CONFIG_HOME, HOME, XDG_RUNTIME_DIR, TMPDIR, XDG_CACHE_HOME  the folders above
  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM       the display the window opens on
  XDG_ACTIVATION_TOKEN  given to the running copy, whose window may then come forward under Wayland
  QT_LOGGING_RULES      drelk.instance.debug=true: the running copy says on standard error when a
                        later copy wakes it
  QT_XCB_NO_MITSHM      set to 1 unless it is set: the board's repaints go over the X connection
  DRELK_NET_ADDRESS     the address a hosted network game listens on and its code names (for a
                        machine with several networks, or the loopback); else every address,
                        and the code names the first one another machine can reach

Exit status:
  0  the game was closed, another copy was running, or a message said why the game cannot start
  1  no display could be opened or drawn on, or the program's own folder could not be found
See drelk(6).
)";

bool AskedForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Answered before a display is opened: it is read in terminals without one.
    if (AskedForHelp(argc, argv)) {
        return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The board repaints a few small rectangles many times a second. Through X shared memory
    // each of them waits for a completion event, which wakes the program once more per
    // repaint; sent over the connection they cost less. A value set by the user stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    // The menu bar stands in the window above the board on every desktop, as the window's size
    // counts it; a desktop's global menu would take it elsewhere. Not asking the session bus for
    // one also spares each start several milliseconds.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    WatchDisplayOpening();
    QApplication app(argc, argv);
    DisplayOpened();
    // The accessibility bridge joins the session bus when it is first asked, which may start a
    // helper process (the bus's autolaunch). It is asked before the font thread starts: a
    // process forked while another thread holds a lock, such as the allocator's, can hang on it.
    QAccessible::isActive();
    PrepareMenuFonts();
    DeferMenuBarExtensionIcon();
    QGuiApplication::setDesktopFileName(QStringLiteral("example.pellworth.Drelk"));
    const int status = RunDrelk();
    AwaitMenuFonts();
    return status;
}
