// Making the window's menu bar from the command table.
#include "app/menu_bar.h"

#include "app/command_table.h"

#include <QMenu>
#include <QMenuBar>

TMenuBarMenus MakeMenuBar(QWidget& window, TWindowCommands& commands) {
    TMenuBarMenus menus;
    menus.Bar = new QMenuBar(&window);
    menus.Bar->setObjectName(QStringLiteral("mnuBar"));
    menus.Bar->setNativeMenuBar(false);
    const auto add = [&](const char* name, const QString& title, TMenuPlace place) {
        QMenu* menu = menus.Bar->addMenu(title);
        menu->setObjectName(QString::fromLatin1(name));
        commands.AddMenuCommands(*menu, place);
        return menu;
    };
    menus.Game = add("mnuGame", QStringLiteral("&Game"), TMenuPlace::Game);
    menus.View = add("mnuBarView", QStringLiteral("&View"), TMenuPlace::View);
    menus.Help = add("mnuHelp", QStringLiteral("&Help"), TMenuPlace::Help);
    return menus;
}
