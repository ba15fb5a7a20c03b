// The linked-record aggregates.
#include "functions/links/linked_aggregates.h"

#include <string_view>
#include <type_traits>

#include "database/i_database_ex.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/environment.h"
#include "expressions/node_builders.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/number_text.h"
#include "zshared/strings/string_routines.h"

namespace orx {
namespace {

char const kSumHelp[] =
    "Returns the result of an aggregate function, calculated on the T2_FIELD field, for the group of records of "
    "table T2 linked to the current record of table T1 by link T1_T2_LINK_NAME.";
char const kSumArgs[] = "T1_NAME, T1_T2_LINK_NAME, T2_FIELD [,DIRECTION]";

// Null for anything but an unresolved name. Table names and direction words reach these functions
// as such nodes and are read for their text, not evaluated.
ENode_Field_Desc* BareName(I_ENode* node) { return dynamic_cast<ENode_Field_Desc*>(node); }

// The position (from 1) of the last entry of the tables in scope that is
// the table; 0 when none is.
std::uint32_t PositionIn(Environment* env, I_TableEx const* table) {
    // When the conditional makes a temporary pointer, this const reference keeps it alive to the
    // end of the function.
    smart_ptr<Environment::TableList> const& tables = env ? env->get_Tables() : nullptr;
    std::uint32_t found = 0;
    for (std::uint32_t i = 1, n = tables ? tables->get_Count() : 0; i <= n; ++i) {
        TableOrAlias const* entry = tables->get_ItemAt(i).get();
        // The loop does not stop at a match: a table listed at 1 and 3 gives 3.
        if (entry && entry->get_Table() == table) found = i;
    }
    return found;
}

std::uint32_t TablesInScope(Environment* env) {
    smart_ptr<Environment::TableList> const& tables = env ? env->get_Tables() : nullptr;
    return tables ? tables->get_Count() : 0;
}

// A copy of the environment with the table in scope as well.
std::unique_ptr<Environment> WithTable(Environment* env, I_TableEx* table) {
    auto copy = env ? std::make_unique<Environment>(*env) : std::make_unique<Environment>();
    copy->get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(table))));
    return copy;
}

String NameOf(I_TableEx const* table) { return table ? table->get_Name() : String(); }

// Orders by UTF-16 unit without any collation: "Z" (0x5A) comes before "a" (0x61), and a prefix
// before the longer text. The lengths are passed on, so a zero unit does not end the comparison.
int CompareUnits(String const& a, String const& b) {
    std::u16string_view x(a.c_str(), static_cast<std::size_t>(a.length()));
    std::u16string_view y(b.c_str(), static_cast<std::size_t>(b.length()));
    return x.compare(y);
}

// A negative limit means no cut; a null text, which stands for NULL, passes through.
std::unique_ptr<String> Cut(std::unique_ptr<String> text, int limit) {
    if (text && limit >= 0 && text->length() > limit) text->truncate(limit);
    return text;
}

}  // namespace

// ---- ENode_Link ---------------------------------------------------------------------

ENode_Link::ENode_Link() {
    put_Name("LINK");
    put_ArgLimits(1, 2);
    put_Descriptions("arg_table_name [, arg_link_name]", "");
}

// Makes the bare form, which has no arguments and only carries a link. Its direction is fixed as
// the link's table 1 to table 2, whereas the functions choose the sides from their first argument.
ENode_Link::ENode_Link(smart_ptr<I_Link> link) : ENode_Link() {
    mBare = true;
    mLink = std::move(link);
    if (mLink) {
        mTable = mLink->get_Table(1);
        mOpposite = mLink->get_Table(2);
    }
}

// Takes the ids of the current joined row, one per table in scope. With mJoinColumnIndex 2 and the
// row {7, 9}, mJoinRecID becomes 9. Without a row, or with an index outside it, mOverJoin is false
// and the id passed to the value call is used. A 0 inside the row is kept apart from that case by
// mOverJoin.
void ENode_Link::Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) {
    mOverJoin = mJoinColumnIndex != 0 && row != nullptr && row->get() != nullptr && mJoinColumnIndex <= row->count();
    mJoinRecID = mOverJoin ? row->get()[mJoinColumnIndex - 1] : 0;
}

