/*
 * Keeps an enumerated type's identifiers in parallel lists, a default one and one for each locale,
 * where a value is a position counted from 1. The same position must mean the same value in each
 * list, so additions go to all lists, a new locale brings as many items as the default list has,
 * and a rename keeps its position. Changes to the lists check first and end in AfterIdentsChange,
 * which stores all lists as one delimited text. ParseIdentsText turns that text back into lists.
 */
#include "schema/types/type_enum.h"

#include <set>

#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "kernel/process/process_settings.h"
#include "kernel/objects/type_checks.h"
#include "values/enum_check.h"

namespace orx {

namespace {

String DefaultLocale() { return String(gTypeEnumDefaultLocaleName); }

String Decimal(std::uint32_t n) { return String() << n; }

smart_ptr<StringList> NewList() { return smart_ptr<StringList>(new StringList(10, kOwnItems)); }

// Positions count from 1, which leaves 0 free for "not found" and lets callers use the result as a
// condition.
std::uint32_t IndexOf(StringList const& list, String const& ident) {
    for (std::uint32_t i = 1, n = list.get_Count(); i <= n; ++i)
        if (list.get_ItemAt(i) == ident) return i;
    return 0;
}

// An empty or missing item of an array handed in.
bool IsEmptyItem(String const* item) { return !item || item->isEmpty(); }

}  // namespace

// mIdents starts as an empty list and not as null, because the readers dereference it unchecked.
Type_Enum::Type_Enum(std::int32_t id, I_DatabaseEx* database) : Type_Imp_Storable(id, database), mIdents(NewList()) {}

Type_Enum::~Type_Enum() = default;

void* Type_Enum::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Type_Enum*>(this);
    switch (iid) {
        case IID_I_Type: return static_cast<I_Type*>(static_cast<Type_Imp*>(self));
        case IID_I_Type_Enumerated: return static_cast<I_Type_Enumerated*>(self);
        case I_Goods::kIID: return static_cast<I_Goods*>(self);
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(self);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
        default: return nullptr;
    }
}

// ---- readers ----------------------------------------------------------------------

smart_ptr<StringList> Type_Enum::get_LocaleList() const {
    // Null, not an empty list, when there are no translations. The default locale is not among the
    // names.
    if (mLocales.empty()) return nullptr;
    smart_ptr<StringList> names(new StringList(static_cast<std::uint32_t>(mLocales.size()), kOwnItems));
    for (auto const& [name, list] : mLocales) names->AddItem(name);
    return names;
}

// An unknown locale, the default one included, falls back to the default identifiers, so reading
// never fails for want of a translation. Changing or dropping an unknown locale throws instead.
StringList const& Type_Enum::ListOf(String const& locale) const {
    auto at = mLocales.find(locale);
    return at == mLocales.end() ? *mIdents : *at->second;
}

// Hands out the type's own list, not a copy, so a caller that changes it changes the type without
// any check or write.
smart_ptr<StringList> Type_Enum::get_LocaleIdentList(String const& locale) const {
    auto at = mLocales.find(locale);
    return at == mLocales.end() ? mIdents : at->second;
}

// With 'red' and 'green', 1 gives 'red' and 2 gives 'green'; 0 and 3 give an empty string.
String Type_Enum::get_IdentAsString(std::uint16_t value) const {
    return value >= 1 && value <= mIdents->get_Count() ? mIdents->get_ItemAt(value) : String();
}

String Type_Enum::get_LocaleIdentAsString(String const& locale, std::uint16_t value) const {
    StringList const& list = ListOf(locale);
    return value >= 1 && value <= list.get_Count() ? list.get_ItemAt(value) : String();
}

std::uint16_t Type_Enum::get_IdentAsLong(String const& ident) const {
    return static_cast<std::uint16_t>(IndexOf(*mIdents, ident));
}

std::uint16_t Type_Enum::get_LocaleIdentAsLong(String const& locale, String const& ident) const {
    return static_cast<std::uint16_t>(IndexOf(ListOf(locale), ident));
}

// ---- changes ----------------------------------------------------------------------

void Type_Enum::CheckRoom(std::uint32_t extra) const {
    // Added up in 32 bits, so that 65535 held and 1 more make 65536 and are refused; a 16-bit sum
    // would wrap to 0 and pass.
    std::uint32_t needed = mIdents->get_Count() + extra;
    if (needed > mMaxIdentCount) throw xTypeError(0x96512, mTypeName, Decimal(mMaxIdentCount), Decimal(needed));
}

