// The searches over a table linked to itself against a walk written out
// level by level on the graph itself, on trees, graphs without cycles where
// records have several parents, and graphs with cycles (self-links
// included), many seeds, some read back after a close and open: every search,
// level, level mode and start flag, as record sets and as join arrays.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "links/binary_link_fixture.h"
#include "links/recursive_search.h"

namespace orx::test {
namespace {

using Records = std::vector<RecID>;
// It also serves as a loop bound in the model (at < level), so its value has to lie above any
// level a walk can reach.
constexpr std::uint32_t kAll = kUnlimitedLevel;

// The hierarchy as adjacency lists, and the searches as the rules say them:
// sets per level; a walk without limit stops where the levels end or before
// a level whose records are those of an earlier level.
class Model {
public:
    // The parent lists are the child lists turned round. The loop reads mChildren because the
    // argument has been moved from. A record without children or parents has no entry in the map
    // concerned.
    explicit Model(std::map<RecID, std::vector<RecID>> children) : mChildren(std::move(children)) {
        for (auto const& [parent, list] : mChildren)
            for (RecID child : list) mParents[child].push_back(parent);
    }

    // Sorting makes two lists of the same records equal under ==, which the checks for repeated
    // levels rely on.
    static Records Unique(Records s) {
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
        return s;
    }
    // A linear search, because the lists are not always sorted: AddStart, for one, puts the start
    // at the end.
    static bool Has(Records const& s, RecID r) { return std::find(s.begin(), s.end(), r) != s.end(); }

    // One level up or down from a whole set. With keepRepeats a record comes once per edge that
    // leads to it: if 2 and 3 both have child 4, the step from {2, 3} gives {4, 4}, otherwise {4}.
    Records Step(Records const& set, bool up, bool keepRepeats) const {
        auto const& edges = up ? mParents : mChildren;
        Records next;
        for (RecID r : set)
            if (auto it = edges.find(r); it != edges.end()) next.insert(next.end(), it->second.begin(), it->second.end());
        return keepRepeats ? next : Unique(next);
    }

    // The records exactly `level` steps away; `reached` the level reached.
    Records OnLevel(RecID start, std::uint32_t level, bool up, std::uint32_t* reached = nullptr) const {
        // Stays 0 on every path that returns no records, so callers can tell that no level was
        // reached.
        if (reached) *reached = 0;
        if (level == 0) return {};
        Records current = Step({start}, up, false);
        if (current.empty()) return {};
        // The start is not among the seen levels. In the cycle 1 -> 2 -> 1, a walk from 1 without
        // limit takes {2}, then {1}, and stops before the second {2}, with level 2 reached.
        std::vector<Records> seen{current};
        std::uint32_t at = 1;
        while (at < level) {
            Records next = Step(current, up, false);
            if (next.empty()) {
                // A limited walk asks for exactly that level, so running out of records means no
                // answer. Without a limit the last level that had records is the answer.
                if (level != kAll) return {};
                break;
            }
            // Only the walk without limit stops at a repeat, and it needs to: a cycle never gives
            // an empty level. A limit of 40 simply goes round until it is used up.
            if (level == kAll && std::find(seen.begin(), seen.end(), next) != seen.end()) break;
            seen.push_back(next);
            current = next;
            ++at;
        }
        if (reached) *reached = at;
        return current;
    }

    // Levels 1 .. level, each as the step gives it.
    std::vector<Records> Levels(RecID start, std::uint32_t level, bool up, bool keepRepeats) const {
        std::vector<Records> levels;
        if (level == 0) return levels;
        Records current = Step({start}, up, keepRepeats);
        if (current.empty()) return levels;
        // The seen levels are kept as plain sets even when the returned levels hold repeats.
        std::vector<Records> seen{Unique(current)};
        levels.push_back(current);
        for (std::uint32_t at = 1; at < level; ++at) {
            Records next = Step(current, up, keepRepeats);
            // Unlike OnLevel, a limit deeper than the graph still returns the levels found so far.
            if (next.empty()) break;
            // Compared as sets, since lists with repeats can grow on each round and never be
            // equal. With edges 1 -> 1, 1 -> 2 and 2 -> 1, level 1 from record 1 is {1, 2} and
            // level 2 is {1, 2, 1}: different lists, same records, so the walk without limit ends
            // there.
            bool repeat = std::find(seen.begin(), seen.end(), Unique(next)) != seen.end();
            seen.push_back(Unique(next));
            if (repeat && level == kAll) break;
            levels.push_back(next);
            current = next;
        }
        return levels;
    }

