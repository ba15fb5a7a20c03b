/*
 * Common base of the aggregate nodes: it binds the arguments to the records of a group, keeps the
 * computed value and answers the node's value reads from it. A run starts with Preprocess, which
 * refuses nested aggregates and clears the state of an earlier run; then a selection is set, and
 * SetGroup computes one range after another. SetResult and SetNullResult store a group's value,
 * and until one of them has run the value readers throw. The readers ignore their record id, since
 * the value belongs to the group and not to a record. BindPosition turns a group position into a
 * record id, or loads a joined row into the argument.
 */
#include "sql/aggregates/enode_func_agr.h"

#include <algorithm>

#include "expressions/constants/enode_enum.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/node_bytes.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/assign_to_value.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_type.h"
#include "storage/tables/i_table_storage_join.h"
#include "values/value_enum.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/mem_ptr.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql {

// Asks on each call whether the argument is a BLOB operand; a loop over many records can ask once
// and use the overload that takes the answer.
void AssignToValueOf(I_Value* holder, I_ENode& argument, RecID id) {
    AssignToValueOf(holder, argument, id, IsBlobOperand(argument));
}

void AssignToValueOf(I_Value* holder, I_ENode& argument, RecID id, bool blob) {
    if (blob) {
        // A BLOB's holder keeps its bytes (the field's value is a chain number).
        std::string bytes;
        // A false answer is stored as NULL, which keeps it apart from a BLOB of zero bytes.
        if (ReadNodeBytes(argument, id, bytes))
            holder->put_String(bytes.data(), bytes.data() + bytes.size());
        else
            holder->put_IsNull(true);
        return;
    }
    // The value's null flag is the node's, whatever the value held before.
    holder->put_IsNull(false);
    AssignToValue(holder, &argument, id, false);
    // is_null takes no record id, so it can only speak of the value read last; it has to be asked
    // after AssignToValue, or it would answer for the record before.
    holder->put_IsNull(argument.is_null());
}

// Makes a nullable value of a type that can hold what the node yields. Types not held as
// themselves are mapped first: a BLOB or picture becomes kTypeVarBinary, which takes the bytes
// AssignToValueOf puts there, and a record id becomes kTypeULong.
smart_ptr<I_Value> MakeValueHolder(I_ENode& node) {
    std::uint16_t flags = 0;
    std::uint32_t length = 0;
    std::uint32_t type = node.DefineFieldParameters(flags, length);
    if (type == kTypeRecID || type == kTypeObjectPtr) type = kTypeULong;
    if (type == kTypeOID) type = kTypeLLong;
    if (type == kTypeBLOB || type == kTypePicture) type = kTypeVarBinary;
    smart_ptr<I_Value> value;
    // Stays null for other types, and also when no enumeration is found for the node; an
    // enumerated type then goes through the general CreateValue call below.
    smart_ptr<I_Type_Enumerated> const enumeration =
        type == kTypeEnum8 || type == kTypeEnum16 ? EnumerationOf(node) : nullptr;
    if (type == kTypeString || type == kTypeVarChar || type == kTypeText)
        value = internal::CreateValue_Text(internal::kValueNullable, nullptr, false);
    // An enumeration's value of its type, whose text is the identifier.
    else if (enumeration)
        value = CreateEnumValue(enumeration, type == kTypeEnum16, true);
    else if (type != 0)
        value = internal::CreateValue(type, internal::kValueNullable);
    // Type 0, or a type the factory makes nothing for, falls back to text.
    if (!value) value = internal::CreateValue_Text(internal::kValueNullable, nullptr, false);
    return value;
}

// The texts stay in locals because the collator gets bare pointers into them. Texts the collation
// counts as equal are less in neither direction, so an ordered container treats them as one value.
bool ValueLess::CollatedLess(I_Collator& collator, I_Value const& a, I_Value const& b) {
    String const x = a.get_String(), y = b.get_String();
    int err = 0;
    return collator.compare(x.c_str(), x.length(), y.c_str(), y.length(), err) < 0;
}

// Null unless the argument itself is a string field whose collator has an implementation behind
// it. An expression over such a field is another node class and gives null too, so callers need a
// comparison that works without a collator.
I_Collator* FieldCollatorOf(I_ENode& argument) {
    auto* field = dynamic_cast<ENode_StringField*>(&argument);
    I_Collator* collator = field ? field->DefineUsedCollator() : nullptr;
    return collator && collator->get_Imp() ? collator : nullptr;
}