// Always throws, and the callers rely on it: they use the checked pointer right after the call
// without another test.
void ENode_Link::BadArgument(char const* number) const {
    throw xMethodError(0x9050B, get_NodeName(), number);
}

smart_ptr<I_ENode> ENode_Link::Preprocess(Environment* env) {
    // A bare link is resolved when it is made.
    if (mBare) return nullptr;
    // The order matters: the first argument sets mTable, the second needs it to find mOpposite,
    // and the third is looked up in mOpposite. The count check comes before any argument is
    // touched.
    CheckArgCount(get_ChildCount());
    PreprocessFirstParam(env);
    PreprocessSecondParam(env);
    // The counting form has no field argument, so its optional direction is argument 3; in the
    // other functions the field is argument 3 and the direction argument 4.
    if (CountsOnly()) {
        if (get_ChildCount() == 3) PreprocessFourthParam(Arg(3), "3");
        mLinkResultType = kInt;
    } else {
        PreprocessThirdParam(env);
        if (get_ChildCount() == 4) PreprocessFourthParam(Arg(4), "4");
    }
    mResultType = mLinkResultType;
    if (!mCollator && env) mCollator = env->get_Collator();
    // The old length values are cleared and the result type is set before GetLengthType runs, so
    // nothing of an earlier preparation is left when it does.
    mLengthType = 0;
    mMaxLength = 0;
    GetLengthType();
    // Null tells the caller that this node stays in place; a non-null result would replace it.
    return nullptr;
}

// The argument must be a plain name and is looked up as a table of the database. It is never
// preprocessed, since that would try to resolve it as a field.
void ENode_Link::PreprocessFirstParam(Environment* env) {
    ENode_Field_Desc* name = BareName(Arg(1));
    if (!name || name->get_FieldName().isEmpty()) BadArgument("1");
    I_DatabaseEx* db = env ? env->get_Database() : nullptr;
    mTable = db ? db->get_Table(name->get_FieldName()) : nullptr;
    if (!mTable) throw xTableError(0x70503, name->get_FieldName());
    // The position picks T1's id out of a joined row later. With two or more tables in scope and
    // T1 not among them, no id of the row belongs to T1, hence the error. With fewer tables the
    // position is not set here, and the id passed to the value call is taken as T1's.
    if (std::uint32_t position = PositionIn(env, mTable.get())) mJoinColumnIndex = position;
    else if (TablesInScope(env) >= 2)
        throw xFeatureError(0xA000, "Linked function on table which is not mentioned in join");
}

void ENode_Link::PreprocessSecondParam(Environment* env) {
    // Holds the argument by a counted pointer, as node may be changed to a replacement before
    // ReplaceChild puts it into the tree.
    smart_ptr<I_ENode> node(Arg(2));
    ENode_Field_Desc* name = BareName(node.get());
    // A link name is looked for among the links of the tables in scope:
    // T1's are, also when the statement does not name T1.
    if (name && name->get_TableName().isEmpty() && PositionIn(env, mTable.get()) == 0) {
        std::unique_ptr<Environment> wider = WithTable(env, mTable.get());
        if (smart_ptr<I_ENode> replaced = node->Preprocess(wider.get())) node = replaced;
    } else if (!dynamic_cast<ENode_Link*>(node.get())) {
        // A node that is already an ENode_Link skips this step; a copy prepared again has one
        // here, because the first preparation put it there.
        if (smart_ptr<I_ENode> replaced = node->Preprocess(env)) node = replaced;
    }
    smart_ptr<I_Link> link;
    if (auto* bare = dynamic_cast<ENode_Link*>(node.get())) {
        link = bare->mLink;
        if (!link) throw xLinkError(0x81502, "<UNKNOWN>");
    } else if (auto* field = dynamic_cast<ENode_Field*>(node.get())) {
        // An ObjectPtr field is its own link.
        I_FieldEx* f = field->get_Field();
        // A field that offers no I_Link interface leaves link null and is refused just below.
        link = f ? static_cast<I_Link*>(f->QueryInterface(I_Link::kIID)) : nullptr;
        if (!link) BadArgument("2");
        // Wrapped so that argument 2 is an ENode_Link after every successful preparation,
        // whichever form it was written in.
        node = make_enode_link(link);
    } else {
        BadArgument("2");
    }
    ReplaceChild(2, node);
    mLink = link;
    I_TableEx* first = link->get_Table(1);
    I_TableEx* second = link->get_Table(2);
    // A link can be walked from either end: for a link from A to B, naming B as T1 makes A the
    // opposite table. When both ends are the same table, the first test matches and mOpposite is
    // that table too, so only mDirection tells the two ways apart.
    if (mTable.get() == first)
        mOpposite = second;
    else if (mTable.get() == second)
        mOpposite = first;
    else
        throw xLinkError(0x81505, NameOf(mTable.get()), link->get_LinkName());
}

