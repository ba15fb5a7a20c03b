#include "links/recursive_search.h"

#include <algorithm>
#include <unordered_map>

namespace orx {

namespace {

using Records = RecursiveSearch::Records;

// Records seen so far; grows with the ids it meets.
class Seen {
public:
    explicit Seen(RecID size) : mBits(static_cast<std::size_t>(size) + 1, false) {}
    // True when the id was new.
    bool Mark(RecID id) {
        if (id >= mBits.size()) mBits.resize(static_cast<std::size_t>(id) + 1, false);
        if (mBits[id]) return false;
        mBits[id] = true;
        return true;
    }
    bool Has(RecID id) const { return id < mBits.size() && mBits[id]; }

private:
    std::vector<bool> mBits;
};

void SortUnique(Records& set) {
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
}

void Remove(Records& set, Records const& gone) {
    if (gone.empty()) return;
    Records sorted = gone;
    SortUnique(sorted);
    set.erase(std::remove_if(set.begin(), set.end(),
                             [&](RecID r) { return std::binary_search(sorted.begin(), sorted.end(), r); }),
              set.end());
}

// The record sets of the levels a walk has met, to tell when a level
// repeats an earlier one: from there on the levels go round a cycle of the
// links, so a walk without a limit ends and a walk to a given level can
// jump to its end. Sets are compared sorted and without repeats.
class LevelHistory {
public:
    // The number of the earlier level (from 0) whose set equals this one,
    // or -1 after recording it as the next level.
    long FindOrAdd(Records const& set) {
        Records key = set;
        SortUnique(key);
        std::uint64_t hash = 1469598103934665603ull;
        for (RecID r : key) hash = (hash ^ r) * 1099511628211ull;
        auto [from, to] = mByHash.equal_range(hash);
        for (auto it = from; it != to; ++it)
            if (mSets[it->second] == key) return static_cast<long>(it->second);
        mByHash.emplace(hash, mSets.size());
        mSets.push_back(std::move(key));
        return -1;
    }
    Records const& operator[](std::size_t level) const { return mSets[level]; }

private:
    std::unordered_multimap<std::uint64_t, std::size_t> mByHash;
    std::vector<Records> mSets;
};

smart_ptr<ArraySet> AsSet(Records const& records) {
    if (records.empty()) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(static_cast<RecID>(records.size())));
    bool sorted = std::is_sorted(records.begin(), records.end()) &&
                  std::adjacent_find(records.begin(), records.end()) == records.end();
    set->AppendItems(records.data(), static_cast<RecID>(records.size()), sorted);
    return set;
}

void AddStart(Records& answer, RecID start) {
    if (std::find(answer.begin(), answer.end(), start) == answer.end()) answer.push_back(start);
}

}  // namespace

void BuildPairs(RecID start, std::vector<RecID> const& found, std::uint32_t level, smart_ptr<ArraySet>& join,
                ArraySet* levels) {
    if (found.empty()) return;
    if (!join) join = new ArraySet(static_cast<RecID>(found.size() * 2));
    for (RecID r : found) {
        join->Append(start);
        join->Append(r);
        if (levels) levels->Append(level);
    }
}

std::uint32_t RecursiveSearch::Limit(std::uint32_t level) const {
    // No walk needs more levels than there are records to reach.
    return level == kUnlimitedLevel ? mSize + 1 : level;
}

Records RecursiveSearch::Step(Records const& set, bool up, bool keepRepeats) const {
    Records next;
    for (RecID r : set) mLink.AppendLinked(r, !up, next);
    if (!keepRepeats) SortUnique(next);
    return next;
}

Records RecursiveSearch::Parents(Records const& set, bool keepRepeats) const { return Step(set, true, keepRepeats); }
Records RecursiveSearch::Children(Records const& set, bool keepRepeats) const {
    return Step(set, false, keepRepeats);
}

