// ENUM_LIST, CONVERT_ENUM_VALUE_TO and CONVERT_ENUM_VALUE_FROM.
#include "functions/enums/enum_functions.h"

#include "database/i_database_ex.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

// Resolves an enumeration type by name in the database of the environment and reads its identifier
// lists. Preprocess must run before Build, since it stores the database pointer that the lookups
// dereference. Constant arguments are evaluated there once, with 0 for the record; the others are
// evaluated again in Build, so an unknown type name may be reported at either point.
I_DatabaseEx* DatabaseOf(Environment* env) {
    I_DatabaseEx* database = env ? env->get_Database() : nullptr;
    if (!database) throw xDBError(0x51505);
    return database;
}

// The enumeration type the argument names for the record.
smart_ptr<I_Type_Enumerated> LookUpType(I_DatabaseEx& database, I_ENode& nameArg, RecID id) {
    std::unique_ptr<String> name = nameArg.str_val(id, -1);
    if (nameArg.is_null() || !name) throw xTypeError(0x96501, String());
    smart_ptr<I_Type> type = database.get_Type(*name);
    if (!type) throw xTypeError(0x96501, *name);
    // A type that exists but has no enumeration interface gets its own error code, apart from that
    // of an unknown name.
    auto* e = static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated));
    if (!e) throw xTypeError(0x96511, *name);
    return smart_ptr<I_Type_Enumerated>(e);
}

// Takes over the text and cuts it to room units. It answers true, meaning not NULL, so that Build
// can return the call directly.
bool Cut(String&& text, std::int64_t room, String& out) {
    out = std::move(text);
    if (out.length() > room) out.truncate(static_cast<int>(room));
    return true;
}

}  // namespace

// ---- ENUM_LIST -----------------------------------------------------------------------

ENode_Func_GetEnumList::ENode_Func_GetEnumList() {
    put_Name("GetEnumList");
    put_ArgLimits(1, 2);
    put_Descriptions("inEnumName, delimiter = ','", "Returns list of all zEnum values.");
}

smart_ptr<I_ENode> ENode_Func_GetEnumList::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replaced = ENode_Func_StringBuilt::Preprocess(env);
    // The comma stands when there is no second argument.
    mDelimiter = String(u",");
    mDatabase = DatabaseOf(env);
    mArgsConst = true;
    // One flag covers both arguments, so a delimiter that varies by record also makes the type
    // lookup run for each record.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (!Arg(i)->is_const()) mArgsConst = false;
    // Cleared first, so that a type found in an earlier preparation is not used with the new
    // database.
    mType = nullptr;
    if (mArgsConst) PrepareParams(0);
    return replaced;
}

void ENode_Func_GetEnumList::PrepareParams(RecID id) {
    if (get_ChildCount() >= 2) {
        std::unique_ptr<String> d = Arg(2)->str_val(id, -1);
        if (!Arg(2)->is_null() && d) mDelimiter = *d;
    }
    mType = LookUpType(*mDatabase, *Arg(1), id);
}

bool ENode_Func_GetEnumList::Build(RecID id, std::int64_t room, String& out) {
    if (!mArgsConst || !mType) PrepareParams(id);
    std::uint16_t count = mType->get_IdentCount();
    for (std::uint32_t i = 1; i <= count; ++i) {
        if (i > 1) out << mDelimiter;
        out << mType->get_IdentAsString(static_cast<std::uint16_t>(i));
        // Stops once the text has outgrown the room; the surplus is cut after the loop. With room
        // 4 and the identifiers red and blue, the text grows to "red,blue" and is cut to "red,".
        if (out.length() > room) break;
        CheckTextLength(static_cast<std::uint64_t>(out.length()), get_NodeName());
    }
    if (out.length() > room) out.truncate(static_cast<int>(room));
    // True also for a type without identifiers, which gives an empty text and not NULL.
    return true;
}

// ---- the conversions -----------------------------------------------------------------