// Resolves a field written with its table name. That table must exist and be the far end of the
// link, which is checked before the field itself is looked up.
smart_ptr<I_ENode> ENode_Link::PreprocessOppositeTable(Environment* env, String const& qualifier, I_ENode* arg) {
    I_DatabaseEx* db = env ? env->get_Database() : nullptr;
    smart_ptr<I_TableEx> named = db ? db->get_Table(qualifier) : nullptr;
    if (!named) throw xTableError(0x70503, qualifier);
    if (named.get() != mOpposite.get()) throw xLinkError(0x81505, qualifier, mLink->get_LinkName());
    // When the statement does not list T2, the name is resolved in a copied environment that does,
    // as the qualifier could not be matched otherwise.
    if (PositionIn(env, mOpposite.get()) != 0) return arg->Preprocess(env);
    std::unique_ptr<Environment> wider = WithTable(env, mOpposite.get());
    return arg->Preprocess(wider.get());
}

// Accepts a plain name, a qualified name or a field node from an earlier preparation. Each ends in
// resolved, which stays null when the name was not found.
void ENode_Link::PreprocessThirdParam(Environment* env) {
    I_ENode* arg = Arg(3);
    ENode_Field_Desc* name = BareName(arg);
    smart_ptr<I_ENode> resolved;
    if (name) {
        if (name->get_TableName().isEmpty()) {
            // A name T2 does not have is this function's error, not an unknown identifier.
            try {
                // Looked up in T2 alone, so a field of the same name in T1 or another table in
                // scope is not taken by mistake.
                resolved = smart_ptr<I_ENode>(name->PreprocessLite(env, mOpposite.get()).get());
            } catch (xException const& e) {
                // Only the unknown-identifier error is swallowed; resolved is then null and the
                // check after the branches throws xFieldError. Other errors go on to the caller.
                if (e.get_ErrorCode() != 0x51500) throw;
            }
        } else
            resolved = PreprocessOppositeTable(env, name->get_TableName(), arg);
    } else if (auto* field = dynamic_cast<ENode_Field*>(arg)) {
        // Prepared before (a copy prepared again): kept when it is T2's.
        if (!field->get_Field() || field->get_Field()->get_TableEx() != mOpposite.get()) BadArgument("3");
        resolved = arg;
    } else {
        BadArgument("3");
    }
    auto* field = dynamic_cast<ENode_Field*>(resolved.get());
    // An unresolved name can itself pass the cast to ENode_Field, so BareName is asked as well; a
    // node without a field is refused too.
    if (!field || BareName(field) || !field->get_Field())
        throw xFieldError(0x8050B, name ? name->get_FieldName() : String());
    if (resolved.get() != arg) ReplaceChild(3, resolved);
    // Must follow ReplaceChild, because the type is read from the field now standing as argument
    // 3.
    SetResultType_BasedOnThirdParam();
}

