#include "sql/aggregates/aggr_table_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <type_traits>

#include "database/cloning/clone_columns.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_indirect.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/field_nodes/enode_pointed_field.h"
#include "expressions/node_bytes.h"
#include "expressions/field_nodes/field_cell_run.h"
#include "fields/i_field_ex.h"
#include "fields/join_column.h"
#include "tables/i_table_ex.h"
#include "sql/aggregates/enode_func_agr.h"
#include "sql/aggregates/enode_func_count.h"
#include "sql/aggregates/enode_func_min_max.h"
#include "sql/aggregates/enode_func_sum_avg.h"
#include "sql/aggregates/hash_aggregate.h"
#include "sql/aggregates/one_pass_aggregate.h"
#include "sql/query/material_table.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"

namespace orx::zsql {

AggrTableBuilder::AggrTableBuilder(I_TableEx& target, std::vector<smart_ptr<I_ENode>> columns,
                                   std::vector<smart_ptr<I_ENode>> keys, bool rollup)
    : mTarget(target), mColumns(std::move(columns)), mKeys(std::move(keys)), mRollup(rollup && !mKeys.empty()) {
    for (auto const& column : mColumns) {
        CollectAggregates(column.get(), mAggregates);
        // The last key the column reads outside its aggregates: a sub-total
        // row that rolls that key up shows NULL there.
        std::size_t shown = mKeys.size();
        for (std::size_t k = mKeys.size(); k-- > 0 && shown == mKeys.size();)
            if (ReadsKey(column.get(), mKeys[k].get())) shown = k;
        mColumnKey.push_back(shown);
        mColumnReadsFields.push_back(ReadsFieldOutsideAggregates(column.get()));
    }
}

bool AggrTableBuilder::SameValue(I_ENode* a, I_ENode* b) {
    if (a == b) return true;
    // Pointed fields: the same target field reached by the same links.
    auto* pa = dynamic_cast<ENode_Pointed_Field*>(a);
    auto* pb = dynamic_cast<ENode_Pointed_Field*>(b);
    if (pa || pb) {
        if (!pa || !pb || !SameValue(pa->get_FieldNode().get(), pb->get_FieldNode().get())) return false;
        if (pa->get_JoinColumnIndex() != pb->get_JoinColumnIndex()) return false;
        PointedSteps const* sa = pa->get_Steps().get();
        PointedSteps const* sb = pb->get_Steps().get();
        std::uint32_t const n = sa ? sa->get_Count() : 0;
        if (n != (sb ? sb->get_Count() : 0)) return false;
        for (std::uint32_t i = 1; i <= n; ++i)
            if (sa->get_ItemAt(i)->get_Link() != sb->get_ItemAt(i)->get_Link()) return false;
        return true;
    }
    auto* fa = dynamic_cast<ENode_Field*>(a);
    auto* fb = dynamic_cast<ENode_Field*>(b);
    if (fa || fb)
        return fa && fb && fa->get_Field() && fa->get_Field() == fb->get_Field() &&
               fa->get_JoinColumnIndex() == fb->get_JoinColumnIndex();
    // The column a full join shares (COALESCE of its sides), named twice.
    auto* ca = dynamic_cast<ENode_Func_Coalesce*>(a);
    auto* cb = dynamic_cast<ENode_Func_Coalesce*>(b);
    if (!ca || !cb || ca->get_ChildCount() != cb->get_ChildCount()) return false;
    for (std::uint32_t i = 1; i <= ca->get_ChildCount(); ++i)
        if (!SameValue(ca->get_Child(i).get(), cb->get_Child(i).get())) return false;
    return true;
}

bool AggrTableBuilder::ReadsKey(I_ENode* node, I_ENode* key) {
    if (!node || AsAggregate(node)) return false;
    if (SameValue(node, key)) return true;
    bool reads = false;
    ForEachOperand(node, [&](I_ENode* operand) { reads = reads || ReadsKey(operand, key); });
    return reads;
}

bool AggrTableBuilder::ReadsRowOutsideTheQuery(I_ENode const* node) {
    if (auto* field = dynamic_cast<ENode_Field const*>(node))
        return field->get_TriggerReferencing() == kTriggerRefNew || field->get_TriggerReferencing() == kTriggerRefOld;
    auto* enclosing = dynamic_cast<ENode_Indirect const*>(node);
    return enclosing && enclosing->get_SubQueryMode();
}

bool AggrTableBuilder::ReadsFieldOutsideAggregates(I_ENode* node) {
    if (!node || AsAggregate(node) || ReadsRowOutsideTheQuery(node)) return false;
    if (dynamic_cast<ENode_Field*>(node)) return true;
    bool any = false, reads = false;
    ForEachOperand(node, [&](I_ENode* operand) {
        any = true;
        reads = reads || ReadsFieldOutsideAggregates(operand);
    });
    return any ? reads : node->is_fieldDependent();
}

void AggrTableBuilder::CollectAggregates(I_ENode* node, std::vector<ENode_Func_Agr*>& out) {
    if (!node) return;
    if (ENode_Func_Agr* agr = AsAggregate(node)) {
        if (std::find(out.begin(), out.end(), agr) == out.end()) out.push_back(agr);
        return;
    }
    ForEachOperand(node, [&](I_ENode* operand) { CollectAggregates(operand, out); });
}

namespace {

// The numbers of the run's cells of n records (recordAt(i), 0 for none,
// which reads as NULL), as a field node's llong_val or double_val gives
// them; false (nothing read) when the field's type has no fixed cell of a
// C++ number here.
template <class T, class Nulls, class RecordAt>
bool ReadRunCells(FieldCellRun& run, std::uint32_t type, std::uint32_t n, RecordAt const& recordAt,
                  std::vector<T>& numbers, Nulls& nulls) {
    if (run.get_HoldsTexts()) return false;
    auto read = [&](auto cell) {
        using Cell = decltype(cell);
        if (run.get_Width() != sizeof(Cell)) return false;
        std::uint32_t reads = 0;
        for (std::uint32_t i = 0; i < n;) {
            RecID id = recordAt(i);
            if (id == 0) {
                nulls[i++] = true;
                continue;
            }
            // The records that follow in the same chunk are read from it
            // with no check of the chunk each.
            RecID const first = run.ReachChunk(id);
            do {
                char const* bytes = run.ChunkCell(id);
                nulls[i] = bytes == nullptr;
                if (bytes) {
                    std::memcpy(&cell, bytes, sizeof cell);
                    numbers[i] = static_cast<T>(cell);
                }
                ++reads;
                if (++i == n) break;
                id = recordAt(i);
            } while (id >= first && id - first < FieldCellRun::kChunk);
        }
        run.CountReads(reads);
        return true;
    };
    return VisitNumberCell(type, read);
}

// A column of a join result over rows that reach a good share of its
// table: the table's cells are read once, in order, and each row takes its
// record's (the missing side of an outer row NULL). Reading them row by
// row would go through the join row and the page cache for each.
template <class T, class Nulls>
bool ReadJoinColumnCells(I_FieldEx& field, ArraySet const& rows, std::vector<T>& numbers, Nulls& nulls) {
    JoinColumn const column = JoinColumn::Of(field);
    I_FieldEx* source = column ? column.get_Source() : nullptr;
    I_TableEx* table = source ? source->get_TableEx() : nullptr;
    if (!table) return false;
    RecID const records = table->get_PhysicalRecordCount();
    std::uint32_t const n = rows.get_Count();
    if (records == 0 || records / 4 > n) return false;
    std::unique_ptr<FieldCellRun> run = FieldCellRun::Make(source);
    if (!run) return false;
    std::vector<T> all(records);
    std::vector<unsigned char> allNulls(records);
    if (!ReadRunCells(*run, source->get_Type(), static_cast<std::uint32_t>(records),
                      [](std::uint32_t i) { return static_cast<RecID>(i + 1); }, all, allNulls))
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        RecID const record = column.RecordOf(rows.get_ItemAt(i + 1));
        bool const none = record == 0 || record > records || allNulls[record - 1];
        nulls[i] = none;
        if (!none) numbers[i] = all[record - 1];
    }
    return true;
}

// The numbers of a field read from its run's cells, as the field node's
// llong_val or double_val gives them; false (nothing read) when the field's
// type has no fixed cell of a C++ number here or no run was begun.
template <class T, class Nulls>
bool ReadCells(I_ENode& node, ArraySet const& records, std::vector<T>& numbers, Nulls& nulls) {
    auto* field = dynamic_cast<ENode_Field*>(&node);
    I_FieldEx* f = field ? field->get_Field() : nullptr;
    if (!f) return false;
    FieldCellRun* run = field->get_CellRun();
    if (!run)
        return f->get_JoinColumnIndex() != 0 && field->get_ReadsStoredCells() &&
               ReadJoinColumnCells(*f, records, numbers, nulls);
    return ReadRunCells(*run, f->get_Type(), records.get_Count(),
                        [&records](std::uint32_t i) { return records.get_ItemAt(i + 1); }, numbers, nulls);
}

// The value a GROUP BY key is read into: for a text field a value of the
// field's own, which compares by the field's collation as its searches do
// (texts it takes as equal are one group); else one of the node's type.
smart_ptr<I_Value> KeyHolder(I_ENode& node) {
    auto* field = dynamic_cast<ENode_Field*>(&node);
    I_FieldEx* f = field ? field->get_Field() : nullptr;
    std::uint32_t const type = f ? f->get_Type() : 0;
    if ((type == kTypeString || type == kTypeVarChar || type == kTypeText) && f->get_Value())
        return f->get_Value()->Clone(false);
    return MakeValueHolder(node);
}

// Whether a GROUP BY key's values are integers that read as signed
// numbers (llong_val) without loss.
bool IsIntegerKey(I_ENode& key) {
    return key.get_ResultType() == I_ENode::kInt && key.get_ResultValueType() != kTypeULLong;
}

// One GROUP BY value of every record: integers and reals kept as numbers,
// anything else as values. NULL sorts first and equals NULL.
struct KeyColumn {
    enum Kind { kInteger, kReal, kValue } kind = kValue;
    std::vector<long long> integers;
    std::vector<double> reals;
    std::vector<smart_ptr<I_Value>> values;
    std::vector<unsigned char> nulls;

