// TKivButtonWidget: painting the work surface, the placeholder, mouse and bounds.
#include "app/kiv_button_widget.h"

#include "app/cursor_table.h"
#include "app/guarded.h"
#include "app/window_zoom.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

class TKivButtonWidget::THost : public TKivButtonHost {
public:
    explicit THost(TKivButtonWidget& owner) : Owner(owner) {}
    void InvalidateButton() override { Owner.update(); }
    // Only the size comes from the button: a widget moved while hidden has not told the button
    // yet, and the place is the owner's to decide.
    void SetButtonBounds(const TRect& bounds) override {
        Owner.resize(RectWidth(bounds) * Owner.ZoomFactor, RectHeight(bounds) * Owner.ZoomFactor);
        Owner.SyncBounds();
    }
    void SetButtonEnabled(bool value) override { Owner.setEnabled(value); }

private:
    TKivButtonWidget& Owner;
};

namespace {

std::optional<TMouseButton> ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::mbLeft;
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return std::nullopt;
    }
}

int32_t Coordinate(qreal value, int zoom) {
    return static_cast<int32_t>(std::floor(value / zoom));
}

} // namespace

TKivButtonWidget::TKivButtonWidget(QWidget* parent, const QString& name)
    : QWidget(parent), Host(std::make_unique<THost>(*this)),
      Logic(std::make_unique<TKivButton>(Host.get())) {
    setObjectName(name);
    // The work surface covers every pixel, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Reached by Tab only: a click gives no focus, so the mouse never brings up the ring.
    setFocusPolicy(Qt::TabFocus);
    resize(Logic->Width, Logic->Height);
    Logic->OnClick = [this](TKivButton&) { emit Click(this); };
    Logic->OnDecorate = [this](TKivButton&) { emit Decorate(this); };
    TCursorTable::Instance().Use(this, 1);
}

TKivButtonWidget::~TKivButtonWidget() {
    // The button calls back into the widget while it lets go of its images.
    Logic.reset();
}

template <typename F>
void TKivButtonWidget::Guarded(F&& step) {
    RunGuarded(window(), std::forward<F>(step));
}

void TKivButtonWidget::SetImageName(const QString& name) {
    Guarded([&] { Logic->SetImageName(PX8ImageName(name.toLatin1().toStdString())); });
    update();
}

QString TKivButtonWidget::ImageName() const {
    return QString::fromLatin1(Logic->ImageName().str());
}

void TKivButtonWidget::SetEnabled(bool value) {
    Guarded([&] { Logic->SetEnabled(value); });
}

void TKivButtonWidget::SetHint(const QString& hint) {
    HintText = hint;
    ShowToolTip();
    // A screen reader gives the hint as the button's description, shown or not.
    setAccessibleDescription(HintText);
}

