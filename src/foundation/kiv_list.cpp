// The intrusive, owning doubly linked list.
#include "foundation/kiv_list.h"

TKivList::~TKivList() {
    Clear();
}

TKivNode* TKivList::Add(TKivNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    ++Count;
    node->PrevNode = Last;
    node->NextNode = nullptr;
    if (Last != nullptr) {
        Last->NextNode = node;
    } else {
        First = node;
    }
    Last = node;
    return node;
}

TKivNode* TKivList::RemoveFirst() {
    TKivNode* head = First;
    if (head == nullptr) {
        return nullptr;
    }
    --Count;
    First = head->NextNode;
    head->NextNode = nullptr;
    if (First != nullptr) {
        First->PrevNode = nullptr;
    } else {
        Last = nullptr;
    }
    return head;
}

TKivNode* TKivList::RemoveLast() {
    TKivNode* tail = Last;
    if (tail == nullptr) {
        return nullptr;
    }
    --Count;
    Last = tail->PrevNode;
    tail->PrevNode = nullptr;
    if (Last != nullptr) {
        Last->NextNode = nullptr;
    } else {
        First = nullptr;
    }
    return tail;
}

void TKivList::Remove(TKivNode* node) {
    // The head test comes first so that null on an empty list goes through RemoveFirst, which
    // then does nothing; null on a non-empty list falls through to the null test.
    if (node == First) {
        RemoveFirst();
    } else if (node == Last) {
        RemoveLast();
    } else if (node == nullptr || node->PrevNode == nullptr || node->NextNode == nullptr) {
        // An inner node has both neighbours; a node missing one is in no list at all (it was
        // removed before), and unlinking it would follow a null link.
        return;
    } else {
        --Count;
        node->PrevNode->NextNode = node->NextNode;
        node->NextNode->PrevNode = node->PrevNode;
        node->NextNode = nullptr;
        node->PrevNode = nullptr;
    }
}

TKivNode* TKivList::Next(const TKivNode* node) const {
    return node == nullptr ? First : node->NextNode;
}

TKivNode* TKivList::Prev(const TKivNode* node) const {
    return node == nullptr ? Last : node->PrevNode;
}

bool TKivList::Contains(const TKivNode* node) const {
    if (node == nullptr) {
        return false;
    }
    for (const TKivNode* p = First; p != nullptr; p = p->NextNode) {
        if (p == node) {
            return true;
        }
    }
    return false;
}

void TKivList::Clear() {
    while (TKivNode* node = RemoveFirst()) {
        delete node;
    }
    Count = 0;
}
