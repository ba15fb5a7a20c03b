/*
 * Checks and carries out ALTER TYPE through a statement node and the one action it holds.
 * PreprocessSql of the statement finds the type by name, hands it to the action through Init and
 * then lets the action check itself; ExecuteSql runs the action and flushes the database. An
 * action's checks and its execution use the type set by Init, so preparation has to come first.
 * Identifier positions and list indices start at 1, and position 0 means that an identifier was
 * not found.
 */
#include "sql/definition/node_alter_type.h"

#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "sql/definition/node_create_link.h"
#include "sql/definition/node_type_def.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

namespace {

using Idents = Node_Alter_Type_AddValues::Idents;

// Copies the strings too, because each list owns its items and two lists must not own the same
// ones. A null entry becomes an empty string, so the entries after it keep their positions. A null
// source gives null, which callers treat as no list.
smart_ptr<Idents> CopyIdents(Idents const* source) {
    if (!source) return nullptr;
    smart_ptr<Idents> copy(new Idents(source->get_Count() > 10 ? source->get_Count() : 10, kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i)
        copy->AddItem(new String(source->get_ItemAt(i) ? *source->get_ItemAt(i) : String()));
    return copy;
}

// Lets a null entry be compared and printed as an empty string. The result is a reference, so the
// entry has to outlive its use.
String const& Text(String const* s) { return s ? *s : String::sEmpty; }

bool HasLocale(I_Type_Enumerated const& e, String const& locale) {
    smart_ptr<StringList> locales = e.get_LocaleList();
    for (std::uint32_t i = 1; locales && i <= locales->get_Count(); ++i)
        if (locales->get_ItemAt(i) == locale) return true;
    return false;
}

// The default list is the locale "en"; an empty locale names it too.
bool IsDefaultLocale(String const& locale) { return locale.isEmpty() || locale == String("en"); }

}  // namespace

// The locale is looked up first, so an identifier is only asked for in a locale the enumeration
// has. A null enumeration or locale counts as absent.
bool CheckLocaleIdentPresence(I_Type_Enumerated const* enumeration, String const* locale, String const& ident) {
    if (!enumeration || !locale) return false;
    return HasLocale(*enumeration, *locale) && enumeration->get_LocaleIdentAsLong(*locale, ident) != 0;
}

// The base call must come first, because mEnum is taken from the mType it sets. A null type ends
// in the same error as a wrong kind of type, with an empty name.
void Node_Alter_EnumType_Action::Init(smart_ptr<I_Type> type) {
    Node_Alter_Type_Action::Init(type);
    mEnum = mType ? static_cast<I_Type_Enumerated*>(mType->QueryInterface(IID_I_Type_Enumerated)) : nullptr;
    if (!mEnum) throw xTypeError(0x96511, mType ? mType->get_TypeName() : String());
}

// ---- the statement

Node_Alter_Type::Node_Alter_Type(Node_Alter_Type const& other)
    : SqlNode(other), mName(other.mName), mAction(other.mAction ? CopyNode(other.mAction.get()) : nullptr) {}

// The copy gets an action of its own, which receives its type when the copy's PreprocessSql calls
// Init.
smart_ptr<I_Node> Node_Alter_Type::Clone() { return smart_ptr<I_Node>(new Node_Alter_Type(*this)); }

void Node_Alter_Type::Dump(I_OStream& stream) {
    print(stream, "AlterType");
    stream.IndentRight();
    print(stream, mName);
    if (mAction) mAction->Dump(stream);
    stream.IndentLeft();
}

// The order decides which error is reported: an unknown type name on a read-only database fails
// with 0x96501, not 0x51503.
void Node_Alter_Type::PreprocessSql(SqlEnvironment& env) {
    if (!env.get_Database()) throw xDBError(0x51505);
    smart_ptr<I_Type> type = FindType(env, mName);
    if (!type) throw xTypeError(0x96501, mName);
    if (!mAction) throw xZSQL_Semantic(0x55000);
    if (env.get_Database()->get_IsReadOnly()) throw xDBError(0x51503);
    // Init must precede the action's own check, which reads the type, and it can already refuse
    // the type by throwing.
    mAction->Init(type);
    mAction->PreprocessSql(env);
}

// If the action throws, neither the flush nor the schema mark here is reached.
void Node_Alter_Type::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    I_DatabaseEx* db = env.get_Database();
    if (!db || !mAction) throw xDBError(0x51505);
    mAction->ExecuteSql(env, explain);
    if (auto* base = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID))) base->Flush();
    env.MarkSchemaChanged();
}

