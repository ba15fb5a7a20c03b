// The placeholder node.
#include "sql/enode_const_bind.h"

#include "expressions/dump_helpers.h"
#include "expressions/environment.h"
#include "kernel/errors/exceptions.h"
#include "sql/sql_environment.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/value_category.h"

namespace orx::zsql {

// The node starts without a type; PrepareBindingValue gives it one once a value is there to take
// it from.
ENode_Const_Bind::ENode_Const_Bind(std::uint32_t number) : ENode_Const(kNodeNone), mNumber(number) {}

// The type fields of the base are copied but mValue and mBindings stay null, so the first
// preparation of the copy cannot match mValue and types the node afresh.
ENode_Const_Bind::ENode_Const_Bind(ENode_Const_Bind const& other)
    : I_Unknown(), ENode_Const(other), I_SqlNode(), mNumber(other.mNumber) {}

void* ENode_Const_Bind::QueryInterface(unsigned int iid) const {
    // The cast to I_SqlNode comes before the change to void*, because that base sits at its own
    // address within the object and the caller casts the raw pointer straight back to I_SqlNode.
    if (iid == I_SqlNode::kIID) return static_cast<I_SqlNode*>(const_cast<ENode_Const_Bind*>(this));
    return ENode_Const::QueryInterface(iid);
}

// Built from the number alone, so unlike a copy through the constructor above, the clone carries
// no type from the values bound here.
smart_ptr<I_Node> ENode_Const_Bind::Clone() { return smart_ptr<I_Node>(new ENode_Const_Bind(mNumber)); }

smart_ptr<I_SqlNode> ENode_Const_Bind::CloneSQL() { return smart_ptr<I_SqlNode>(new ENode_Const_Bind(mNumber)); }

smart_ptr<I_ENode> ENode_Const_Bind::Preprocess(Environment* env) {
    // The list is kept, not the value, so a later read finds whatever stands at this number by
    // then. A null environment leaves no list, and the next call throws 0x7004.
    mBindings = env ? env->get_Values() : nullptr;
    PrepareBindingValue();
    return nullptr;
}

void ENode_Const_Bind::PreprocessSql(SqlEnvironment& env) { Preprocess(&env); }

void ENode_Const_Bind::PrepareBindingValue() {
    if (!mBindings || mBindings->get_Count() == 0) throw xDynamicSQLError(0x7004, "no values are bound");
    // Numbers count from 1: with two values bound, 1 and 2 pass while 0 and 3 throw 0x7001. The
    // check must come before get_ItemAt.
    if (mNumber == 0 || mNumber > mBindings->get_Count()) throw xDynamicSQLError(0x7001);
    smart_ptr<I_Value> const& value = mBindings->get_ItemAt(mNumber);
    if (!value) throw xDynamicSQLError(0x7001);
    // Read before the early return below, since a value object that was bound before may have
    // become null or stopped being null.
    mIsNull = value->get_IsNull();
    std::uint32_t const category = value->get_Category();
    // A text or bytes bound anew into the same value object may be longer.
    if (category == vcStringType || category == vcBinaryType) mMaxLength = value->get_Length();
    // The same object keeps the type it gave the node; only a different one goes through the
    // switch.
    if (value == mValue) return;
    switch (category) {
        case vcIntegerType:
        case vcUIntegerType:
            mNodeType = kNodeInt;
            put_ResultType(kInt);
            // An unsigned 64-bit value past the signed range reads as its
            // bits: the node says they are unsigned.
            put_ResultValueType(value->get_Type() == kTypeULLong ? kTypeULLong : 0);
            break;
        case vcRealType:
        case vcMoneyType:
            mNodeType = kNodeDouble;
            put_ResultType(kDouble);
            break;
        case vcStringType:
        case vcBinaryType:
            mNodeType = kNodeString;
            put_ResultType(kString);
            mLengthType = 1;
            break;
        case vcDateType:
            // Dates and times are integer nodes too; only the result type tells them from plain
            // numbers.
            mNodeType = kNodeInt;
            put_ResultType(kDate);
            break;
        case vcTimeType:
            mNodeType = kNodeInt;
            put_ResultType(kTime);
            break;
        case vcDateTimeType:
            mNodeType = kNodeInt;
            put_ResultType(kDateTime);
            break;
        case vcArrayType:
            mNodeType = kNodeArray;
            put_ResultType(kArray);
            break;
        default: throw xDynamicSQLError(0x7001);
    }
    // Set last, so that a category refused above is not remembered as typed and the next read
    // throws again.
    mValue = value;
}

int ENode_Const_Bind::long_val(RecID) {
    // Every reader prepares first: this picks up a rebound value and guarantees that mValue is not
    // null in the next line.
    PrepareBindingValue();
    return mValue->get_Medium();
}

long long ENode_Const_Bind::llong_val(RecID) {
    PrepareBindingValue();
    return mValue->get_LLong();
}

double ENode_Const_Bind::double_val(RecID) {
    PrepareBindingValue();
    return mValue->get_Double();
}

char16_t* ENode_Const_Bind::str_val(RecID, char16_t* buffer, int length) {
    PrepareBindingValue();
    // A text value writes no more than it is asked: straight into the room.
    if (buffer && length > 0 && mValue->get_Category() == vcStringType)
        return mValue->get_String(buffer, length - 1);
    // Any other through a String, so the caller's room is the only bound on what is written.
    String text = mValue->get_String(length > 0 ? length - 1 : 0);
    // One place is held back for the terminator: a length of 10 asks the value for at most 9
    // characters.
    return CopyTextToBuffer(text.c_str(), static_cast<std::uint32_t>(text.length()), buffer, length);
}

std::unique_ptr<String> ENode_Const_Bind::str_val(RecID, int limit) {
    PrepareBindingValue();
    return std::make_unique<String>(mValue->get_String(limit));
}

std::uint32_t ENode_Const_Bind::max_length(RecID id) {
    // Refreshes mMaxLength before the base class answers.
    PrepareBindingValue();
    return ENode_Const::max_length(id);
}

std::uint32_t ENode_Const_Bind::get_TextBound() {
    // Where PrepareBindingValue would throw, this answers kNoTextBound, so it can be asked before
    // the node is prepared.
    if (!mBindings || mNumber == 0 || mNumber > mBindings->get_Count()) return kNoTextBound;
    smart_ptr<I_Value> const& value = mBindings->get_ItemAt(mNumber);
    if (!value || value->get_Category() != vcStringType) return kNoTextBound;
    return value->get_Length();
}

smart_ptr<I_Value> ENode_Const_Bind::toValue() {
    PrepareBindingValue();
    // The caller shares the object with the bindings; changing it changes what this node reads
    // next.
    return mValue;
}

void ENode_Const_Bind::DumpSelf(I_OStream& stream) {
    print(stream, "ENode_Const_Bind");
    stream.IndentRight();
    print(stream, static_cast<int>(mNumber));
    stream.IndentLeft();
}

}  // namespace orx::zsql