// A list shared by two aggregates stays shared in the copy of the tree.
smart_ptr<OrderByList> CopyOrderBy(OrderByList* source) {
    if (!source) return nullptr;
    smart_ptr<OrderByList> copy(new OrderByList(source->get_Count() > 4 ? source->get_Count() : 4, kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) {
        Node_Select_OrderBy_Elem* item = source->get_ItemAt(i).get();
        // A null item is copied as a null entry, so the copy keeps the count and the positions of
        // the source; Preprocess throws when it meets one.
        smart_ptr<I_Node> made = item ? item->Clone() : nullptr;
        copy->AddItem(smart_ptr<Node_Select_OrderBy_Elem>(dynamic_cast<Node_Select_OrderBy_Elem*>(made.get())));
    }
    return copy;
}

ENode_Func_Agr* AsAggregate(I_ENode* node) { return dynamic_cast<ENode_Func_Agr*>(node); }

ENode_Func_Agr::ENode_Func_Agr(bool distinct, String argText)
    : mDistinct(distinct), mKind(kAgrCountStar), mArgText(std::move(argText)) {
    put_Family(kFamilyAggregation);
}

ENode_Func_Agr::ENode_Func_Agr(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText)
    : ENode_Func(std::move(arg)), mDistinct(distinct), mKind(kind), mArgText(std::move(argText)) {
    put_Family(kFamilyAggregation);
}

ENode_Func_Agr::ENode_Func_Agr(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, bool distinct, std::uint32_t kind,
                               String argText)
    : ENode_Func(std::move(arg1), std::move(arg2)), mDistinct(distinct), mKind(kind), mArgText(std::move(argText)) {
    put_Family(kFamilyAggregation);
}

// Takes over what the statement says, not what a run has produced: result, holders, selections and
// prepared sort keys stay behind, so the copy needs its own Preprocess and selection.
ENode_Func_Agr::ENode_Func_Agr(ENode_Func_Agr const& other)
    : ENode_Func(other),
      mDistinct(other.mDistinct),
      mKind(other.mKind),
      mArgText(other.mArgText),
      mOrderBy(CopyOrderBy(other.mOrderBy.get())) {}

ENode_Func_Agr::~ENode_Func_Agr() = default;

// Both ends belong to the range. The value is computed at once, so the selection has to be set
// before this call.
void ENode_Func_Agr::SetGroup(std::uint32_t first, std::uint32_t last) {
    mGroupFirst = first;
    mGroupLast = last;
    CalculateValue();
}

// Ids of a plain selection are table record ids, so a join storage left from before must go, or
// BindPosition would take them for join rows. Numbers read ahead belong to the old selection and
// are dropped as well.
void ENode_Func_Agr::SetSelection(smart_ptr<ArraySet> selection) {
    mSelection = std::move(selection);
    mJoinStorage = nullptr;
    mNumbers = nullptr;
}

// The numbers read ahead stay, since they are those of the first argument.
void ENode_Func_Agr::SetSelection2(smart_ptr<ArraySet> selection) {
    mSelection2 = std::move(selection);
    mJoinStorage2 = nullptr;
}

void ENode_Func_Agr::SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) {
    mJoinStorage = std::move(join);
    mSelection = std::move(selection);
    mNumbers = nullptr;
}

// On true, integer tells which kind of number to read: true for integers, false for doubles. A
// join is refused because its rows have to be bound into the argument one by one.
bool ENode_Func_Agr::get_NumbersMayBeReadAhead(bool& integer) const {
    if (mJoinStorage || get_ChildCount() < 1) return false;
    integer = ArgumentIsInteger();
    return integer || ArgumentIsReal();
}

void ENode_Func_Agr::SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) {
    mJoinStorage2 = std::move(join);
    mSelection2 = std::move(selection);
}

// The row is a row of the join, not a record of a table. It is read as one id per join column, and
// the argument's fields get these ids. The 0 returned is therefore no sign of a missing record;
// callers must look at the join storage before they treat 0 as none.
RecID ENode_Func_Agr::BindJoinRow(I_ENode& argument, I_TableStorage_Join& join, RecID row) {
    MemPtr<unsigned int> ids(join.get_ColumnCount());
    join.GoTo(row);
    join.Read(ids.get());
    argument.Set_JoinMixedFields_Values(&ids);
    return 0;
}