// ---- ADD VALUE(S)

Node_Alter_Type_AddValues::Node_Alter_Type_AddValues(Node_Alter_Type_AddValues const& other)
    : Node_Alter_EnumType_Action(other), mDefaults(CopyIdents(other.mDefaults.get())), mLocales(CopyIdents(other.mLocales.get())) {
    // List l belongs to entry l of mLocales, so a null list is copied as null instead of being
    // left out.
    if (other.mLocaleLists) {
        mLocaleLists = new ArrayOfSmartPtrs<smart_ptr<Idents>>(10, kOwnItems);
        for (std::uint32_t i = 1; i <= other.mLocaleLists->get_Count(); ++i)
            mLocaleLists->AddItem(CopyIdents(other.mLocaleLists->get_ItemAt(i).get()));
    }
}

smart_ptr<I_Node> Node_Alter_Type_AddValues::Clone() { return smart_ptr<I_Node>(new Node_Alter_Type_AddValues(*this)); }

void Node_Alter_Type_AddValues::Dump(I_OStream& stream) {
    print(stream, "AddValues");
    stream.IndentRight();
    for (std::uint32_t i = 1; mDefaults && i <= mDefaults->get_Count(); ++i) print(stream, Text(mDefaults->get_ItemAt(i)));
    for (std::uint32_t l = 1; mLocales && l <= mLocales->get_Count(); ++l) {
        print(stream, Text(mLocales->get_ItemAt(l)));
        stream.IndentRight();
        // mLocaleLists needs no null test here: it is created together with mLocales.
        Idents const* list = mLocaleLists->get_ItemAt(l).get();
        for (std::uint32_t i = 1; list && i <= list->get_Count(); ++i) print(stream, Text(list->get_ItemAt(i)));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

// Can be called before Init, so the error text uses an empty type name while mType is null.
void Node_Alter_Type_AddValues::AddLocaleList(String const& locale, smart_ptr<Idents> list) {
    for (std::uint32_t i = 1; mLocales && i <= mLocales->get_Count(); ++i)
        if (Text(mLocales->get_ItemAt(i)) == locale)
            throw xTypeError(0x96513, locale, mType ? mType->get_TypeName() : String());
    // Both arrays are created together and grow in pairs; the same index in each gives a locale
    // and its texts.
    if (!mLocales) {
        mLocales = new Idents(10, kOwnItems);
        mLocaleLists = new ArrayOfSmartPtrs<smart_ptr<Idents>>(10, kOwnItems);
    }
    mLocales->AddItem(new String(locale));
    mLocaleLists->AddItem(std::move(list));
}

// A null locale means the default list. Each identifier must be well formed, must not repeat an
// earlier one of the list and must be new to the type.
void Node_Alter_Type_AddValues::CheckIdents(String const* locale, Idents const& list) const {
    String const name = mType->get_TypeName();
    for (std::uint32_t i = 1; i <= list.get_Count(); ++i) {
        String const& ident = Text(list.get_ItemAt(i));
        if (!isWellFormedName_Ident(ident)) throw xValueError(0x62509, ident, name);
        // Comparing with earlier entries is enough: in 'a', 'b', 'a' the third entry meets the
        // first.
        for (std::uint32_t k = 1; k < i; ++k)
            if (Text(list.get_ItemAt(k)) == ident) throw xDBError(0x51508, ident);
        // A new default identifier may stand in no list of the type.
        bool present =
            locale ? CheckLocaleIdentPresence(mEnum, locale, ident) : mEnum->get_IdentAsLong(ident) != 0;
        // For a locale's own list this stays null and the loop is skipped, as only that locale
        // matters. A default identifier is searched for everywhere because adding it also puts its
        // text into the existing locales.
        smart_ptr<StringList> locales = locale ? nullptr : mEnum->get_LocaleList();
        for (std::uint32_t l = 1; locales && l <= locales->get_Count() && !present; ++l)
            present = mEnum->get_LocaleIdentAsLong(locales->get_ItemAt(l), ident) != 0;
        if (present) throw xDBError(0x51508, ident);
    }
}

void Node_Alter_Type_AddValues::PreprocessSql(SqlEnvironment&) {
    std::uint32_t const n = mDefaults ? mDefaults->get_Count() : 0;
    if (mDefaults) {
        CheckIdents(nullptr, *mDefaults);
        // With 8 identifiers and a maximum of 10, adding 2 passes, while adding 3 throws and
        // reports 11.
        if (mEnum->get_IdentCount() + n > mEnum->get_MaxIdentCount())
            throw xTypeError(0x96512, mType->get_TypeName(), String() << mEnum->get_MaxIdentCount(),
                             String() << (mEnum->get_IdentCount() + n));
    }
    for (std::uint32_t l = 1; mLocales && l <= mLocales->get_Count(); ++l) {
        String const& locale = Text(mLocales->get_ItemAt(l));
        Idents const* list = mLocaleLists->get_ItemAt(l).get();
        // With 3 values in the type and 2 being added, a locale it has needs 2 texts and a new
        // locale needs 5.
        std::uint32_t const expected = HasLocale(*mEnum, locale) ? n : mEnum->get_IdentCount() + n;
        // A missing list counts as 0 texts, so it passes only where none are expected.
        if ((list ? list->get_Count() : 0) != expected)
            throw xTypeError(0x96514, mType->get_TypeName(), locale, String() << expected);
        if (!HasLocale(*mEnum, locale)) {
            if (IsDefaultLocale(locale)) throw xTypeError(0x96513, locale, mType->get_TypeName());
            if (!isWellFormedName_Ident(locale)) throw xValueError(0x62509, locale, mType->get_TypeName());
        }
        // For a new locale nothing can be present yet, so this tests only the form and repeats
        // within the list.
        if (list) CheckIdents(&locale, *list);
    }
}

void Node_Alter_Type_AddValues::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    std::uint32_t const n = mDefaults ? mDefaults->get_Count() : 0;
    // The locales the type has before the new values come.
    std::vector<bool> had;
    // One flag per entry of mLocales, stored from 0, hence had[l - 1] below.
    for (std::uint32_t l = 1; mLocales && l <= mLocales->get_Count(); ++l)
        had.push_back(HasLocale(*mEnum, Text(mLocales->get_ItemAt(l))));
    // Must come before the locale lists, which are sized for the grown type. The enumeration gets
    // a copy, and the node keeps its own list.
    if (mDefaults && n != 0) mEnum->AddIdents(CopyIdents(mDefaults.get()));
    for (std::uint32_t l = 1; mLocales && l <= mLocales->get_Count(); ++l) {
        String const& locale = Text(mLocales->get_ItemAt(l));
        Idents const* list = mLocaleLists->get_ItemAt(l).get();
        if (!had[l - 1]) {
            // The list already names old and new values alike, so it goes in unchanged.
            mEnum->AddLocale(locale, CopyIdents(list));
            continue;
        }
        // The new values came into the locale under their default texts: the
        // locale's list is made again from its old texts and its new ones,
        // which were checked against each other, so nothing can refuse half way.
        smart_ptr<StringList> old = mEnum->get_LocaleIdentList(locale);
        smart_ptr<Idents> whole(new Idents(mEnum->get_IdentCount() + 10u, kOwnItems));
        // The count already includes the new values: 3 old and 2 added give 5, so the first 3
        // texts are kept and the 2 new ones follow.
        std::uint32_t const kept = mEnum->get_IdentCount() - n;
        for (std::uint32_t j = 1; old && j <= kept; ++j) whole->AddItem(new String(old->get_ItemAt(j)));
        for (std::uint32_t j = 1; list && j <= list->get_Count(); ++j) whole->AddItem(new String(Text(list->get_ItemAt(j))));
        // The old texts have been copied into whole by now; dropping the locale earlier would lose
        // them.
        mEnum->DropLocale(locale);
        mEnum->AddLocale(locale, whole);
    }
    env.MarkSchemaChanged();
}

// ---- CHANGE VALUE

smart_ptr<I_Node> Node_Alter_Type_Change::Clone() { return smart_ptr<I_Node>(new Node_Alter_Type_Change(*this)); }

void Node_Alter_Type_Change::Dump(I_OStream& stream) {
    print(stream, "ChangeValue");
    stream.IndentRight();
    print(stream, mLocale);
    print(stream, mOld);
    print(stream, mNew);
    stream.IndentLeft();
}

// The new name is tested before the old one, so changing an existing 'a' to 'a' fails with
// 0x51508.
void Node_Alter_Type_Change::PreprocessSql(SqlEnvironment&) {
    if (!isWellFormedName_Ident(mNew)) throw xValueError(0x62509, mNew, mType->get_TypeName());
    bool const own = !IsDefaultLocale(mLocale);
    if (own && !HasLocale(*mEnum, mLocale)) throw xTypeError(0x96515, mLocale, mType->get_TypeName());
    // Searches the list that ExecuteSql will change: the locale's own, or the default one for an
    // empty locale or "en".
    auto position = [&](String const& ident) {
        return own ? mEnum->get_LocaleIdentAsLong(mLocale, ident) : mEnum->get_IdentAsLong(ident);
    };
    if (position(mNew) != 0) throw xDBError(0x51508, mNew);
    if (position(mOld) == 0) throw xDBError(0x51500, mOld);
}

void Node_Alter_Type_Change::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!IsDefaultLocale(mLocale))
        mEnum->ChangeLocaleIdent(mLocale, mOld, mNew);
    else
        mEnum->ChangeIdent(mOld, mNew);
    env.MarkSchemaChanged();
}

