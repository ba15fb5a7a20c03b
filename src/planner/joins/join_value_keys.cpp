#include "planner/joins/join_value_keys.h"

#include "planner/joins/join_keys_kept.h"

namespace orx {

bool JoinValueKeys::Build(JoinPair const& pair, TableOrAlias const* joined, Set const& right,
                          std::function<std::uint32_t(TableOrAlias const*)> const& columnOf) {
    mKeys.clear();
    std::vector<JoinPair::ValueKey> const keys = pair.ValueKeys();
    if (keys.empty()) return false;
    // Each Keyed's overMissing points into its own keys: no move after.
    mKeys.reserve(keys.size());
    I_TableEx* const table = joined ? joined->get_Table() : nullptr;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        JoinPair::ValueKey const& key = keys[k];
        I_ENode* earlierKey = nullptr;
        I_ENode* joinedKey = nullptr;
        std::uint32_t column = 0;
        for (auto const& earlier : key.tables)
            if (column == 0 && JoinPair::KeysFrom(key, earlier.get(), joined, earlierKey, joinedKey))
                column = columnOf(earlier.get());
        if (column == 0) return false;
        auto made = std::make_shared<JoinExpressionKeys>(key.reading, key.collator, key.values[0].get(),
                                                         key.values[1].get());
        mKeys.push_back({made, earlierKey, column, nullptr, nullptr});
        Keyed& into = mKeys.back();
        // Keys by a value over the joined table alone may serve the step's
        // next runs, stamped before they are read.
        JoinKeysKept::Stamp stamp;
        JoinKeysKept* const kept = pair.mKeptKeys && table && JoinKeysKept::Keepable(*joinedKey) &&
                                           JoinKeysKept::StampOf(*table, stamp)
                                       ? pair.mKeptKeys
                                       : nullptr;
        if (std::shared_ptr<JoinExpressionKeys> same =
                kept ? kept->Find(k, *joinedKey, *table, right, *made, stamp) : nullptr) {
            into.keys = std::move(same);
        } else {
            if (!made->Build(*joinedKey, right)) return false;
            if (kept) kept->Keep(k, made, *joinedKey, *table, right, stamp);
        }
        if (!key.earlierTables.empty()) {
            into.earlierValue =
                std::make_unique<JoinRowValue>(*earlierKey, key.earlierTables, [&](TableOrAlias const* ref) {
                    std::uint32_t const at = columnOf(ref);
                    return at == 0 ? JoinRowValue::kNoColumn : std::size_t{at};
                });
            if (!into.earlierValue->get_Placed()) return false;
        }
        into.overMissing = into.keys->FindOverMissing(*earlierKey);
    }
    return true;
}

}  // namespace orx
