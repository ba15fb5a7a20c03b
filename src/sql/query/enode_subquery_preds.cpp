#include "sql/query/enode_subquery_preds.h"

#include <algorithm>

#include "expressions/constants/enode_enum.h"
#include "expressions/dump_helpers.h"
#include "expressions/environment.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/field_cell_run.h"
#include "expressions/functions/enode_func.h"
#include "expressions/make_enode_const.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/assign_to_value.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "sql/nodes/predicate_factories.h"
#include "sql/query/node_query_select.h"
#include "sql/query/row_comparison.h"
#include "tables/column_run.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

void PrepareChildren(ENode_Pred& node, Environment* env) {
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> child = node.get_Child(i))
            if (smart_ptr<I_ENode> replacement = child->Preprocess(env)) node.ReplaceChild(i, replacement);
}

namespace {

using SubqueryRow = std::vector<smart_ptr<I_ENode>>;

// The result's rows as constants; a NULL cell stays none (a constant would
// hold the type's zero). A result of another degree than `columns` is
// refused, unless `columns` is 0.
std::vector<SubqueryRow> ReadRows(I_Cursor* cursor, std::uint32_t columns) {
    if (!cursor) throw xSyntaxOrAccessSQLError(0x42000);
    std::uint16_t const n = cursor->get_FieldCount();
    if (columns != 0 && n != columns) throw xCardinalitySQLError(0x21503);
    std::vector<SubqueryRow> rows;
    for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) {
        SubqueryRow row;
        for (std::uint16_t i = 1; i <= n; ++i) {
            smart_ptr<I_Value> v = cursor->get_FieldEx(i)->get_Value();
            row.push_back(v && !v->get_IsNull() ? make_enode_const(smart_ptr<I_Value const>(v->Clone(true).get()))
                                                : nullptr);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The one column of a result, every row read as one run: false, the
// cursor standing where it was, where its values are not kept as bytes (the
// caller then reads the rows one by one). `prototype`: a value of the
// column's type. A result of more columns is refused as ReadRows refuses it.
bool ReadColumn(I_Cursor* cursor, ColumnRun& column, smart_ptr<I_Value const>& prototype) {
    if (!cursor) throw xSyntaxOrAccessSQLError(0x42000);
    if (cursor->get_FieldCount() != 1) throw xCardinalitySQLError(0x21503);
    I_FieldEx* const field = cursor->get_FieldEx(1);
    smart_ptr<I_Value> const value = field ? field->get_Value() : nullptr;
    if (!value) return false;
    prototype = smart_ptr<I_Value const>(value->Clone(true).get());
    column.Clear();
    if (!cursor->FirstRecord()) return true;
    std::vector<ColumnRun> runs;
    if (cursor->ReadRun(0xFFFFFFFFu, runs) == 0 || runs.size() != 1) return false;
    column = std::move(runs.front());
    // A run may end before the last row (a row its computation leaves to
    // the row path): the rest follows, a row the run does not take read
    // by its value.
    while (cursor->NextRecord()) {
        if (cursor->ReadRun(0xFFFFFFFFu, runs) == 0) column.Append(*field->get_Value());
        else column.Extend(runs.front());
    }
    return true;
}

// Two non-NULL cells in their shared type: kCmpLess, kCmpEqual, kCmpGreater
// or kCmpNotComparable.
std::uint32_t CompareCells(I_ENode* a, I_ENode* b, I_Collator* collator, SharedTypeReading& kept) {
    bool isNull = false;
    std::uint32_t const c = CompareConstantsInSharedType(a, b, collator, isNull, kept);
    return isNull ? kCmpNotComparable : c;
}

bool HasNull(SubqueryRow const& row) {
    for (auto const& cell : row)
        if (!cell) return true;
    return false;
}

}  // namespace

// ---- a query alone

ENode_Pred_OverQuery::ENode_Pred_OverQuery(smart_ptr<Node_QueryExpr> query, char const* name)
    : ZSQL_NodePredicateImp(std::move(query)) {
    put_Name(name);
}

ENode_Pred_OverQuery::ENode_Pred_OverQuery(ENode_Pred_OverQuery const& other)
    : ENode_Pred(other), ZSQL_NodePredicateImp(other) {}

void ENode_Pred_OverQuery::DumpSelf(I_OStream& stream) {
    ENode_Pred::DumpSelf(stream);
    stream.IndentRight();
    DumpSubquery(stream);
    stream.IndentLeft();
}

smart_ptr<I_ENode> ENode_Pred_OverQuery::Preprocess(Environment* env) {
    PrepareSubquery(env);
    return nullptr;
}

// ---- a row against a query's rows

ENode_Pred_RowOverQuery::ENode_Pred_RowOverQuery(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query)
    : ENode_Pred(std::move(row)), ZSQL_NodePredicateImp(std::move(query)) {}

ENode_Pred_RowOverQuery::ENode_Pred_RowOverQuery(ENode_Pred_RowOverQuery const& other)
    : ENode_Pred(other),
      ZSQL_NodePredicateImp(other),
      mTestedCollators(other.mTestedCollators),
      mColumnCollators(other.mColumnCollators),
      mDatabaseCollator(other.mDatabaseCollator) {}

smart_ptr<I_ENode> ENode_Pred_RowOverQuery::Preprocess(Environment* env) {
    if (get_ChildCount() == 0) throw xSyntaxOrAccessSQLError(0x42000);
    PrepareChildren(*this, env);
    PrepareSubquery(env);
    if (get_ColumnCount() != get_ChildCount()) throw xCardinalitySQLError(0x21503);
    mTestedCollators.clear();
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        I_ENode* const child = Arg(i);
        // A constant has no field's rule to oppose the query's column's.
        mTestedCollators.push_back(child && !child->is_const() ? child->DefineUsedCollator() : nullptr);
    }
    // Where the tested value is a constant, the query's column's field
    // gives the rule, as a field beside a constant does; where it opposes
    // the tested value's, neither holds.
    mColumnCollators.assign(get_ChildCount(), nullptr);
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (I_ENode* const column = get_ColumnExpression(i); column && !column->is_const())
            mColumnCollators[i - 1u] = column->DefineUsedCollator();
    mDatabaseCollator = env ? env->get_Collator() : nullptr;
    return nullptr;
}

I_Collator* ENode_Pred_RowOverQuery::CollatorOf(std::size_t column) const {
    I_Collator* const tested = column < mTestedCollators.size() ? mTestedCollators[column] : nullptr;
    I_Collator* const read = column < mColumnCollators.size() ? mColumnCollators[column] : nullptr;
    // Two rules that differ leave the database's (the system's where it
    // names none), as an equality of the two fields has.
    if (tested || read) {
        I_Collator* const shared = OperandsCollator(tested, read);
        return shared ? shared : mDatabaseCollator;
    }
    return mDatabaseCollator ? mDatabaseCollator : get_Collator();
}

void ENode_Pred_RowOverQuery::Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) {
    put_JoinRow(row);
    ENode_Pred::Set_JoinMixedFields_Values(row);
}

