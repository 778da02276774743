// Tests of TKivList and TKivNode: linking, the Remove order, ownership and destruction.
#include "foundation/kiv_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A payload node that reports its destruction, so ownership can be checked.
class TTagNode : public TKivNode {
public:
    // Destroyed may be null, for nodes whose destruction nothing checks.
    TTagNode(int tag, std::vector<int>* destroyed) : Tag(tag), Destroyed(destroyed) {}
    // The override shows TKivNode has a virtual destructor, so a list deleting a TTagNode through
    // a TKivNode pointer still records its tag.
    ~TTagNode() override {
        if (Destroyed != nullptr) {
            Destroyed->push_back(Tag);
        }
    }
    int Tag;
    std::vector<int>* Destroyed;
};

// A derived list, as the library's image and damage lists are, destroyed through the base.
class TTagList : public TKivList {
public:
    // Next(nullptr) yields the head and Next of the tail is null, as NextAndPrevWalkBothWays
    // shows, which bounds this loop.
    TTagNode* Find(int tag) const {
        for (TKivNode* p = Next(nullptr); p != nullptr; p = Next(p)) {
            if (static_cast<TTagNode*>(p)->Tag == tag) {
                return static_cast<TTagNode*>(p);
            }
        }
        return nullptr;
    }
};

// The tags in list order, after checking every invariant of the links in both directions.
std::vector<int> Tags(const TKivList& list) {
    std::vector<int> forward;
    const TKivNode* prev = nullptr;
    // This walk reads the raw NextNode and PrevNode fields, while the backward walk below goes
    // through Prev, so both the fields and the accessors are checked.
    for (const TKivNode* p = list.First; p != nullptr; p = p->NextNode) {
        EXPECT_EQ(p->PrevNode, prev);
        forward.push_back(static_cast<const TTagNode*>(p)->Tag);
        prev = p;
        // A broken link could close a loop; past 1000 nodes the walk gives up and fails instead of
        // running forever.
        if (forward.size() > 1000) {
            ADD_FAILURE() << "cycle in the list";
            break;
        }
    }
    EXPECT_EQ(prev, list.Last);
    EXPECT_EQ(static_cast<int32_t>(forward.size()), list.Count);
    EXPECT_EQ(list.IsEmpty(), list.First == nullptr);
    EXPECT_EQ(list.First == nullptr, list.Last == nullptr);

    std::vector<int> backward;
    for (const TKivNode* p = list.Prev(nullptr); p != nullptr; p = list.Prev(p)) {
        // Inserting each tag at the front turns the tail-to-head walk back into head-to-tail order
        // for the comparison.
        backward.insert(backward.begin(), static_cast<const TTagNode*>(p)->Tag);
    }
    EXPECT_EQ(forward, backward);
    return forward;
}

struct Fixture {
    // Declared before the list, so it is destroyed after it: the list's destructor deletes the
    // nodes still linked, and they push their tags here.
    std::vector<int> destroyed;
    TTagList list;
    TTagNode* nodes[4];
    Fixture() {
        for (int i = 0; i < 4; ++i) {
            // Tags run 1 to 4 while the indexes into nodes run 0 to 3.
            nodes[i] = new TTagNode(i + 1, &destroyed);
            list.Add(nodes[i]);
        }
    }
    void ExpectFree(const TKivNode* node) {
        EXPECT_EQ(node->NextNode, nullptr);
        EXPECT_EQ(node->PrevNode, nullptr);
    }
};

TEST(KivList, AddAppendsAtTheTailAndReturnsTheNode) {
    std::vector<int> destroyed; // outlives the list, whose nodes report to it
    TTagList list;
    auto* a = new TTagNode(1, &destroyed);
    EXPECT_EQ(list.Add(a), a);
    EXPECT_EQ(Tags(list), (std::vector<int>{1}));
    EXPECT_EQ(list.First, a);
    EXPECT_EQ(list.Last, a);
    list.Add(new TTagNode(2, &destroyed));
    list.Add(new TTagNode(3, &destroyed));
    EXPECT_EQ(Tags(list), (std::vector<int>{1, 2, 3}));
    // A null node is not linked and comes back as null, leaving the three tags as they were.
    EXPECT_EQ(list.Add(nullptr), nullptr);
    EXPECT_EQ(Tags(list), (std::vector<int>{1, 2, 3}));
}

TEST(KivList, EmptyListOperationsReturnNone) {
    TKivList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.RemoveFirst(), nullptr);
    EXPECT_EQ(list.RemoveLast(), nullptr);
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Next(nullptr), nullptr);
    EXPECT_EQ(list.Prev(nullptr), nullptr);
    list.Remove(nullptr);
    EXPECT_EQ(list.Count, 0);
    EXPECT_FALSE(list.Contains(nullptr));
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(KivList, RemoveFirstAndLastUnlinkAndHandBackOwnership) {
    Fixture f;
    TKivNode* head = f.list.RemoveFirst();
    EXPECT_EQ(head, f.nodes[0]);
    f.ExpectFree(head);
    TKivNode* tail = f.list.RemoveLast();
    EXPECT_EQ(tail, f.nodes[3]);
    f.ExpectFree(tail);
    EXPECT_EQ(Tags(f.list), (std::vector<int>{2, 3}));
    // Unlinking hands the nodes back without destroying them; only the deletes below record tags 1
    // and 4.
    EXPECT_TRUE(f.destroyed.empty());
    delete head;
    delete tail;
    EXPECT_EQ(f.destroyed, (std::vector<int>{1, 4}));
}