void TKivButtonWidget::Press() {
    Guarded([&] {
        Logic->MouseDown(TMouseButton::mbLeft, 0, 0);
        Logic->MouseUp(TMouseButton::mbLeft, 0, 0);
    });
    if (Logic->Toggles && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void TKivButtonWidget::SetShowHint(bool value) {
    HintShown = value;
    ShowToolTip();
}

void TKivButtonWidget::SetShortcutText(const QString& keys) {
    ShortcutText = keys;
    ShowToolTip();
}

void TKivButtonWidget::ShowToolTip() {
    if (!HintShown) {
        setToolTip(QString());
    } else if (ShortcutText.isEmpty()) {
        setToolTip(HintText);
    } else {
        setToolTip(QStringLiteral("%1 (%2)").arg(HintText, ShortcutText));
    }
}

void TKivButtonWidget::SetZoom(int zoom) {
    zoom = std::clamp(zoom, kSmallestZoom, kLargestZoom);
    if (zoom == ZoomFactor) {
        return;
    }
    ZoomFactor = zoom;
    ZoomedImage = QImage();
    resize(Logic->Width * zoom, Logic->Height * zoom);
    update();
}

void TKivButtonWidget::paintEvent(QPaintEvent*) {
    // Whole-number division: QSize's own rounds.
    const QSize canvas(width() / ZoomFactor, height() / ZoomFactor);
    if (CanvasImage.size() != canvas) {
        CanvasDC.reset();
        CanvasImage = QImage(canvas, QImage::Format_RGB32);
        if (!CanvasImage.isNull()) {
            CanvasDC = std::make_unique<TDeviceContext>(
                reinterpret_cast<uint32_t*>(CanvasImage.bits()), CanvasImage.width(),
                CanvasImage.height(), static_cast<int32_t>(CanvasImage.bytesPerLine()));
        }
    }
    QPainter painter(this);
    bool drawn = false;
    try {
        drawn = Logic->DrawTo(CanvasDC.get(), {0, 0, Logic->Width, Logic->Height});
    } catch (const std::exception&) {
        // A message box from inside a paint would be painted over and over; the placeholder
        // says enough until the image can be loaded.
        drawn = false;
    }
    if (drawn && ZoomFactor > 1) {
        if (ZoomedImage.size() != CanvasImage.size() * ZoomFactor) {
            ZoomedImage = QImage(CanvasImage.size() * ZoomFactor, QImage::Format_RGB32);
        }
        ScaleNearest(CanvasImage, CanvasImage.rect(), ZoomFactor, {0, 0}, ZoomedImage);
        painter.drawImage(0, 0, ZoomedImage);
    } else if (drawn) {
        painter.drawImage(0, 0, CanvasImage);
    } else {
        PaintPlaceholder(painter);
    }
    if (hasFocus()) {
        PaintFocusRing(painter);
    }
}

void TKivButtonWidget::PaintFocusRing(QPainter& painter) {
    // The yellow of the board's squares edged with the buttons' dark teal, square-cornered
    // pixels like the rest of the art, inside the rounded body of the button.
    const QColor edge(29, 102, 115);
    const QColor ring(245, 199, 51);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Drawn at 1x and scaled with the art, so that a zoomed ring keeps its proportions.
    painter.scale(ZoomFactor, ZoomFactor);
    const QRect outer =
        QRect(0, 0, width() / ZoomFactor, height() / ZoomFactor).adjusted(2, 2, -3, -3);
    painter.setPen(QPen(edge, 1));
    painter.drawRoundedRect(outer, 4, 4);
    painter.drawRoundedRect(outer.adjusted(3, 3, -3, -3), 2, 2);
    painter.setPen(QPen(ring, 1));
    painter.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 4, 4);
    painter.drawRoundedRect(outer.adjusted(2, 2, -2, -2), 3, 3);
}

void TKivButtonWidget::keyPressEvent(QKeyEvent* event) {
    const bool press =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (press && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter)) {
        Press();
        return;
    }
    // Everything else goes on to the window, which holds the shortcuts.
    QWidget::keyPressEvent(event);
}

void TKivButtonWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TKivButtonWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TKivButtonWidget::PaintPlaceholder(QPainter& painter) {
    painter.fillRect(rect(), QColor(255, 0, 255));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect().adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, objectName());
}

void TKivButtonWidget::mousePressEvent(QMouseEvent* event) {
    if (const auto button = ButtonOf(event->button())) {
        const QPointF p = event->position();
        Guarded([&] {
            Logic->MouseDown(*button, Coordinate(p.x(), ZoomFactor), Coordinate(p.y(), ZoomFactor));
        });
    }
}

void TKivButtonWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    Guarded(
        [&] { Logic->MouseMove(Coordinate(p.x(), ZoomFactor), Coordinate(p.y(), ZoomFactor)); });
}

void TKivButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (const auto button = ButtonOf(event->button())) {
        const QPointF p = event->position();
        Guarded([&] {
            Logic->MouseUp(*button, Coordinate(p.x(), ZoomFactor), Coordinate(p.y(), ZoomFactor));
        });
    }
}

void TKivButtonWidget::moveEvent(QMoveEvent*) {
    SyncBounds();
}

void TKivButtonWidget::resizeEvent(QResizeEvent*) {
    SyncBounds();
}

void TKivButtonWidget::SyncBounds() {
    if (Logic == nullptr) {
        return;
    }
    // The button knows only its own pixels; the zoom is the widget's.
    const QRect g = geometry();
    Logic->BoundsChangedByToolkit(
        {g.left(), g.top(), g.left() + g.width() / ZoomFactor, g.top() + g.height() / ZoomFactor});
}
