#include "sql/query/enode_qexpr.h"

#include "expressions/constants/enode_text.h"
#include "expressions/dump_helpers.h"
#include "expressions/make_enode_const.h"
#include "expressions/node_bytes.h"
#include "fields/blob/blob_bytes.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/assign_to_value.h"
#include "schema/i_type.h"
#include "sql/data_change/node_insert.h"
#include "sql/statement_runs.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

ENode_QExpr::ENode_QExpr(smart_ptr<Node_QueryExpr> query) : ZSQL_NodePredicateImp(std::move(query)) {}

ENode_QExpr::ENode_QExpr(ENode_QExpr const& other) : ENode(other), ZSQL_NodePredicateImp(other) {}

void ENode_QExpr::Dump(I_OStream& stream) {
    print(stream, "QueryNode");
    stream.IndentRight();
    DumpSubquery(stream);
    stream.IndentLeft();
}

namespace {

// A BLOB answer is a constant of its bytes (null: NULL): the column's
// value is a chain number, which no constant holds.
smart_ptr<I_ENode> BytesConstant(std::string const* bytes) {
    std::string const hex =
        bytes ? DataToHexString(reinterpret_cast<std::uint8_t const*>(bytes->data()), bytes->size()) : std::string();
    smart_ptr<I_ENode> node(new ENode_HexStr(hex.c_str()));
    if (!bytes) node->put_IsNull(true);
    return node;
}

}  // namespace

smart_ptr<I_Type> ENode_QExpr::get_CustomType() const { return mValue ? mValue->get_CustomType() : ENode::get_CustomType(); }

bool ENode_QExpr::get_IsOfNoType() const {
    if (ENode::get_IsOfNoType()) return true;
    Node_QueryExpr const* query = get_Query();
    return mValue && query && query->get_ColumnIsBareNull(1);
}

bool ENode_QExpr::get_KeepsValueThroughRun() const {
    return !get_IsCorrelated() && !mBytes && !get_SequenceDrawingColumn() && !get_RoutineCallingColumn();
}

smart_ptr<I_ENode> ENode_QExpr::Preprocess(Environment* env) {
    PrepareSubquery(env);
    if (get_ColumnCount() != 1) throw xCardinalitySQLError(0x21503);
    mEmpty = nullptr;
    mValue = nullptr;
    mBytes = false;
    // A column that draws from a sequence tells its type without a run: a
    // run would take a value that no execution shows.
    // So does one that calls a stored routine: the run would call it once
    // more than the statement does, and its writes would stay.
    I_ENode* column = get_SequenceDrawingColumn();
    if (!column) column = get_RoutineCallingColumn();
    smart_ptr<I_Value> empty = column ? EmptyValueOf(*column) : nullptr;
    // Bytes keep their own path through the run below.
    if (column && !(empty && IsBlobLike(empty->get_Type()))) {
        mEmpty = empty;
        if (mEmpty) mValue = make_enode_const(smart_ptr<I_Value const>(mEmpty.get()));
        return nullptr;
    }
    // One run tells the column's type (the values come at each run).
    smart_ptr<I_Cursor> cursor;
    {
        StPreparationRun preparing;
        cursor = RunSubquery(0);
    }
    if (cursor) {
        if (cursor->get_FieldCount() != 1) throw xCardinalitySQLError(0x21503);
        mBytes = IsBlobOrPicture(*cursor->get_FieldEx(1));
        if (mBytes) {
            mEmpty = internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 0);
            mValue = BytesConstant(nullptr);
        } else if (smart_ptr<I_Value> v = cursor->get_FieldEx(1)->get_Value()) {
            mEmpty = EmptyValueLike(*v);
            mValue = make_enode_const(smart_ptr<I_Value const>(mEmpty.get()));
        }
    }
    cursor = nullptr;
    ForgetSubquery();
    return nullptr;
}

