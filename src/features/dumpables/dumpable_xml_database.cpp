// A whole database in an XML dump.
#include "features/dumpables/dumpable_xml_database.h"

#include "database/database_imp.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "features/dumpables/dumpable_xml_key_value.h"
#include "features/dumpables/dumpable_xml_link.h"
#include "features/dumpables/dumpable_xml_part.h"
#include "features/dumpables/dumpable_xml_sequence.h"
#include "features/dumpables/dumpable_xml_type.h"
#include "features/dumper_xml.h"
#include "features/dumper_xml_writer.h"
#include "indexes/index_style.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/schema_object_lists.h"
#include "kernel/objects/type_checks.h"
#include "links/i_link.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

long long Number(std::string const& text) { return String::fromUtf8(text).parseLLong(); }

// Zero stands for an empty text; OnEnd then leaves the database's own separator or delimiter as it
// is.
char16_t FirstUnit(std::string const& text) {
    String s = String::fromUtf8(text);
    return s.isEmpty() ? u'\0' : s[0];
}

template <class T>
std::uint32_t CountOf(smart_ptr<ArrayOfClasses<T*>> const& list) {
    // A null list counts as empty, so the loops below need no check of their own and the count
    // written for it is 0.
    return list ? list->get_Count() : 0;
}

}  // namespace

// ---- writing --------------------------------------------------------------------------

void Dumpable_XML_Database::CheckDumpable(I_DatabaseEx& db) {
    // This pass writes nothing: it walks the database, its key values, sequences, types, tables
    // and links, so that an object that cannot be dumped is met before output starts. A kind of
    // object that gains custom properties in the dump needs its check here too.
    CheckCustomProperties(&db);
    XmlLocaleInfo::CheckDumpable(&db);
    for (std::uint32_t i = 1; i <= db.get_KeyValueCount(); ++i) CheckCustomProperties(db.get_KeyValue(i).get());
    for (std::uint32_t i = 1; i <= db.get_SequenceCount(); ++i)
        if (smart_ptr<I_Sequence> s = db.get_Sequence(i); Dumpable_XML_Sequence::IsDumped(s.get()))
            CheckCustomProperties(s.get());
    for (std::uint32_t i = 1; i <= db.get_TypeCount(); ++i)
        if (smart_ptr<I_Type> t = db.get_Type(i)) Dumpable_XML_Type::CheckDumpable(*t);
    smart_ptr<TableExList> tables = GetPermanentAndSystemTablesEx(smart_ptr<I_DatabaseEx>(&db));
    for (std::uint32_t i = 1; i <= CountOf(tables); ++i) Dumpable_XML_Table::CheckDumpable(*tables->get_ItemAt(i));
    smart_ptr<LinkList> links = GetPermanentLinks(smart_ptr<I_DatabaseEx>(&db));
    for (std::uint32_t i = 1; i <= CountOf(links); ++i) Dumpable_XML_Link::CheckDumpable(*links->get_ItemAt(i));
}

