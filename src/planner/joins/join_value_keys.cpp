#include "planner/joins/join_value_keys.h"

#include <atomic>

#include "expressions/field_nodes/enode_indirect.h"
#include "expressions/functions/enode_func_case.h"
#include "planner/joins/join_keys_kept.h"
#include "zshared/containers/node_registry.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx {

namespace {

std::atomic<std::uint64_t> gEarlierRunsMade{0};

// A copy of the value in which each reference to the enclosing record holds
// its value now, as a constant, and bound placeholders stay the
// statement's: the copy keeps its value over one run of a subquery. Null
// where the value reads a variable (which a call may assign meanwhile) or
// an enclosing value that is no plain integer or real.
smart_ptr<I_ENode> WithEnclosingValuesFixed(I_ENode& value) {
    std::vector<std::pair<I_ENode*, smart_ptr<I_ENode>>> fixed;
    bool variable = false;
    std::function<void(I_ENode*)> walk = [&](I_ENode* node) {
        if (!node || variable) return;
        if (auto* reference = dynamic_cast<ENode_Indirect*>(node)) {
            // A number its constant holds as it is (an unsigned 64-bit
            // value reads another way).
            std::uint32_t const type = node->get_ResultType();
            if (reference->get_SubQueryMode() && (type == I_ENode::kInt || type == I_ENode::kDouble) &&
                !ReadsAsUnsigned64(*node))
                fixed.emplace_back(node, EvaluateToConstant(*node));
            else
                variable = true;
            return;
        }
        if (node->get_ChildCount() == 0 && node->is_const() && !node->is_fieldDependent()) {
            fixed.emplace_back(node, node);
            return;
        }
        ForEachOperand(node, walk);
    };
    walk(&value);
    if (variable) return nullptr;
    StNodeRegistry scope;
    for (auto const& [from, to] : fixed) Get_Node_Registry().Register(from, to.get());
    return value.CloneORX();
}

// The run computing a value over the records of `records` a chunk at a
// time, where it covers the value and pays: a walk in ascending order
// (a bit set's) of enough records.
struct NumberRun {
    smart_ptr<I_ENode> copy;
    std::unique_ptr<ValueRun> run;
    bool real = false;
};
NumberRun RunOf(I_ENode& value, JoinExpressionKeys const& keys, Set const& records) {
    // Fewer records cost less one by one than a chunk of each.
    constexpr RecID kFewest = 64;
    NumberRun made;
    MakeValueRunFn const make = pMakeValueRun;
    if (!make || records.get_Kind() != ESetKind::kBitSet || records.get_Count() < kFewest) return made;
    std::uint32_t const type = value.get_ResultType();
    made.real = type == I_ENode::kDouble;
    if ((!made.real && type != I_ENode::kInt) || !keys.TakesRunNumbers(value, made.real)) return made;
    made.copy = WithEnclosingValuesFixed(value);
    smart_ptr<I_Value> target =
        made.copy ? internal::CreateValue(made.real ? kTypeDouble : kTypeLLong, internal::kValueNullable) : nullptr;
    made.run = target ? make(made.copy.get(), target.get()) : nullptr;
    if (made.run) gEarlierRunsMade.fetch_add(1, std::memory_order_relaxed);
    return made;
}

}  // namespace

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
        mKeys.push_back({made, earlierKey, column, nullptr, nullptr, nullptr, nullptr, false});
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
            NumberRun run = RunOf(*joinedKey, *made, right);
            if (!made->Build(*joinedKey, right, run.run.get(), run.real)) return false;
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

namespace orx {

void JoinValueKeys::ComputeEarlierInRuns(Set const& records) {
    for (Keyed& key : mKeys) {
        if (key.earlierValue || !key.earlierKey) continue;
        NumberRun made = RunOf(*key.earlierKey, *key.keys, records);
        if (!made.run) continue;
        key.earlierCopy = std::move(made.copy);
        key.earlierRun = std::move(made.run);
        key.earlierReal = made.real;
    }
}

std::uint64_t JoinValueKeys::get_EarlierRunsMade() { return gEarlierRunsMade.load(std::memory_order_relaxed); }

}  // namespace orx