RecID ENode_Func_Agr::BindPosition(I_ENode& argument, std::uint32_t position, bool second) {
    // A second argument without a selection of its own reads the first one's records. The join
    // storage is chosen by the same test, so that ids and storage belong together.
    ArraySet* selection = second && mSelection2 ? mSelection2.get() : mSelection.get();
    I_TableStorage_Join* join = second && mSelection2 ? mJoinStorage2.get() : mJoinStorage.get();
    // Without a selection the positions are the record ids of the table.
    RecID const item = selection ? selection->get_ItemAt(position) : position;
    if (join) return BindJoinRow(argument, *join, item);
    return item;
}

// Created at first use for the argument's type and reused for later records until Preprocess drops
// it. Arguments count from 1; null comes back when the node has fewer children than asked for.
I_Value* ENode_Func_Agr::Holder(std::uint32_t argument) {
    smart_ptr<I_Value>& holder = mHolders[argument == 2 ? 1 : 0];
    if (!holder && get_ChildCount() >= argument) holder = MakeValueHolder(*Arg(argument));
    return holder.get();
}

void ENode_Func_Agr::SetResult(smart_ptr<I_Value> value) {
    if (!value) {
        SetNullResult();
        return;
    }
    mResult = std::move(value);
    mIsNull = mResult->get_IsNull();
}

// A value left by an earlier group is flagged in place, not replaced, so another pointer to the
// same object sees it turn NULL as well.
void ENode_Func_Agr::SetNullResult() {
    // The kept value stays of the column's kind, NULL.
    if (!mResult) {
        std::uint16_t flags = 0;
        std::uint32_t length = 0;
        std::uint32_t type = DefineFieldParameters(flags, length);
        if (type == kTypeString || type == kTypeVarChar || type == kTypeText)
            mResult = internal::CreateValue_String(internal::kValueNullable, length ? length : 1, nullptr, false);
        else
            mResult = internal::CreateValue(type, internal::kValueNullable);
        // A type the factory makes nothing for still gets a value object, because the readers take
        // a missing one as not computed.
        if (!mResult) mResult = internal::CreateValue(kTypeLLong, internal::kValueNullable);
    }
    mResult->put_IsNull(true);
    mIsNull = true;
}

namespace {

// A NULL result has a value object too, so a null pointer here means that no group has been
// computed since Preprocess.
void CheckComputed(I_Value const* result) {
    if (!result) throw xSyntaxOrAccessSQLError(0x42512);
}

}  // namespace

// Returns false for NULL and leaves bytes as they were. Binary values are copied byte for byte,
// anything else is given as UTF-8 text.
bool ENode_Func_Agr::ReadResultBytes(std::string& bytes) {
    CheckComputed(mResult.get());
    if (mIsNull || mResult->get_IsNull()) return false;
    if (mResult->get_Category() == vcBinaryType)
        bytes.assign(mResult->begin(), mResult->get_Length());
    else
        bytes = mResult->get_String(-1).toUtf8();
    return true;
}

int ENode_Func_Agr::long_val(RecID) {
    CheckComputed(mResult.get());
    if (mIsNull) return 0;
    return static_cast<int>(mResult->get_LLong());
}

long long ENode_Func_Agr::llong_val(RecID) {
    CheckComputed(mResult.get());
    if (mIsNull) return 0;
    // The bits are kept and the sign is lost: 18446744073709551615 comes back as -1, so the caller
    // has to know that the value is unsigned.
    if (mResult->get_Type() == kTypeULLong) return static_cast<long long>(mResult->get_ULLong());
    return mResult->get_LLong();
}

double ENode_Func_Agr::double_val(RecID) {
    CheckComputed(mResult.get());
    if (mIsNull) return 0;
    // Converting from the unsigned value keeps results above 9223372036854775807 positive.
    if (mResult->get_Type() == kTypeULLong) return static_cast<double>(mResult->get_ULLong());
    return mResult->get_Double();
}

// Returns the place of the terminating zero, so a caller can go on writing there. With length 4
// the text "abcdef" is cut to "abc" and buffer + 3 comes back. Without room for even the zero
// nothing is written.
char16_t* ENode_Func_Agr::str_val(RecID, char16_t* buffer, int length) {
    CheckComputed(mResult.get());
    if (!buffer || length <= 0) return buffer;
    if (mIsNull) {
        buffer[0] = 0;
        return buffer;
    }
    String text = mResult->get_String();
    int const n = std::min<int>(static_cast<int>(text.length()), length - 1);
    for (int i = 0; i < n; ++i) buffer[i] = text.c_str()[i];
    buffer[n] = 0;
    return buffer + n;
}