SharedTypeReading& ENode_Pred_RowOverQuery::ReadingOf(std::size_t column) {
    if (column >= mReadings.size()) mReadings.resize(column + 1);
    return mReadings[column];
}

bool ENode_Pred_RowOverQuery::Fill(RecID id) {
    if (get_ResultKnown()) return false;
    mRows = ReadRows(RunSubquery(id).get(), get_ChildCount());
    return true;
}

ENode_Pred_RowOverQuery::Row ENode_Pred_RowOverQuery::Tested(RecID id) {
    Row tested;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        smart_ptr<I_ENode> child = get_Child(i);
        smart_ptr<I_Value> v = child ? GetValue(child.get(), id) : nullptr;
        if (!v || child->is_null()) {
            tested.push_back(nullptr);
            continue;
        }
        // An enumeration field's value stays of its type (its number alone
        // would read a text beside it as a number, not as the identifier
        // it names).
        if (smart_ptr<I_Type_Enumerated> type = EnumerationOf(*child); type && child->get_ResultType() == I_ENode::kInt)
            tested.push_back(smart_ptr<I_ENode>(new ENode_Enum(type, v->get_ULong())));
        else
            tested.push_back(make_enode_const(smart_ptr<I_Value const>(v.get())));
    }
    return tested;
}

// ---- EXISTS

