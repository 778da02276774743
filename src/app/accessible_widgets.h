// What a screen reader is told of the window's own controls: the image buttons, the board, the
// texts drawn on it.
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

// A text that the window draws into the board picture, given a place of its own so that
// assistive tools can read it. It paints nothing: the picture underneath stays as it is.
class TAccessibleText : public QWidget {
    Q_OBJECT
public:
    TAccessibleText(QWidget* parent, const QString& name, QAccessible::Role role);

    QString Text() const { return Shown; }
    QAccessible::Role Role() const { return TextRole; }
    // Tells assistive tools when the text differs from what it was, so that the new one is
    // spoken; the same text again is no news.
    void SetText(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QString Shown;
    QAccessible::Role TextRole;
};

// Installs, once, the accessible interfaces of the image buttons, the board and the texts.
void InstallAccessibleWidgets();