I_ENode& ENode_QExpr::Refresh(RecID id) {
    // Correlated through an indexed key: the one record read, no run.
    if (I_ENode* shown = get_IsCorrelated() && mEmpty ? get_ProbeShown() : nullptr) {
        RecID found[2] = {0, 0};
        bool answered = false;
        std::size_t const rows = ProbeRecords(id, found, 2, answered);
        if (answered && mBytes) {
            if (rows > 1) throw xCardinalitySQLError(0x21000);
            std::string bytes;
            bool const found1 = rows == 1 && ReadNodeBytes(*shown, found[0], bytes);
            mValue = BytesConstant(found1 ? &bytes : nullptr);
            return *mValue;
        }
        if (answered) {
            if (rows > 1) throw xCardinalitySQLError(0x21000);
            smart_ptr<I_Value> v = mEmpty->Clone(false);
            if (rows == 1) {
                AssignToValue(v.get(), shown, found[0], true);
                v->put_IsNull(shown->is_null());
            } else {
                v->put_IsNull(true);
            }
            mValue = make_enode_const(smart_ptr<I_Value const>(v.get()));
            return *mValue;
        }
    }
    if (!get_ResultKnown() || !mValue) {
        try {
            Answer(id);
        } catch (...) {
            // A run that fails answers nothing: read again, it runs again
            // (and fails again), where the last answer would stand for it.
            ForgetSubquery();
            throw;
        }
    }
    if (!mValue) throw xSyntaxOrAccessSQLError(0x42000);
    return *mValue;
}

void ENode_QExpr::Answer(RecID id) {
    smart_ptr<I_Cursor> cursor = RunSubquery(id);
    if (!cursor) throw xSyntaxOrAccessSQLError(0x42000);
    if (cursor->get_FieldCount() != 1) throw xCardinalitySQLError(0x21503);
    RecID const rows = cursor->get_RecordCount();
    if (rows > 1) throw xCardinalitySQLError(0x21000);
    if (mBytes) {
        std::string bytes;
        bool const found1 = rows == 1 && cursor->FirstRecord() && ReadBlobBytes(*cursor->get_FieldEx(1), bytes);
        mValue = BytesConstant(found1 ? &bytes : nullptr);
        return;
    }
    smart_ptr<I_Value> v;
    if (rows == 1 && cursor->FirstRecord()) {
        smart_ptr<I_Value> cell = cursor->get_FieldEx(1)->get_Value();
        if (cell) v = cell->Clone(true);
    }
    if (!v && mEmpty) v = mEmpty->Clone(false);
    if (v && rows == 0) v->put_IsNull(true);
    if (v) mValue = make_enode_const(smart_ptr<I_Value const>(v.get()));
}

std::uint32_t ENode_QExpr::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    if (!mValue) return 0;
    std::uint32_t type = mValue->DefineFieldParameters(flags, maxLength);
    // The column's room, not the last answer's length.
    if (mEmpty && mEmpty->get_MaxChars() > maxLength) maxLength = mEmpty->get_MaxChars();
    // No row gives NULL, whatever the column.
    flags |= 1;
    // An integer answer is shown as a signed 64-bit one, which would turn
    // the unsigned 64-bit column's top half negative.
    if (mEmpty && mEmpty->get_Type() == kTypeULLong && type == kTypeLLong) return kTypeULLong;
    return type;
}

int ENode_QExpr::long_val(RecID id) {
    I_ENode& v = Refresh(id);
    int r = v.long_val(0);
    mIsNull = v.is_null();
    return r;
}

long long ENode_QExpr::llong_val(RecID id) {
    I_ENode& v = Refresh(id);
    long long r = v.llong_val(0);
    mIsNull = v.is_null();
    return r;
}

double ENode_QExpr::double_val(RecID id) {
    I_ENode& v = Refresh(id);
    double r = v.double_val(0);
    mIsNull = v.is_null();
    return r;
}

char16_t* ENode_QExpr::str_val(RecID id, char16_t* buffer, int length) {
    I_ENode& v = Refresh(id);
    char16_t* r = v.str_val(0, buffer, length);
    mIsNull = v.is_null();
    return r;
}

std::unique_ptr<String> ENode_QExpr::str_val(RecID id, int limit) {
    I_ENode& v = Refresh(id);
    std::unique_ptr<String> r = v.str_val(0, limit);
    mIsNull = v.is_null();
    return r;
}

smart_ptr<I_ValueVariant> ENode_QExpr::variant_val(RecID id) {
    I_ENode& v = Refresh(id);
    smart_ptr<I_ValueVariant> r = v.variant_val(0);
    mIsNull = v.is_null();
    return r;
}

smart_ptr<I_Value> ENode_QExpr::toValue() {
    // The answer of this execution, run now when it is not known yet (a
    // correlated one has no enclosing record here: its last answer).
    if (!get_IsCorrelated()) return Refresh(0).toValue();
    return mValue ? mValue->toValue() : nullptr;
}

std::uint32_t ENode_QExpr::max_length(RecID id) { return Refresh(id).max_length(0); }
std::uint32_t ENode_QExpr::define_length(RecID id) { return Refresh(id).define_length(0); }
std::uint32_t ENode_QExpr::GetBytes(RecID id) { return Refresh(id).GetBytes(0); }

}  // namespace orx::zsql