void Dumpable_XML_Database::DumpStructure(Dumper_XML_Writer& out, I_DatabaseEx& db) {
    // Either cast may give null. The settings reached through that pointer are then left out, and
    // a load simply keeps its own values for elements it does not meet.
    auto* base = dynamic_cast<I_Database*>(&db);
    auto* imp = dynamic_cast<Database_imp*>(&db);
    // The list helpers take a counted pointer, so the reference is wrapped in one. The caller must
    // hold the database itself for the whole call.
    smart_ptr<I_DatabaseEx> self(&db);
    StContainerTag tag(out, "DatabaseDesc", {{"Name", base ? base->get_Name() : String()}});
    I_Dumper::StNewLevel level(out);
    // Settings have to be written before the first object. On loading, the first table, sequence
    // or similar element opens or creates the database, and OnEnd ignores settings from then on.
    if (base) {
        out.PrintElement("DatabaseMode", static_cast<long long>(base->get_Mode()));
        out.PrintElement("DatabaseSegment", static_cast<long long>(base->get_SegmentSize()));
    }
    if (imp) {
        out.PrintElement("SchemaVersion", static_cast<long long>(imp->get_SchemaVersion()));
        out.PrintElement("IdentsCaseSensitive", imp->get_IdentsCaseSensitive());
        out.PrintElement("DateFormat", static_cast<long long>(imp->get_DateFormat()));
        out.PrintElement("DateSeparator", String() << imp->get_DateSep());
        out.PrintElement("TimeSeparator", String() << imp->get_TimeSep());
    }
    out.PrintElement("KeyDelimiter", String() << db.get_KeyDelimiter());
    XmlLocaleInfo::Dump(out, &db);
    DumpCustomProperties(out, &db);
    // The counts written here and below are not used by OnStart or OnEnd, which go by the elements
    // themselves.
    out.PrintElementUnsigned("SequenceCount", db.get_SequenceCount());
    for (std::uint32_t i = 1; i <= db.get_SequenceCount(); ++i)
        if (smart_ptr<I_Sequence> s = db.get_Sequence(i); Dumpable_XML_Sequence::IsDumped(s.get()))
            DumpPartStructure(out, *s, &Dumpable_XML_Sequence::DumpStructure);
    out.PrintElementUnsigned("KeyValueCount", db.get_KeyValueCount());
    for (std::uint32_t i = 1; i <= db.get_KeyValueCount(); ++i)
        if (smart_ptr<I_KeyValue> kv = db.get_KeyValue(i); Dumpable_XML_KeyValue::IsDumped(kv.get()))
            DumpPartStructure(out, *kv, &Dumpable_XML_KeyValue::DumpDatabaseStore);
    out.PrintElementUnsigned("TypeCount", imp ? db.get_TypeCount() - imp->getSysTypesCount() : 0);
    {
        // The block ends the "Types" element before the index styles begin. The end tag matters to
        // the load: it is where FinalCorrections settles what the types left pending.
        StContainerTag types(out, "Types");
        I_Dumper::StNewLevel deeper(out);
        for (std::uint32_t i = 1; i <= db.get_TypeCount(); ++i)
            if (smart_ptr<I_Type> t = db.get_Type(i)) DumpPartStructure(out, *t, &Dumpable_XML_Type::DumpStructure);
    }
    smart_ptr<IndexStyleList> styles = GetPermanentIndexStyles(self);
    out.PrintElementUnsigned("IndexStyleCount", CountOf(styles));
    for (std::uint32_t i = 1; i <= CountOf(styles); ++i) {
        I_IndexStyle* style = styles->get_ItemAt(i);
        StContainerTag container(out, "IndexStyle", {{"Name", style->get_Name()}});
        I_Dumper::StNewLevel deeper(out);
        // Its two settings; what the fields put in it is theirs.
        if (smart_ptr<I_Property> p = style->get_Property(String("IgnoreLength")))
            out.PrintElement("IgnoreLength", p->get_LongValue());
        if (smart_ptr<I_Property> p = style->get_Property(String("IgnoreWords")))
            out.PrintElement("IgnoreWords", p->get_StringValue());
    }
    // Tables come before links, views and triggers because the load makes objects in the order it
    // reads them. System tables are described here along with the permanent ones, while their
    // records go into separate sections.
    smart_ptr<TableExList> tables = GetPermanentAndSystemTablesEx(self);
    out.PrintElement("BaseObjectCount", static_cast<long long>(CountOf(tables)));
    for (std::uint32_t i = 1; i <= CountOf(tables); ++i)
        DumpPartStructure(out, *tables->get_ItemAt(i), &Dumpable_XML_Table::DumpStructure);
    smart_ptr<LinkList> links = GetPermanentLinks(self);
    out.PrintElement("LinkCount", static_cast<long long>(CountOf(links)));
    for (std::uint32_t i = 1; i <= CountOf(links); ++i)
        DumpPartStructure(out, *links->get_ItemAt(i), &Dumpable_XML_Link::DumpStructure);
    smart_ptr<ViewList> views = GetPermanentViews(self);
    out.PrintElement("ViewCount", static_cast<long long>(CountOf(views)));
    for (std::uint32_t i = 1; i <= CountOf(views); ++i) {
        I_View* v = views->get_ItemAt(i);
        // All of a view is in its attributes, so the load makes it at the start tag and has
        // nothing to do at the end tag.
        out.OpenTag("View", {{"ViewName", v->get_Name()}, {"ViewText", v->get_Text()}});
        out.CloseTag("View");
    }
    smart_ptr<StoredProcedureList> sps = GetPermanentSPs(self);
    out.PrintElement("SToredProcedureCount", static_cast<long long>(CountOf(sps)));
    for (std::uint32_t i = 1; i <= CountOf(sps); ++i) {
        I_StoredProcedure* p = sps->get_ItemAt(i);
        out.OpenTag("StoredProcedure", {{"StoredProcedureName", p->get_Name()},
                                        {"StoredProcedureText", p->get_Text()},
                                        {"UDF", String(p->get_IsUDF() ? "1" : "0")},
                                        {"UDF_ResultLength", String() << static_cast<long long>(p->get_ReturnLength())}});
        out.CloseTag("StoredProcedure");
    }
    // Triggers are written after tables and views because MakeTrigger looks up its table or view
    // by name and ends the load when it is not there.
    smart_ptr<TriggerList> triggers = GetPermanentTriggers(self);
    out.PrintElement("TriggerCount", static_cast<long long>(CountOf(triggers)));
    for (std::uint32_t i = 1; i <= CountOf(triggers); ++i) {
        I_Trigger* t = triggers->get_ItemAt(i);
        std::uint32_t const object = t->get_TriggeringObjectType();
        // A trigger of the database itself has no table or view, so its "ObjectName" is empty;
        // MakeTrigger reads the name but does not use it for that type.
        String on = object == kTriggering_Table && t->get_TriggeringTable()  ? t->get_TriggeringTable()->get_Name()
                    : object == kTriggering_View && t->get_TriggeringView() ? t->get_TriggeringView()->get_Name()
                                                                             : String();
        // "IsEnabled" holds the stored setting rather than the session's. A load switches its new
        // triggers off for the session, and that passing state must not end up in a dump.
        out.OpenTag("Trigger", {{"TriggerName", t->get_Name()},
                                {"TriggerText", t->get_Text()},
                                {"ObjectType", String() << static_cast<unsigned long long>(object)},
                                {"ObjectName", on},
                                {"ForEachRow", String(t->get_ForEachRow() ? "1" : "0")},
                                {"IsEnabled", String(t->get_StoredEnabled() ? "1" : "0")},
                                {"ActionTime", String() << static_cast<unsigned long long>(t->get_TriggerTime())},
                                {"Events", String() << static_cast<unsigned long long>(t->get_TriggerEvents())}});
        out.CloseTag("Trigger");
    }
}

