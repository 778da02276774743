// TDamageNode and TDamageList: the rectangles of a surface changed since it was last presented.
#pragma once

#include "foundation/geometry.h"
#include "foundation/kiv_list.h"

class TDamageNode : public TKivNode {
public:
    explicit TDamageNode(const TRect& rect) : Rect(rect) {}
    TRect Rect;
};

// Entries stay in insertion order; overlapping entries are not merged, because only whole
// containment is cheap to decide and the copies of an overlap are harmless.
class TDamageList : public TKivList {
public:
    // Nothing is added when an entry already contains rect; the first entry that rect contains
    // takes its place; otherwise rect is appended (an empty rect always is).
    void AddRect(const TRect& rect);

    TDamageNode* FirstDamage() const { return static_cast<TDamageNode*>(First); }
    static TDamageNode* NextDamage(const TDamageNode* node) {
        return static_cast<TDamageNode*>(node->NextNode);
    }
};
