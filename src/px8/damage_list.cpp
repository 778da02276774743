// The damage list's containment rule.
#include "px8/damage_list.h"

void TDamageList::AddRect(const TRect& rect) {
    for (TDamageNode* e = FirstDamage(); e != nullptr; e = NextDamage(e)) {
        const TRect common = IntersectRects(rect, e->Rect);
        if (IsRectEmpty(common)) {
            continue;
        }
        // The entry contains rect, e.g. entry (0,0,10,10) and rect (2,2,5,5): the intersection
        // equals rect, so nothing is added.
        if (common == rect) {
            return;
        }
        if (common == e->Rect) {
            e->Rect = rect;
            return;
        }
    }
    Add(new TDamageNode(rect));
}
