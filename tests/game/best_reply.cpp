// The exact best reply to a strategy, by collapsing the replier's end components.
#include "best_reply.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A choice of the replier, or the other side's strategy: where it leads and how likely.
struct TChoice {
    // Only the first Count entries are used. Cells are slots, or cells at or past SolverSlots for
    // a finished game. For a certain move Chances is {1}, and for a drawn pair of offers it is
    // {0.5, 0.5}.
    int Cells[2] = {0, 0};
    double Chances[2] = {0, 0};
    int Count = 0;
};

// Slots pack both path indices and the mover as index1 * 2 * PathLength + index2 * 2 + (mover -
// 1). For example, index1 3, index2 5 and mover 2 give slot 6 * PathLength + 11. These three
// helpers undo that packing.
int IndexOf1(int slot) {
    return slot / (2 * PathLength);
}

int IndexOf2(int slot) {
    return (slot / 2) % PathLength;
}

int MoverOf(int slot) {
    return 1 + slot % 2;
}

// Cells at or past SolverSlots are finished games. A slot whose Offer is OfferNone has nothing to
// play, so it gets its value from EndValue instead of from choices.
bool IsLive(const TRaceSolution& s, int cell) {
    return cell < SolverSlots && s.Offer[cell] != OfferNone;
}

// A finished cell's offset from SolverSlots, divided by PathLength, gives the winner (0 means
// player 1). The remainder goes to WinPoints, and the result is signed for player 1. A dead slot
// with equal indices scores 0; other dead slots score their draw points.
double EndValue(int cell) {
    if (cell >= SolverSlots) {
        const int winner = 1 + (cell - SolverSlots) / PathLength;
        const double points = WinPoints((cell - SolverSlots) % PathLength);
        return winner == 1 ? points : -points;
    }
    return IndexOf1(cell) == IndexOf2(cell) ? 0 : DrawnSlotValue(cell);
}

// Every way the slot's mover can play its offers: for the replier each pair of distances (one
// for each offer that may be drawn), for the other side its strategy alone.
std::vector<TChoice> ChoicesOf(const TRaceSolution& s, int slot, int replier) {
    // next[d - 1] is the cell that moving distance d leads to.
    const auto& next = s.Next[slot];
    const uint8_t offer = s.Offer[slot];
    std::vector<TChoice> out;
    // add(a, 0) is a certain move of a. add(a, b) moves a or b, each with chance one half.
    auto add = [&](int a, int b) {
        TChoice c;
        if (b == 0) {
            c.Cells[0] = next[a - 1];
            c.Chances[0] = 1;
            c.Count = 1;
        } else {
            c.Cells[0] = next[a - 1];
            c.Cells[1] = next[b - 1];
            c.Chances[0] = c.Chances[1] = 0.5;
            c.Count = 2;
        }
        out.push_back(c);
    };
    const uint8_t best = s.Best[slot];
    if (offer == OfferOne) {
        add(1, 0);
    } else if (MoverOf(slot) != replier) {
        // Best keeps the first distance in its low four bits and, for an undecided offer, the
        // second in its high four bits. For example, 0x32 plays 2 or 3 with equal chance.
        add(best & 0x0F, offer == OfferUndecided ? best >> 4 : 0);
    } else if (offer == OfferOneTwo) {
        add(1, 0);
        add(2, 0);
    } else {
        // For an undecided offer the replier commits to one distance for each offer that may come
        // up. That is 1 or 2 for the first and 2 or 3 for the second, which makes four choices.
        for (int a = 1; a <= 2; ++a) {
            for (int b = 2; b <= 3; ++b) {
                add(a, b);
            }
        }
    }
    return out;
}

// Strongly connected components of the live slots still in play, over the choices still kept.
std::vector<int> Components(const TRaceSolution& s, const std::vector<char>& inPlay,
                            const std::vector<std::vector<TChoice>>& choices,
                            const std::vector<std::vector<char>>& kept) {
    // This is Tarjan's algorithm, run with an explicit call stack instead of recursion. index is
    // the discovery order, and low is the smallest index reachable from a vertex through vertices
    // still on the stack.
    std::vector<int> index(SolverSlots, -1);
    std::vector<int> low(SolverSlots, 0);
    std::vector<int> component(SolverSlots, -1);
    std::vector<char> onStack(SolverSlots, 0);
    std::vector<int> stack;
    int counter = 0;
    int components = 0;
    auto successors = [&](int v) {
        std::vector<int> out;
        for (size_t a = 0; a < choices[v].size(); ++a) {
            if (!kept[v][a]) {
                continue;
            }
            for (int k = 0; k < choices[v][a].Count; ++k) {
                const int w = choices[v][a].Cells[k];
                if (IsLive(s, w) && inPlay[w]) {
                    out.push_back(w);
                }
            }
        }
        return out;
    };
    for (int root = 0; root < SolverSlots; ++root) {
        if (!IsLive(s, root) || !inPlay[root] || index[root] >= 0) {
            continue;
        }
        // Each open vertex is kept with its successor list. The matching entry of next says how
        // far through that list it has got.
        std::vector<std::pair<int, std::vector<int>>> calls;
        std::vector<size_t> next;
        auto open = [&](int v) {
            index[v] = low[v] = counter++;
            stack.push_back(v);
            onStack[v] = 1;
            calls.emplace_back(v, successors(v));
            next.push_back(0);
        };
        open(root);
        while (!calls.empty()) {
            const int v = calls.back().first;
            const std::vector<int>& out = calls.back().second;
            if (next.back() < out.size()) {
                const int w = out[next.back()++];
                // An unvisited successor is descended into. One still on the stack belongs to the
                // current component and lowers low[v].
                if (index[w] < 0) {
                    open(w);
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            // v is the root of its component, so the stack is popped down to v. Components are
            // numbered in the order they finish.
            if (low[v] == index[v]) {
                int w = -1;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = 0;
                    component[w] = components;
                } while (w != v);
                ++components;
            }
            calls.pop_back();
            next.pop_back();
            // This passes low up to the caller, as returning from a recursive call would.
            if (!calls.empty()) {
                const int parent = calls.back().first;
                low[parent] = std::min(low[parent], low[v]);
            }
        }
    }
    // Slots that are dead or out of play keep -1.
    return component;
}

} // namespace

