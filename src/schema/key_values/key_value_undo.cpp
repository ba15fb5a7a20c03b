// KeyValue_OnIndex_imp: telling the database's change log how to put pairs
// back. A statement that fails part way, or a transaction rolled back, must
// leave every store as it was; each change tells, before it writes, the
// pairs it is about to change: the value a key held, or that it held none.
// The steps run last to first, so each meets the store as its change left
// it.
#include <utility>
#include <vector>

#include "schema/key_values/key_value_on_index_imp.h"
#include "tables/changes/change_log.h"

namespace orx {

namespace {

struct KeptPair {
    smart_ptr<I_Value> key;
    smart_ptr<Value_Variant> value;  // null: the key was not held
};

}  // namespace

bool KeyValue_OnIndex_imp::get_LogsChanges() const { return LoggingChangeLogOf(mDatabase) != nullptr; }

namespace {

void TellSteps(I_DatabaseEx* db, KeyValue_OnIndex_imp* store, std::vector<KeptPair> pairs) {
    ChangeLog* log = LoggingChangeLogOf(db);
    if (!log || pairs.empty()) return;
    smart_ptr<I_KeyValueEx> held(static_cast<I_KeyValueEx*>(store));
    log->NoteUndoStep([held, pairs = std::move(pairs)] {
        for (KeptPair const& pair : pairs) {
            smart_ptr<I_Value const> key(pair.key.get());
            if (pair.value)
                held->Upsert_Raw(key, smart_ptr<Value_Variant const>(pair.value.get()));
            else
                held->Delete(key);
        }
    });
}

}  // namespace

void KeyValue_OnIndex_imp::NoteBeforeChange(I_Value const& key, std::uint32_t slot) {
    if (!get_LogsChanges()) return;
    KeptPair pair{key.Clone(true), nullptr};
    if (slot != 0) {
        pair.value = new Value_Variant(get_Localizable());
        ReadValue(slot, *pair.value);
    }
    std::vector<KeptPair> pairs;
    pairs.push_back(std::move(pair));
    TellSteps(mDatabase, this, std::move(pairs));
}

void KeyValue_OnIndex_imp::NoteBeforeEmptying() {
    if (mPairCount == 0 || !get_LogsChanges()) return;
    std::vector<KeptPair> pairs;
    pairs.reserve(mPairCount);
    smart_ptr<I_KeyValueIterator> it = MakeNewIterator();
    if (it && it->First()) {
        do {
            I_Value* key = nullptr;
            it->GetCurrentKey(key);
            if (!key) continue;
            smart_ptr<I_Value> kept = key->Clone(true);
            std::uint32_t const slot = FindSlot(*kept);
            if (slot == 0) continue;
            smart_ptr<Value_Variant> value(new Value_Variant(get_Localizable()));
            ReadValue(slot, *value);
            pairs.push_back({kept, value});
        } while (it->Next());
    }
    it = nullptr;
    TellSteps(mDatabase, this, std::move(pairs));
}

}  // namespace orx