// ---- DROP VALUES locale

smart_ptr<I_Node> Node_Alter_Type_Drop_Locale::Clone() {
    return smart_ptr<I_Node>(new Node_Alter_Type_Drop_Locale(*this));
}

void Node_Alter_Type_Drop_Locale::Dump(I_OStream& stream) {
    print(stream, "DropLocale");
    stream.IndentRight();
    print(stream, mLocale);
    stream.IndentLeft();
}

// The default list stays: it is what the fields' values mean.
void Node_Alter_Type_Drop_Locale::PreprocessSql(SqlEnvironment&) {
    // The default locale is refused before the lookup, with the same error as an unknown one.
    if (IsDefaultLocale(mLocale) || !HasLocale(*mEnum, mLocale))
        throw xTypeError(0x96515, mLocale, mType->get_TypeName());
}

void Node_Alter_Type_Drop_Locale::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    mEnum->DropLocale(mLocale);
    env.MarkSchemaChanged();
}

// ---- RENAME

smart_ptr<I_Node> Node_Alter_Type_Rename::Clone() { return smart_ptr<I_Node>(new Node_Alter_Type_Rename(*this)); }

void Node_Alter_Type_Rename::Dump(I_OStream& stream) {
    print(stream, "RenameType");
    stream.IndentRight();
    print(stream, mNewName);
    stream.IndentLeft();
}

// Needs the database but not mType, and applies to any type, since this action does not require an
// enumeration.
void Node_Alter_Type_Rename::PreprocessSql(SqlEnvironment& env) { CheckTypeNameIsUnique(env.get_Database(), mNewName); }

void Node_Alter_Type_Rename::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // The statement's mName still holds the old name afterwards.
    mType->put_TypeName(mNewName);
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