// A null pointer stands for NULL, which keeps it apart from an empty text. A negative limit means
// no cut.
std::unique_ptr<String> ENode_Func_Agr::str_val(RecID, int limit) {
    CheckComputed(mResult.get());
    if (mIsNull) return nullptr;
    auto text = std::make_unique<String>(mResult->get_String());
    if (limit >= 0 && static_cast<int>(text->length()) > limit) *text = String(text->c_str(), limit);
    return text;
}

std::uint32_t ENode_Func_Agr::define_length(RecID) {
    // Before any group is computed (an expression over the aggregate asks
    // while it is prepared): room for a number's text, or for a value of
    // the argument, which MIN, MAX and the like answer.
    if (!mResult) {
        std::uint32_t const argument = get_ChildCount() > 0 ? Arg(1)->max_length(0) : 0;
        return std::max<std::uint32_t>(argument, kUncomputedLength);
    }
    return mIsNull ? 0 : mResult->get_Length();
}

smart_ptr<I_Value> ENode_Func_Agr::toValue() {
    // The caller gets its own copy, since the next group may replace the kept value or flag it
    // NULL.
    if (mResult) return mResult->Clone(true);
    return ENode_Func::toValue();
}

smart_ptr<I_ENode> ENode_Func_Agr::Preprocess(Environment* env) {
    // The test runs before and after the children are preprocessed: first for a nested aggregate
    // as written, then for one that came in when preprocessing put another node in a child's
    // place.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (Arg(i)->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42509);
    ENode_Func::Preprocess(env);
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (Arg(i)->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42509);
    mOrderKeys.clear();
    if (mOrderBy && mOrderBy->get_Count() > 0) {
        if (mDistinct) throw xFeatureError(0xA000, "ORDER_BY mixed with DISTINCT");
        for (std::uint32_t i = 1; i <= mOrderBy->get_Count(); ++i) {
            Node_Select_OrderBy_Elem* item = mOrderBy->get_ItemAt(i).get();
            std::uint32_t number = 0;
            String const name = item ? item->get_ColumnName(number) : String();
            // Inside a call a key names a field; a column number names nothing.
            if (!item || name.isEmpty()) throw xFieldError(0x8050b, String() << number);
            smart_ptr<I_ENode> key = CopyChild(item->get_Item());
            // A null answer means the node stays as it is; otherwise the answer takes its place.
            // The test for aggregates has to follow, so that it sees the final node.
            if (smart_ptr<I_ENode> replacement = key->Preprocess(env)) key = replacement;
            if (key->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42509);
            bool const descending = item->get_Order() == kOrderDescending;
            // Where the statement does not say, NULLs come first in ascending order and last in
            // descending order.
            bool const nullsFirst = item->get_Nulls() == kNullsUnwritten ? !descending : item->get_Nulls() == kNullsFirst;
            mOrderKeys.push_back({key, descending, nullsFirst});
        }
    }
    // Holders fit the argument's former type, and selections, join storages and numbers belong to
    // the former run. With the result cleared too, the value readers throw until a group is
    // computed again.
    mHolders[0] = nullptr;
    mHolders[1] = nullptr;
    mResult = nullptr;
    mSelection = nullptr;
    mSelection2 = nullptr;
    mJoinStorage = nullptr;
    mJoinStorage2 = nullptr;
    mNumbers = nullptr;
    return nullptr;
}

bool ENode_Func_Agr::ArgumentIsInteger() const {
    if (get_ChildCount() < 1) return false;
    I_ENode const& arg = *Arg(1);
    // An unsigned 64-bit argument is no integer here, as its upper half does not fit a long long.
    // Its result type is kInt, so ArgumentIsReal refuses it too and its numbers are not read
    // ahead.
    return arg.get_ResultType() == kInt && !ReadsAsUnsigned64(arg);
}

bool ENode_Func_Agr::ArgumentIsReal() const { return get_ChildCount() >= 1 && Arg(1)->get_ResultType() == kDouble; }

