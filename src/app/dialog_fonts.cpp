// DialogFont and the substitutions that map the classic face names onto Liberation faces.
#include "app/dialog_fonts.h"

#include <QApplication>

#include <algorithm>
#include <mutex>

namespace {

void RegisterSubstitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        // fontconfig knows Arial and Times New Roman but sends MS Sans Serif to a much wider face;
        // saying it here keeps every dialog independent of the machine's aliases.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                                  QStringLiteral("Liberation Serif"));
    });
}

int CurrentZoom = 1;

} // namespace

QFont DialogFont(const QString& family, int pixelSize, bool bold) {
    RegisterSubstitutions();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void SetDialogZoom(int zoom) {
    zoom = std::max(1, zoom);
    if (zoom == CurrentZoom) {
        return;
    }
    // The boxes the toolkit makes take the application's font: their class gets it zoomed.
    static const QFont base = QApplication::font();
    CurrentZoom = zoom;
    QFont font = base;
    if (base.pixelSize() > 0) {
        font.setPixelSize(base.pixelSize() * zoom);
    } else {
        font.setPointSizeF(base.pointSizeF() * zoom);
    }
    for (const char* kind : {"QMessageBox", "QInputDialog", "QProgressDialog"}) {
        QApplication::setFont(font, kind);
    }
}

int DialogZoom() {
    return CurrentZoom;
}

QFont ZoomedDialogFont(const QString& family, int pixelSize, bool bold) {
    return DialogFont(family, pixelSize * CurrentZoom, bold);
}

int Zoomed(int length) {
    return length * CurrentZoom;
}

QRect Zoomed(const QRect& place) {
    return {place.topLeft() * CurrentZoom, place.size() * CurrentZoom};
}

QSize Zoomed(const QSize& size) {
    return size * CurrentZoom;
}
