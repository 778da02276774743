// TCursorTable and LoadProgramCursor.
#include "app/cursor_table.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

#include <iterator>

TCursorTable& TCursorTable::Instance() {
    static TCursorTable table;
    return table;
}

QCursor TCursorTable::Cursor(int slot) const {
    if (slot >= 0 && slot < static_cast<int>(std::size(Slots)) && Slots[slot].has_value()) {
        return *Slots[slot];
    }
    return QCursor(Qt::ArrowCursor);
}

void TCursorTable::SetCursor(int slot, const QCursor& cursor) {
    if (slot < 0 || slot >= static_cast<int>(std::size(Slots))) {
        return;
    }
    Slots[slot] = cursor;
    emit SlotChanged(slot);
}

void TCursorTable::Use(QWidget* control, int slot) {
    if (control == nullptr) {
        return;
    }
    control->setCursor(Cursor(slot));
    // The control is the context, so the connection ends with it.
    connect(this, &TCursorTable::SlotChanged, control, [this, control, slot](int changed) {
        if (changed == slot) {
            control->setCursor(Cursor(slot));
        }
    });
}

void TCursorTable::Clear() {
    for (int slot = 0; slot < static_cast<int>(std::size(Slots)); ++slot) {
        if (Slots[slot].has_value()) {
            Slots[slot].reset();
            emit SlotChanged(slot);
        }
    }
}

std::optional<QCursor> LoadProgramCursor(int number) {
    const QString picture = QStringLiteral("cursor_%1.png").arg(number);
    // PNG is built into Qt. A reader left to guess the format would first load every image
    // plug-in to ask it, which costs the start-up several milliseconds.
    QImageReader reader(QStringLiteral(":/cursors/") + picture, "png");
    reader.setAutoDetectImageFormat(false);
    const QPixmap pixmap = QPixmap::fromImage(reader.read());
    if (pixmap.isNull()) {
        return std::nullopt;
    }
    // The hot spots are listed beside the pictures; without a line the centre is used.
    int hotX = -1;
    int hotY = -1;
    QFile list(QStringLiteral(":/cursors/cursors.txt"));
    if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&list);
        while (!in.atEnd()) {
            const QStringList parts = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() == 3 && parts[0] == picture) {
                bool okX = false;
                bool okY = false;
                const int x = parts[1].toInt(&okX);
                const int y = parts[2].toInt(&okY);
                if (okX && okY && x >= 0 && y >= 0 && x < pixmap.width() && y < pixmap.height()) {
                    hotX = x;
                    hotY = y;
                }
            }
        }
    }
    return QCursor(pixmap, hotX, hotY);
}
