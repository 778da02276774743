// TIDNode, TIDList, TFontNode and TFontList: the keyed lists a text block finds its styles in.
#pragma once

#include "foundation/kiv_list.h"

#include <string>
#include <string_view>

class TPX8Font;

// A node with a name, kept with ASCII a-z upper-cased so lookups ignore the case of letters.
class TIDNode : public TKivNode {
public:
    explicit TIDNode(std::u16string_view id) { SetID(id); }
    void SetID(std::u16string_view id);

    std::u16string ID;
};

class TIDList : public TKivList {
public:
    // The first node whose ID equals the key upper-cased the same way, or null.
    TIDNode* Find(std::u16string_view key) const;
};

// Refers to a font without owning it: whoever made the font frees it.
class TFontNode : public TIDNode {
public:
    TFontNode(TPX8Font* font, std::u16string_view style) : TIDNode(style), Font(font) {}

    TPX8Font* Font = nullptr;
};

class TFontList : public TIDList {
public:
    TPX8Font* FirstFont() const;
    TPX8Font* FindFont(std::u16string_view style) const;
};

// ID case folding: a-z to A-Z, every other unit as it is.
std::u16string UpperID(std::u16string_view id);