    void Fill(I_ENode& node, ArraySet const& records) {
        std::uint32_t const n = records.get_Count();
        std::uint32_t const type = node.get_ResultType();
        kind = IsIntegerKey(node) ? kInteger : type == I_ENode::kDouble ? kReal : kValue;
        nulls.resize(n);
        smart_ptr<I_Value> holder = kind == kValue ? KeyHolder(node) : nullptr;
        if (kind == kInteger) integers.resize(n);
        if (kind == kReal) reals.resize(n);
        if (kind == kValue) values.resize(n);
        // The records come in ascending order mostly: the field reads in runs.
        StFieldRuns runs(&node);
        if (kind == kInteger && ReadCells(node, records, integers, nulls)) return;
        if (kind == kReal && ReadCells(node, records, reals, nulls)) return;
        for (std::uint32_t j = 0; j < n; ++j) {
            RecID const id = records.get_ItemAt(j + 1);
            switch (kind) {
                case kInteger: integers[j] = node.llong_val(id); break;
                case kReal: reals[j] = node.double_val(id); break;
                case kValue:
                    AssignToValueOf(holder.get(), node, id);
                    values[j] = holder->Clone(true);
                    break;
            }
            nulls[j] = node.is_null();
        }
    }

    // The positions in key order (NULLs first, equal keys in position
    // order) for a number key: pairs of (number, position) sort faster than
    // positions compared through the column.
    template <class T>
    static void SortNumbers(std::vector<T> const& numbers, std::vector<unsigned char> const& nulls,
                            std::vector<std::uint32_t>& order) {
        std::vector<std::pair<T, std::uint32_t>> items;
        items.reserve(numbers.size());
        std::uint32_t at = 0;
        for (std::uint32_t j = 0; j < numbers.size(); ++j)
            if (nulls[j])
                order[at++] = j;
            else
                items.emplace_back(numbers[j], j);
        if constexpr (std::is_floating_point_v<T>)
            // Reals in their order: every NaN one key, after every number
            // (< alone leaves a NaN equal to every number and no order).
            std::sort(items.begin(), items.end(), [](auto const& x, auto const& y) {
                if (RealBefore(x.first, y.first)) return true;
                return !RealBefore(y.first, x.first) && x.second < y.second;
            });
        else
            std::sort(items.begin(), items.end());
        for (auto const& item : items) order[at++] = item.second;
    }

