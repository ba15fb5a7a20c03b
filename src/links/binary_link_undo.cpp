// Binary_Link_Imp: telling the database's change log how to put its pairs
// back. A statement that fails part way, or a transaction rolled back,
// leaves every link as it was: each change of the pairs tells first (a new
// pair once made) how to undo it. The steps run last to first after the
// records are back, so each meets the link as its change left it, and they
// write the sides directly: the checks passed when the pairs were made.
// The pairs' key-value entries come back through their stores' own steps.
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/i_database_ex.h"
#include "links/binary_link_imp.h"
#include "tables/changes/change_log.h"

namespace orx {

namespace {

// The list of a key on one side, as it was: an ordered side gets the
// whole list back, another side the pair.
struct KeptList {
    RecID key = 0;
    smart_ptr<ArraySet> list;
};

void PutBack(LinkSide& side, KeptList const& kept) {
    if (side.get_IsOrdered()) {
        side.SaveList(kept.key, kept.list.get());
        return;
    }
    for (RecID i = 1, n = kept.list ? kept.list->get_Count() : 0; i <= n; ++i) {
        RecID const value = kept.list->get_ItemAt(i);
        if (!side.Has(kept.key, value)) side.Add(kept.key, value);
    }
}

KeptList ListOf(LinkSide const& side, RecID key) { return {key, side.Find(key)}; }

KeptList OneOf(RecID key, RecID value) {
    smart_ptr<ArraySet> one(new ArraySet(1));
    one->Append(value);
    return {key, one};
}

}  // namespace

void Binary_Link_Imp::NoteBeforeUnlink(RecID left, RecID right) {
    ChangeLog* log = LoggingChangeLogOf(mDatabase);
    if (!log) return;
    KeptList const l = mLeftSide.get_IsOrdered() ? ListOf(mLeftSide, left) : OneOf(left, right);
    KeptList const r = mRightSide.get_IsOrdered() ? ListOf(mRightSide, right) : OneOf(right, left);
    smart_ptr<Binary_Link_Imp> self(this);
    log->NoteUndoStep([self, l, r] {
        RecID const pair[2] = {l.key, r.key};
        if (self->get_IsLinked(pair)) return;
        PutBack(self->mLeftSide, l);
        PutBack(self->mRightSide, r);
    });
}

void Binary_Link_Imp::NoteLinked(RecID left, RecID right) {
    ChangeLog* log = LoggingChangeLogOf(mDatabase);
    if (!log) return;
    smart_ptr<Binary_Link_Imp> self(this);
    log->NoteUndoStep([self, left, right] {
        RecID const pair[2] = {left, right};
        if (!self->get_IsLinked(pair)) return;
        self->mLeftSide.Remove(left, right);
        self->mRightSide.Remove(right, left);
    });
}

void Binary_Link_Imp::NoteBeforeListChange(RecID id) {
    ChangeLog* log = LoggingChangeLogOf(mDatabase);
    if (!log) return;
    bool const onLeft = !IsLeftColumn();
    KeptList const old = ListOf(onLeft ? mLeftSide : mRightSide, id);
    smart_ptr<Binary_Link_Imp> self(this);
    log->NoteUndoStep([self, onLeft, old] {
        LinkSide& ordered = onLeft ? self->mLeftSide : self->mRightSide;
        LinkSide& mirror = onLeft ? self->mRightSide : self->mLeftSide;
        smart_ptr<ArraySet> now = ordered.Find(old.key);
        std::unordered_set<RecID> before;
        for (RecID i = 1, n = old.list ? old.list->get_Count() : 0; i <= n; ++i) before.insert(old.list->get_ItemAt(i));
        std::unordered_set<RecID> after;
        for (RecID i = 1, n = now ? now->get_Count() : 0; i <= n; ++i) after.insert(now->get_ItemAt(i));
        ordered.SaveList(old.key, old.list.get());
        for (RecID other : after)
            if (!before.count(other)) mirror.Remove(other, old.key);
        for (RecID other : before)
            if (!after.count(other)) mirror.Add(other, old.key);
    });
}

void Binary_Link_Imp::NoteBeforeReset() {
    ChangeLog* log = LoggingChangeLogOf(mDatabase);
    if (!log || get_Count() == 0) return;
    // Each side by its own keys: an ordered side keeps its lists' order.
    auto listsOf = [](LinkSide const& side, smart_ptr<BitSet> const& keys) {
        std::vector<KeptList> lists;
        if (keys) keys->ForEach([&](RecID key) {
            if (smart_ptr<ArraySet> list = side.Find(key)) lists.push_back({key, list});
        });
        return lists;
    };
    auto left = std::make_shared<std::vector<KeptList>>(listsOf(mLeftSide, FindAllLinkedIn1Table()));
    auto right = std::make_shared<std::vector<KeptList>>(listsOf(mRightSide, FindAllLinkedInManyTable()));
    smart_ptr<Binary_Link_Imp> self(this);
    log->NoteUndoStep([self, left, right] {
        for (KeptList const& kept : *left) PutBack(self->mLeftSide, kept);
        for (KeptList const& kept : *right) PutBack(self->mRightSide, kept);
    });
}

}  // namespace orx
