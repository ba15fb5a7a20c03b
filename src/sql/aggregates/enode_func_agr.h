// ENode_Func_Agr: the base of every aggregate function node (COUNT, SUM,
// AVG, MIN, MAX, GROUP_CONCAT, FIRST, LAST, the bit aggregates and the
// statistics). An aggregate is not evaluated per record: the grouped result
// builder hands it the records of the query in group order (SetSelection)
// and then each group as a range of 1-based positions (SetGroup, last 0 or
// last < first: an empty group); the node computes one value for the group
// into Result, and the typed accessors answer that kept value whatever
// record they are asked for.
//
// Every aggregate walks its group through one walker (ForEachPosition),
// which evaluates the argument at each position into one value holder and
// drops NULLs and, with DISTINCT, values met before in the group (a set of
// the values seen, so the group's order does not matter). Each aggregate
// only says what it does with one value and what the group's result is, so
// NULL and empty-group handling cannot differ between the aggregates.
//
// A selection item 0 stands for a row of an outer join without a record of
// the argument's table: the argument is NULL there. Over a join whose
// argument reads several joined tables, the items are join rows and the
// argument is evaluated at record 0 after the join row's record ids are
// handed to it (SetSelectionOverJoin).
//
// ORDER BY inside the call (GROUP_CONCAT, FIRST, LAST) walks the group's
// positions in the order of its keys, equal keys in the group's order, each
// position kept (duplicates too); NULL keys first ascending and last
// descending unless NULLS FIRST or NULLS LAST says otherwise. It cannot be
// written with DISTINCT (xFeatureError 0xA000 "ORDER_BY mixed with
// DISTINCT").
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "expressions/functions/enode_func.h"
#include "sql/aggr_func_info.h"
#include "sql/nodes/enode_agr.h"
#include "sql/query/node_order_by_elem.h"
#include "zshared/containers/array_set.h"
#include "zshared/strings/i_collator.h"
#include "zshared/values/i_value.h"

namespace orx {
class I_TableStorage_Join;
}

namespace orx::zsql {

// Orders values by their own comparison, or texts by a collator; the
// DISTINCT set and the GROUP BY sort use it. Neither side is NULL.
struct ValueLess {
    I_Collator* collator = nullptr;
    bool operator()(smart_ptr<I_Value> const& a, smart_ptr<I_Value> const& b) const {
        if (collator) return CollatedLess(*collator, *a, *b);
        return a->Compare(*b) < 0;
    }
    static bool CollatedLess(I_Collator& collator, I_Value const& a, I_Value const& b);
};

// The collator of a text field's own collation that the argument reads,
// else null: the holder of its values compares them by code units, where
// the field takes texts its collator ties ('a' and 'A' ignoring case) as
// one value.
I_Collator* FieldCollatorOf(I_ENode& argument);

// The numbers of an aggregate's first argument at every position of its
// selection (position p at index p - 1), read once by the grouped result
// builder for all the aggregates of one argument: the walks of the groups
// then read no field.
struct ArgumentNumbers {
    bool integer = false;  // llong_val numbers, else double_val ones
    std::vector<long long> integers;
    std::vector<double> reals;
    std::vector<unsigned char> nulls;
};

// The argument's value at the record into the holder, NULL marked.
void AssignToValueOf(I_Value* holder, I_ENode& argument, RecID id);
// The same where the caller knows whether the argument is a BLOB operand
// (IsBlobOperand): a writer of many rows asks once, not at every value.
void AssignToValueOf(I_Value* holder, I_ENode& argument, RecID id, bool blob);
// A nullable value that holds the node's values without cutting them
// (texts without a length limit), made without evaluating the node.
smart_ptr<I_Value> MakeValueHolder(I_ENode& node);

class ENode_Func_Agr : public ENode_Func {
public:
    // COUNT(*): no argument.
    ENode_Func_Agr(bool distinct, String argText);
    // One argument of the given kind.
    ENode_Func_Agr(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText);
    // Two arguments (COVAR, CORR).
    ENode_Func_Agr(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, bool distinct, std::uint32_t kind,
                   String argText);
    // The copy of a tree: the written state; what preparation and the groups
    // filled starts empty.
    ENode_Func_Agr(ENode_Func_Agr const& other);
    ~ENode_Func_Agr() override;