// AddIdent puts a new identifier into every list, so it must be absent from the translations too,
// not just from the default list.
bool Type_Enum::IsInAnyList(String const& ident) const {
    if (IndexOf(*mIdents, ident)) return true;
    for (auto const& [name, list] : mLocales)
        if (IndexOf(*list, ident)) return true;
    return false;
}

// Checks a whole array before its caller changes a list, so one bad item leaves nothing half
// added. Uses are counted first, so that a duplicate is reported at its first place in the array.
// againstLists is false for a new locale, whose items may equal identifiers of the other lists.
void Type_Enum::CheckNewItems(StringPtrList const& idents, bool againstLists) const {
    std::map<String, std::uint32_t> uses;
    for (std::uint32_t i = 1, n = idents.get_Count(); i <= n; ++i)
        if (!IsEmptyItem(idents.get_ItemAt(i))) ++uses[*idents.get_ItemAt(i)];
    std::set<String> listed;
    if (againstLists) {
        auto take = [&listed](StringList const& list) {
            for (std::uint32_t i = 1, n = list.get_Count(); i <= n; ++i) listed.insert(list.get_ItemAt(i));
        };
        take(*mIdents);
        for (auto const& [name, list] : mLocales) take(*list);
    }
    for (std::uint32_t i = 1, n = idents.get_Count(); i <= n; ++i) {
        String const* item = idents.get_ItemAt(i);
        // Must stay ahead of the lines that dereference the item, which may be null.
        if (IsEmptyItem(item)) throw xValueError(0x62509, String("NULL"), mTypeName);
        if (uses[*item] > 1) throw xDBError(0x51508, *item);
        if (!isWellFormedName_Ident(*item)) throw xValueError(0x62509, *item, mTypeName);
        if (listed.count(*item)) throw xDBError(0x51508, *item);
    }
}

// mMaxIdentLength covers the default list and the translations. Changes only raise it: after a
// rename to a shorter word or a dropped locale it is an upper bound, and reading the stored text
// works it out anew.
void Type_Enum::Append(StringList& list, String const& ident) {
    list.AddItem(ident);
    mMaxIdentLength = std::max(mMaxIdentLength, static_cast<std::uint32_t>(ident.length()));
}

// The text is rebuilt in full even for one changed identifier, since all lists share one schema
// property. A type that is not live only takes the time stamp.
void Type_Enum::AfterIdentsChange() {
    if (IsLive()) WriteTextProperty(kProp_TypeEnumIdents, BuildIdentsText(), true);
    TakeTimeStamp();
}

void Type_Enum::put_MaxIdentCount(std::uint16_t count) {
    CheckLiveNotReadOnly();
    CheckTypeIsInUse(smart_ptr<I_Type>(AsType()));
    // The limit goes with an enum8 (255) or an enum16 (65535); nothing between is accepted. A type
    // that holds 300 identifiers cannot go back to 255.
    if (count != 255 && count != 65535) throw xFeatureError(0xA000, String("Not enum8 or enum16"));
    if (count < mIdents->get_Count()) throw xTypeError(0x96512, mTypeName, Decimal(mMaxIdentCount), Decimal(count));
    mMaxIdentCount = count;
    if (IsLive())
        get_Schema()->SetProperty(get_SchemaObjectID(), kProp_TypeEnumMaxIdentCount, static_cast<long long>(count),
                                  true);
    TakeTimeStamp();
}

void Type_Enum::AddIdent(String const& ident) {
    CheckLiveNotReadOnly();
    if (!isWellFormedName_Ident(ident)) throw xValueError(0x62509, ident, mTypeName);
    CheckRoom(1);
    if (IsInAnyList(ident)) throw xDBError(0x51508, ident);
    Append(*mIdents, ident);
    // Each translation gets the untranslated word at the same position, which keeps the lists
    // equally long until ChangeLocaleIdent replaces it.
    for (auto& [name, list] : mLocales) Append(*list, ident);
    AfterIdentsChange();
}

void Type_Enum::AddIdents(smart_ptr<StringPtrList> idents) {
    CheckLiveNotReadOnly();
    // A null or empty array changes nothing and takes no time stamp, but a read-only schema has
    // already refused by then.
    if (!idents || idents->get_Count() == 0) return;
    CheckRoom(idents->get_Count());
    CheckNewItems(*idents, true);
    for (std::uint32_t i = 1, n = idents->get_Count(); i <= n; ++i) {
        String const& ident = *idents->get_ItemAt(i);
        Append(*mIdents, ident);
        for (auto& [name, list] : mLocales) Append(*list, ident);
    }
    AfterIdentsChange();
}