    // The same for integers of a range not much wider than their count: a
    // count per value puts the positions in order in two passes (equal
    // keys keep their position order). False when the range is too wide.
    static bool CountIntegers(std::vector<long long> const& numbers, std::vector<unsigned char> const& nulls,
                              std::vector<std::uint32_t>& order) {
        std::uint32_t const n = static_cast<std::uint32_t>(numbers.size());
        long long low = 0, high = -1;
        bool any = false;
        for (std::uint32_t j = 0; j < n; ++j) {
            if (nulls[j]) continue;
            long long const x = numbers[j];
            if (!any || x < low) low = x;
            if (!any || x > high) high = x;
            any = true;
        }
        if (!any) return false;
        unsigned long long const range = static_cast<unsigned long long>(high) - static_cast<unsigned long long>(low);
        if (range >= 2ull * n + 1024 || range >= (1ull << 28)) return false;
        std::vector<std::uint32_t> next(range + 2, 0);
        std::uint32_t nullCount = 0;
        for (std::uint32_t j = 0; j < n; ++j)
            if (nulls[j])
                ++nullCount;
            else
                ++next[static_cast<unsigned long long>(numbers[j]) - static_cast<unsigned long long>(low) + 1];
        next[0] = nullCount;
        for (std::size_t v = 1; v < next.size(); ++v) next[v] += next[v - 1];
        // next[v]: where the next position of value low + v goes; NULLs from 0.
        std::uint32_t nullAt = 0;
        for (std::uint32_t j = 0; j < n; ++j)
            if (nulls[j])
                order[nullAt++] = j;
            else
                order[next[static_cast<unsigned long long>(numbers[j]) - static_cast<unsigned long long>(low)]++] = j;
        return true;
    }

    int Compare(std::uint32_t a, std::uint32_t b) const {
        bool const an = nulls[a], bn = nulls[b];
        if (an || bn) return an == bn ? 0 : an ? -1 : 1;
        switch (kind) {
            case kInteger: return integers[a] < integers[b] ? -1 : integers[a] > integers[b] ? 1 : 0;
            case kReal: return RealBefore(reals[a], reals[b]) ? -1 : RealBefore(reals[b], reals[a]) ? 1 : 0;
            case kValue: return values[a]->Compare(*values[b]);
        }
        return 0;
    }
};

}  // namespace

void AggrTableBuilder::SortIntoGroups(ArraySet const& records) {
    std::uint32_t const n = records.get_Count();
    std::size_t const k = mKeys.size();
    mStarts.clear();
    mFirstChange.clear();
    std::vector<KeyColumn> columns(k);
    for (std::size_t key = 0; key < k; ++key) columns[key].Fill(*mKeys[key], records);
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // The first key in which two records differ, and how (k: none).
    auto firstDifference = [&](std::uint32_t a, std::uint32_t b, int& sign) {
        for (std::size_t key = 0; key < k; ++key) {
            int const c = columns[key].Compare(a, b);
            if (c != 0) {
                sign = c;
                return key;
            }
        }
        sign = 0;
        return k;
    };
    if (k == 1 && columns[0].kind == KeyColumn::kInteger) {
        if (!KeyColumn::CountIntegers(columns[0].integers, columns[0].nulls, order))
            KeyColumn::SortNumbers(columns[0].integers, columns[0].nulls, order);
    }
    else if (k == 1 && columns[0].kind == KeyColumn::kReal)
        KeyColumn::SortNumbers(columns[0].reals, columns[0].nulls, order);
    else
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            int sign = 0;
            firstDifference(a, b, sign);
            return sign < 0;
        });
    mSorted = smart_ptr<ArraySet>(new ArraySet(n));
    for (std::uint32_t j = 0; j < n; ++j) {
        mSorted->Append(records.get_ItemAt(order[j] + 1));
        int sign = 0;
        std::size_t const change = j == 0 ? 0 : firstDifference(order[j - 1], order[j], sign);
        if (j == 0 || change < k) {
            mStarts.push_back(j);
            mFirstChange.push_back(change);
        }
    }
    mOrder = std::move(order);
}

