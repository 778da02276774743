// TDlgAbout: the About dialog with its link, its rotating line and the start-up switch.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include "app/window_settings.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

// A rounded rectangle filled with one colour and edged in black, lying under the labels.
class TShapeWidget : public QWidget {
    Q_OBJECT
public:
    TShapeWidget(QWidget* parent, const QColor& fill);
    QColor Fill() const { return FillColour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FillColour;
};

// A lowered frame drawn around a group of controls; it only draws.
class TBevelWidget : public QWidget {
    Q_OBJECT
public:
    explicit TBevelWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TDlgAbout : public QDialog {
    Q_OBJECT
public:
    // The dialog shows and sets the start-up switch: the window's, or without one a switch of
    // its own that reads the settings file.
    explicit TDlgAbout(QWidget* parent = nullptr, TSplashSwitch* startSwitch = nullptr);

    static constexpr int HomeOfLineCount = 3;
    static constexpr int FlashColourCount = 6;
    static QString HomeOfText(int index);
    static QColor FlashColour(int index);
    static QString LinkAddress();

    // Shows the next of the three lines in a colour picked at random from the six.
    void NextHomeOfLine();
    // Styles the link as hot (blue, bold, underlined) or not (black, bold) when that changes.
    void SetLinkHot(bool hot);
    bool LinkHot() const { return Hot; }
    // The index of the line shown now: the timer's tag.
    int FlashTag() const { return Tag; }

    TBevelWidget* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label5;
    QLabel* Label6;
    TShapeWidget* Shape1;
    TShapeWidget* Shape2;
    TShapeWidget* Shape3;
    QLabel* Image1;
    QLabel* lblVersion;
    QLabel* lblURL;
    QLabel* lblHomeOf;
    QLabel* Label3;
    QLabel* Label8;
    QPushButton* cmdOK;
    QCheckBox* chkShowScreen;
    QTimer* tmrFlash;

public slots:
    void tmrFlashTimer();
    void lblURLClick();
    void chkShowScreenClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void lblURLMouseMove();
    void FormMouseMove();

    TSplashSwitch OwnSwitch;
    TSplashSwitch* StartSwitch;

    int Tag = 0;
    bool Hot = false;
    bool LinkPressed = false;
};