// Writes the records of system tables and system links only. DumpData takes the other links by the
// opposite test, so each permanent link's records are written in exactly one of the two sections.
void Dumpable_XML_Database::DumpStructureData(Dumper_XML_Writer& out, I_DatabaseEx& db) {
    StContainerTag tag(out, "DatabaseStructureData");
    I_Dumper::StNewLevel level(out);
    smart_ptr<I_DatabaseEx> self(&db);
    smart_ptr<TableExList> tables = GetSystemTablesEx(self);
    for (std::uint32_t i = 1; i <= CountOf(tables); ++i)
        DumpPartData(out, *tables->get_ItemAt(i), &Dumpable_XML_Table::DumpData);
    smart_ptr<LinkList> links = GetPermanentLinks(self);
    for (std::uint32_t i = 1; i <= CountOf(links); ++i)
        if (I_Link* l = links->get_ItemAt(i); l->get_IsSystem()) DumpPartData(out, *l, &Dumpable_XML_Link::DumpData);
}

void Dumpable_XML_Database::DumpData(Dumper_XML_Writer& out, I_DatabaseEx& db) {
    StContainerTag tag(out, "DatabaseUserData");
    I_Dumper::StNewLevel level(out);
    smart_ptr<I_DatabaseEx> self(&db);
    smart_ptr<TableExList> tables = GetPermanentTablesEx(self);
    for (std::uint32_t i = 1; i <= CountOf(tables); ++i)
        DumpPartData(out, *tables->get_ItemAt(i), &Dumpable_XML_Table::DumpData);
    smart_ptr<LinkList> links = GetPermanentLinks(self);
    for (std::uint32_t i = 1; i <= CountOf(links); ++i)
        if (I_Link* l = links->get_ItemAt(i); !l->get_IsSystem()) DumpPartData(out, *l, &Dumpable_XML_Link::DumpData);
    // The filter is the same as in DumpStructure, so records are written only for stores that were
    // described as well. The load finds a store by its name and passes over records whose store is
    // missing.
    for (std::uint32_t i = 1; i <= db.get_KeyValueCount(); ++i)
        if (smart_ptr<I_KeyValue> kv = db.get_KeyValue(i); Dumpable_XML_KeyValue::IsDumped(kv.get()))
            DumpPartData(out, *kv, &Dumpable_XML_KeyValue::DumpData);
}

