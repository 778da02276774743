// TKivButtonWidget: the Qt control that shows a TKivButton and feeds it the mouse.
#pragma once

#include "platform/display_services.h"
#include "px8/kiv_button.h"

#include <QImage>
#include <QWidget>

#include <memory>

// A windowless child control (Qt gives it no native window of its own) that paints the button's
// work surface through the display services, takes its size from the button image, shows its
// hint as a tool tip and uses cursor slot 1. Like every image button it starts disabled: the
// owner enables it with SetEnabled(true).
class TKivButtonWidget : public QWidget {
    Q_OBJECT
public:
    // name is the component name that the placeholder shows while there is no image.
    TKivButtonWidget(QWidget* parent, const QString& name);
    ~TKivButtonWidget() override;

    TKivButton& Button() { return *Logic; }

    void SetImageName(const QString& name);
    QString ImageName() const;
    void SetEnabled(bool value);
    bool Enabled() const { return Logic->Enabled(); }
    void SetToggles(bool value) { Logic->Toggles = value; }
    void SetChecked(bool value) { Logic->SetChecked(value); }
    bool Checked() const { return Logic->Checked(); }
    void SetFrameCount(uint8_t value) { Logic->SetFrameCount(value); }
    void SetBGPen(uint8_t value) { Logic->SetBGPen(value); }
    void SetHint(const QString& hint);
    QString Hint() const { return HintText; }
    void SetShowHint(bool value);
    bool ShowHint() const { return HintShown; }
    // The keys that press the button, shown after the hint in its tool tip ("F2, Ctrl+N").
    void SetShortcutText(const QString& keys);
    // The button is composed at its own size and shown zoom times as large, every pixel a block;
    // the mouse is mapped back. The owner places it.
    void SetZoom(int zoom);
    int Zoom() const { return ZoomFactor; }
    // A whole press and release of the left button inside the button, as the keyboard and
    // assistive tools press it: the click goes the way a mouse click goes.
    void Press();

signals:
    // A completed click of a push button, or any left press of a toggle button (after Checked
    // has flipped).
    void Click(TKivButtonWidget* sender);
    // The work surface has been composed and may be drawn on before it is shown.
    void Decorate(TKivButtonWidget* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class THost;

    // Runs a step of the button; an error is shown as the toolkit shows any unhandled error.
    template <typename F>
    void Guarded(F&& step);
    void PaintPlaceholder(QPainter& painter);
    void PaintFocusRing(QPainter& painter);
    void SyncBounds();
    void ShowToolTip();

    std::unique_ptr<THost> Host;
    std::unique_ptr<TKivButton> Logic;
    QImage CanvasImage;
    // The composed picture at the zoom, made only when the zoom is above 1.
    QImage ZoomedImage;
    int ZoomFactor = 1;
    std::unique_ptr<TDeviceContext> CanvasDC;
    QString HintText;
    QString ShortcutText;
    bool HintShown = true;
};