void Type_Enum::AddLocale(String const& locale, smart_ptr<StringPtrList> idents) {
    CheckLiveNotReadOnly();
    // One item for each position is needed: a type with three identifiers takes exactly three
    // translations, in the same order. A missing array is refused with the same error.
    if (!idents || idents->get_Count() != mIdents->get_Count())
        throw xTypeError(0x96514, mTypeName, locale, Decimal(mIdents->get_Count()));
    if (locale == DefaultLocale() || mLocales.count(locale))
        throw xTypeError(0x96513, locale, mTypeName);
    // The locale's name stands between the delimiters of the stored text,
    // which could not be read back if it held one of them.
    if (!isWellFormedName_Ident(locale)) throw xValueError(0x62509, locale, mTypeName);
    CheckNewItems(*idents, false);
    smart_ptr<StringList> list = NewList();
    for (std::uint32_t i = 1, n = idents->get_Count(); i <= n; ++i) Append(*list, *idents->get_ItemAt(i));
    mLocales.emplace(locale, list);
    AfterIdentsChange();
}

void Type_Enum::DropLocale(String const& locale) {
    CheckLiveNotReadOnly();
    auto at = mLocales.find(locale);
    if (at == mLocales.end()) throw xTypeError(0x96515, locale, mTypeName);
    mLocales.erase(at);
    AfterIdentsChange();
}

// Works on one list alone, so a new word need only be unique there. A rename to the same word is
// refused as a duplicate, because the old one is still in the list.
void Type_Enum::ChangeIn(StringList& list, String const& oldIdent, String const& newIdent) {
    std::uint32_t at = IndexOf(list, oldIdent);
    if (at == 0) throw xDBError(0x51500, oldIdent);
    if (!isWellFormedName_Ident(newIdent)) throw xValueError(0x62509, newIdent, mTypeName);
    if (IndexOf(list, newIdent)) throw xDBError(0x51508, newIdent);
    CheckLiveNotReadOnly();
    // Replaced in place, so numeric values keep their meaning: if 'green' is 2, its new name is 2
    // as well.
    list.get_ItemAt(at) = newIdent;
    mMaxIdentLength = std::max(mMaxIdentLength, static_cast<std::uint32_t>(newIdent.length()));
    AfterIdentsChange();
}

void Type_Enum::ChangeIdent(String const& oldIdent, String const& newIdent) { ChangeIn(*mIdents, oldIdent, newIdent); }

void Type_Enum::ChangeLocaleIdent(String const& locale, String const& oldIdent, String const& newIdent) {
    auto at = mLocales.find(locale);
    if (at == mLocales.end()) throw xTypeError(0x96515, locale, mTypeName);
    ChangeIn(*at->second, oldIdent, newIdent);
}

// Keeps the default as the identifier the type itself holds. Empty text passes unchanged, and text
// that yields the value 0 becomes empty.
void Type_Enum::put_DefaultValue(String const& value) {
    Type_Imp_Storable::put_DefaultValue(GetEnumValueAsString(value, smart_ptr<I_Type_Enumerated>(this)));
}

// ---- the stored form ----------------------------------------------------------------

String Type_Enum::BuildIdentsText() const {
    // Writing | for the token delimiter and a comma for the identifier delimiter, a default locale
    // d with a and b and a locale x with p and q give |d|a,b,|x|p,q, as text. The last identifier
    // of a section has its delimiter too, and the parser relies on this to notice a cut-off text.
    String text;
    auto section = [&text](String const& locale, StringList const& list) {
        text << gTypeEnumTokenDelimiter << locale << gTypeEnumTokenDelimiter;
        for (std::uint32_t i = 1, n = list.get_Count(); i <= n; ++i) text << list.get_ItemAt(i) << gTypeEnumIdentDelimiter;
    };
    section(DefaultLocale(), *mIdents);
    for (auto const& [name, list] : mLocales) section(name, *list);
    return text;
}

void Type_Enum::WriteProperties() {
    Type_Imp_Storable::WriteProperties();
    I_Schema* schema = get_Schema();
    if (!schema) return;
    WriteTextProperty(kProp_TypeEnumIdents, BuildIdentsText(), true);
    schema->SetProperty(get_SchemaObjectID(), kProp_TypeEnumMaxIdentCount, static_cast<long long>(mMaxIdentCount),
                        true);
}

