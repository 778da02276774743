// Players' names in the program's own sentences and widgets: shown as the letters they are,
// never read as markup and never turning the text around them.
#pragma once

#include <QString>

// The name as it stands in a sentence of the program: without the direction controls, which
// would carry on past the name (an unclosed right-to-left override turns the rest of the line
// round) and which the board draws as nothing.
QString NameInText(const QString& name);

// Plain text as rich text that shows it letter for letter on one line. Tool tips take no text
// format of their own and read anything that looks like markup as markup, so what they show
// goes through here.
QString RichTextOfPlain(const QString& text);
