// Making the window's menu bar from the command table.
#include "app/menu_bar.h"

#include "app/command_table.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

#include <fontconfig/fontconfig.h>

#include <thread>

namespace {

// An icon that asks the style for its picture when it is first painted or measured.
class TDeferredIconEngine : public QIconEngine {
public:
    TDeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which)
        : style_(style), which_(which) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Every request, whether to paint, make a pixmap or measure, goes through Icon(), so
        // whichever comes first loads the real icon and the rest reuse it.
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    // The copy takes only the style and the pixmap kind, not a loaded icon, so it loads again on
    // its own first use.
    QIconEngine* clone() const override { return new TDeferredIconEngine(style_, which_); }

private:
    const QIcon& Icon() {
        if (!loaded_) {
            // Set before asking the style, so an icon that comes back empty is not asked for again
            // on every paint.
            loaded_ = true;
            icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }

    const QStyle* style_;
    QStyle::StandardPixmap which_;
    bool loaded_ = false;
    QIcon icon_;
};

class TMenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Only a request with no style option is deferred; any other pixmap, or one asked for with
        // an option, goes through unchanged.
        if (which == SP_ToolBarHorizontalExtensionButton && option == nullptr) {
            // The engine asks baseStyle(), not this style, so its load does not come back here and
            // defer itself forever.
            return QIcon(new TDeferredIconEngine(baseStyle(), which));
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

// Joined when waited for, or at the latest when the program ends.
std::jthread& FontPreparation() {
    // A function-local static is destroyed at program exit, and std::jthread's destructor joins a
    // running thread there.
    static std::jthread preparation;
    return preparation;
}

} // namespace

void PrepareMenuFonts() {
    std::jthread& preparation = FontPreparation();
    // A second call while a thread is held does nothing; once AwaitMenuFonts has joined it, a
    // later call starts another.
    if (!preparation.joinable()) {
        // The font database is shared by all threads and guarded by the toolkit.
        preparation = std::jthread([] {
            FcInit();
            QFontDatabase::families();
        });
    }
}

void AwaitMenuFonts() {
    std::jthread& preparation = FontPreparation();
    // std::thread::join throws on a thread that is not joinable, hence the check.
    if (preparation.joinable()) {
        preparation.join();
    }
}

QStyle* MenuBarStyle(QStyle* base) {
    return new TMenuBarStyle(base);
}

// A new style is made by name rather than wrapping QApplication::style() itself, which setStyle
// replaces.
void DeferMenuBarExtensionIcon() {
    // The same style as before (the desktop's, or one chosen with -style), wrapped.
    QApplication::setStyle(MenuBarStyle(QStyleFactory::create(QApplication::style()->name())));
}

TMenuBarMenus MakeMenuBar(QWidget& window, TWindowCommands& commands) {
    AwaitMenuFonts();
    TMenuBarMenus menus;
    menus.Bar = new QMenuBar(&window);
    menus.Bar->setObjectName(QStringLiteral("mnuBar"));
    menus.Bar->setNativeMenuBar(false);
    // Menus appear on the bar in the order of the calls below, each filled with the commands of
    // its place.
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
