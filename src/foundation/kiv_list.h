// TKivNode and TKivList: the intrusive, owning doubly linked list under every list of objects.
#pragma once

#include <cstdint>

// A list element. Users derive from it to carry their payload; the virtual destructor lets a
// list destroy derived nodes through a base pointer. A node that is in no list has both links
// null, because every removal clears them.
class TKivNode {
public:
    TKivNode() = default;
    virtual ~TKivNode() = default;

    // The links belong to whichever list holds the node, so copying a node must not copy them.
    TKivNode(const TKivNode&) = delete;
    TKivNode& operator=(const TKivNode&) = delete;

    TKivNode* NextNode = nullptr;
    TKivNode* PrevNode = nullptr;
};

// A doubly linked list that owns the nodes it holds: Clear and the destructor destroy them.
// A node taken out with Remove, RemoveFirst or RemoveLast belongs to the caller again.
//
// Contract the list does not check (it would cost a walk or an owner field per node): a node is
// added to at most one list at a time, and Remove is given only nodes of this list (callers
// that are not sure ask Contains first).
class TKivList {
public:
    TKivList() = default;
    virtual ~TKivList();

    TKivList(const TKivList&) = delete;
    TKivList& operator=(const TKivList&) = delete;

    // Appends at the tail and returns the node; a null node is ignored and null returned.
    TKivNode* Add(TKivNode* node);
    // Unlink and return the head (tail); null when the list is empty.
    TKivNode* RemoveFirst();
    TKivNode* RemoveLast();
    // Unlinks a node of this list without destroying it; null is ignored.
    void Remove(TKivNode* node);
    // The node after (before) node; with null, the head (tail).
    TKivNode* Next(const TKivNode* node) const;
    TKivNode* Prev(const TKivNode* node) const;
    bool Contains(const TKivNode* node) const;
    bool IsEmpty() const { return First == nullptr; }
    // Destroys every node.
    void Clear();

    int32_t Count = 0;
    TKivNode* First = nullptr;
    TKivNode* Last = nullptr;
};