void ENode_Link::PreprocessFourthParam(I_ENode* arg, char const* number) {
    ENode_Field_Desc* name = BareName(arg);
    if (!name) BadArgument(number);
    String const& word = name->get_FieldName();
    // The direction words are compared without regard to case. When the argument is absent this
    // method is not called and mDirection keeps its initial value.
    if (!word.isEmpty() && pzu_stricmp_ua(word.c_str(), "TOCHILD") == 0)
        mDirection = kFromParentToChild;
    else if (!word.isEmpty() && pzu_stricmp_ua(word.c_str(), "TOPARENT") == 0)
        mDirection = kFromChildToParent;
    else
        BadArgument("4");
}

void ENode_Link::SetResultType_BasedOnThirdParam() {
    if (get_ChildCount() < 3) {
        mLinkResultType = kInt;
        return;
    }
    ENode_Field* node = FieldNode();
    std::uint32_t type = node && node->get_Field() ? node->get_Field()->get_Type() : 0;
    // Dates, times, record ids, object pointers and enums count as integers, so MIN or MAX over a
    // date field compares and returns its integer form. A type not listed gives kNull and raises
    // no error here.
    switch (type) {
        case kTypeBoolean: case kTypeByte: case kTypeShort: case kTypeUShort: case kTypeMedium:
        case kTypeUMedium: case kTypeLong: case kTypeULong: case kTypeLLong: case kTypeULLong:
        case kTypeDate: case kTypeTime: case kTypeDateTime: case kTypeRecID: case kTypeOID:
        case kTypeObjectPtr: case kTypeEnum8: case kTypeEnum16: mLinkResultType = kInt; break;
        case kTypeFloat: case kTypeDouble: case kTypeDouble2: mLinkResultType = kDouble; break;
        case kTypeString: case kTypeVarChar: case kTypeText: mLinkResultType = kString; break;
        case kTypeMoney: mLinkResultType = kMoney; break;
        default: mLinkResultType = kNull; break;
    }
}

ENode_Field* ENode_Link::FieldNode() const {
    return get_ChildCount() >= 3 ? dynamic_cast<ENode_Field*>(Arg(3)) : nullptr;
}

// Chooses the T1 record to start from. A joined row's id wins: with 9 in the row and id 4, the
// record is 9; without a row it is 4. A 0 in the joined row means T1 has no record there, and the
// answer is false rather than a fall back to id, which would start from an unrelated record.
bool ENode_Link::RecordOf(RecID id, RecID& record) const {
    if (!mLink || !mTable || !mOpposite) return false;
    record = mJoinRecID != 0 ? mJoinRecID : id;
    return !(mOverJoin && mJoinRecID == 0) && record != 0;
}

// Null when there is no record to start from, as distinct from an empty set for a record without
// links. The aggregates turn both into NULL.
smart_ptr<ArraySet> ENode_Link::SelectLinked(RecID id) const {
    RecID record = 0;
    if (!RecordOf(id, record)) return nullptr;
    return mLink->FindLinked(record, mTable.get(), mOpposite.get(), mDirection);
}

// ---- COUNT_LINKED -------------------------------------------------------------------

ENode_Link_Count::ENode_Link_Count() {
    put_Name("Count_Linked");
    put_ArgLimits(2, 3);
    put_Descriptions("table_name, link_name [, recursiion_direction]",
                     "Returns the count of records linked to a record of the table TABLE_NAME by link with name "
                     "LINK_NAME. It never returns NULL");
}

int ENode_Link_Count::long_val(RecID id) {
    mIsNull = false;
    RecID record = 0;
    // No record to start from counts as 0 links, with the NULL flag already cleared; this is where
    // the count differs from the other aggregates.
    if (!RecordOf(id, record)) return 0;
    return static_cast<int>(mLink->CountLinked(record, mTable.get(), mOpposite.get(), mDirection));
}