// Fills mWalk with the group's positions in the order of the call's own ORDER BY, or in selection
// order without one. The keys are evaluated once per position before the sort, since a comparison
// sort looks at them repeatedly and each evaluation has to bind the node to its record.
void ENode_Func_Agr::OrderGroup() {
    mWalk.clear();
    if (GroupIsEmpty()) return;
    for (std::uint32_t p = mGroupFirst; p <= mGroupLast; ++p) mWalk.push_back(p);
    if (mOrderKeys.empty() || mWalk.size() < 2) return;
    // The keys of every position, position by position.
    std::size_t const k = mOrderKeys.size();
    // Key j of the i-th position lies at i * k + j: with two keys, the second key of i = 3 is
    // element 7.
    std::vector<smart_ptr<I_Value>> keys(mWalk.size() * k);
    for (std::size_t j = 0; j < k; ++j) {
        I_ENode& node = *mOrderKeys[j].key;
        smart_ptr<I_Value> holder = MakeValueHolder(node);
        for (std::size_t i = 0; i < mWalk.size(); ++i) {
            RecID const id = BindPosition(node, mWalk[i], false);
            // Outside a join, id 0 is no record and its keys count as NULL. Over a join
            // BindPosition answers 0 for good rows as well, hence the second test.
            if (id == 0 && !mJoinStorage)
                holder->put_IsNull(true);
            else
                AssignToValueOf(holder.get(), node, id);
            // One holder serves all positions, so a copy is stored; otherwise each entry would
            // show the value read last.
            keys[i * k + j] = holder->Clone(true);
        }
    }
    std::vector<std::uint32_t> order(mWalk.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is stable, so positions with equal keys keep their order in the selection.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t j = 0; j < k; ++j) {
            I_Value const& x = *keys[a * k + j];
            I_Value const& y = *keys[b * k + j];
            bool const xn = x.get_IsNull(), yn = y.get_IsNull();
            if (xn || yn) {
                if (xn == yn) continue;
                // Two NULLs tie and leave the decision to the next key. With a single NULL, x goes
                // first exactly when its being NULL agrees with nullsFirst: x NULL and nullsFirst
                // false gives false, so x goes behind. The descending flag plays no part, as
                // nullsFirst already accounts for it.
                return xn == mOrderKeys[j].nullsFirst;
            }
            int const c = x.Compare(y);
            if (c != 0) return mOrderKeys[j].descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<std::uint32_t> walk(mWalk.size());
    // order holds indexes into mWalk, not positions: for the group 5 to 7 the order 2, 0, 1 gives
    // the walk 7, 5, 6.
    for (std::size_t i = 0; i < order.size(); ++i) walk[i] = mWalk[order[i]];
    mWalk.swap(walk);
}

std::uint32_t ENode_Func_Agr::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    std::uint32_t const type = ENode_Func::DefineFieldParameters(flags, maxLength);
    flags = 1;
    return type;
}

smart_ptr<I_Type> ENode_Func_Agr::get_CustomType() const {
    std::uint16_t flags = 0;
    std::uint32_t length = 0;
    // Type 0 for a node without children leads to the return below, before Arg(1) would be read.
    std::uint32_t const type = get_ChildCount() == 0 ? 0 : DefineFieldParameters(flags, length);
    if (type != kTypeEnum8 && type != kTypeEnum16) return ENode_Func::get_CustomType();
    // The argument's enumeration is passed on only when the result's own type is an enumerated
    // one; an aggregate with another result type leaves at the return above.
    smart_ptr<I_Type_Enumerated> const enumeration = EnumerationOf(*Arg(1));
    if (!enumeration) return ENode_Func::get_CustomType();
    return smart_ptr<I_Type>(static_cast<I_Type*>(enumeration->QueryInterface(IID_I_Type)));
}

// Gives the argument's type as a result type. A plain field is asked directly for its stored type
// and length, any other expression through its own DefineFieldParameters. For a field, record ids,
// OIDs and object pointers are mapped as in MakeValueHolder, but BLOB and picture types stay as
// they are.
std::uint32_t ENode_Func_Agr::ArgumentFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    flags = 1;
    if (get_ChildCount() == 0) return kTypeLLong;
    I_ENode* arg = Arg(1);
    if (auto* field = dynamic_cast<ENode_Field*>(arg)) {
        if (I_FieldEx* f = field->get_Field()) {
            std::uint32_t type = f->get_Type();
            if (type == kTypeRecID) type = kTypeULong;
            if (type == kTypeOID) type = kTypeLLong;
            if (type == kTypeObjectPtr) type = kTypeULong;
            maxLength = f->get_MaxLength();
            return type;
        }
    }
    std::uint32_t const type = arg->DefineFieldParameters(flags, maxLength);
    // The call above may have written the argument's own flags, so they are set again.
    flags = 1;
    return type;
}

void ENode_Func_Agr::DumpSelf(I_OStream& stream) {
    ENode_Func::DumpSelf(stream);
    stream.IndentRight();
    stream.WriteIndent();
    stream.put(mDistinct ? "Distinct\n" : "All\n", -1);
    stream.IndentLeft();
}

}  // namespace orx::zsql
