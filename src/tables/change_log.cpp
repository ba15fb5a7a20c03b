/*
 * Keeps, for each open scope, the values records had before a change, so that a failed statement
 * can be undone. Notes go to the innermost scope, and the first note of a record there wins, since
 * a later image would hold values already changed. Keep folds a scope into its enclosing one, or
 * drops it when it is the outermost; Undo hands the images back to their tables. A note must come
 * before the write it protects, because images are read from the stored fields.
 */
#include "tables/change_log.h"

#include <exception>

#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "tables/table.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/set.h"

namespace orx {

// ---- the images of one table

bool TableChangeImages::Touched(RecID id) const {
    if (id < touchedBase) return false;
    // touchedBase is a multiple of 64, so id % 64 is the bit within the word: with base 128, RecID
    // 200 is word 1, bit 8.
    std::size_t const word = (id - touchedBase) / 64;
    return word < touched.size() && (touched[word] >> (id % 64) & 1u) != 0;
}

// Grows the words at either end as needed. With touchedBase 192, RecID 70 has base 64, so (192 -
// 64) / 64 = 2 zero words go in front and the bits already set keep their meaning.
void TableChangeImages::MarkTouched(RecID id) {
    RecID const base = id / 64 * 64;
    if (touched.empty()) {
        touchedBase = base;
    } else if (base < touchedBase) {
        // Room below the first word for the lower RecID.
        touched.insert(touched.begin(), (touchedBase - base) / 64, 0);
        touchedBase = base;
    }
    std::size_t const word = (id - touchedBase) / 64;
    // At least doubles, so ascending RecIDs do not resize at each new word: 4 words that need a
    // fifth become 8.
    if (word >= touched.size()) touched.resize(std::max<std::size_t>(word + 1, touched.size() * 2), 0);
    touched[word] |= std::uint64_t{1} << (id % 64);
}

namespace {

TableChangeImages::Image ImageOf(I_TableEx& table, RecID id) {
    TableChangeImages::Image image;
    image.id = id;
    std::uint16_t const count = table.get_FieldCount();
    image.values.reserve(count);
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* field = table.get_FieldEx(i);
        smart_ptr<I_Value> value;
        if (field && !field->get_IsMethod()) {
            if (smart_ptr<I_Value> buffer = field->get_Value()) {
                value = buffer->Clone(false);
                field->ReadValue(id, value.get());
            }
        }
        // Pushed even when null (a method, or a field without a value), so field i stays at index
        // i - 1.
        image.values.push_back(std::move(value));
    }
    return image;
}

}  // namespace

// ---- the log

ChangeLog::ChangeLog() = default;
ChangeLog::~ChangeLog() = default;

// The depth returned names the scope: Keep and Undo close it together with the scopes opened after
// it.
std::uint32_t ChangeLog::Open() {
    mScopes.emplace_back();
    return get_Depth();
}

TableChangeImages& ChangeLog::Of(Scope& scope, I_TableEx& table) {
    // A statement touches few tables: a walk finds them.
    for (TableChangeImages& t : scope)
        if (t.table.get() == &table) return t;
    // Appended at the first touch, which gives Undo the order it walks backwards.
    scope.emplace_back();
    scope.back().table = smart_ptr<I_TableEx>(&table);
    return scope.back();
}

void ChangeLog::NoteBefore(I_TableEx& table, RecID id) {
    if (mScopes.empty() || id == 0 || !table.get_RecordExists(id)) return;
    TableChangeImages& t = Of(mScopes.back(), table);
    // Also true for a record added in this scope: it stays in `added` and gets no image.
    if (t.Touched(id)) return;
    t.MarkTouched(id);
    t.images.push_back(ImageOf(table, id));
}

void ChangeLog::NoteBefore(I_TableEx& table, Set const& records) {
    if (mScopes.empty()) return;
    if (auto const* bits = dynamic_cast<BitSet const*>(&records)) {
        bits->ForEach([&](RecID r) { NoteBefore(table, r); });
        return;
    }
    smart_ptr<SetIterator> it = records.MakeNewIterator();
    if (!it) return;
    // RecID 0 stands for no record and ends the walk.
    for (RecID r = it->First(); r != 0; r = it->Next()) NoteBefore(table, r);
}