int ENode_Pred_Exists::long_val(RecID id) {
    mIsNull = false;
    if (get_ResultKnown()) return mExists ? 1 : 0;
    if (get_IsCorrelated()) {
        bool answered = false;
        bool const any = ProbeAnyRecord(id, answered);
        if (answered) return any ? 1 : 0;
    }
    smart_ptr<I_Cursor> cursor = RunSubquery(id);
    if (!cursor) throw xSyntaxOrAccessSQLError(0x42000);
    mExists = cursor->get_RecordCount() != 0;
    return mExists ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_Exists::Preprocess(Environment* env) {
    mTested = nullptr;
    mTestedMade = false;
    mKeySet = nullptr;
    mKeySetReads = 0;
    return ENode_Pred_OverQuery::Preprocess(env);
}

bool ENode_Pred_Exists::get_LooksUpValues() {
    if (!get_IsCorrelated()) return false;
    if (!mTestedMade) {
        mTestedMade = true;
        // Values of a field that compare as the equality compares them:
        // integers (not the unsigned 64-bit ones) and reals.
        I_FieldEx* const field = get_ProbeOuterField();
        std::uint32_t const type = field ? field->get_Type() : 0;
        bool const plain = field && !field->get_IsMethod() &&
                           ((IsIntegerFieldType(type) && type != kTypeULLong) || type == kTypeFloat ||
                            type == kTypeDouble);
        if (plain) mTested = smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, field, kTriggerRefNone).get());
    }
    return mTested != nullptr;
}

ValueLookupSet* ENode_Pred_Exists::TakeValues(RecID) {
    if (!get_LooksUpValues()) return nullptr;
    std::uint64_t reads = 0;
    // The walk asks a chunk of records at a time.
    std::unordered_set<long long> const* keys = ProbeKeys(FieldCellRun::kChunk, reads);
    I_FieldEx* const key = get_ProbeKey();
    smart_ptr<I_Value> const own = keys && key ? key->get_Value() : nullptr;
    if (!own) return nullptr;
    if (!mKeySet || mKeySetReads != reads) {
        // The keys as cells of the key field's type, as IN over its
        // column would hold them.
        smart_ptr<I_Value> cell = own->Clone(false);
        ColumnRun run;
        std::size_t more = keys->size();
        for (long long k : *keys) {
            cell->put_LLong(k);
            run.Append(*cell, --more);
        }
        if (!mKeySet) mKeySet = std::make_unique<ValueLookupSet>();
        mKeySet->Reset(std::move(run), smart_ptr<I_Value const>(own->Clone(false).get()));
        mKeySetReads = reads;
    }
    return mKeySet.get();
}

// ---- UNIQUE

int ENode_Pred_Unique::long_val(RecID id) {
    mIsNull = false;
    if (get_ResultKnown()) return mUnique ? 1 : 0;
    std::vector<SubqueryRow> rows = ReadRows(RunSubquery(id).get(), 0);
    // Rows holding a NULL equal no row; the others, in order, are unique
    // when no two neighbours are equal.
    std::erase_if(rows, HasNull);
    I_Collator* const collator = get_Collator();
    // The cells of a column are constants of its type: one reading a column.
    std::vector<SharedTypeReading> readings(rows.empty() ? 0 : rows.front().size());
    auto readingOf = [&readings](std::size_t k) -> SharedTypeReading& { return readings[k]; };
    // Two rows are the same when no pair of theirs is distinct: a NaN is one
    // value there (after every number, which keeps the sort an order), as
    // IS NOT DISTINCT FROM takes it. A value of no order with itself (a
    // variant) makes its row distinct from every other, as a NULL does.
    auto cellOrder = [&](I_ENode* a, I_ENode* b, std::size_t k) {
        return DistinctnessOrder(CompareCells(a, b, collator, readingOf(k)), a, b, 0);
    };
    std::erase_if(rows, [&](SubqueryRow const& row) {
        for (std::size_t k = 0; k < row.size(); ++k)
            if (cellOrder(row[k].get(), row[k].get(), k) != kCmpEqual) return true;
        return false;
    });
    auto order = [&](SubqueryRow const& a, SubqueryRow const& b) {
        for (std::size_t k = 0; k < a.size(); ++k) {
            std::uint32_t const c = cellOrder(a[k].get(), b[k].get(), k);
            if (c == kCmpLess) return true;
            if (c != kCmpEqual) return false;
        }
        return false;
    };
    std::sort(rows.begin(), rows.end(), order);
    mUnique = true;
    for (std::size_t i = 1; i < rows.size() && mUnique; ++i) {
        bool equal = true;
        for (std::size_t k = 0; k < rows[i].size() && equal; ++k)
            equal = cellOrder(rows[i - 1][k].get(), rows[i][k].get(), k) == kCmpEqual;
        if (equal) mUnique = false;
    }
    return mUnique ? 1 : 0;
}

// ---- MATCH