void AggrTableBuilder::ReadNumbersAhead(ArraySet const& records) {
    for (auto const& [agr, numbers] : ReadArgumentNumbers(records)) agr->put_Numbers(numbers);
}

std::vector<std::pair<ENode_Func_Agr*, std::shared_ptr<ArgumentNumbers const>>> AggrTableBuilder::ReadArgumentNumbers(
    ArraySet const& records) {
    std::uint32_t const n = records.get_Count();
    std::vector<std::pair<ENode_Func_Agr*, std::shared_ptr<ArgumentNumbers const>>> read;
    for (ENode_Func_Agr* agr : mAggregates) {
        bool integer = false;
        if (!agr->get_NumbersMayBeReadAhead(integer)) continue;
        I_ENode* arg = agr->get_Child(1).get();
        std::shared_ptr<ArgumentNumbers const> numbers;
        for (auto const& [other, theirs] : read)
            if (theirs->integer == integer && SameValue(other->get_Child(1).get(), arg)) numbers = theirs;
        if (!numbers) {
            auto made = std::make_shared<ArgumentNumbers>();
            made->integer = integer;
            std::vector<long long> integers;
            std::vector<double> reals;
            std::vector<unsigned char> nulls(n);
            if (integer)
                integers.resize(n);
            else
                reals.resize(n);
            {
                StFieldRuns runs(arg);
                bool const read = integer ? ReadCells(*arg, records, integers, nulls) : ReadCells(*arg, records, reals, nulls);
                for (std::uint32_t i = 0; i < n && !read; ++i) {
                    RecID const id = records.get_ItemAt(i + 1);
                    if (integer)
                        integers[i] = arg->llong_val(id);
                    else
                        reals[i] = arg->double_val(id);
                    nulls[i] = arg->is_null();
                }
            }
            if (mOrder.empty()) {
                made->integers = std::move(integers);
                made->reals = std::move(reals);
                made->nulls = std::move(nulls);
            } else {
                made->nulls.resize(n);
                if (integer)
                    made->integers.resize(n);
                else
                    made->reals.resize(n);
                for (std::uint32_t j = 0; j < n; ++j) {
                    std::uint32_t const i = mOrder[j];
                    made->nulls[j] = nulls[i];
                    if (integer)
                        made->integers[j] = integers[i];
                    else
                        made->reals[j] = reals[i];
                }
            }
            numbers = std::move(made);
        }
        read.emplace_back(agr, numbers);
    }
    return read;
}

namespace {

// The hash aggregate's kind for a column that is a plain aggregate of
// numbers read ahead, with the target field type its value takes; false
// for any other column.
bool HashKindOf(I_ENode& column, HashAggregate::Kind& kind, std::uint32_t& targetType) {
    ENode_Func_Agr* agr = AsAggregate(&column);
    if (!agr || agr != &column || agr->get_Distinct() || agr->get_OrderBy()) return false;
    if (dynamic_cast<ENode_Func_CountStar*>(agr)) {
        kind = HashAggregate::kCountStar;
        targetType = kTypeULong;
        return true;
    }
    bool integer = false;
    if (agr->get_ChildCount() != 1 || !agr->get_NumbersMayBeReadAhead(integer)) return false;
    if (dynamic_cast<ENode_Func_Count*>(agr)) {
        kind = HashAggregate::kCount;
        targetType = kTypeULong;
        return true;
    }
    if (auto* sum = dynamic_cast<ENode_Func_SumBase*>(agr)) {
        ESumKind const sumKind = sum->get_SumKind();
        if (sumKind != (integer ? ESumKind::kSigned : ESumKind::kReal)) return false;
        bool const avg = dynamic_cast<ENode_Func_Avg*>(agr) != nullptr;
        if (!avg && !dynamic_cast<ENode_Func_Sum*>(agr)) return false;
        kind = avg ? (integer ? HashAggregate::kAvgInteger : HashAggregate::kAvgReal)
                   : (integer ? HashAggregate::kSumInteger : HashAggregate::kSumReal);
        targetType = avg || !integer ? kTypeDouble : kTypeLLong;
        return true;
    }
    if (auto* extreme = dynamic_cast<ENode_Func_MinMax*>(agr)) {
        bool const max = extreme->get_IsMax();
        kind = integer ? (max ? HashAggregate::kMaxInteger : HashAggregate::kMinInteger)
                       : (max ? HashAggregate::kMaxReal : HashAggregate::kMinReal);
        targetType = 0;  // the argument's own
        return true;
    }
    return false;
}

// Integers of 64 bits at most that read as signed numbers without loss.
bool IsPlainIntegerType(std::uint32_t type) { return IsIntegerFieldType(type) && type != kTypeULLong; }

// Appends the cells of a column of numbers, one a group (integers, or
// reals where integers is null; nulls[g] whether group g's is NULL), as a
// field of the type and cell width holds them: the bytes its value holds
// after put_LLong, or put_Double for a FLOAT or DOUBLE, a NULL's all zero.
// False, nothing appended, for other types and widths: their values
// convert as they will.
bool AppendNumberCells(std::uint32_t type, std::size_t width, std::vector<long long> const* integers,
                       std::vector<double> const* reals, std::vector<unsigned char> const& nulls,
                       std::vector<char>& cells, std::vector<bool>& cellNulls) {
    std::size_t const n = nulls.size();
    if ((integers ? integers->size() : reals->size()) != n) return false;
    return VisitNumberCell(type, [&](auto cell) {
        using T = decltype(cell);
        if (sizeof cell != width || (!integers && !std::is_floating_point_v<T>)) return false;
        std::size_t const at = cells.size();
        cells.resize(at + n * sizeof cell, 0);
        // The flags cleared a word at a time, the NULLs set alone: a flag
        // pushed a value at a time cost more than the cell.
        std::size_t const flagsAt = cellNulls.size();
        cellNulls.resize(flagsAt + n, false);
        char* const to = cells.data() + at;
        for (std::size_t g = 0; g < n; ++g) {
            if (nulls[g]) {
                cellNulls[flagsAt + g] = true;
                continue;
            }
            cell = integers ? static_cast<T>((*integers)[g]) : static_cast<T>((*reals)[g]);
            std::memcpy(to + g * sizeof cell, &cell, sizeof cell);
        }
        return true;
    });
}

}  // namespace