void ChangeLog::NoteAdded(I_TableEx& table, RecID id) {
    if (mScopes.empty() || id == 0) return;
    TableChangeImages& t = Of(mScopes.back(), table);
    // A record imaged before its deletion and then added under the same RecID keeps its image.
    if (t.Touched(id)) return;
    t.MarkTouched(id);
    t.added.push_back(id);
}

// The outer scope is older, so its entry wins. If it holds 1 for a field and the inner scope holds
// 2, the 2 is dropped and an undo of the outer scope restores 1.
void ChangeLog::FoldInto(Scope& inner, Scope& outer) {
    for (TableChangeImages& from : inner) {
        TableChangeImages& to = Of(outer, *from.table);
        for (RecID id : from.added)
            if (!to.Touched(id)) {
                to.MarkTouched(id);
                to.added.push_back(id);
            }
        for (TableChangeImages::Image& image : from.images)
            if (!to.Touched(image.id)) {
                to.MarkTouched(image.id);
                to.images.push_back(std::move(image));
            }
    }
}

// With three scopes open, Keep(2) folds the third into the second and that into the first; Keep(1)
// leaves none open and discards the images.
void ChangeLog::Keep(std::uint32_t depth) {
    if (depth == 0 || depth > get_Depth()) return;
    while (get_Depth() > depth) {
        Scope inner = std::move(mScopes.back());
        mScopes.pop_back();
        FoldInto(inner, mScopes.back());
    }
    Scope last = std::move(mScopes.back());
    mScopes.pop_back();
    if (!mScopes.empty()) FoldInto(last, mScopes.back());
}

void ChangeLog::Undo(std::uint32_t depth) {
    if (depth == 0 || depth > get_Depth()) return;
    std::exception_ptr failure;
    while (get_Depth() >= depth) {
        Scope scope = std::move(mScopes.back());
        // Closed before its tables are undone, so a note made meanwhile cannot land in the scope
        // being walked.
        mScopes.pop_back();
        // The tables in the reverse order they were first touched: a
        // cascade's children before the record that reached them.
        for (auto t = scope.rbegin(); t != scope.rend(); ++t) {
            try {
                if (auto* table = dynamic_cast<Table*>(t->table.get())) table->UndoRecordChanges(*t);
            } catch (...) {
                // The other tables and scopes are still undone; the first failure is rethrown at
                // the end.
                if (!failure) failure = std::current_exception();
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void ChangeLog::Forget() { mScopes.clear(); }

ChangeLog* OpenChangeLogOf(I_TableEx const& table) {
    I_DatabaseEx* db = table.get_DatabaseEx();
    ChangeLog* log = db ? db->get_ChangeLog() : nullptr;
    return log && log->get_Depth() != 0 ? log : nullptr;
}

// Images the whole record, not just this field, so it must run before the field is rewritten.
void NoteFieldRewrite(I_FieldEx& field, Set const& records) {
    if (I_TableEx* table = field.get_TableEx())
        if (ChangeLog* log = OpenChangeLogOf(*table)) log->NoteBefore(*table, records);
}

void NoteFieldRewrite(I_FieldEx& field, RecID id) {
    if (I_TableEx* table = field.get_TableEx())
        if (ChangeLog* log = OpenChangeLogOf(*table)) log->NoteBefore(*table, id);
}

// ---- one statement's scope

StChangeScope::StChangeScope(I_DatabaseEx* db) : mLog(db ? db->get_ChangeLog() : nullptr) {
    if (mLog) mDepth = mLog->Open();
}

StChangeScope::~StChangeScope() {
    if (!mLog || mDepth == 0) return;
    try {
        mLog->Undo(mDepth);
    } catch (...) {
        // The statement's own failure is what the caller sees.
    }
}

void StChangeScope::Keep() {
    if (mLog && mDepth != 0) mLog->Keep(mDepth);
    // From here on the destructor undoes nothing.
    mDepth = 0;
}

}  // namespace orx