    // ---- I_ENode
    bool is_const() const override { return false; }
    bool get_IsAggregative() const override { return true; }
    // (first, last) positions in the selection; last 0 or below first: empty.
    void SetGroup(std::uint32_t first, std::uint32_t last) override;
    void SetSelection(smart_ptr<ArraySet> selection) override;
    void SetSelection2(smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    // The length of the group's value; before a group is computed, a bound
    // of at least kUncomputedLength.
    std::uint32_t define_length(RecID id) override;
    static constexpr std::uint32_t kUncomputedLength = 40;
    std::uint32_t GetLengthType() override { return 2; }
    std::uint32_t max_length(RecID id) override { return define_length(id); }
    smart_ptr<I_Value> toValue() override;
    // Prepares the arguments; an aggregate inside an argument is refused
    // (xSyntaxOrAccessSQLError 0x42509).
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    // A result that is one of the argument's values (MIN, MAX, FIRST, LAST
    // of an enumeration) is of the argument's enumeration.
    smart_ptr<I_Type> get_CustomType() const override;

    // ---- ENode_Func
    std::uint32_t get_Family() const override { return kFamilyAggregation; }
    // The function line, then "Distinct" or "All" one level deeper.
    void DumpSelf(I_OStream& stream) override;

    // ---- ENode_Func_Agr
    bool get_Distinct() const { return mDistinct; }
    std::uint32_t get_Kind() const { return mKind; }
    String const& get_ArgText() const { return mArgText; }
    // ORDER BY written inside the call; null when none.
    void put_OrderBy(smart_ptr<OrderByList> orderBy) { mOrderBy = std::move(orderBy); }
    OrderByList* get_OrderBy() const { return mOrderBy.get(); }
    // Whether the first argument is a number that the walks may take from
    // numbers read ahead (not over a join storage); as integers or reals.
    virtual bool get_NumbersMayBeReadAhead(bool& integer) const;
    // The first argument's numbers at the selection's positions; null:
    // read at each walk. Given after SetSelection.
    void put_Numbers(std::shared_ptr<ArgumentNumbers const> numbers) { mNumbers = std::move(numbers); }
    // The value of the last group computed; null before the first.
    I_Value* get_Result() const { return mResult.get(); }
    // Computes the current group's value into Result and sets the null flag.
    virtual void CalculateValue() = 0;

protected:
    // The records (or join rows) of the positions first..last of the group.
    std::uint32_t GroupSize() const { return mGroupLast >= mGroupFirst ? mGroupLast - mGroupFirst + 1 : 0; }
    // The positions of the group in the order of ORDER BY inside the call
    // (the group's own order without one), into mWalk.
    void OrderGroup();
    bool GroupIsEmpty() const { return mGroupLast == 0 || mGroupLast < mGroupFirst; }
    // Calls step(value) for the argument's value at each position of the
    // group, in order: NULL values are passed over unless withNulls, and
    // with DISTINCT every value met before in the group. The value is the
    // walker's holder, valid for the call only.
    template <class Step>
    void ForEachValue(std::uint32_t argument, bool withNulls, Step&& step);
    // The same walk for a numeric first argument read as T (long long
    // through llong_val, double through double_val), without value objects.
    template <class T, class Step>
    void ForEachNumber(Step&& step);
    // Whether the first argument reads as a signed integer or as a double
    // without loss (not an unsigned 64-bit value, not money).
    bool ArgumentIsInteger() const;
    bool ArgumentIsReal() const;
    // Calls visit(position) for the positions of the group in walk order.
    template <class Visit>
    void ForEachPosition(Visit&& visit);
    // The same for the two arguments together (pairs where either is NULL
    // passed over).
    template <class Step>
    void ForEachPair(Step&& step);
    // The record id at which the argument reads the position's row: the
    // selection's item (0: no record there), or 0 after the join row was
    // handed to the argument.
    RecID BindPosition(I_ENode& argument, std::uint32_t position, bool second);
    // A holder for the argument's values, made once per preparation.
    I_Value* Holder(std::uint32_t argument);
    // Stores the group's result: value (kept), or NULL of the column's
    // kind when value is null.
    void SetResult(smart_ptr<I_Value> value);
    void SetNullResult();
    // The result's bytes (a BLOB argument's holder keeps them); false for NULL.
    bool ReadResultBytes(std::string& bytes);
    // The field type of a result that follows the argument (MIN, MAX,
    // FIRST, LAST): the argument field's type (record ids and object ids
    // as integers), else the expression's column type; always nullable.
    std::uint32_t ArgumentFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const;

    bool mDistinct = false;
    std::uint32_t mKind = 0;
    String mArgText;
    smart_ptr<ArraySet> mSelection;
    smart_ptr<ArraySet> mSelection2;
    smart_ptr<I_TableStorage_Join> mJoinStorage;
    smart_ptr<I_TableStorage_Join> mJoinStorage2;
    std::uint32_t mGroupFirst = 0;
    std::uint32_t mGroupLast = 0;
    smart_ptr<I_Value> mResult;
    smart_ptr<OrderByList> mOrderBy;
    // ORDER BY prepared: each key with its direction and NULL place.
    struct OrderKey {
        smart_ptr<I_ENode> key;
        bool descending;
        bool nullsFirst;
    };
    std::vector<OrderKey> mOrderKeys;
    std::vector<std::uint32_t> mWalk;
    std::shared_ptr<ArgumentNumbers const> mNumbers;

private:
    RecID BindJoinRow(I_ENode& argument, I_TableStorage_Join& join, RecID row);

    smart_ptr<I_Value> mHolders[2];
    std::set<smart_ptr<I_Value>, ValueLess> mSeen;
};

template <class Step>
void ENode_Func_Agr::ForEachValue(std::uint32_t argument, bool withNulls, Step&& step) {
    if (GroupIsEmpty() || get_ChildCount() < argument) return;
    I_ENode& arg = *Arg(argument);
    I_Value* holder = Holder(argument);
    if (!holder) return;
    bool const second = argument == 2;
    mSeen = decltype(mSeen)(ValueLess{mDistinct ? FieldCollatorOf(arg) : nullptr});
    ForEachPosition([&](std::uint32_t p) {
        RecID const id = BindPosition(arg, p, second);
        bool missing = id == 0 && !(second ? mJoinStorage2 : mJoinStorage);
        if (missing) {
            holder->put_IsNull(true);
        } else {
            AssignToValueOf(holder, arg, id);
        }
        if (holder->get_IsNull()) {
            if (withNulls) step(*holder);
            return;
        }
        if (mDistinct && !mSeen.insert(holder->Clone(true)).second) return;
        step(*holder);
    });
    mSeen.clear();
}

template <class Visit>
void ENode_Func_Agr::ForEachPosition(Visit&& visit) {
    if (GroupIsEmpty()) return;
    if (mOrderKeys.empty()) {
        for (std::uint32_t p = mGroupFirst; p <= mGroupLast; ++p) visit(p);
        return;
    }
    OrderGroup();
    for (std::uint32_t p : mWalk) visit(p);
}

template <class T, class Step>
void ENode_Func_Agr::ForEachNumber(Step&& step) {
    if (GroupIsEmpty() || get_ChildCount() < 1) return;
    I_ENode& arg = *Arg(1);
    std::unordered_set<T> seen;
    constexpr bool kReals = std::is_same_v<T, double>;
    // Every NaN one value, as GROUP BY and DISTINCT take them: a set of
    // doubles finds none equal to another.
    bool nanMet = false;
    auto firstMet = [&](T x) {
        if constexpr (kReals)
            if (std::isnan(x)) return !std::exchange(nanMet, true);
        return seen.insert(x).second;
    };
    if (ArgumentNumbers const* numbers = mNumbers.get(); numbers && numbers->integer != kReals) {
        T const* values;
        if constexpr (kReals)
            values = numbers->reals.data();
        else
            values = numbers->integers.data();
        unsigned char const* nulls = numbers->nulls.data();
        auto take = [&](std::uint32_t p) {
            if (nulls[p - 1]) return;
            T const x = values[p - 1];
            if (mDistinct && !firstMet(x)) return;
            step(x);
        };
        if (mOrderKeys.empty() && !mDistinct) {
            for (std::uint32_t p = mGroupFirst; p <= mGroupLast; ++p)
                if (!nulls[p - 1]) step(values[p - 1]);
            return;
        }
        ForEachPosition(take);
        return;
    }
    ForEachPosition([&](std::uint32_t p) {
        RecID const id = BindPosition(arg, p, false);
        if (id == 0 && !mJoinStorage) return;
        T x;
        if constexpr (std::is_same_v<T, double>)
            x = arg.double_val(id);
        else
            x = arg.llong_val(id);
        if (arg.is_null()) return;
        if (mDistinct && !firstMet(x)) return;
        step(x);
    });
}

template <class Step>
void ENode_Func_Agr::ForEachPair(Step&& step) {
    if (GroupIsEmpty() || get_ChildCount() < 2) return;
    I_ENode& a = *Arg(1);
    I_ENode& b = *Arg(2);
    I_Value* x = Holder(1);
    I_Value* y = Holder(2);
    if (!x || !y) return;
    for (std::uint32_t p = mGroupFirst; p <= mGroupLast; ++p) {
        RecID const ia = BindPosition(a, p, false);
        if (ia == 0 && !mJoinStorage) continue;
        AssignToValueOf(x, a, ia);
        if (x->get_IsNull()) continue;
        RecID const ib = BindPosition(b, p, true);
        if (ib == 0 && !mJoinStorage2) continue;
        AssignToValueOf(y, b, ib);
        if (y->get_IsNull()) continue;
        step(*x, *y);
    }
}

// The node is an aggregate (directly, not inside an expression).
ENode_Func_Agr* AsAggregate(I_ENode* node);

}  // namespace orx::zsql
