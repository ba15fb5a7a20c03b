// The first schema steps of a clone: the database's settings and custom
// properties, and the objects of the database as a whole that tables
// depend on (sequences, the database's key-value stores, user types, index
// styles). No data is copied here.
#include <vector>

#include "database/cloning/database_clone.h"
#include "database/database_imp.h"
#include "database/schema_object_hooks.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/type_checks.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_type.h"

namespace orx {

namespace {

// A null object, or one without this interface, comes back as null, so callers may pass the result
// of a failed creation straight on: CloneCustomProperties then simply returns.
I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

I_KeyValueEx* PairsOf(I_Unknown* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

// Null for every type that has no enumerated part, which is how CloneTypes tells the enumerations
// from the rest.
I_Type_Enumerated* EnumPartOf(I_Type* type) {
    return type ? static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated)) : nullptr;
}

// A list of the strings, kept alive by the vector while the list is used.
smart_ptr<StringPtrList> ListOf(std::vector<String>& texts) {
    // The list points at the vector's own elements and must not free them, hence kNotOwnItems. The
    // vector has to be filled before this call and must not grow while the list is in use, since a
    // reallocation would leave the pointers dangling.
    smart_ptr<StringPtrList> list(new StringPtrList(static_cast<std::uint32_t>(texts.size()), kNotOwnItems));
    for (String& t : texts) list->AddItem(&t);
    return list;
}

}  // namespace

// Works on any pair of schema objects and does nothing when either side is null, cannot store
// custom properties, or the source has none. Each value is handed over as its string.
void CloneCustomProperties(I_Unknown* source, I_Unknown* target) {
    I_SchemaStorable* from = StorableOf(source);
    I_SchemaStorable* to = StorableOf(target);
    I_PropertyContainer* props = from ? from->get_CustomProperties() : nullptr;
    if (!props || props->get_Count() == 0 || !to) return;
    // The setter is a hook that may not be set. It is tested only once there is something to copy,
    // so a clone without custom properties works without it, while one that has them fails loudly
    // instead of losing them.
    if (!pSetCustomProperty) throw xFeatureError(0xA000, String("Custom properties"));
    for (std::uint32_t i = 1; i <= props->get_Count(); ++i)
        if (smart_ptr<I_Property> p = props->get_PropertyAt(i))
            pSetCustomProperty(*to, p->get_Name(), p->get_StringValue());
}

void CloneDbProperties(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    auto* from = dynamic_cast<Database_imp*>(source.get());
    auto* to = dynamic_cast<Database_imp*>(target.get());
    // The plain settings are reachable only through the implementation class. When either side is
    // something else they are skipped, and the two calls below still do their part through
    // interfaces.
    if (from && to) {
        to->put_SchemaVersion(from->get_SchemaVersion());
        to->put_IdentsCaseSensitive(from->get_IdentsCaseSensitive());
        to->put_DateFormat(from->get_DateFormat());
        to->put_DateSep(from->get_DateSep());
        to->put_TimeSep(from->get_TimeSep());
        to->put_CenturyBound(from->get_CenturyBound());
        to->put_KeyDelimiter(from->get_KeyDelimiter());
    }
    CloneLocalizableProperties(source.get(), target.get());
    CloneCustomProperties(source.get(), target.get());
}

void CloneSequences(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    for (std::uint32_t i = 1, n = source->get_SequenceCount(); i <= n; ++i) {
        smart_ptr<I_Sequence> s = source->get_Sequence(i);
        if (!s || s->get_IsTemporary()) continue;
        // The start value and the current value are separate: a sequence that began at 1 and
        // stands at 57 is made with start 1 and then moved to 57. Passing 57 as the start would
        // lose the source's definition.
        smart_ptr<I_Sequence> d =
            target->CreateSequence(s->get_Name(), s->get_IsAutoDropped(), false, s->get_MinValue(), s->get_MaxValue(),
                                   s->get_IncrementValue(), s->get_IsCycled(), s->get_StartValue());
        if (!d) continue;
        // The copy goes on from where the source stands.
        d->put_CurrentValue(s->get_CurrentValue_Simple());
        CloneCustomProperties(s.get(), d.get());
    }
}