void Dumpable_XML_Database::DumpStructure(smart_ptr<I_Dumper> dumper) {
    // A dumper that TakeXmlDumper does not give back as an XML one leads to no output and no
    // error.
    if (Dumper_XML* out = TakeXmlDumper(dumper)) DumpStructure(*out, *mDatabaseEx);
}

void Dumpable_XML_Database::DumpStructureData(smart_ptr<I_Dumper> dumper) {
    if (Dumper_XML* out = TakeXmlDumper(dumper)) DumpStructureData(*out, *mDatabaseEx);
}

void Dumpable_XML_Database::DumpData(smart_ptr<I_Dumper> dumper) {
    if (Dumper_XML* out = TakeXmlDumper(dumper)) DumpData(*out, *mDatabaseEx);
}

// ---- loading ----------------------------------------------------------------------------

Dumpable_XML_Database::Dumpable_XML_Database(smart_ptr<I_DatabaseEx> database)
    : mDatabaseEx(std::move(database)),
      mDatabase(dynamic_cast<I_Database*>(mDatabaseEx.get())),
      mWasOpen(mDatabaseEx->get_IsOpen()) {
    // The handlers below use mDatabase without a check, so an object that is not an I_Database is
    // refused at once.
    if (!mDatabase) throw xInternalError(0x99513, "Dumpable_XML_Database");
    // One context is shared by the table and link handlers of the whole load. What they leave open
    // between tables is settled by the Finish calls in OnEnd.
    mContext.betweenTables = true;
}

// Opens a database that exists and creates one that does not; a second call does nothing. The
// first call in a load is also the point after which settings are ignored, so it should come no
// earlier than an element that needs the database open.
void Dumpable_XML_Database::EnsureOpen() {
    if (mDatabase->get_IsOpen()) return;
    if (mDatabase->get_Exists()) mDatabase->Open();
    else mDatabase->Create();
}