Records RecursiveSearch::OnLevel(RecID start, std::uint32_t level, bool up, std::uint32_t* reached) const {
    if (reached) *reached = 0;
    if (level == 0) return {};
    Records current = Step({start}, up, false);
    if (current.empty()) return {};
    LevelHistory history;  // level n at n - 1
    history.FindOrAdd(current);
    std::uint32_t at = 1;
    while (at < level) {
        Records next = Step(current, up, false);
        if (next.empty()) {
            // Without a limit the answer is the last level that has records.
            if (level != kUnlimitedLevel) return {};
            break;
        }
        long earlier = history.FindOrAdd(next);
        if (earlier >= 0) {
            // Level at + 1 repeats level earlier + 1: the levels go round.
            // Without a limit the walk ends before the repeat; a given level
            // lies at its place in the round.
            if (level == kUnlimitedLevel) break;
            std::uint64_t period = at - static_cast<std::uint64_t>(earlier);
            std::uint64_t offset = (level - 1 - static_cast<std::uint64_t>(earlier)) % period;
            if (reached) *reached = level;
            return history[static_cast<std::size_t>(earlier + offset)];
        }
        current.swap(next);
        ++at;
    }
    if (reached) *reached = at;
    return current;
}

Records RecursiveSearch::UpToLevelUnique(RecID start, std::uint32_t level, bool up) const {
    Records answer;
    Records frontier = Step({start}, up, false);
    Seen seen(mSize);
    std::size_t from = 0;
    for (std::uint32_t at = 1; !frontier.empty(); ++at) {
        from = answer.size();
        for (RecID r : frontier)
            if (seen.Mark(r)) answer.push_back(r);
        // A record first reached at a level has all its descendants within
        // the next levels, so only the fresh ones go on.
        if (at >= level) break;
        frontier.clear();
        for (std::size_t i = from; i < answer.size(); ++i) mLink.AppendLinked(answer[i], !up, frontier);
    }
    SortUnique(answer);
    return answer;
}

std::vector<Records> RecursiveSearch::Levels(RecID start, std::uint32_t level, bool up, bool keepRepeats) const {
    std::vector<Records> levels;
    if (level == 0) return levels;
    Records current = Step({start}, up, keepRepeats);
    if (current.empty()) return levels;
    LevelHistory history;
    history.FindOrAdd(current);
    levels.push_back(current);
    for (std::uint32_t at = 1; at < level; ++at) {
        Records next = Step(current, up, keepRepeats);
        if (next.empty()) break;
        // Without a limit a level that repeats an earlier one ends the walk.
        if (history.FindOrAdd(next) >= 0 && level == kUnlimitedLevel) break;
        levels.push_back(next);
        current.swap(next);
    }
    return levels;
}

Records RecursiveSearch::Siblings(Records const& set, std::uint32_t level, bool onLevel) const {
    std::vector<Records> climbed{set};
    LevelHistory history;
    history.FindOrAdd(set);
    std::uint32_t limit = Limit(level);
    while (climbed.size() - 1 < limit) {
        Records up = Parents(climbed.back(), false);
        if (up.empty()) {
            if (onLevel && level != kUnlimitedLevel) return {};
            break;
        }
        // Without a limit, climbing round a cycle ends before the repeat.
        if (history.FindOrAdd(up) >= 0 && level == kUnlimitedLevel) break;
        climbed.push_back(std::move(up));
    }
    std::size_t climbs = climbed.size() - 1;
    // Nothing above: the generation is the set itself.
    if (climbs == 0) return set;
    Records current = climbed.back();
    for (std::size_t i = 0; i < climbs; ++i) {
        current = Children(current, false);
        // On a level, only the other branches of the top are followed.
        if (i == 0 && onLevel) Remove(current, climbed[climbs - 1]);
        if (current.empty()) return {};
    }
    return current;
}

// ---- record sets ----------------------------------------------------------------------------

smart_ptr<ArraySet> RecursiveSearch::FindDescendants(RecID start, std::uint32_t level, bool onLevel,
                                                     bool withStart) const {
    Records answer;
    if (level != 0) answer = onLevel ? OnLevel(start, level, false, nullptr) : UpToLevelUnique(start, level, false);
    if (withStart) AddStart(answer, start);
    return AsSet(answer);
}