namespace {

// The distinct texts met, each with the number of its first meeting.
class TextTable {
public:
    std::uint32_t Find(std::u16string_view text) {
        if ((mTexts.size() + 1) * 2 > mSlots.size()) Grow();
        std::size_t const hash = std::hash<std::u16string_view>()(text);
        std::size_t const mask = mSlots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = mSlots[at];
            if (slot.group == kNoGroup) {
                slot = {hash, static_cast<std::uint32_t>(mTexts.size())};
                mTexts.emplace_back(text);
                return slot.group;
            }
            if (slot.hash == hash && mTexts[slot.group] == text) return slot.group;
        }
    }

private:
    static constexpr std::uint32_t kNoGroup = ~0u;
    struct Slot {
        std::size_t hash;
        std::uint32_t group;
    };
    void Grow() {
        GrowSlots(mSlots, Slot{0, kNoGroup}, [](Slot const& slot) { return slot.group != kNoGroup; },
                  [](Slot const& slot) { return slot.hash; });
    }

    std::vector<Slot> mSlots;
    std::vector<std::u16string> mTexts;
};

// The groups of a key field's values told apart by their bytes (a text's
// code units, a cell's bytes), read from the field's run, then put in the
// order of the values as the sorting builder compares them, keys it takes
// as equal (texts by the field's collation) in one group. False where the
// field has no run of cells or texts of its own.
bool RankByStoredBytes(I_ENode& key, ArraySet const& records, KeyRanks& out) {
    auto* field = dynamic_cast<ENode_Field*>(&key);
    if (!field || !field->get_Field()) return false;
    std::uint32_t const n = records.get_Count();
    std::vector<unsigned char> nulls(n);
    bool anyNull = false;
    {
        StFieldRuns runs(&key);
        FieldCellRun* run = field->get_CellRun();
        if (!run) return false;
        if (run->get_HoldsTexts()) {
            // Groups as met from 1, 0 for NULL.
            TextTable table;
            out.of.assign(n, 0);
            std::uint32_t met = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                std::u16string_view text;
                if (run->ReadText(records.get_ItemAt(i + 1), text)) {
                    anyNull = true;
                    continue;
                }
                std::uint32_t const group = table.Find(text);
                met = std::max(met, group + 1);
                out.of[i] = group + 1;
            }
            // Without a NULL the numbers start from 0.
            if (!anyNull)
                for (std::uint32_t& g : out.of) --g;
            out.count = met + (anyNull ? 1 : 0);
        } else {
            std::uint32_t const width = run->get_Width();
            if (width == 0 || width > sizeof(std::uint64_t)) return false;
            std::vector<std::uint64_t> bits(n, 0);
            for (std::uint32_t i = 0; i < n; ++i) {
                char const* cell = run->Cell(records.get_ItemAt(i + 1));
                nulls[i] = cell == nullptr;
                anyNull = anyNull || !cell;
                if (cell) std::memcpy(&bits[i], cell, width);
            }
            out = RankOrderedKeys(bits, &nulls);
        }
    }
    // The value of each group's first record, compared as the sort does.
    std::vector<std::uint32_t> const first = out.FirstPositions();
    std::vector<smart_ptr<I_Value>> values(out.count);
    smart_ptr<I_Value> holder = KeyHolder(key);
    for (std::uint32_t g = anyNull ? 1 : 0; g < out.count; ++g) {
        AssignToValueOf(holder.get(), key, records.get_ItemAt(first[g] + 1));
        values[g] = holder->Clone(true);
    }
    out.Order(anyNull, [&values](std::uint32_t a, std::uint32_t b) { return values[a]->Compare(*values[b]) < 0; });
    return true;
}

// The groups of one GROUP BY key over the records, in the order the
// sorting builder puts them: integers and reals as numbers (kept in
// numbers), other values from the field's run; false where neither reads.
bool RankKey(I_ENode& key, ArraySet const& records, KeyRanks& out, KeyColumn& numbers) {
    if (!IsIntegerKey(key) && key.get_ResultType() != I_ENode::kDouble) return RankByStoredBytes(key, records, out);
    numbers.Fill(key, records);
    std::size_t const n = numbers.nulls.size();
    std::vector<std::uint64_t> bits(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!numbers.nulls[i])
            bits[i] = numbers.kind == KeyColumn::kInteger ? OrderedBits(numbers.integers[i]) : OrderedBits(numbers.reals[i]);
    out = RankOrderedKeys(bits, &numbers.nulls);
    return true;
}