// The locale reader sees each start tag first, and a tag it takes goes no further. Most branches
// then make an object and push the handler that reads its children; data for an object that cannot
// be found goes to IgnoreHandler instead.
void Dumpable_XML_Database::OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& a) {
    if (mLocale.OnStart(name)) return;
    // mWasOpen tells the state when this object was made, not the present one: a database that the
    // load opened itself still takes the description.
    if (name == "DatabaseDesc") {
        // An open database keeps its schema.
        if (mWasOpen) loader.Push(NewHandler<IgnoreHandler>());
    } else if (name == "BaseObjectDesc") {
        EnsureOpen();
        String kind = a.GetOr("TableKind");
        // Only the exact text "System" makes a system table. Another value, or no "TableKind" at
        // all, makes a user table.
        std::uint32_t tableKind = kind == String("System") ? kTableKindSystem : kTableKindUser;
        smart_ptr<I_TableEx> table = mDatabase->CreateTable(a.Get("Name", name), tableKind);
        loader.Push(NewHandler<Dumpable_XML_Table>(table, mContext, true));
    } else if (name == "KeyValue") {
        EnsureOpen();
        // An empty structure makes a plain store, any other a store with that key structure. Only
        // a bare pointer leaves the lambda, so the database has to keep the new store alive while
        // its handler uses it.
        I_KeyValue* made = Dumpable_XML_KeyValue::Create(a, [&](String const& n, String const& structure) {
            return (structure.isEmpty() ? mDatabase->CreateKeyValue(n, 0)
                                        : mDatabase->CreateKeyValueWithKey(n, structure, 0))
                .get();
        });
        loader.Push(NewHandler<CustomPropertiesHandler>(made));
    } else if (name == "CustomProperty") {
        // The database's own: set once it is made.
        mProperties.Collect(loader, a);
    } else if (name == "kv") {
        EnsureOpen();
        smart_ptr<I_KeyValue> store = mDatabase->get_KeyValue(a.Get("n", name));
        // A store that is missing, or that does not offer I_KeyValueEx, has its records passed
        // over and the load goes on.
        auto* ex = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
        if (ex) loader.Push(NewHandler<Dumpable_XML_KeyValue>(*ex));
        else loader.Push(NewHandler<IgnoreHandler>());
    } else if (name == "Sequence") {
        EnsureOpen();
        loader.Push(NewHandler<Dumpable_XML_Sequence>(*mDatabaseEx, a.Get("Name", name)));
    } else if (name == "Types") {
        // The handlers of the "Type" elements add to this list what must wait until the other
        // types are made. It starts empty for each "Types" element and is used up at its end tag.
        mPendingTypes.clear();
    } else if (name == "Type") {
        EnsureOpen();
        String typeName = a.Get("Name", name);
        TYPE_CATEGORY category = String2TypeCategory(a.Get("Category", name));
        // Tested before CreateType is called, so an unknown category ends the load without leaving
        // a half-described type behind.
        if (category == tcUnknownType) loader.Fail("a type of an unknown category: " + typeName.toUtf8());
        loader.Push(NewHandler<Dumpable_XML_Type>(mDatabaseEx->CreateType(typeName, category), mPendingTypes));
    } else if (name == "LinkDesc") {
        EnsureOpen();
        loader.Push(NewHandler<Dumpable_XML_Link>(*mDatabase, *mDatabaseEx));
    } else if (name == "View") {
        mDatabase->CreateView(a.Get("ViewName", name), a.Get("ViewText", name), nullptr, nullptr, false);
    } else if (name == "StoredProcedure") {
        smart_ptr<I_StoredProcedure> p = mDatabaseEx->CreateStoredProcedure(
            a.Get("StoredProcedureName", name), a.Get("StoredProcedureText", name), nullptr);
        // The function flag and the result length are not arguments of the creation, so they are
        // set afterwards, and only if a procedure was made.
        if (p) {
            p->put_IsUDF(a.GetOr("UDF").parseLLong() != 0);
            p->put_ReturnLength(static_cast<std::uint32_t>(a.GetOr("UDF_ResultLength").parseULLong()));
        }
    } else if (name == "IndexStyle") {
        EnsureOpen();
        String const styleName = a.Get("Name", name);
        // A style that already exists under this name is taken up again rather than made twice.
        // mStyle then stays set until the end tag, so that the settings between the two tags find
        // their style.
        mStyle = mDatabaseEx->get_IndexStyle(styleName);
        if (!mStyle) mStyle = mDatabaseEx->CreateIndexStyle(styleName, false);
    } else if (name == "Trigger") {
        MakeTrigger(loader, a);
    } else if (name == "BaseObjectData") {
        EnsureOpen();
        smart_ptr<I_TableEx> table = mDatabase->get_Table(a.Get("Name", name));
        // Records of a table that the database does not have are skipped whole. This differs from
        // MakeTrigger, where a missing table ends the load.
        if (table) loader.Push(NewHandler<Dumpable_XML_Table>(table, mContext));
        else loader.Push(NewHandler<IgnoreHandler>());
    } else if (name == "BinaryLinkData") {
        EnsureOpen();
        smart_ptr<I_Link> link = mDatabase->get_Link(a.Get("Name", name));
        if (link) loader.Push(NewHandler<Dumpable_XML_LinkData>(link, mContext));
        else loader.Push(NewHandler<IgnoreHandler>());
    }
}

Dumpable_XML_Database::~Dumpable_XML_Database() {
    // Off while the load ran, on again after it, ended or failed.
    for (smart_ptr<I_Trigger> const& t : mTriggers) t->put_CurrentSession_Enabled(true);
}

void Dumpable_XML_Database::MakeTrigger(Loader_XML& loader, XmlAttributes const& a) {
    // Values above 0xFFFF end the load, because the events are cut to 16 bits below: 65537 would
    // otherwise pass silently as 1.
    auto number = [&](char const* attribute) {
        unsigned long long const n = a.GetOr(attribute).parseULLong();
        if (n > 0xFFFF) loader.Fail(std::string("a trigger's ") + attribute + " out of range");
        return n;
    };
    String const name = a.Get("TriggerName", "Trigger");
    String const text = a.Get("TriggerText", "Trigger");
    String const on = a.GetOr("ObjectName");
    bool const row = number("ForEachRow") != 0;
    bool const enabled = number("IsEnabled") != 0;
    auto const time = static_cast<ETriggerActionTime>(number("ActionTime"));
    auto const events = static_cast<std::uint16_t>(number("Events"));
    smart_ptr<I_Trigger> made;
    // The type picks the overload of CreateTrigger. The one for the database takes no row flag,
    // and an unknown type leaves made null, so that no trigger is made and the load goes on.
    switch (number("ObjectType")) {
        case kTriggering_Database: made = mDatabase->CreateTrigger(name, text, enabled, time, events); break;
        case kTriggering_View:
            if (smart_ptr<I_View> view = mDatabase->get_View(on))
                made = mDatabase->CreateTrigger(name, view, row, text, enabled, time, events);
            else loader.Fail("a trigger of a view the dump does not describe: " + on.toUtf8());
            break;
        case kTriggering_Table:
            if (smart_ptr<I_TableEx> table = mDatabase->get_Table(on))
                made = mDatabase->CreateTrigger(name, table, row, text, enabled, time, events);
            else loader.Fail("a trigger of a table the dump does not describe: " + on.toUtf8());
            break;
        default: break;
    }
    // A trigger does not fire on the records of the load.
    if (made) {
        // Only the session's switch is turned; the enabled setting given at creation is left
        // alone. The trigger is remembered so that the destructor can turn the switch back, which
        // it also does when an exception ends the load.
        made->put_CurrentSession_Enabled(false);
        mTriggers.push_back(made);
    }
}

