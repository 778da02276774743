// Accessible interfaces of the image buttons, the board and the drawn texts, for Qt's AT-SPI
// bridge.
#include "app/accessible_widgets.h"

#include "app/kiv_button_widget.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <utility>

namespace {

// An image button answers as a push button, the sound switch as a checkable one; both can be
// pressed from the assistive tool.
class TKivButtonAccessible : public QAccessibleWidget {
public:
    explicit TKivButtonAccessible(TKivButtonWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        TKivButtonWidget* b = Widget();
        if (b->Button().Toggles) {
            s.checkable = true;
            s.checked = b->Checked();
        }
        s.disabled = !b->Enabled();
        return s;
    }
    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::pressAction() && Widget()->Enabled()) {
            Widget()->Press();
        }
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == QAccessibleActionInterface::pressAction()) {
            return {QStringLiteral("Space")};
        }
        return {};
    }

private:
    TKivButtonWidget* Widget() const { return static_cast<TKivButtonWidget*>(widget()); }
};

// The board: its name is its accessible name, and its description tells where the pieces stand
// and which squares are offered.
class TCanvasAccessible : public QAccessibleWidget {
public:
    explicit TCanvasAccessible(TDescribedCanvas* widget)
        : QAccessibleWidget(widget, QAccessible::Canvas) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description) {
            return static_cast<TDescribedCanvas*>(widget())->Description();
        }
        return QAccessibleWidget::text(t);
    }
};

// A read-only text: its name and its text interface both give the text.
class TTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TTextAccessible(TAccessibleText* widget) : QAccessibleWidget(widget, widget->Role()) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value) {
            return Text();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString t = Text();
        const int start = std::clamp(startOffset, 0, static_cast<int>(t.size()));
        const int end = endOffset < 0 ? static_cast<int>(t.size())
                                      : std::clamp(endOffset, start, static_cast<int>(t.size()));
        return t.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString Text() const { return static_cast<TAccessibleText*>(widget())->Text(); }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
    // The game window is a frame to assistive tools, as a dialog is, not a bare pane.
    if (className == QLatin1String("TFormDrelk")) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    if (className == QLatin1String("TKivButtonWidget")) {
        return new TKivButtonAccessible(static_cast<TKivButtonWidget*>(object));
    }
    // Asked for each class up the widget's line: the board answers as its base.
    if (className == QLatin1String("TDescribedCanvas")) {
        return new TCanvasAccessible(static_cast<TDescribedCanvas*>(object));
    }
    if (className == QLatin1String("TAccessibleText")) {
        return new TTextAccessible(static_cast<TAccessibleText*>(object));
    }
    return nullptr;
}

} // namespace

TAccessibleText::TAccessibleText(QWidget* parent, const QString& name, QAccessible::Role role,
                                 std::function<QString()> source)
    : QWidget(parent), Source(std::move(source)), TextRole(role) {
    setObjectName(name);
    // The name is the text itself; what the text is for is said once, as the description.
    setAccessibleDescription(name);
    // Clicks and the pointer's cursor belong to the picture underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TAccessibleText::Announce() {
    const QString text = Text();
    if (text == Announced) {
        return;
    }
    const QString old = Announced;
    Announced = text;
    QAccessibleTextUpdateEvent changed(this, 0, old, text);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void InstallAccessibleWidgets() {
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessible);
        return true;
    }();
    (void)installed;
}
