// The user types in an XML dump.
#include "features/dumpables/dumpable_xml_type.h"

#include "database/i_database_ex.h"
#include "features/dumpables/dumpable_xml_table.h"
#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/dumper_xml_writer.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/type_checks.h"
#include "schema/i_type.h"

namespace orx {

namespace {

// Carries user types between the type objects of the database and the XML dump, in both
// directions. DumpStructure walks one type and prints its elements in a fixed order, and OnStart
// and OnEnd take the same elements back one at a time while a file is read. Some values cannot be
// applied when they are met: the default waits in mDefault until the end of the element, and the
// base and derived names wait in the shared pending list. FinalCorrections then resolves those
// names against the database, so it must run after the last type has been loaded.
I_Type_Enumerated* EnumOf(I_Type& type) {
    return type.get_Category() == tcEnumeratedType
               ? static_cast<I_Type_Enumerated*>(type.QueryInterface(IID_I_Type_Enumerated))
               : nullptr;
}

// Reads a whole number from element text; callers compare it with zero for flags or narrow it for
// a count.
long long Number(std::string const& text) { return String::fromUtf8(text).parseLLong(); }

}  // namespace

// ---- writing --------------------------------------------------------------------------

void Dumpable_XML_Type::CheckDumpable(I_Type& type) {
    // A locale's identifiers are one attribute cut at each comma; the type
    // refuses a comma in an identifier, so none comes back as two.
    if (!CheckTypeIsInternal(type.get_Category())) CheckCustomProperties(&type);
}

// The order of the elements matters to OnEnd and OnStart: MaxIdentCount has to be read before the
// first IdentString, and the identifiers before the locale lists that translate them.
void Dumpable_XML_Type::DumpStructure(Dumper_XML_Writer& out, I_Type& type) {
    if (CheckTypeIsInternal(type.get_Category())) return;
    StContainerTag tag(out, "Type",
                       {{"Name", type.get_TypeName()}, {"Category", GetTypeCategoryName(smart_ptr<I_Type>(&type))}});
    I_Dumper::StNewLevel level(out);
    // An empty default is left out, so on load mHasDefault stays false and the type's default is
    // not touched.
    if (String d = type.get_DefaultValue(); !d.isEmpty()) out.PrintElement("DefaultValue", d);
    out.PrintElement("IsFinal", type.get_IsFinal());
    out.PrintElement("IsInstantiable", type.get_IsInstantiable());
    if (smart_ptr<I_Type> base = type.get_BaseType()) out.PrintElement("BaseTypeName", base->get_TypeName());
    for (std::uint16_t i = 1, n = type.get_DerivedTypeCount(); i <= n; ++i)
        if (smart_ptr<I_Type> derived = type.get_DerivedType(i))
            out.PrintElement("DerivedTypeName", derived->get_TypeName());
    if (I_Type_Enumerated* e = EnumOf(type)) {
        out.PrintElementUnsigned("MaxIdentCount", e->get_MaxIdentCount());
        std::uint16_t const count = e->get_IdentCount();
        for (std::uint16_t i = 1; i <= count; ++i) out.PrintElement("IdentString", e->get_IdentAsString(i));
        // The list may be null when the type has no locales, which the loop condition tests on
        // each round.
        smart_ptr<StringList> locales = e->get_LocaleList();
        for (std::uint32_t l = 1; locales && l <= locales->get_Count(); ++l) {
            String const& locale = locales->get_ItemAt(l);
            String idents;
            // Each identifier is followed by a comma, the last one too: two identifiers give
            // "red,green,". The loader counts commas, so an empty last translation, as in "red,,",
            // still comes back as a second item.
            for (std::uint16_t i = 1; i <= count; ++i) idents << e->get_LocaleIdentAsString(locale, i) << ",";
            out.OpenTag("LocaleIdentString", {{"Name", locale}, {"Idents", idents}});
            out.CloseTag("LocaleIdentString");
        }
    }
    DumpCustomProperties(out, &type);
    out.Flush();
}

// ---- loading --------------------------------------------------------------------------

Dumpable_XML_Type::Dumpable_XML_Type(smart_ptr<I_Type> type, std::vector<PendingTypeLinks>& pending)
    : mType(std::move(type)), mEnum(mType ? EnumOf(*mType) : nullptr), mPending(pending) {
    // The links carry their own reference to the type, because they outlive this object in the
    // pending list.
    mLinks.type = mType;
}

void Dumpable_XML_Type::OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) {
    if (name == "CustomProperty") {
        // The property is complete in its start tag, so it is applied here and OnEnd has no branch
        // for it.
        XmlCustomProperties property;
        property.Collect(loader, attributes);
        property.ApplyTo(mType.get());
        return;
    }
    // A locale list is passed over when the type is not an enumeration, since mEnum is null then.
    if (name != "LocaleIdentString" || !mEnum) return;
    String locale = attributes.GetOr("Name");
    String all = attributes.GetOr("Idents");
    // Every piece that a comma ends; a text after the last comma is not one.
    smart_ptr<StringPtrList> idents(new StringPtrList(10, kOwnItems));
    // With "ab,c," the comma at 2 yields "ab" and moves the start to 3, and the comma at 4 yields
    // "c" and moves it to 5, where nothing is left.
    int from = 0;
    for (int i = 0; i < all.length(); ++i)
        if (all[i] == u',') {
            idents->AddItem(new String(all.c_str() + from, all.c_str() + i));
            from = i + 1;
        }
    mEnum->AddLocale(locale, idents);
}

void Dumpable_XML_Type::OnEnd(Loader_XML&, std::string_view name, std::string const& text) {
    if (!mType) return;
    if (name == "Type") {
        // An enumeration's default is one of its identifiers, which come
        // after it in the element.
        if (mHasDefault) mType->put_DefaultValue(mDefault);
        // The links are moved out, so mLinks is spent once the closing tag of the type has been
        // handled.
        mPending.push_back(std::move(mLinks));
    } else if (name == "DefaultValue") {
        mDefault = String::fromUtf8(text);
        mHasDefault = true;
    } else if (name == "IsFinal") {
        mType->put_IsFinal(Number(text) != 0);
    } else if (name == "IsInstantiable") {
        mType->put_IsInstantiable(Number(text) != 0);
    } else if (name == "BaseTypeName") {
        mLinks.baseName = String::fromUtf8(text);
    } else if (name == "DerivedTypeName") {
        mLinks.derivedNames.push_back(String::fromUtf8(text));
    } else if (name == "IdentString") {
        if (mEnum) mEnum->AddIdent(String::fromUtf8(text));
    } else if (name == "MaxIdentCount") {
        // The count is narrowed to 16 bits, the width that the type's own limit has.
        if (mEnum) mEnum->put_MaxIdentCount(static_cast<std::uint16_t>(Number(text)));
    }
}

// Looks each name up with get_Type and registers what it finds. The list is emptied at the end, so
// a second call registers nothing twice.
void Dumpable_XML_Type::FinalCorrections(I_DatabaseEx& db, std::vector<PendingTypeLinks>& pending) {
    for (PendingTypeLinks& links : pending) {
        if (!links.baseName.isEmpty())
            if (smart_ptr<I_Type> base = db.get_Type(links.baseName)) links.type->RegisterBaseType(base);
        for (String const& name : links.derivedNames)
            if (smart_ptr<I_Type> derived = db.get_Type(name)) links.type->RegisterDerivedType(derived);
    }
    pending.clear();
}

}  // namespace orx