// GROUP BY one integer field as a OnePassAggregate, where every column is
// the key or an aggregate that HashAggregate takes (kinds) of a stored
// number field, in the parts set, and the groups are not more than one part
// takes by default; false, nothing answered, elsewhere.
bool GroupInOnePass(I_ENode& key, std::vector<smart_ptr<I_ENode>> const& columns, std::vector<int> const& kinds,
                    ArraySet const& records, OnePassAggregate::Groups& out) {
    auto* keyField = dynamic_cast<ENode_Field*>(&key);
    if (!IsIntegerKey(key) || !keyField || !keyField->get_Field()) return false;
    // Each field node once, its run begun once.
    std::vector<ENode_Field*> fields{keyField};
    std::vector<ENode_Field*> argumentOf(columns.size(), nullptr);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (kinds[i] < 0 || kinds[i] == HashAggregate::kCountStar) continue;
        auto* argument = dynamic_cast<ENode_Field*>(AsAggregate(columns[i].get())->get_Child(1).get());
        if (!argument || !argument->get_Field()) return false;
        argumentOf[i] = argument;
        if (std::find(fields.begin(), fields.end(), argument) == fields.end()) fields.push_back(argument);
    }
    for (ENode_Field* field : fields)
        if (field->get_Field()->get_JoinColumnIndex() != 0) return false;
    std::vector<std::unique_ptr<StFieldRuns>> runs;
    for (ENode_Field* field : fields) runs.push_back(std::make_unique<StFieldRuns>(field));
    if (!keyField->get_CellRun()) return false;
    std::vector<OnePassAggregate::Column> aggregates;
    std::vector<std::size_t> columnOf;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (kinds[i] < 0) continue;
        OnePassAggregate::Column column;
        column.kind = static_cast<HashAggregate::Kind>(kinds[i]);
        if (ENode_Field* argument = argumentOf[i]) {
            column.run = argument->get_CellRun();
            column.type = argument->get_Field()->get_Type();
            if (!column.run) return false;
        }
        aggregates.push_back(column);
        columnOf.push_back(i);
    }
    OnePassAggregate aggregate(*keyField->get_CellRun(), keyField->get_Field()->get_Type(), std::move(aggregates));
    std::size_t const n = records.get_Count();
    if (!aggregate.Run(records, OnePartGroupLimit(n), OnePassAggregate::PartsFor(n), out)) return false;
    // The aggregates' results at their columns, none at the key's.
    std::vector<HashAggregate::Results> byColumn(columns.size());
    for (std::size_t a = 0; a < columnOf.size(); ++a) byColumn[columnOf[a]] = std::move(out.columns[a]);
    out.columns = std::move(byColumn);
    return true;
}

}  // namespace