ENode_Pred_Match::ENode_Pred_Match(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query, bool unique,
                                   std::uint32_t kind)
    : ENode_Pred_RowOverQuery(std::move(row), std::move(query)), mUnique(unique), mKind(kind) {
    put_Name("MATCH");
}

ENode_Pred_Match::ENode_Pred_Match(ENode_Pred_Match const& other)
    : ENode_Pred_RowOverQuery(other), mUnique(other.mUnique), mKind(other.mKind) {}

ENode_Pred_Row_Match::ENode_Pred_Row_Match(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query,
                                           bool unique, std::uint32_t kind)
    : ENode_Pred_Match(std::move(row), std::move(query), unique, kind) {
    put_Name("Row_Match");
}

void ENode_Pred_Match::DumpSelf(I_OStream& stream) {
    ENode_Pred::DumpSelf(stream);
    stream.IndentRight();
    DumpSubquery(stream);
    if (mUnique) print(stream, 1, "mUnique");
    if (mKind != 0) print(stream, static_cast<int>(mKind), "mMatch");
    stream.IndentLeft();
}

int ENode_Pred_Match::long_val(RecID id) {
    mIsNull = false;
    Row const tested = Tested(id);
    std::size_t nulls = 0;
    for (auto const& cell : tested)
        if (!cell) ++nulls;
    // The NULLs of the tested row alone decide, or leave the search to do.
    if (mKind == kMatchSimple ? nulls > 0 : nulls == tested.size()) return 1;
    if (mKind == kMatchFull && nulls > 0) return 0;
    Fill(id);
    std::size_t matches = 0;
    for (auto const& row : mRows) {
        bool equal = true;
        for (std::size_t k = 0; k < tested.size() && equal; ++k)
            if (tested[k])
                equal = row[k] && CompareCells(tested[k].get(), row[k].get(), CollatorOf(k), ReadingOf(k)) == kCmpEqual;
        if (equal && ++matches > (mUnique ? 1u : 0u)) break;
    }
    return (mUnique ? matches == 1 : matches > 0) ? 1 : 0;
}

// ---- comparisons with the rows of a subquery

ENode_Pred_Subquery_Cmp::ENode_Pred_Subquery_Cmp(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query,
                                                 std::uint32_t op, EQuantifier quantifier, bool negated)
    : ENode_Pred_RowOverQuery(std::move(row), std::move(query)), mOp(op), mQuantifier(quantifier), mNot(negated) {
    put_Name(quantifier == kOne                          ? "Row_Cmp"
             : op == kPredEqual && quantifier == kAny ? "Pred_In_Subq"
                                                      : "Pred_Quantified_Subq");
}

ENode_Pred_Subquery_Cmp::ENode_Pred_Subquery_Cmp(ENode_Pred_Subquery_Cmp const& other)
    : ENode_Pred_RowOverQuery(other), mOp(other.mOp), mQuantifier(other.mQuantifier), mNot(other.mNot) {}

void ENode_Pred_Subquery_Cmp::DumpSelf(I_OStream& stream) {
    ENode_Pred::DumpSelf(stream);
    stream.IndentRight();
    if (mNot) print(stream, 1, "mIsNot");
    String text(RowComparisonText(mOp));
    text << (mQuantifier == kAll ? " ALL" : mQuantifier == kAny ? " ANY" : "");
    print(stream, text);
    DumpSubquery(stream);
    stream.IndentLeft();
}

ETruthValue ENode_Pred_Subquery_Cmp::CompareRow(Row const& tested, Row const& row) {
    return CompareRows(mOp, row.size(), [&](std::size_t k, bool countNulls) {
        PairOrder p;
        p.nulls = (tested[k] ? 0u : 1u) + (row[k] ? 0u : 1u);
        if (p.nulls == 0) {
            bool isNull = false;
            p.order = CompareConstantsInSharedType(tested[k].get(), row[k].get(), CollatorOf(k), isNull, ReadingOf(k));
            if (isNull) p.nulls = 1;
            else if (countNulls) p.order = DistinctnessOrder(p.order, tested[k].get(), row[k].get(), 0);
        }
        return p;
    });
}

