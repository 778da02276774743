// Players' names as plain text: the direction controls taken out of sentences, and plain text
// made safe for the places that read markup.
#include "app/name_text.h"

#include "px8/fallback_glyphs.h"

#include <QTextDocument>

QString NameInText(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (QChar c : name) {
        if (!IsDirectionControl(c.unicode())) {
            shown += c;
        }
    }
    return shown;
}

QString RichTextOfPlain(const QString& text) {
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}