bool AggrTableBuilder::BuildByHash(ArraySet const& records) {
    if (mRollup || mKeys.empty() || !gHashAggregate_On) return false;
    if (std::find(mBlobColumn.begin(), mBlobColumn.end(), true) != mBlobColumn.end()) return false;
    // Per column: the hash aggregate's kind, or -1 - j for key j.
    std::vector<int> kinds(mColumns.size());
    for (std::size_t i = 0; i < mColumns.size(); ++i) {
        I_FieldEx* field = mTarget.get_FieldEx(static_cast<std::uint16_t>(i + 1));
        if (!field) return false;
        auto const key = std::find_if(mKeys.begin(), mKeys.end(),
                                      [&](smart_ptr<I_ENode> const& k) { return SameValue(mColumns[i].get(), k.get()); });
        if (key != mKeys.end()) {
            kinds[i] = -1 - static_cast<int>(key - mKeys.begin());
            continue;
        }
        HashAggregate::Kind kind;
        std::uint32_t targetType = 0;
        if (!HashKindOf(*mColumns[i], kind, targetType)) return false;
        if (targetType != 0 && field->get_Type() != targetType) return false;
        // MIN and MAX take their argument's type: numbers only.
        std::uint32_t const type = field->get_Type();
        if (targetType == 0 && !IsPlainIntegerType(type) && type != kTypeDouble && type != kTypeFloat) return false;
        kinds[i] = kind;
    }
    std::size_t const k = mKeys.size();
    // Per key column: whether its cells take the key's integers as they are.
    std::vector<bool> plainKey(mColumns.size(), false);
    for (std::size_t i = 0; i < mColumns.size(); ++i) {
        if (kinds[i] >= 0) continue;
        I_ENode& key = *mKeys[static_cast<std::size_t>(-1 - kinds[i])];
        auto* keyField = dynamic_cast<ENode_Field*>(&key);
        I_FieldEx* source = keyField ? keyField->get_Field() : nullptr;
        plainKey[i] = IsIntegerKey(key) && source && IsPlainIntegerType(source->get_Type()) &&
                      mTarget.get_FieldEx(static_cast<std::uint16_t>(i + 1))->get_Type() == source->get_Type();
    }
    // Of each group in key order: its first record, each key's NULL flag
    // and integer there, each column's aggregate.
    std::vector<RecID> firstRecord;
    std::vector<std::vector<unsigned char>> keyNulls(k);
    std::vector<std::vector<long long>> keyIntegers(k);
    std::vector<HashAggregate::Results> results(mColumns.size());
    OnePassAggregate::Groups onePass;
    if (k == 1 && GroupInOnePass(*mKeys[0], mColumns, kinds, records, onePass)) {
        firstRecord = std::move(onePass.first);
        keyNulls[0] = std::move(onePass.keyNulls);
        keyIntegers[0] = std::move(onePass.keys);
        results = std::move(onePass.columns);
    } else {
        std::vector<KeyColumn> keys(k);
        KeyRanks ranks;
        for (std::size_t j = 0; j < k; ++j) {
            KeyRanks one;
            if (!RankKey(*mKeys[j], records, one, keys[j])) return false;
            ranks = j == 0 ? std::move(one) : CombineRanks(ranks, one);
        }
        std::vector<std::uint32_t> const firstOf = ranks.FirstPositions();
        HashAggregate groups(std::move(ranks));
        mOrder.clear();
        auto const numbers = ReadArgumentNumbers(records);
        for (std::size_t i = 0; i < mColumns.size(); ++i) {
            if (kinds[i] < 0) continue;
            ArgumentNumbers const* argument = nullptr;
            for (auto const& [agr, theirs] : numbers)
                if (agr == AsAggregate(mColumns[i].get())) argument = theirs.get();
            auto const kind = static_cast<HashAggregate::Kind>(kinds[i]);
            if (!argument && kind != HashAggregate::kCountStar) return false;
            results[i] = groups.Accumulate(kind, argument);
        }
        firstRecord.resize(firstOf.size());
        for (std::size_t g = 0; g < firstOf.size(); ++g) firstRecord[g] = records.get_ItemAt(firstOf[g] + 1);
        // Only integer keys are written from their numbers (plainKey).
        for (std::size_t j = 0; j < k; ++j) {
            if (keys[j].kind != KeyColumn::kInteger || keys[j].nulls.empty()) continue;
            keyNulls[j].resize(firstOf.size());
            keyIntegers[j].resize(firstOf.size());
            for (std::size_t g = 0; g < firstOf.size(); ++g) {
                keyNulls[j][g] = keys[j].nulls[firstOf[g]];
                keyIntegers[j][g] = keys[j].integers[firstOf[g]];
            }
        }
    }
    std::vector<smart_ptr<I_Value>> values(mColumns.size());
    for (std::size_t i = 0; i < mColumns.size(); ++i)
        values[i] = mTarget.get_FieldEx(static_cast<std::uint16_t>(i + 1))->get_Value(kValueAccessNew);
    // Written by columns, the columns of numbers go into their cells whole,
    // not a value a group.
    std::vector<bool> written(mColumns.size(), false);
    for (std::size_t i = 0; mByColumns && i < mColumns.size(); ++i) {
        if (kinds[i] < 0 && !plainKey[i]) continue;
        std::uint32_t const type = mTarget.get_FieldEx(static_cast<std::uint16_t>(i + 1))->get_Type();
        std::size_t const width = values[i]->get_StorageSize();
        std::size_t const key = kinds[i] < 0 ? static_cast<std::size_t>(-1 - kinds[i]) : k;
        HashAggregate::Results const& result = results[i];
        bool const integer = key < k || !result.integers.empty();
        std::vector<long long> const* integers = key < k ? &keyIntegers[key] : &result.integers;
        std::vector<unsigned char> const& nulls = key < k ? keyNulls[key] : result.nulls;
        if (nulls.size() != firstRecord.size()) continue;
        written[i] = AppendNumberCells(type, width, integer ? integers : nullptr, integer ? nullptr : &result.reals,
                                       nulls, mCells[i], mNulls[i]);
    }
    // Every column written whole: the groups are rows already.
    if (mByColumns && std::find(written.begin(), written.end(), false) == written.end()) {
        mRows += static_cast<std::uint32_t>(firstRecord.size());
        FinishRows();
        return true;
    }
    for (std::size_t g = 0; g < firstRecord.size(); ++g) {
        if (!mByColumns) mTarget.SetBlank(kValueAccessNew);
        for (std::size_t i = 0; i < mColumns.size(); ++i) {
            if (written[i]) continue;
            if (!mByColumns) values[i] = mTarget.get_FieldEx(static_cast<std::uint16_t>(i + 1))->get_Value(kValueAccessNew);
            I_Value& value = *values[i];
            if (kinds[i] < 0 && !plainKey[i]) {
                // The key as the sorting builder writes it: the group's first record's.
                AssignToValueOf(&value, *mColumns[i], firstRecord[g], mBlobOperand[i]);
            } else {
                HashAggregate::Results const& result = results[i];
                std::size_t const key = kinds[i] < 0 ? static_cast<std::size_t>(-1 - kinds[i]) : k;
                bool const isNull = key < k ? keyNulls[key][g] != 0 : result.nulls[g] != 0;
                value.put_IsNull(isNull);
                if (!isNull) {
                    if (key < k)
                        value.put_LLong(keyIntegers[key][g]);
                    else if (!result.integers.empty())
                        value.put_LLong(result.integers[g]);
                    else
                        value.put_Double(result.reals[g]);
                    value.put_IsNull(false);
                }
            }
            if (!mByColumns) continue;
            bool const isNull = value.get_IsNull();
            std::vector<char>& cells = mCells[i];
            std::size_t const width = value.get_StorageSize();
            if (isNull)
                cells.insert(cells.end(), width, 0);
            else
                cells.insert(cells.end(), value.begin(), value.begin() + width);
            mNulls[i].push_back(isNull);
        }
        if (mByColumns)
            ++mRows;
        else
            mTarget.AddRecord();
    }
    FinishRows();
    return true;
}

void AggrTableBuilder::SetGroup(std::uint32_t first, std::uint32_t last) {
    // Positions of the selection count from 1.
    for (ENode_Func_Agr* agr : mAggregates) agr->SetGroup(first + 1, last + 1);
}

