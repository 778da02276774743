// The style lists of text blocks: lookup by upper-cased name.
#include "px8/font_list.h"

std::u16string UpperID(std::u16string_view id) {
    std::u16string upper(id);
    for (char16_t& unit : upper) {
        // Only ASCII letters change, so accented letters and other scripts keep their case and
        // stay distinct in IDs.
        if (unit >= u'a' && unit <= u'z') {
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
    }
    return upper;
}

void TIDNode::SetID(std::u16string_view id) {
    ID = UpperID(id);
}

TIDNode* TIDList::Find(std::u16string_view key) const {
    const std::u16string upper = UpperID(key);
    for (TKivNode* p = Next(nullptr); p != nullptr; p = Next(p)) {
        // The list may hold nodes of other kinds; dynamic_cast skips any node that is not a
        // TIDNode instead of misreading it.
        auto* node = dynamic_cast<TIDNode*>(p);
        if (node != nullptr && node->ID == upper) {
            return node;
        }
    }
    return nullptr;
}

TPX8Font* TFontList::FirstFont() const {
    // Only the first node counts: if it is not a TFontNode, the result is null even when a font
    // node follows.
    auto* node = dynamic_cast<TFontNode*>(Next(nullptr));
    return node != nullptr ? node->Font : nullptr;
}

TPX8Font* TFontList::FindFont(std::u16string_view style) const {
    auto* node = dynamic_cast<TFontNode*>(Find(style));
    return node != nullptr ? node->Font : nullptr;
}