// Each row removes nodes by position (0-3, -1 = null) and states what stays.
TEST(KivList, RemoveTable) {
    struct Case {
        std::vector<int> removals;
        std::vector<int> left;
    };
    const Case cases[] = {
        {{0}, {2, 3, 4}},       // the head
        {{3}, {1, 2, 3}},       // the tail
        {{1}, {1, 3, 4}},       // an inner node
        {{2, 1}, {1, 4}},       // two neighbouring inner nodes
        {{-1}, {1, 2, 3, 4}},   // null on a non-empty list
        {{1, 1}, {1, 3, 4}},    // the same inner node twice: it is free the second time
        {{0, 1, 2, 3}, {}},     // everything, from the front
        {{3, 2, 1, 0}, {}},     // everything, from the back
        {{1, 2, 0, 3, -1}, {}}, // everything, then null on the empty list
    };
    for (const Case& c : cases) {
        Fixture f;
        std::vector<TKivNode*> taken;
        for (int i : c.removals) {
            // -1 in a row stands for passing null, which must leave the list unchanged.
            TKivNode* node = i < 0 ? nullptr : f.nodes[i];
            f.list.Remove(node);
            if (node != nullptr) {
                f.ExpectFree(node);
                EXPECT_FALSE(f.list.Contains(node));
                taken.push_back(node);
            }
        }
        EXPECT_EQ(Tags(f.list), c.left);
        EXPECT_TRUE(f.destroyed.empty()) << "Remove must not destroy";
        // Nodes removed twice appear twice in taken; destroy each only once.
        std::sort(taken.begin(), taken.end());
        taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
        // Each node taken out is deleted here exactly once; the nodes still linked are deleted by
        // the fixture's list when f goes out of scope.
        for (TKivNode* n : taken) {
            delete n;
        }
    }
}

TEST(KivList, RemovingTheOnlyNodeEmptiesTheList) {
    for (bool viaRemove : {true, false}) {
        TKivList list;
        // A null report vector, since nothing checks this node's destruction.
        auto* only = new TTagNode(7, nullptr);
        list.Add(only);
        if (viaRemove) {
            list.Remove(only);
        } else {
            // Both ways of taking out the only node must reset First, Last and Count together.
            EXPECT_EQ(list.RemoveLast(), only);
        }
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(list.First, nullptr);
        EXPECT_EQ(list.Last, nullptr);
        EXPECT_EQ(list.Count, 0);
        delete only;
    }
}

TEST(KivList, NodeRemovedFromOneListCanJoinAnother) {
    Fixture f;
    // Declared after f, so it is destroyed first, deleting nodes 3 and 1 while f.destroyed still
    // exists.
    TTagList other;
    f.list.Remove(f.nodes[2]);
    other.Add(f.nodes[2]);
    // Once node 3 has left, the head of f.list is node 1, which RemoveFirst hands straight to the
    // other list.
    other.Add(f.list.RemoveFirst());
    EXPECT_EQ(Tags(f.list), (std::vector<int>{2, 4}));
    EXPECT_EQ(Tags(other), (std::vector<int>{3, 1}));
    EXPECT_EQ(other.Find(1), f.nodes[0]);
    EXPECT_TRUE(other.Contains(f.nodes[2]));
    EXPECT_FALSE(f.list.Contains(f.nodes[2]));
}

TEST(KivList, NextAndPrevWalkBothWays) {
    Fixture f;
    EXPECT_EQ(f.list.Next(nullptr), f.nodes[0]);
    EXPECT_EQ(f.list.Next(f.nodes[0]), f.nodes[1]);
    EXPECT_EQ(f.list.Next(f.nodes[3]), nullptr);
    EXPECT_EQ(f.list.Prev(nullptr), f.nodes[3]);
    EXPECT_EQ(f.list.Prev(f.nodes[1]), f.nodes[0]);
    EXPECT_EQ(f.list.Prev(f.nodes[0]), nullptr);
}

TEST(KivList, ClearAndDestructionDestroyDerivedNodesInOrder) {
    std::vector<int> destroyed;
    {
        // Held through the base type, so the list is destroyed as a TKivList while its nodes are
        // TTagNodes.
        std::unique_ptr<TKivList> list = std::make_unique<TTagList>();
        for (int i = 1; i <= 3; ++i) {
            list->Add(new TTagNode(i, &destroyed));
        }
        list->Clear();
        // Clear destroys from head to tail, and the list stays usable afterwards.
        EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(list->IsEmpty());
        EXPECT_EQ(list->Count, 0);
        list->Add(new TTagNode(4, &destroyed));
        list->Add(new TTagNode(5, &destroyed));
    }
    // Leaving the scope destroys the two nodes added after the Clear.
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(KivList, NodeTakenOutBeforeClearSurvivesIt) {
    Fixture f;
    f.list.Remove(f.nodes[1]);
    f.list.Clear();
    // Clear skips node 2 because it was already unlinked; the unique_ptr then owns it so the test
    // does not leak it.
    EXPECT_EQ(f.destroyed, (std::vector<int>{1, 3, 4}));
    std::unique_ptr<TKivNode> kept(f.nodes[1]);
    f.ExpectFree(kept.get());
}

} // namespace