void AggrTableBuilder::WriteRow(std::uint32_t first, std::uint32_t last, std::size_t nullFrom) {
    bool const empty = last + 1 <= first;
    if (empty)
        for (ENode_Func_Agr* agr : mAggregates) agr->SetGroup(1, 0);
    else
        SetGroup(first, last);
    RecID const id = empty ? 0 : mSorted->get_ItemAt(first + 1);
    if (!mByColumns) mTarget.SetBlank(kValueAccessNew);
    for (std::size_t i = 0; i < mColumns.size(); ++i) {
        I_FieldEx* field = mTarget.get_FieldEx(static_cast<std::uint16_t>(i + 1));
        smart_ptr<I_Value> value = field ? field->get_Value(kValueAccessNew) : nullptr;
        if (!value) continue;
        bool const rolledUp = mColumnKey[i] < mKeys.size() && mColumnKey[i] >= nullFrom;
        if (mBlobColumn[i]) {
            // A BLOB cell's value is a chain of its field: the bytes go in through the field.
            std::string bytes;
            bool const null = rolledUp || (id == 0 && mColumnReadsFields[i]) || !ReadNodeBytes(*mColumns[i], id, bytes);
            WriteBytesInto(*field, null ? nullptr : &bytes);
            continue;
        }
        if (rolledUp || (id == 0 && mColumnReadsFields[i]))
            value->put_IsNull(true);
        else
            AssignToValueOf(value.get(), *mColumns[i], id, mBlobOperand[i]);
        if (!mByColumns) continue;
        // The cell holds the value's own bytes; a NULL one zero bytes.
        std::vector<char>& cells = mCells[i];
        std::size_t const width = value->get_StorageSize();
        bool const isNull = value->get_IsNull();
        if (isNull)
            cells.insert(cells.end(), width, 0);
        else
            cells.insert(cells.end(), value->begin(), value->begin() + width);
        mNulls[i].push_back(isNull);
    }
    if (mByColumns)
        ++mRows;
    else
        mTarget.AddRecord();
}

void AggrTableBuilder::StartRows() {
    mTarget.Truncate();
    mBlobColumn.assign(mColumns.size(), false);
    mBlobOperand.assign(mColumns.size(), false);
    for (std::size_t i = 0; i < mColumns.size(); ++i) {
        mBlobOperand[i] = IsBlobOperand(*mColumns[i]);
        I_FieldEx* field = mTarget.get_FieldEx(static_cast<std::uint16_t>(i + 1));
        std::uint32_t const type = field ? field->get_Type() : 0;
        mBlobColumn[i] = type == kTypeBLOB || type == kTypePicture;
    }
    mByColumns = CanWriteByColumns(mTarget) && mTarget.get_FieldCount() == mColumns.size() &&
                 std::find(mBlobColumn.begin(), mBlobColumn.end(), true) == mBlobColumn.end();
    mCells.assign(mByColumns ? mColumns.size() : 0, {});
    mNulls.assign(mByColumns ? mColumns.size() : 0, {});
    mRows = 0;
}

void AggrTableBuilder::FinishRows() {
    if (!mByColumns) return;
    WriteByColumns(mTarget, mRows, mCells, mNulls);
    mCells.clear();
    mNulls.clear();
}

bool AggrTableBuilder::get_CountsOnly() const {
    if (!mKeys.empty()) return false;
    for (ENode_Func_Agr* agr : mAggregates)
        if (!dynamic_cast<ENode_Func_CountStar*>(agr)) return false;
    for (bool reads : mColumnReadsFields)
        if (reads) return false;
    return true;
}

void AggrTableBuilder::BuildCount(std::uint32_t records) {
    StartRows();
    mSorted = smart_ptr<ArraySet>(new ArraySet(0));
    for (ENode_Func_Agr* agr : mAggregates) agr->SetSelection(mSorted);
    if (records == 0)
        WriteRow(1, 0, 0);
    else
        WriteRow(0, records - 1, 0);
    FinishRows();
}

void AggrTableBuilder::Build(smart_ptr<ArraySet> records) {
    StartRows();
    for (ENode_Func_Agr* agr : mAggregates) agr->SetSelection(nullptr);
    std::size_t const k = mKeys.size();
    if (k == 0) {
        mSorted = records;
        mOrder.clear();
        for (ENode_Func_Agr* agr : mAggregates) agr->SetSelection(mSorted);
        ReadNumbersAhead(*records);
        std::uint32_t const n = records->get_Count();
        if (n == 0)
            WriteRow(1, 0, k);
        else
            WriteRow(0, n - 1, k);
        FinishRows();
        return;
    }
    if (BuildByHash(*records)) return;
    SortIntoGroups(*records);
    for (ENode_Func_Agr* agr : mAggregates) agr->SetSelection(mSorted);
    ReadNumbersAhead(*records);
    std::uint32_t const n = mSorted->get_Count();
    // ROLLUP: where the current part of each length began.
    std::vector<std::uint32_t> partStart(k, 0);
    for (std::size_t g = 0; g < mStarts.size(); ++g) {
        std::uint32_t const first = mStarts[g];
        std::uint32_t const last = g + 1 < mStarts.size() ? mStarts[g + 1] - 1 : n - 1;
        for (std::size_t length = mFirstChange[g] + 1; length < k; ++length) partStart[length] = first;
        if (g == 0) std::fill(partStart.begin(), partStart.end(), 0u);
        WriteRow(first, last, k);
        if (!mRollup) continue;
        bool const lastGroup = g + 1 == mStarts.size();
        std::size_t const nextChange = lastGroup ? 0 : mFirstChange[g + 1];
        for (std::size_t length = k; length-- > 0;) {
            if (!lastGroup && nextChange >= length) break;
            WriteRow(partStart[length], last, length);
        }
    }
    FinishRows();
}

}  // namespace orx::zsql
