#include "planner/joins/join_value_keys.h"

namespace orx {

bool JoinValueKeys::Build(JoinPair const& pair, TableOrAlias const* joined, Set const& right,
                          std::function<std::uint32_t(TableOrAlias const*)> const& columnOf) {
    mKeys.clear();
    std::vector<JoinPair::ValueKey> const keys = pair.ValueKeys();
    if (keys.empty()) return false;
    // Each Keyed's overMissing points into its own keys: no move after.
    mKeys.reserve(keys.size());
    for (JoinPair::ValueKey const& key : keys) {
        I_ENode* earlierKey = nullptr;
        I_ENode* joinedKey = nullptr;
        std::uint32_t column = 0;
        for (auto const& earlier : key.tables)
            if (column == 0 && JoinPair::KeysFrom(key, earlier.get(), joined, earlierKey, joinedKey))
                column = columnOf(earlier.get());
        if (column == 0) return false;
        mKeys.push_back({JoinExpressionKeys(key.reading, key.collator, key.values[0].get(), key.values[1].get()),
                         earlierKey, column, nullptr, nullptr});
        Keyed& into = mKeys.back();
        if (!into.keys.Build(*joinedKey, right)) return false;
        if (!key.earlierTables.empty()) {
            into.earlierValue =
                std::make_unique<JoinRowValue>(*earlierKey, key.earlierTables, [&](TableOrAlias const* ref) {
                    std::uint32_t const at = columnOf(ref);
                    return at == 0 ? JoinRowValue::kNoColumn : std::size_t{at};
                });
            if (!into.earlierValue->get_Placed()) return false;
        }
        into.overMissing = into.keys.FindOverMissing(*earlierKey);
    }
    return true;
}

}  // namespace orx