smart_ptr<ArraySet> RecursiveSearch::FindAncestors(RecID start, std::uint32_t level, bool onLevel,
                                                   bool withStart) const {
    Records answer;
    if (level != 0) {
        if (onLevel) {
            answer = OnLevel(start, level, true, nullptr);
        } else {
            // Nearest level first; an ancestor on two levels is listed twice.
            for (Records const& l : Levels(start, level, true, false)) answer.insert(answer.end(), l.begin(), l.end());
        }
    }
    if (withStart) AddStart(answer, start);
    return AsSet(answer);
}

smart_ptr<ArraySet> RecursiveSearch::FindBrothers(RecID start, std::uint32_t level, bool onLevel,
                                                  bool withStart) const {
    Records answer;
    if (level != 0) {
        Records parents = Parents({start}, false);
        if (!parents.empty()) {
            Records generation =
                level == 1 ? parents : Siblings(parents, level == kUnlimitedLevel ? level : level - 1, onLevel);
            answer = Children(generation, false);
        }
    }
    if (withStart)
        AddStart(answer, start);
    else
        answer.erase(std::remove(answer.begin(), answer.end(), start), answer.end());
    return AsSet(answer);
}

// ---- join arrays ----------------------------------------------------------------------------

smart_ptr<ArraySet> RecursiveSearch::JoinArray(RecID start, std::uint32_t level, bool onLevel, bool withStart,
                                               bool up, ArraySet* levels) const {
    smart_ptr<ArraySet> join;
    if (level != 0) {
        if (onLevel) {
            std::uint32_t reached = 0;
            Records found = OnLevel(start, level, up, &reached);
            BuildPairs(start, found, reached, join, levels);
        } else {
            std::vector<Records> all = Levels(start, level, up, true);
            for (std::size_t i = 0; i < all.size(); ++i)
                BuildPairs(start, all[i], static_cast<std::uint32_t>(i + 1), join, levels);
        }
    }
    if (withStart) BuildPairs(start, {start}, 0, join, levels);
    return join;
}

smart_ptr<ArraySet> RecursiveSearch::FindDescendantsAsJoinArray(RecID start, std::uint32_t level, bool onLevel,
                                                                bool withStart, ArraySet* levels) const {
    return JoinArray(start, level, onLevel, withStart, false, levels);
}

smart_ptr<ArraySet> RecursiveSearch::FindAncestorsAsJoinArray(RecID start, std::uint32_t level, bool onLevel,
                                                              bool withStart, ArraySet* levels) const {
    return JoinArray(start, level, onLevel, withStart, true, levels);
}

smart_ptr<ArraySet> RecursiveSearch::FindBrothersAsJoinArray(RecID start, std::uint32_t level, bool onLevel,
                                                             bool withStart, ArraySet* levels) const {
    smart_ptr<ArraySet> join;
    if (level != 0 && onLevel) {
        std::uint32_t reached = 0;
        Records answer;
        for (RecID ancestor : OnLevel(start, level, true, &reached)) {
            Records down = OnLevel(ancestor, reached, false, nullptr);
            answer.insert(answer.end(), down.begin(), down.end());
        }
        if (level > 1)
            Remove(answer, Children(Parents({start}, false), false));
        else
            Remove(answer, {start});
        BuildPairs(start, answer, reached, join, levels);
    } else if (level != 0) {
        Seen inAnswer(mSize);
        LevelHistory history;
        for (std::uint32_t at = 1, limit = Limit(level); at <= limit; ++at) {
            Records ancestors = OnLevel(start, at, true, nullptr);
            if (ancestors.empty()) break;
            if (history.FindOrAdd(ancestors) >= 0 && level == kUnlimitedLevel) break;
            Records fresh;
            for (RecID ancestor : ancestors)
                for (RecID r : OnLevel(ancestor, at, false, nullptr))
                    if (r != start && !inAnswer.Has(r)) fresh.push_back(r);
            if (fresh.empty()) continue;
            BuildPairs(start, fresh, at, join, levels);
            for (RecID r : fresh) inAnswer.Mark(r);
        }
    }
    if (withStart) BuildPairs(start, {start}, 0, join, levels);
    return join;
}

}  // namespace orx