    // Climbs from the set, then goes down as many levels as it climbed. climbed[i] is the set i
    // levels up and climbed[0] the set itself, so the number of climbs is one less than its size.
    Records Siblings(Records const& set, std::uint32_t level, bool onLevel) const {
        std::vector<Records> climbed{set};
        while (level == kAll || climbed.size() - 1 < level) {
            Records up = Step(climbed.back(), true, false);
            if (up.empty()) {
                // When the parents run out early, an exact level has no answer, while "up to" goes
                // on with the top that was reached.
                if (onLevel && level != kAll) return {};
                break;
            }
            if (level == kAll && std::find(climbed.begin(), climbed.end(), up) != climbed.end()) break;
            climbed.push_back(up);
        }
        std::size_t climbs = climbed.size() - 1;
        // No climb was possible or asked for, so the set stands for itself. This is how brothers
        // "up to" level 2 fall back to the ordinary brothers when the parents have no parents.
        if (climbs == 0) return set;
        Records current = climbed.back();
        for (std::size_t i = 0; i < climbs; ++i) {
            current = Step(current, false, false);
            // On the first step down from the top, an exact level drops the records the climb came
            // through, so that the rest of the way down starts in other branches only.
            if (i == 0 && onLevel) {
                Records below = climbed[climbs - 1];
                current.erase(std::remove_if(current.begin(), current.end(), [&](RecID r) { return Has(below, r); }),
                              current.end());
            }
            if (current.empty()) return {};
        }
        return current;
    }

    // The start goes to the end and not into sorted order, and is not added twice if a cycle has
    // already brought it in. The tests compare the lists item by item, so this place counts.
    static void AddStart(Records& answer, RecID start) {
        if (!Has(answer, start)) answer.push_back(start);
    }

    Records Descendants(RecID s, std::uint32_t level, bool onLevel, bool withStart) const {
        Records answer;
        if (level != 0) {
            if (onLevel) {
                answer = OnLevel(s, level, false);
            } else {
                // Descendants of all levels are merged into one sorted list without repeats;
                // Ancestors below keeps its levels one after the other instead.
                for (Records const& l : Levels(s, level, false, false)) answer.insert(answer.end(), l.begin(), l.end());
                answer = Unique(answer);
            }
        }
        if (withStart) AddStart(answer, s);
        return answer;
    }

    // Records within a level are unique, but a record on two levels comes twice: with 1 -> 2, 1 ->
    // 3 and 2 -> 3, the ancestors of 3 are 1, 2 and again 1.
    Records Ancestors(RecID s, std::uint32_t level, bool onLevel, bool withStart) const {
        Records answer;
        if (level != 0) {
            if (onLevel)
                answer = OnLevel(s, level, true);
            else
                for (Records const& l : Levels(s, level, true, false)) answer.insert(answer.end(), l.begin(), l.end());
        }
        if (withStart) AddStart(answer, s);
        return answer;
    }