// Makes the stores empty. The driver brings their pairs at its very end with LoadData_KeyValue,
// after the triggers exist.
void CloneKeyValues(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    I_Database* to = PublicSideOf(target.get());
    if (!to) return;
    for (std::uint32_t i = 1, n = source->get_KeyValueCount(); i <= n; ++i) {
        smart_ptr<I_KeyValue> store = source->get_KeyValue(i);
        if (!store || store->get_IsTemporary()) continue;
        I_KeyValueEx* pairs = PairsOf(store.get());
        // Only a store with a key structure needs the extended interface here. Testing pairs in
        // the condition keeps the call on it from meeting null; such a store is then made as a
        // plain one.
        smart_ptr<I_KeyValue> made =
            store->get_Kind() == kKeyValue_ForDatabase_WithKey && pairs
                ? to->CreateKeyValueWithKey(store->get_Name(), pairs->get_KeyStructure(), 0)
                : to->CreateKeyValue(store->get_Name(), 0);
        if (!made) continue;
        // Set while the store is still empty, ahead of the pairs.
        if (pairs) made->put_Compressed(pairs->get_Compressed());
        CloneCustomProperties(store.get(), made.get());
    }
}

// Runs in two passes: the first makes the user types with their idents, the second ties bases and
// derived types together. A single pass could meet a type whose base comes later in the source and
// is not there yet.
void CloneTypes(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    std::uint32_t n = source->get_TypeCount();
    for (std::uint32_t i = 1; i <= n; ++i) {
        smart_ptr<I_Type> type = source->get_Type(i);
        // The target made its own built-in types when it was created.
        if (!type || CheckTypeIsInternal(type->get_Category())) continue;
        smart_ptr<I_Type> made = target->CreateType(type->get_TypeName(), type->get_Category());
        if (!made) continue;
        made->put_DefaultValue(type->get_DefaultValue());
        made->put_IsFinal(type->get_IsFinal());
        made->put_IsInstantiable(type->get_IsInstantiable());
        I_Type_Enumerated* from = EnumPartOf(type.get());
        I_Type_Enumerated* to = EnumPartOf(made.get());
        if (from && to) {
            // The limit goes in ahead of the idents, so AddIdents already works under the source's
            // own maximum.
            to->put_MaxIdentCount(static_cast<std::uint16_t>(from->get_MaxIdentCount()));
            std::uint16_t count = from->get_IdentCount();
            std::vector<String> idents;
            idents.reserve(count);
            for (std::uint16_t j = 1; j <= count; ++j) idents.push_back(from->get_IdentAsString(j));
            to->AddIdents(ListOf(idents));
            // Texts match idents by position, so every locale gets exactly count entries. With 3
            // idents and 2 locales, AddIdents receives 3 strings and AddLocale is called twice
            // with 3 texts each, text 2 belonging to ident 2.
            if (smart_ptr<StringList> locales = from->get_LocaleList())
                for (std::uint32_t l = 1; l <= locales->get_Count(); ++l) {
                    String locale = locales->get_ItemAt(l);
                    std::vector<String> texts;
                    texts.reserve(count);
                    for (std::uint16_t j = 1; j <= count; ++j) texts.push_back(from->get_LocaleIdentAsString(locale, j));
                    to->AddLocale(locale, ListOf(texts));
                }
        }
        CloneCustomProperties(type.get(), made.get());
    }
    // Base and derived types by name, once every type exists.
    for (std::uint32_t i = 1; i <= n; ++i) {
        // Built-in types are not skipped in this pass: they are found in the target by name like
        // the others, so a user type can be tied to a built-in one.
        smart_ptr<I_Type> s = source->get_Type(i);
        smart_ptr<I_Type> d = s ? target->get_Type(s->get_TypeName()) : nullptr;
        if (!d) continue;
        // A base the copy already has is kept, and one the target does not know by name is passed
        // over.
        if (smart_ptr<I_Type> base = s->get_BaseType())
            if (smart_ptr<I_Type> b = target->get_Type(base->get_TypeName()); b && !d->get_BaseType())
                d->RegisterBaseType(b);
        // The relation is recorded from both ends. If B derives from A, the turn of A registers B
        // as derived and the turn of B registers A as its base, in whichever order the two are
        // listed.
        for (std::uint16_t j = 1; j <= s->get_DerivedTypeCount(); ++j)
            if (smart_ptr<I_Type> derived = s->get_DerivedType(j))
                if (smart_ptr<I_Type> t = target->get_Type(derived->get_TypeName())) d->RegisterDerivedType(t);
    }
}

void CloneIndexStyles(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    for (std::uint32_t i = 1, n = source->get_IndexStyleCount(); i <= n; ++i) {
        smart_ptr<I_IndexStyle> style = source->get_IndexStyle_ByIndex(i);
        if (!style || style->get_IsTemporary()) continue;
        smart_ptr<I_IndexStyle> made = target->CreateIndexStyle(style->get_Name(), false);
        if (!made) continue;
        // These are the style's own properties, handed on as the source holds them; the custom
        // ones are a separate set and follow below.
        for (std::uint32_t j = 1; j <= style->get_Count(); ++j)
            if (smart_ptr<I_Property> p = style->get_Property(j)) made->Add(p);
        CloneCustomProperties(style.get(), made.get());
    }
}

}  // namespace orx