char16_t* ENode_Link_Count::str_val(RecID id, char16_t* buffer, int length) {
    char16_t text[kMaxNumberText];
    char16_t* end = u_lltou(long_val(id), text);
    // The conversion returns the end of the text, so the length is the distance from its start: 12
    // gives 2 units.
    return CopyTextToBuffer(text, static_cast<std::uint32_t>(end - text), buffer, length);
}

std::unique_ptr<String> ENode_Link_Count::str_val(RecID id, int limit) {
    char16_t text[kMaxNumberText];
    char16_t* end = u_lltou(long_val(id), text);
    return Cut(std::make_unique<String>(text, static_cast<int>(end - text)), limit);
}

// ---- SUM, MIN, MAX, AVG_LINKED ------------------------------------------------------

ENode_Link_Aggregate::ENode_Link_Aggregate(Kind kind) : mKind(kind) {
    // Indexed by the Kind value, so the names must stay in the order of its enumerators.
    static char const* const kNames[] = {"Sum_Linked", "Min_Linked", "Max_Linked", "Avg_Linked"};
    put_Name(kNames[kind]);
    put_ArgLimits(3, 4);
    put_Descriptions(kSumArgs, kSumHelp);
}

// One pass keeps the sum, the extreme and the count of the non-NULL values, and mKind picks the
// answer at the end. The result is NULL from the start and becomes a value only when at least one
// linked record had one. T is the type asked for by the caller, not the field's own, so the same
// field can be summed as int, long long or double.
template <class T, class Read>
T ENode_Link_Aggregate::Aggregate(RecID id, Read read) {
    mIsNull = true;
    smart_ptr<ArraySet> linked = SelectLinked(id);
    ENode_Field* field = FieldNode();
    if (!linked || !field) return T(0);
    // Sums wrap (in the unsigned twin of an integer type) rather than overflow.
    using Acc = typename std::conditional_t<std::is_integral_v<T>, std::make_unsigned<T>,
                                            std::type_identity<T>>::type;
    // For int, 2147483647 and 1 wrap to -2147483648; the same sum in a signed type would be
    // undefined behaviour.
    Acc sum = 0;
    T kept = 0;
    RecID count = 0;
    for (RecID i = 1, n = linked->get_Count(); i <= n; ++i) {
        T v = read(*field, linked->get_ItemAt(i));
        // The flag belongs to the read just made, so it is tested after it. NULLs do not enter the
        // count either: 4, NULL and 8 average 6, not 4.
        if (field->is_null()) continue;
        // The first value is taken as it is. Comparing it with the initial 0 would make the
        // minimum of 5 and 7 come out as 0.
        if (count == 0 || (mKind == kMin && v < kept) || (mKind == kMax && v > kept)) kept = v;
        sum += static_cast<Acc>(v);
        ++count;
    }
    if (count == 0) return T(0);
    mIsNull = false;
    switch (mKind) {
        case kSum: return static_cast<T>(sum);
        case kAvg:
            // The sum goes back to the signed type before the division: -7 over 2 values gives -3,
            // while an unsigned division would give a huge number. The fraction is dropped, so 3
            // and 4 average 3 here and 3.5 when asked as double.
            if constexpr (std::is_integral_v<T>)
                return static_cast<T>(static_cast<T>(sum) / static_cast<T>(count));
            else
                return static_cast<T>(sum / static_cast<T>(count));
        default: return kept;
    }
}

int ENode_Link_Aggregate::long_val(RecID id) {
    return Aggregate<int>(id, [](ENode_Field& f, RecID r) { return f.long_val(r); });
}

long long ENode_Link_Aggregate::llong_val(RecID id) {
    return Aggregate<long long>(id, [](ENode_Field& f, RecID r) { return f.llong_val(r); });
}

double ENode_Link_Aggregate::double_val(RecID id) {
    return Aggregate<double>(id, [](ENode_Field& f, RecID r) { return f.double_val(r); });
}

