// What a screen reader is told of the window's own controls: the image buttons, the board, the
// texts drawn on it.
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

// A text that the window draws into the board picture, given a place of its own so that
// assistive tools can read it. It paints nothing: the picture underneath stays as it is. The
// text is read from its source whenever it is asked for.
class TAccessibleText : public QWidget {
    Q_OBJECT
public:
    TAccessibleText(QWidget* parent, const QString& name, QAccessible::Role role,
                    std::function<QString()> source);

    QString Text() const { return Source(); }
    QAccessible::Role Role() const { return TextRole; }
    // Tells assistive tools when the text differs from what it was when last told, so that
    // the new one is spoken; the same text again is no news.
    void Announce();

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    std::function<QString()> Source;
    QString Announced;
    QAccessible::Role TextRole;
};

// A picture, the board, that assistive tools know by its description: read from its source
// whenever it is asked for, so it is never out of date.
class TDescribedCanvas : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void SetDescriptionSource(std::function<QString()> source) { Source = std::move(source); }
    QString Description() const { return Source ? Source() : QString(); }

private:
    std::function<QString()> Source;
};

// Installs, once, the accessible interfaces of the image buttons, the board and the texts.
void InstallAccessibleWidgets();