void Type_Enum::ReadProperties() {
    Type_Imp_Storable::ReadProperties();
    I_Schema* schema = get_Schema();
    if (!schema) return;
    // Read before the identifiers, because ParseIdentsText measures each list against this limit.
    long long max = schema->GetPropertyAsLong(get_SchemaObjectID(), kProp_TypeEnumMaxIdentCount);
    if (max != 255 && max != 65535) throw xFeatureError(0xA000, String("Not enum8 or enum16"));
    mMaxIdentCount = static_cast<std::uint16_t>(max);
    ParseIdentsText(ReadTextProperty(kProp_TypeEnumIdents));
}

// Builds everything in local variables and changes the members only at the end, so a refused text
// leaves the type's lists as they were. Empty text gives an empty default list and no locales.
void Type_Enum::ParseIdentsText(String const& text) {
    smart_ptr<StringList> idents = NewList();
    Locales locales;
    std::uint32_t longest = 0;
    char16_t const* s = text.c_str();
    int n = text.length();
    auto find = [s, n](int from) {
        for (int i = from; i < n; ++i)
            if (s[i] == gTypeEnumTokenDelimiter) return i;
        return -1;
    };
    // A damaged text is refused rather than read as fewer identifiers.
    auto malformed = [&](int from, int to) {
        return xValueError(0x62509, String(s + from, to - from), mTypeName);
    };
    if (n > 0 && s[0] != gTypeEnumTokenDelimiter) throw malformed(0, n);
    bool defaultSeen = false;
    // Skips the opening delimiter. In each round pos is at the first character of a locale's name,
    // and the section's identifiers run from behind the next delimiter to the one after it or to
    // the end of the text.
    int pos = 1;
    while (pos < n) {
        int nameEnd = find(pos);
        if (nameEnd < 0) throw malformed(pos - 1, n);
        String locale(s + pos, nameEnd - pos);
        bool isDefault = locale == DefaultLocale();
        // A locale that comes twice is refused, as its second section would replace the first.
        if (isDefault ? defaultSeen : locales.count(locale) != 0) throw xTypeError(0x96513, locale, mTypeName);
        int partEnd = find(nameEnd + 1);
        int stop = partEnd < 0 ? n : partEnd;
        smart_ptr<StringList> list = NewList();
        int start = nameEnd + 1;
        for (int i = start; i < stop; ++i) {
            if (s[i] != gTypeEnumIdentDelimiter) continue;
            String ident(s + start, i - start);
            if (!isWellFormedName_Ident(ident)) throw xValueError(0x62509, ident, mTypeName);
            // Tested before the item is added, so the list never exceeds the limit and the error
            // gives the count it would have reached.
            if (list->get_Count() >= mMaxIdentCount)
                throw xTypeError(0x96512, mTypeName, Decimal(mMaxIdentCount), Decimal(list->get_Count() + 1));
            list->AddItem(ident);
            longest = std::max(longest, static_cast<std::uint32_t>(ident.length()));
            // The next identifier begins behind the delimiter. For a,b, start moves from 0 to 2
            // and then to 4, the end of the section.
            start = i + 1;
        }
        // Characters are left over if the last identifier lacks its delimiter: a,b stops with
        // start at b and is refused.
        if (start < stop) throw malformed(start, stop);
        // The default section may stand anywhere, since lengths are compared after the loop.
        // Without one the default list stays empty, and a locale that has identifiers then fails
        // that comparison.
        if (isDefault) {
            defaultSeen = true;
            idents = list;
        } else {
            locales[locale] = list;
        }
        if (partEnd < 0) break;
        pos = partEnd + 1;
    }
    // A translated list of another length would answer other positions.
    for (auto const& [name, list] : locales)
        if (list->get_Count() != idents->get_Count())
            throw xTypeError(0x96514, mTypeName, name, Decimal(idents->get_Count()));
    mIdents = idents;
    mLocales = std::move(locales);
    mMaxIdentLength = longest;
}

// Goes from text to number to identifier. Empty text or a missing type returns the text unchanged;
// a text without a value in the type, number 0, returns an empty string.
String GetEnumValueAsString(String const& text, smart_ptr<I_Type_Enumerated> type) {
    if (text.isEmpty() || !type) return text;
    std::uint32_t n = GetEnumValueAsInt(text, type);
    return n ? type->get_IdentAsString(static_cast<std::uint16_t>(n)) : String();
}

}  // namespace orx