// The text counterpart of Aggregate for MIN and MAX. It keeps the first of equal texts, and gives
// null with the NULL flag set when no linked record has a value.
std::unique_ptr<String> ENode_Link_Aggregate::TextExtreme(RecID id) {
    mIsNull = true;
    smart_ptr<ArraySet> linked = SelectLinked(id);
    ENode_Field* field = FieldNode();
    if (!linked || !field) return nullptr;
    std::unique_ptr<String> kept;
    for (RecID i = 1, n = linked->get_Count(); i <= n; ++i) {
        std::unique_ptr<String> v = field->str_val(linked->get_ItemAt(i), -1);
        if (field->is_null()) continue;
        // A value that is not NULL but comes without a text object counts as the empty text, which
        // sorts before every other and so wins a MIN.
        if (!v) v = std::make_unique<String>();
        int order = kept ? CompareUnits(*v, *kept) : 0;
        if (!kept || (mKind == kMin && order < 0) || (mKind == kMax && order > 0)) kept = std::move(v);
    }
    mIsNull = !kept;
    return kept;
}

std::unique_ptr<String> ENode_Link_Aggregate::NumberText(RecID id) {
    char16_t text[kMaxNumberText];
    char16_t* end;
    // Only MIN and MAX over integer types take the integer path, which keeps all 64 bits. SUM and
    // AVG go through double, so the text of an average of 3 and 4 is made from 3.5 although
    // llong_val gives 3.
    if ((mKind == kMin || mKind == kMax) && mLinkResultType == kInt) {
        long long v = llong_val(id);
        end = u_lltou(v, text);
    } else {
        double v = double_val(id);
        end = u_ftos(v, text);
    }
    // Tested after the value call, which sets the flag; the digits made for a NULL are thrown
    // away.
    if (mIsNull) return nullptr;
    return std::make_unique<String>(text, static_cast<int>(end - text));
}

std::unique_ptr<String> ENode_Link_Aggregate::str_val(RecID id, int limit) {
    // Texts are compared only for MIN and MAX over a text field. SUM and AVG over such a field
    // read its values as doubles and return number text.
    if ((mKind == kMin || mKind == kMax) && mLinkResultType == kString) return Cut(TextExtreme(id), limit);
    return Cut(NumberText(id), limit);
}

char16_t* ENode_Link_Aggregate::str_val(RecID id, char16_t* buffer, int length) {
    // Asks for the uncut text, as CopyTextToBuffer is given the buffer's length and does the
    // fitting.
    std::unique_ptr<String> text = str_val(id, -1);
    if (mIsNull || !text) return CopyTextToBuffer(nullptr, 0, buffer, length);
    return CopyTextToBuffer(text->c_str(), static_cast<std::uint32_t>(text->length()), buffer, length);
}

std::uint32_t ENode_Link_Aggregate::define_length(RecID id) {
    if (mLinkResultType == kString) {
        ENode_Field* field = FieldNode();
        return field ? field->max_length(id) : 0;
    }
    // The same bound as the buffer NumberText writes into, so the two must change together.
    return kMaxNumberText;
}

// ---- registration -------------------------------------------------------------------

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

ENode* MakeLinkNode(smart_ptr<I_Link> link) { return new ENode_Link(std::move(link)); }

// Exists for its constructor alone, which hands MakeLinkNode over during static initialisation.
// Code that needs a bare link node can then get one through the maker without knowing ENode_Link.
struct LinkNodeMakerRegistrar {
    LinkNodeMakerRegistrar() { put_LinkNodeMaker(MakeLinkNode); }
} const sLinkNodeMaker;

}  // namespace

ORX_REGISTER_FUNC("count_linked", Make<ENode_Link_Count>);
ORX_REGISTER_FUNC("sum_linked", Make<ENode_Link_Sum>);
ORX_REGISTER_FUNC("max_linked", Make<ENode_Link_Max>);
ORX_REGISTER_FUNC("min_linked", Make<ENode_Link_Min>);
ORX_REGISTER_FUNC("avg_linked", Make<ENode_Link_Avg>);

}  // namespace orx