ETruthValue ENode_Pred_Subquery_Cmp::Quantified(Row const& tested) {
    if (mQuantifier == kOne) {
        // A row compared with a query's row: the query must give exactly one.
        if (mRows.empty()) throw xCardinalitySQLError(0x21506);
        if (mRows.size() > 1) throw xCardinalitySQLError(0x21507);
        return CompareRow(tested, mRows.front());
    }
    // ANY: a true row decides; ALL: a false one; else an unknown row makes the answer unknown.
    ETruthValue const deciding = mQuantifier == kAny ? kTruthTrue : kTruthFalse;
    bool unknown = false;
    for (auto const& row : mRows) {
        ETruthValue const t = CompareRow(tested, row);
        if (t == deciding) return t;
        if (t == kTruthUnknown) unknown = true;
    }
    if (unknown) return kTruthUnknown;
    return mQuantifier == kAny ? kTruthFalse : kTruthTrue;
}

bool ENode_Pred_Subquery_Cmp::IsSetLookup() const {
    if (get_IsCorrelated() || get_ChildCount() == 0) return false;
    return (mOp == kPredEqual && mQuantifier == kAny) || (mOp == kPredNotEqual && mQuantifier == kAll);
}

ETruthValue ENode_Pred_Subquery_Cmp::LookedUp(RecID id) {
    using Answer = ValueLookupSet::Answer;
    switch (mSet->Find(Arg(1), id, CollatorOf(0))) {
        case Answer::kFound: return mQuantifier == kAny ? kTruthTrue : kTruthFalse;
        case Answer::kMissing: return mQuantifier == kAny ? kTruthFalse : kTruthTrue;
        case Answer::kUnknown: return kTruthUnknown;
        case Answer::kNotServed: break;
    }
    // Values read as a run are compared one by one as constants.
    if (mRows.empty())
        for (smart_ptr<I_ENode> const& cell : mSet->Cells()) mRows.push_back(Row{cell});
    return Quantified(Tested(id));
}

// = ANY over the rows kept as a set; <> ALL is its negation.
ETruthValue ENode_Pred_Subquery_Cmp::RowLookedUp(RecID id) {
    using Answer = SubqueryRowSet::Answer;
    bool const any = mQuantifier == kAny;
    mTestedNodes.clear();
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) mTestedNodes.push_back(Arg(i));
    mCollators.clear();
    for (std::size_t k = 0; k < mTestedNodes.size(); ++k) mCollators.push_back(CollatorOf(k));
    switch (mRowSet->Find(mTestedNodes, id, mCollators)) {
        case Answer::kFound: return any ? kTruthTrue : kTruthFalse;
        case Answer::kMissing: return any ? kTruthFalse : kTruthTrue;
        case Answer::kUnknown: return kTruthUnknown;
        case Answer::kNotServed: break;
    }
    return Quantified(Tested(id));
}

void ENode_Pred_Subquery_Cmp::FillSet(RecID id) {
    if (get_ChildCount() == 1 && IsSetLookup()) {
        // A run of the column's bytes spares a value and a constant a row.
        if (get_ResultKnown()) return;
        smart_ptr<I_Cursor> const cursor = RunSubquery(id);
        if (!mSet) mSet = std::make_unique<ValueLookupSet>();
        mRows.clear();
        mColumn.clear();
        ColumnRun column;
        smart_ptr<I_Value const> prototype;
        if (ReadColumn(cursor.get(), column, prototype)) {
            mSet->Reset(std::move(column), std::move(prototype));
            return;
        }
        mRows = ReadRows(cursor.get(), 1);
        mColumn.reserve(mRows.size());
        for (auto const& row : mRows) mColumn.push_back(row.front());
        mSet->Reset(&mColumn);
        return;
    }
    if (!Fill(id) || !IsSetLookup()) return;
    if (!mRowSet) mRowSet = std::make_unique<SubqueryRowSet>();
    mRowSet->Reset(&mRows, get_ChildCount());
}

ValueLookupSet* ENode_Pred_Subquery_Cmp::TakeValues(RecID id) {
    if (!get_LooksUpValues()) return nullptr;
    FillSet(id);
    return mSet.get();
}

int ENode_Pred_Subquery_Cmp::long_val(RecID id) {
    FillSet(id);
    // The tested row, read once for this record.
    ETruthValue result;
    if (!IsSetLookup()) result = Quantified(Tested(id));
    else if (get_ChildCount() == 1) result = mSet ? LookedUp(id) : Quantified(Tested(id));
    else result = mRowSet ? RowLookedUp(id) : Quantified(Tested(id));
    if (result == kTruthUnknown) {
        mIsNull = true;
        return 0;
    }
    mIsNull = false;
    bool value = result == kTruthTrue;
    return (mNot ? !value : value) ? 1 : 0;
}

}  // namespace orx::zsql