smart_ptr<I_ENode> ENode_Func_ConvertEnumValue::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replaced = ENode_Func_StringBuilt::Preprocess(env);
    mDatabase = DatabaseOf(env);
    mTypeConst = Arg(1)->is_const();
    // Type and locale have separate flags, so a constant type is looked up once even if the locale
    // varies. Without a third argument the flag is false, and PrepareLocale then returns early for
    // each record.
    mLocaleConst = get_ChildCount() >= 3 && Arg(3)->is_const();
    mType = nullptr;
    if (mTypeConst) PrepareType(0);
    if (mLocaleConst) PrepareLocale(0);
    return replaced;
}

void ENode_Func_ConvertEnumValue::PrepareType(RecID id) { mType = LookUpType(*mDatabase, *Arg(1), id); }

void ENode_Func_ConvertEnumValue::PrepareLocale(RecID id) {
    mHasLocale = false;
    if (get_ChildCount() < 3) return;
    std::unique_ptr<String> locale = Arg(3)->str_val(id, -1);
    // A NULL locale counts as an absent one, and Build then falls back to the current locale.
    mHasLocale = !Arg(3)->is_null() && locale;
    mLocale = mHasLocale ? *locale : String();
}

bool ENode_Func_ConvertEnumValue::Build(RecID id, std::int64_t room, String& out) {
    // The type is resolved before the value is read, so an unknown type name throws even for a
    // record whose value is NULL.
    if (!mTypeConst || !mType) PrepareType(id);
    if (!mLocaleConst) PrepareLocale(id);
    std::unique_ptr<String> value = Arg(2)->str_val(id, -1);
    if (Arg(2)->is_null() || !value) return false;
    // GetCurrentLocale is asked on each evaluation and not stored at preparation, so the result
    // follows the locale current at that time.
    String converted = Convert(mHasLocale ? mLocale : GetCurrentLocale(), *value);
    if (converted.isEmpty()) return false;
    return Cut(std::move(converted), room, out);
}

ENode_Func_ConvertEnumValueTo::ENode_Func_ConvertEnumValueTo() {
    put_Name("ConvertEnumValueTo");
    put_ArgLimits(2, 3);
    put_Descriptions("inEnumName, inValue, inLocaleName",
                     "Returns inValue defined for specified inLocale (or the current client locale) for inEnumName "
                     "type.");
}

// The position links the two lists: a value found as identifier 2 of the default list becomes
// entry 2 of the locale's list. Position 0 means not found, and the empty string it gives becomes
// NULL in Build.
String ENode_Func_ConvertEnumValueTo::Convert(String const& locale, String const& value) const {
    std::uint16_t n = mType->get_IdentAsLong(value);
    return n == 0 ? String() : mType->get_LocaleIdentAsString(locale, n);
}

ENode_Func_ConvertEnumValueFrom::ENode_Func_ConvertEnumValueFrom() {
    put_Name("ConvertEnumValueFrom");
    put_ArgLimits(2, 3);
    put_Descriptions("inEnumName, inValue, inLocaleName",
                     "Returns english value for inValue defined for inLocale (or client locale) for inEnumName type.");
}

// The reverse way: the position comes from the locale's list and the text from the default list.
String ENode_Func_ConvertEnumValueFrom::Convert(String const& locale, String const& value) const {
    std::uint16_t n = mType->get_LocaleIdentAsLong(locale, value);
    return n == 0 ? String() : mType->get_IdentAsString(n);
}

namespace {
template <class T>
ENode_Func* Make() {
    return new T;
}
}  // namespace

// The registered keys differ from the put_Name texts of the constructors: enum_list here,
// GetEnumList there.
ORX_REGISTER_FUNC("enum_list", Make<ENode_Func_GetEnumList>);
ORX_REGISTER_FUNC("convert_enum_value_to", Make<ENode_Func_ConvertEnumValueTo>);
ORX_REGISTER_FUNC("convert_enum_value_from", Make<ENode_Func_ConvertEnumValueFrom>);

}  // namespace orx
