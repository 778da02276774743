// The window's menu bar: Game, View and Help, their items made from the command table.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;
class TWindowCommands;

struct TMenuBarMenus {
    QMenuBar* Bar = nullptr;
    QMenu* Game = nullptr;
    QMenu* View = nullptr;
    QMenu* Help = nullptr;
};

// A bar at the top of window, drawn by the program itself rather than by a desktop that takes
// menus out of their windows: the board's place below it must be the bar's height down.
TMenuBarMenus MakeMenuBar(QWidget& window, TWindowCommands& commands);