// Simple values arrive here as the text of their element, while the end tags of larger elements
// start the work that had to wait for their contents. The order in which those steps run matters
// more than the single settings.
void Dumpable_XML_Database::OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) {
    // Settings count only for a database that is not made yet.
    bool settings = !mDatabase->get_IsOpen();
    if (mLocale.OnEnd(loader, name, text)) {
        // Taken whole while the database is closed, so that it is made with them.
        if (mLocale.get_Read()) {
            I_Localizable* loc = LocalizableOf(mDatabaseEx.get());
            // The locale is applied only to a closed database that supports it. Otherwise the
            // values read are thrown away by putting a fresh reader in place.
            if (settings && loc) mLocale.ApplyTo(loader, *loc);
            else mLocale = XmlLocaleInfo();
        }
        return;
    }
    // Null for another implementation of the database; the settings that only Database_imp can
    // take are then dropped without an error.
    auto* imp = dynamic_cast<Database_imp*>(mDatabaseEx.get());
    if (name == "DatabaseMode") {
        if (settings) mDatabase->put_Mode(static_cast<std::uint16_t>(Number(text)));
    } else if (name == "DatabaseSegment") {
        if (settings) mDatabase->put_SegmentSize(static_cast<std::uint32_t>(Number(text)));
    } else if (name == "SchemaVersion") {
        if (settings && imp) imp->put_SchemaVersion(static_cast<std::uint16_t>(Number(text)));
    } else if (name == "IdentsCaseSensitive") {
        if (settings && imp) imp->put_IdentsCaseSensitive(Number(text) != 0);
    } else if (name == "DateFormat") {
        if (settings && imp) imp->put_DateFormat(static_cast<EDateFormat>(Number(text)));
    } else if (name == "DateSeparator") {
        // Only the first UTF-16 unit counts: "./" sets ".". An empty element changes nothing.
        if (settings && imp && FirstUnit(text)) imp->put_DateSep(FirstUnit(text));
    } else if (name == "TimeSeparator") {
        if (settings && imp && FirstUnit(text)) imp->put_TimeSep(FirstUnit(text));
    } else if (name == "KeyDelimiter") {
        if (settings && imp && FirstUnit(text)) imp->put_KeyDelimiter(FirstUnit(text));
    } else if (name == "IgnoreLength") {
        // Outside an "IndexStyle" element mStyle is null, and the value is ignored.
        if (mStyle) mStyle->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(static_cast<std::uint32_t>(Number(text)))));
    } else if (name == "IgnoreWords") {
        if (mStyle) mStyle->Add(smart_ptr<I_Property>(new Prop_IgnoreWords(String::fromUtf8(text))));
    } else if (name == "IndexStyle") {
        // Letting go of the style here keeps a later setting from being added to it by mistake.
        mStyle = nullptr;
    } else if (name == "Types") {
        Dumpable_XML_Type::FinalCorrections(*mDatabaseEx, mPendingTypes);
    } else if (name == "DatabaseDesc") {
        // A description with no objects in it has not opened the database yet, so this is where it
        // is made. Its own properties follow, as they need a database that exists, and then the
        // targets, which may lie in tables described after the ones that name them.
        EnsureOpen();
        mProperties.ApplyTo(mDatabaseEx.get());
        mContext.FinishTargets();
        // Calls of the stored functions find them from now on, as after an open.
        if (imp) imp->PrepareStoredProcedures();
    } else if (name == "DatabaseData") {
        EnsureOpen();
        mContext.FinishTargets();
        // Pointers come after the targets and only at the end of all the data, since a record may
        // point to one of a table read later.
        mContext.FinishPointers();
        // Set nowhere else here, so a load that breaks off before this tag is not marked as
        // finished.
        mFinished = true;
    }
}

}  // namespace orx