    Records Brothers(RecID s, std::uint32_t level, bool onLevel, bool withStart) const {
        Records answer;
        if (level != 0) {
            // Brothers at level n are the children of the parents' siblings n - 1 levels up, so
            // level 3 climbs two more levels from the parents. kAll is passed on unchanged, since
            // kAll - 1 would count as an ordinary limit.
            Records parents = Step({s}, true, false);
            if (!parents.empty())
                answer = Step(level == 1 ? parents : Siblings(parents, level == kAll ? level : level - 1, onLevel),
                              false, false);
        }
        // A record is a child of its own parents and so turns up among the brothers; it is taken
        // out unless asked for. With the flag set it is the whole answer when it has no parents.
        if (withStart)
            AddStart(answer, s);
        else
            answer.erase(std::remove(answer.begin(), answer.end(), s), answer.end());
        return answer;
    }

    // Join arrays as sorted (found, level) pairs.
    using Pairs = std::vector<std::pair<RecID, std::uint32_t>>;

    // An exact level gives each record once, with the level really reached. "Up to" gives a pair
    // per path: with 1 -> 2, 1 -> 3 and 2 -> 3, record 1 yields (2, 1), (3, 1) and (3, 2).
    Pairs Joined(RecID s, std::uint32_t level, bool onLevel, bool withStart, bool up) const {
        Pairs pairs;
        if (level != 0) {
            if (onLevel) {
                std::uint32_t reached = 0;
                for (RecID r : OnLevel(s, level, up, &reached)) pairs.emplace_back(r, reached);
            } else {
                std::vector<Records> all = Levels(s, level, up, true);
                for (std::size_t i = 0; i < all.size(); ++i)
                    for (RecID r : all[i]) pairs.emplace_back(r, static_cast<std::uint32_t>(i + 1));
            }
        }
        // Level 0 marks the start. It is added without a check, as a cycle may also have found the
        // same record on a higher level.
        if (withStart) pairs.emplace_back(s, 0);
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

    Pairs BrothersJoined(RecID s, std::uint32_t level, bool onLevel, bool withStart) const {
        Pairs pairs;
        if (level != 0 && onLevel) {
            std::uint32_t reached = 0;
            Records answer;
            for (RecID a : OnLevel(s, level, true, &reached)) {
                // The way down is as long as the climb was, so it uses the level reached, which
                // differs from level when that is kAll. Each ancestor is walked alone, so a record
                // below two of them gives two pairs.
                Records down = OnLevel(a, reached, false);
                answer.insert(answer.end(), down.begin(), down.end());
            }
            // Above level 1 all children of the start's parents are left out, the start among
            // them; at level 1 they are the answer, and only the start goes.
            Records gone = level > 1 ? Step(Step({s}, true, false), false, false) : Records{s};
            for (RecID r : answer)
                if (!Has(gone, r)) pairs.emplace_back(r, reached);
        } else if (level != 0) {
            Records inAnswer;
            std::vector<Records> seen;
            for (std::uint32_t at = 1; level == kAll || at <= level; ++at) {
                Records ancestors = OnLevel(s, at, true);
                if (ancestors.empty()) break;
                if (level == kAll && std::find(seen.begin(), seen.end(), ancestors) != seen.end()) break;
                seen.push_back(ancestors);
                Records fresh;
                for (RecID a : ancestors)
                    for (RecID r : OnLevel(a, at, false))
                        if (r != s && !Has(inAnswer, r)) fresh.push_back(r);
                for (RecID r : fresh) pairs.emplace_back(r, at);
                // Added once the level is complete: a record found under two ancestors of one
                // level keeps both pairs, while one already found on a lower level is not given
                // again higher up.
                inAnswer.insert(inAnswer.end(), fresh.begin(), fresh.end());
            }
        }
        if (withStart) pairs.emplace_back(s, 0);
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

private:
    std::map<RecID, std::vector<RecID>> mChildren, mParents;
};

// CaseName uses the values as indexes into its name table, so both must keep the same order.
enum class Shape { kTree, kAcyclic, kCyclic };

struct GraphCase {
    Shape shape;
    unsigned seed;
    bool reopen;
};

std::string CaseName(::testing::TestParamInfo<GraphCase> const& info) {
    static char const* const kShapes[] = {"Tree", "Acyclic", "Cyclic"};
    return std::string(kShapes[static_cast<int>(info.param.shape)]) + "Seed" + std::to_string(info.param.seed) +
           (info.param.reopen ? "Reopened" : "");
}

class RecursiveSearchModel : public BinaryLinkTest, public ::testing::WithParamInterface<GraphCase> {
protected:
    static constexpr RecID kNodes = 9;

    // Parent to children pairs of the shape.
    static std::set<std::pair<RecID, RecID>> Edges(Shape shape, unsigned seed) {
        // The standard fixes the numbers mt19937 gives for a seed, so a failing case name is
        // enough to get the same graph again. The set drops edges drawn twice, so no pair is
        // linked a second time.
        std::mt19937 rng(seed);
        std::set<std::pair<RecID, RecID>> edges;
        for (RecID child = 2; child <= kNodes; ++child) {
            // Trees and acyclic graphs point from lower to higher records.
            RecID parent = 1 + rng() % (child - 1);
            // In a tree about one child in five gets no parent, so there may be several roots. For
            // the other shapes the || skips that draw and each child gets its edge.
            if (shape != Shape::kTree || rng() % 5 != 0) edges.insert({parent, child});
        }
        if (shape == Shape::kTree) return edges;
        for (int extra = 0, n = 4 + static_cast<int>(rng() % 6); extra < n; ++extra) {
            // Four to nine more edges are drawn. For an acyclic graph 7 and 3 become 3 -> 7, so
            // each edge leads to a higher record and no way leads back.
            RecID a = 1 + rng() % kNodes, b = 1 + rng() % kNodes;
            if (shape == Shape::kAcyclic) {
                if (a == b) continue;
                edges.insert({std::min(a, b), std::max(a, b)});
            } else {
                edges.insert({a, b});  // back edges and self-links make cycles
            }
        }
        return edges;
    }

    // The join array holds two items per pair, start and found record, and the level array one.
    // Counted from 1, i = 3 is the second pair: its record is item 4, its level item (3 + 1) / 2 =
    // 2. Sorting removes the order of the search, which is not compared.
    static Model::Pairs Pairs(smart_ptr<ArraySet> const& join, ArraySet const& levels, RecID start) {
        Model::Pairs pairs;
        if (!join) return pairs;
        EXPECT_EQ(join->get_Count(), 2 * levels.get_Count());
        for (RecID i = 1; i + 1 <= join->get_Count(); i += 2) {
            EXPECT_EQ(join->get_ItemAt(i), start);
            pairs.emplace_back(join->get_ItemAt(i + 1), levels.get_ItemAt((i + 1) / 2));
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }
    // A null set counts as an empty one, so a search may return either when it finds nothing.
    static Records Items(smart_ptr<ArraySet> const& set) {
        Records out;
        if (set)
            for (RecID i = 1; i <= set->get_Count(); ++i) out.push_back(set->get_ItemAt(i));
        return out;
    }
};

TEST_P(RecursiveSearchModel, EverySearchAnswersAsTheWalkByLevels) {
    GraphCase const& c = GetParam();
    MakeTables(kNodes);
    smart_ptr<I_Link> graph = MakeLink(AllKinds()[0], kOnDelete_SetNull, "graph", "L", "L");
    std::map<RecID, std::vector<RecID>> children;
    for (auto [parent, child] : Edges(c.shape, c.seed)) {
        LinkPair(graph.get(), parent, child);
        // Each edge goes both into the link and into the map the model is built from, so the two
        // sides answer about the same graph.
        children[parent].push_back(child);
    }
    if (c.reopen) {
        // The old link is let go before the database closes, and the searches below run on the one
        // fetched from the reopened database.
        graph = nullptr;
        Reopen();
        graph = db->get_Link(String("graph"));
        ASSERT_NE(graph, nullptr);
    }
    Model model(children);
    auto& link = *dynamic_cast<Link2Ex_Imp*>(graph.get());
    // Levels past the graph's depth; 40 goes round cycles many times.
    std::uint32_t const levels[] = {0, 1, 2, 3, 5, 40, kAll};
    for (RecID s = 1; s <= kNodes; ++s)
        for (std::uint32_t level : levels)
            for (bool onLevel : {true, false})
                for (bool withStart : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "start " << s << " level " << level << (onLevel ? " on" : " up to")
                                                    << (withStart ? " with start" : ""));
                    // Record sets are compared with their order, unlike the join arrays further
                    // down.
                    EXPECT_EQ(Items(link.FindDescendants(s, level, onLevel, withStart)),
                              model.Descendants(s, level, onLevel, withStart));
                    EXPECT_EQ(Items(link.FindAncestors(s, level, onLevel, withStart)),
                              model.Ancestors(s, level, onLevel, withStart));
                    EXPECT_EQ(Items(link.FindBrothers(s, level, onLevel, withStart)),
                              model.Brothers(s, level, onLevel, withStart));
                    // Join arrays keep a pair per path: levels that go round a
                    // cycle many times multiply them, so those stay short.
                    if (!onLevel && level == 40 && c.shape == Shape::kCyclic) continue;
                    // Each search fills in its own level array, so the levels of one can't mix
                    // with those of another.
                    smart_ptr<ArraySet> l1(new ArraySet), l2(new ArraySet), l3(new ArraySet);
                    EXPECT_EQ(Pairs(link.FindDescendants_Alg_As_JoinArray(s, level, onLevel, withStart, l1.get()), *l1, s),
                              model.Joined(s, level, onLevel, withStart, false));
                    EXPECT_EQ(Pairs(link.FindAncestors_Alg_As_JoinArray(s, level, onLevel, withStart, l2.get()), *l2, s),
                              model.Joined(s, level, onLevel, withStart, true));
                    EXPECT_EQ(Pairs(link.FindBrothers_Alg_As_JoinArray(s, level, onLevel, withStart, l3.get()), *l3, s),
                              model.BrothersJoined(s, level, onLevel, withStart));
                }
}

// Three shapes with twelve seeds give 36 graphs; seeds 4, 8 and 12 of each shape are read back
// after a reopen.
std::vector<GraphCase> AllGraphs() {
    std::vector<GraphCase> cases;
    for (Shape shape : {Shape::kTree, Shape::kAcyclic, Shape::kCyclic})
        for (unsigned seed = 1; seed <= 12; ++seed) cases.push_back({shape, seed, seed % 4 == 0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Graphs, RecursiveSearchModel, ::testing::ValuesIn(AllGraphs()), CaseName);

// The two faults in small: 1 -> 2, 1 -> 3, 2 -> 3 (3 has two parents), and
// brothers two levels up when the parents have no parents.
TEST_F(BinaryLinkTest, ADiamondAndAShallowTreeAnswerByLevels) {
    MakeTables(4);
    smart_ptr<I_Link> dag = MakeLink(AllKinds()[0], kOnDelete_SetNull, "dag", "L", "L");
    for (auto [parent, child] : std::vector<std::pair<RecID, RecID>>{{1, 2}, {1, 3}, {2, 3}, {1, 4}})
        LinkPair(dag.get(), parent, child);
    auto& link = *dynamic_cast<Link2Ex_Imp*>(dag.get());
    // The levels below 1 are {2, 3, 4} and then {3}. The last one with records is the answer,
    // although 3 is already on the first.
    EXPECT_EQ(Items(link.FindDescendants(1, kAll, true, false)), "3");
    EXPECT_EQ(Items(link.FindAncestors(3, kAll, false, false)), "1,2,1");
    EXPECT_EQ(Items(link.FindAncestors(3, kAll, true, false)), "1");
    // 2's parents {1} have none: two levels up reach no further than one.
    EXPECT_EQ(Items(link.FindBrothers(2, 2, false, false)), "3,4");
    EXPECT_EQ(Items(link.FindBrothers(2, 2, true, false)), "null");
}

}  // namespace
}  // namespace orx::test
