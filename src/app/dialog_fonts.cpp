// DialogFont and the substitutions that map the classic face names onto Liberation faces.
#include "app/dialog_fonts.h"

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

} // namespace

QFont DialogFont(const QString& family, int pixelSize, bool bold) {
    RegisterSubstitutions();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