// The slot's two indices become a race position for RaceDraw. The bonus is signed by who gains,
// and it is 0 when neither side gains.
double DrawnSlotValue(int slot) {
    TRacePosition pos;
    pos.Index[1] = IndexOf1(slot);
    pos.Index[2] = IndexOf2(slot);
    const TDrawResult draw = RaceDraw(pos);
    return draw.Gainer == 1 ? draw.Bonus : draw.Gainer == 2 ? -draw.Bonus : 0;
}

std::vector<double> BestReplyValues(const TRaceSolution& s, int replier) {
    std::vector<std::vector<TChoice>> choices(SolverSlots);
    std::vector<std::vector<char>> kept(SolverSlots);
    std::vector<char> inPlay(SolverSlots, 0);
    for (int slot = 0; slot < SolverSlots; ++slot) {
        if (IsLive(s, slot)) {
            choices[slot] = ChoicesOf(s, slot, replier);
            kept[slot].assign(choices[slot].size(), 1);
            inPlay[slot] = 1;
        }
    }
    // The end components: drop every choice that may leave its component, and every slot left
    // without a choice, until nothing changes. What remains are the sets of slots the replier
    // can stay in for ever, each with the choices that stay.
    std::vector<int> component;
    // Dropping choices can split a component, so the components are recomputed on every pass until
    // a pass changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        component = Components(s, inPlay, choices, kept);
        for (int slot = 0; slot < SolverSlots; ++slot) {
            if (!inPlay[slot]) {
                continue;
            }
            bool any = false;
            for (size_t a = 0; a < choices[slot].size(); ++a) {
                const TChoice& c = choices[slot][a];
                for (int k = 0; k < c.Count && kept[slot][a]; ++k) {
                    const int w = c.Cells[k];
                    // A choice is dropped as soon as any of its outcomes leaves the slot's current
                    // component. A live, in-play slot always has a component number here, so
                    // comparing against -1 cannot match by accident.
                    if (!IsLive(s, w) || !inPlay[w] || component[w] != component[slot]) {
                        kept[slot][a] = 0;
                        changed = true;
                    }
                }
                any = any || kept[slot][a];
            }
            // A slot with no kept choice cannot stay. It leaves play, and all its choices count as
            // ways out.
            if (!any) {
                inPlay[slot] = 0;
                changed = true;
            }
        }
    }
    // The table holds SolverSlots ordinary cells plus 2 * PathLength finished ones, which is two
    // winners times PathLength, as EndValue decodes them.
    std::vector<double> value(SolverSlots + 2 * PathLength, 0.0);
    for (int cell = 0; cell < int(value.size()); ++cell) {
        if (!IsLive(s, cell)) {
            value[cell] = EndValue(cell);
        }
    }
    // Values are player 1's points, so replier 1 maximises and replier 2 minimises. The other side
    // has exactly one choice per slot, so better only really chooses for the replier.
    auto better = [replier](double a, double b) {
        return replier == 1 ? std::max(a, b) : std::min(a, b);
    };
    auto worth = [&](const TChoice& c) {
        double v = 0;
        for (int k = 0; k < c.Count; ++k) {
            v += c.Chances[k] * value[c.Cells[k]];
        }
        return v;
    };
    // A component is one slot of the collapsed game: staying for 0, or any way out of any of its
    // slots. Everything else is an ordinary slot; the collapsed game always ends.
    std::vector<double> group(SolverSlots, 0.0);
    // This is value iteration. Values are updated in place within a sweep, and it stops once the
    // largest change falls below 1e-13 or after 200000 sweeps.
    for (int sweep = 0; sweep < 200000; ++sweep) {
        double change = 0;
        for (int slot = 0; slot < SolverSlots; ++slot) {
            if (IsLive(s, slot) && inPlay[slot]) {
                // Each component starts the sweep at 0, the worth of staying for ever. Its ways
                // out are then compared against that.
                group[component[slot]] = 0;
            }
        }
        for (int slot = 0; slot < SolverSlots; ++slot) {
            if (!IsLive(s, slot)) {
                continue;
            }
            bool first = true;
            double best = 0;
            for (size_t a = 0; a < choices[slot].size(); ++a) {
                // An in-play slot skips its kept choices, which stay inside the component, and
                // weighs only its exits. If it has none, first stays true and the slot adds 0.
                if (inPlay[slot] && kept[slot][a]) {
                    continue;
                }
                const double v = worth(choices[slot][a]);
                best = first ? v : better(best, v);
                first = false;
            }
            if (inPlay[slot]) {
                group[component[slot]] = better(group[component[slot]], first ? 0.0 : best);
            } else {
                change = std::max(change, std::fabs(best - value[slot]));
                value[slot] = best;
            }
        }
        // Once the sweep is done, every slot of a component takes the component's value.
        for (int slot = 0; slot < SolverSlots; ++slot) {
            if (IsLive(s, slot) && inPlay[slot]) {
                change = std::max(change, std::fabs(group[component[slot]] - value[slot]));
                value[slot] = group[component[slot]];
            }
        }
        if (change < 1e-13) {
            break;
        }
    }
    return value;
}
