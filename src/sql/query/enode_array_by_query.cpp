/*
 * Runs a subquery and collects its single column into one ENode_Array, which then answers for the
 * expression. Preprocess comes first: it prepares the subquery and makes one run, so that the type
 * getters have an array to ask. Afterwards each value getter goes through Refresh, which runs the
 * query again or hands back the kept array, and then passes the request on to that array.
 */
#include "sql/query/enode_array_by_query.h"

#include "expressions/dump_helpers.h"
#include "expressions/make_enode_const.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/query/copy_node.h"
#include "zshared/values/i_value_variant.h"

namespace orx::zsql {

ENode_Array_By_Query::ENode_Array_By_Query(smart_ptr<Node_QueryExpr> query, smart_ptr<OrderByList> orderBy)
    : ZSQL_NodePredicateImp(std::move(query)), mOrderBy(std::move(orderBy)) {}

// The array of the last run is not copied, so a copy has no item type until it runs the query
// itself.
ENode_Array_By_Query::ENode_Array_By_Query(ENode_Array_By_Query const& other)
    : ENode(other), ZSQL_NodePredicateImp(other), mOrderBy(CopyNodeList(other.mOrderBy.get())) {}

void ENode_Array_By_Query::Dump(I_OStream& stream) {
    print(stream, "ENode_Array_By_Query");
    stream.IndentRight();
    DumpSubquery(stream);
    stream.IndentLeft();
}

smart_ptr<I_ENode> ENode_Array_By_Query::Preprocess(Environment* env) {
    if (!get_Query()) throw xZSQL_Semantic(0x55502, "Empty query expression");
    // The order must reach the query before PrepareSubquery prepares it. A null or empty list
    // leaves the query as it is.
    if (mOrderBy && mOrderBy->get_Count() > 0) get_Query()->SetOrderBy(mOrderBy);
    PrepareSubquery(env);
    // One run tells the items' type (the items come at each run).
    mArray = nullptr;
    Refresh(0);
    // The trial run's result must not stand for an execution's, so it is forgotten; mArray stays,
    // and the type getters go on answering from it.
    ForgetSubquery();
    return nullptr;
}

ENode_Array& ENode_Array_By_Query::Refresh(RecID id) {
    // A known result is not enough by itself: Preprocess clears mArray, and a copy starts without
    // one, so either case forces a run.
    if (!get_ResultKnown() || !mArray) {
        smart_ptr<I_Cursor> cursor = RunSubquery(id);
        if (!cursor) throw xSyntaxOrAccessSQLError(0x42000);
        if (cursor->get_FieldCount() != 1) throw xCardinalitySQLError(0x21503);
        smart_ptr<ArgumentList> items(new ArgumentList(10, kOwnItems));
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) {
            smart_ptr<I_Value> cell = cursor->get_FieldEx(1)->get_Value();
            // The field's value changes as the cursor moves, so each item takes its own copy. Only
            // a cell with no value object is skipped; one that holds NULL goes on to
            // make_enode_const.
            smart_ptr<I_Value> v = cell ? cell->Clone(true) : nullptr;
            if (v) items->AddItem(make_enode_const(smart_ptr<I_Value const>(v.get())));
        }
        mArray = smart_ptr<ENode_Array>(new ENode_Array(items));
    }
    return *mArray;
}

std::uint32_t ENode_Array_By_Query::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    if (!mArray) return 0;
    std::uint32_t const type = mArray->DefineFieldParameters(flags, maxLength);
    // The flag is set whatever the array reports. Before the first run the answer is 0, with both
    // output arguments untouched.
    flags |= 1;
    return type;
}

smart_ptr<I_ENode> ENode_Array_By_Query::array_val(RecID id) {
    ENode_Array& a = Refresh(id);
    mIsNull = false;
    return smart_ptr<I_ENode>(a.SmartClone());
}

// The array's items are constants already read for this record, so the array is asked at record 0,
// not at id. Its is_null is read after the value, to tell of this reading; the other value getters
// keep the same order.
int ENode_Array_By_Query::long_val(RecID id) {
    ENode_Array& a = Refresh(id);
    int r = a.long_val(0);
    mIsNull = a.is_null();
    return r;
}

long long ENode_Array_By_Query::llong_val(RecID id) {
    ENode_Array& a = Refresh(id);
    long long r = a.llong_val(0);
    mIsNull = a.is_null();
    return r;
}

double ENode_Array_By_Query::double_val(RecID id) {
    ENode_Array& a = Refresh(id);
    double r = a.double_val(0);
    mIsNull = a.is_null();
    return r;
}

char16_t* ENode_Array_By_Query::str_val(RecID id, char16_t* buffer, int length) {
    ENode_Array& a = Refresh(id);
    char16_t* r = a.str_val(0, buffer, length);
    mIsNull = a.is_null();
    return r;
}

std::unique_ptr<String> ENode_Array_By_Query::str_val(RecID id, int limit) {
    ENode_Array& a = Refresh(id);
    std::unique_ptr<String> r = a.str_val(0, limit);
    mIsNull = a.is_null();
    return r;
}

smart_ptr<I_ValueVariant> ENode_Array_By_Query::variant_val(RecID id) {
    ENode_Array& a = Refresh(id);
    smart_ptr<I_ValueVariant> r = a.variant_val(0);
    mIsNull = a.is_null();
    return r;
}

// Unlike the getters that take a record, this runs nothing: it gives the last run's array, or null
// before there is one.
smart_ptr<I_Value> ENode_Array_By_Query::toValue() { return mArray ? mArray->toValue() : nullptr; }

std::uint32_t ENode_Array_By_Query::define_length(RecID id) { return Refresh(id).define_length(0); }

smart_ptr<ENode> make_enode_array_by_query(smart_ptr<Node_QueryExpr> query, smart_ptr<OrderByList> orderBy) {
    return smart_ptr<ENode>(new ENode_Array_By_Query(std::move(query), std::move(orderBy)));
}

}  // namespace orx::zsql
