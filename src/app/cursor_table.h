// The cursor table: numbered cursor slots that controls refer to, filled from the program's
// cursor pictures.
#pragma once

#include <QCursor>
#include <QObject>

#include <optional>

class QWidget;

// Slot 1 is the pointing cursor of the image buttons and of the clickable places of the board,
// slot 2 the cursor of the About dialog's link. An empty slot gives the default arrow.
class TCursorTable : public QObject {
    Q_OBJECT
public:
    static TCursorTable& Instance();

    QCursor Cursor(int slot) const;
    // Fills a slot; every control that uses it changes its cursor at once.
    void SetCursor(int slot, const QCursor& cursor);
    // Gives the control the slot's cursor now and whenever the slot is filled later.
    void Use(QWidget* control, int slot);
    // Empties every slot (tests start from a known table).
    void Clear();

signals:
    void SlotChanged(int slot);

private:
    TCursorTable() = default;
    std::optional<QCursor> Slots[3];
};

// The program's cursor picture of that number (3000 or 3001) with its hot spot; none when the
// program has no such picture.
std::optional<QCursor> LoadProgramCursor(int number);
