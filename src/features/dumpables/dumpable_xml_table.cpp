// One table in an XML dump: its description and its records.
#include "features/dumpables/dumpable_xml_table.h"

#include <charconv>
#include <cstring>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "features/dumpables/dumpable_xml_key_value.h"
#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/dumpables/dumpable_xml_part.h"
#include "features/dumper_xml.h"
#include "features/dumper_xml_writer.h"
#include "features/serial_in_runs.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "schema/constraints/i_check_text.h"
#include "schema/i_constraint.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_ex.h"
#include "storage/tables/i_table_storage.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

// Writes a table's description and records as XML and, as the handler of the same elements on
// load, makes the table's parts and adds its records. A loaded record gets a new RecID, so the
// shared load context maps dumped RecIDs to new ones. References that cannot be translated yet
// wait there, first with the record being read, then in the context's list. Once the tables are
// loaded, FinishTargets has to run before FinishPointers, because a pointer is translated through
// its field's target table.
constexpr std::uint32_t kRecordsInTurn = 1024;

I_FldObjectPtr* ObjectPtr(I_FieldEx* field) {
    return field ? static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID)) : nullptr;
}

// Gives 0, which the callers treat as no record, for a number above 32 bits: 4294967295 is kept,
// 4294967296 becomes 0.
std::uint32_t RecordNumber(std::string const& text) {
    // The digits alone, as the dump writes them, read without a String.
    unsigned long long n = 0;
    // The conversion stops at the first character that is no digit, so the end pointer is compared
    // too: "42" is taken here, while "42 " stops one short of its end and goes to the slower
    // String parser.
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        n = String::fromUtf8(text).parseULLong();
    return n > 0xFFFFFFFFull ? 0 : static_cast<std::uint32_t>(n);
}

// Its field names, each followed by ",", the last one too.
String FieldList(I_Index& index) {
    // Fields a and b give "a,b,". The loader ends a name at its comma, so without the last comma
    // it would miss the last field.
    String list;
    for (std::uint32_t j = 1; j <= index.get_FieldCount(); ++j)
        if (I_FieldEx* f = index.get_FieldEx(j)) list << f->get_Name() << u",";
    return list;
}

// Sets the table's record buffer up as a struct guard: forced reading on
// for the walk, off again however it ends.
struct StForceRead {
    explicit StForceRead(I_TableEx& t) : table(t) { table.put_ForceRead(true); }
    ~StForceRead() { table.put_ForceRead(false); }
    I_TableEx& table;
};

}  // namespace

// ---- the context ----------------------------------------------------------------------

std::uint32_t XmlLoadContext::NewId(I_TableEx const* table, std::uint32_t old) const {
    // Looked up with find, which adds nothing to the map; a table without loaded records and an
    // unknown RecID both give 0.
    auto t = newIds.find(table);
    if (t == newIds.end()) return 0;
    auto r = t->second.find(old);
    return r == t->second.end() ? 0 : r->second;
}

// Targets are found by name, now that tables later in the dump can exist. An entry whose field or
// target table is not found is passed over, and the list is emptied either way, so there is no
// second try.
void XmlLoadContext::FinishTargets() {
    for (PendingTarget const& p : targets) {
        I_FldObjectPtr* ptr = ObjectPtr(p.table->get_Field(p.field));
        I_DatabaseEx* db = p.table->get_DatabaseEx();
        smart_ptr<I_TableEx> target = db ? db->get_Table(p.target) : nullptr;
        if (!ptr || !target) continue;
        ptr->put_Target(target.get());
        ptr->put_OnDelete(static_cast<EOnDeletion>(p.rule));
    }
    targets.clear();
}

void XmlLoadContext::FinishPointers() {
    for (PendingPointer const& p : pointers) {
        I_FieldEx* field = p.table->get_Field(p.field);
        I_FldObjectPtr* ptr = ObjectPtr(field);
        // If record 7 refers to dumped RecID 12 and the target table gave that record the new
        // RecID 3, the field of record 7 is set to 3. A field still without a target table gives 0
        // here and its reference is left unset.
        std::uint32_t to = ptr ? NewId(ptr->get_Target(), p.oldTarget) : 0;
        // The translation is tested first, so the table is moved to the record only when there is
        // something to write. The value is then changed in the update buffer and stored by
        // UpdateRecord.
        if (!to || !p.table->put_RecID(p.record)) continue;
        field->get_Value(kValueAccessUpdate)->put_ULong(to);
        p.table->UpdateRecord(p.record);
    }
    pointers.clear();
}

// ---- writing --------------------------------------------------------------------------

void Dumpable_XML_Table::CheckDumpable(I_TableEx& table) {
    CheckCustomProperties(&table);
    XmlLocaleInfo::CheckDumpable(&table);
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
        I_FieldEx* f = table.get_FieldEx(i);
        if (f && !f->get_IsTemporary()) {
            CheckCustomProperties(f);
            XmlLocaleInfo::CheckDumpable(f);
        }
    }
    for (std::uint32_t i = 1; i <= table.get_KeyValueCount(); ++i) CheckCustomProperties(table.get_KeyValue(i));
    // Field types are checked in a pass of their own, after the properties and language settings.
    // Temporary fields are passed over because the dump does not write them, so their type cannot
    // stop it.
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
        I_FieldEx* f = table.get_FieldEx(i);
        if (f && !f->get_IsTemporary() && !Dumpable_XML_Field::CanDump(*f))
            throw xFeatureError(0xA000, (String("XML dump of the field ") << f->get_Name() << " of type "
                                                                           << f->get_TypeString("en_US"))
                                            .toUtf8()
                                            .c_str());
    }
}

void Dumpable_XML_Table::DumpStructure(Dumper_XML_Writer& out, I_TableEx& table) {
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    std::uint32_t kind = storage ? static_cast<std::uint32_t>(storage->get_TableKind()) : 0;
    // A kind that is neither of the two is written as an empty text.
    String kindText = kind == kTableKind_Default ? String("Permanent") : kind == kTableKind_System ? String("System")
                                                                                                  : String();
    StContainerTag tag(out, "BaseObjectDesc", {{"Name", table.get_Name()}, {"TableKind", kindText}});
    I_Dumper::StNewLevel level(out);
    out.PrintElement("FieldCount", static_cast<long long>(table.get_FieldCount()));
    XmlLocaleInfo::Dump(out, &table);
    DumpCustomProperties(out, &table);
    // Fields are written ahead of the constraints and indexes because the load makes things in the
    // order it meets them: a compound index naming a field not made yet ends the load.
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f && !f->get_IsTemporary())
            DumpPartStructure(out, *f, &Dumpable_XML_Field::DumpStructure);
    if (auto* constraints = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID))) {
        for (std::uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i) {
            smart_ptr<I_Constraint> c = constraints->get_Constraint(i);
            // Other kinds of constraint and temporary ones are left out; a CHECK constraint is
            // carried by its text.
            if (!c || c->get_Kind() != kConstraint_Check || c->get_IsTemporary()) continue;
            auto const* check = dynamic_cast<I_CheckText const*>(c.get());
            if (!check) continue;
            out.OpenTag("CheckConstraint", {{"Name", c->get_Name()},
                                            {"Level", String(c->get_Level() != 0 ? "Table" : "Field")},
                                            {"Text", check->get_Text()}});
            out.CloseTag("CheckConstraint");
        }
    }
    for (std::uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i) {
        I_Index* index = table.get_CompoundIndex(i);
        if (!index) continue;
        out.OpenTag("CompoundIndex", {{"Name", index->get_Name()},
                                      {"Unique", String(index->get_IsUnique() ? "True" : "False")},
                                      {"Fields", FieldList(*index)}});
        out.CloseTag("CompoundIndex");
    }
    out.PrintElementUnsigned("KeyValueCount", table.get_KeyValueCount());
    for (std::uint32_t i = 1; i <= table.get_KeyValueCount(); ++i)
        if (I_KeyValue* kv = table.get_KeyValue(i); Dumpable_XML_KeyValue::IsDumped(kv))
            DumpPartStructure(out, *kv, &Dumpable_XML_KeyValue::DumpOwnedStore);
}

Dumpable_XML_Table::RecordForm Dumpable_XML_Table::RecordFields(I_TableEx& table) {
    RecordForm form;
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
        I_FieldEx* f = table.get_FieldEx(i);
        // Methods are described in the structure but have no value in a record, so they are left
        // out here along with temporary fields.
        if (f && !f->get_IsMethod() && !f->get_IsTemporary()) form.fields.push_back(Dumpable_XML_Field::PrepareData(*f));
    }
    // Made once the forms stand: each part keeps its form's place.
    using Value = Dumpable_XML_Part<Dumpable_XML_Field::DataForm const>;
    for (Dumpable_XML_Field::DataForm const& f : form.fields)
        form.parts.emplace_back(new Value(f, nullptr, &Dumpable_XML_Field::DumpData));
    // The parts refer to elements inside form.fields, so the vector must not grow or be copied
    // from here on. Returning the form and assigning it in DumpData move the vector, which keeps
    // its elements where they are.
    return form;
}

void Dumpable_XML_Table::Element_Record(Dumper_XML_Writer& out, smart_ptr<I_Dumper> const& dumper, I_TableEx& table,
                                        RecordForm const& form) {
    StContainerTag tag(out, "Record");
    I_Dumper::StNewLevel level(out);
    // The RecID goes out as an "f" element like a field's value; on load LoadValueToField tells it
    // apart by its name.
    out.WriteIndent();
    out.Write(u"<f n=\"RecID\">");
    // to_chars writes no terminating zero, so one character is held back for it. Ten digits are
    // enough for a 32-bit number.
    char id[16];
    *std::to_chars(id, id + sizeof id - 1, table.get_RecID()).ptr = '\0';
    out.Write(id);
    out.Write(u"</f>");
    out.WriteNewLine();
    for (smart_ptr<I_Dumpable> const& part : form.parts) {
        part->DumpData(dumper);
        out.Flush();
    }
}

void Dumpable_XML_Table::DumpData(Dumper_XML_Writer& out, I_TableEx& table) {
    StContainerTag tag(out, "BaseObjectData", {{"Name", table.get_Name()}});
    I_Dumper::StNewLevel level(out);
    out.PrintElementUnsigned("RecordCount", table.get_RecordCount());
    // A failure while the records are read reaches the caller: a dump that
    // left records out is no dump.
    {
        // Forced reading covers the walk over the records and ends with this block, before the
        // key-value stores are written.
        StForceRead force(table);
        StSerialInRuns turns(kRecordsInTurn);
        RecordForm form;
        smart_ptr<I_Dumper> const dumper(&out);
        // The form is empty until the first Step, which has to report a new run for the fields to
        // be prepared. Later runs prepare them again, as a field may be gone or new by then.
        for (bool more = table.FirstRecord(); more; more = table.NextRecord()) {
            // Between runs other threads may have changed the table.
            if (turns.Step()) form = RecordFields(table);
            Element_Record(out, dumper, table, form);
        }
    }
    // Stores come after the records, so when a load reaches their values the new RecIDs of this
    // table's records are already in the context.
    for (std::uint32_t i = 1; i <= table.get_KeyValueCount(); ++i)
        if (I_KeyValue* kv = table.get_KeyValue(i); Dumpable_XML_KeyValue::IsDumped(kv))
            DumpPartData(out, *kv, &Dumpable_XML_KeyValue::DumpData);
}

void Dumpable_XML_Table::DumpStructure(smart_ptr<I_Dumper> dumper) {
    if (Dumper_XML* out = TakeXmlDumper(dumper)) DumpStructure(*out, *mTable);
}

void Dumpable_XML_Table::DumpData(smart_ptr<I_Dumper> dumper) {
    if (Dumper_XML* out = TakeXmlDumper(dumper)) DumpData(*out, *mTable);
}

// ---- loading ----------------------------------------------------------------------------

Dumpable_XML_Table::Dumpable_XML_Table(smart_ptr<I_TableEx> table)
    : mTable(std::move(table)), mContext(nullptr), mMade(false) {}

// The context is kept by address and shared with the handlers of the other tables, so it must
// outlive this one.
Dumpable_XML_Table::Dumpable_XML_Table(smart_ptr<I_TableEx> table, XmlLoadContext& context, bool made)
    : mTable(std::move(table)), mContext(&context), mMade(made) {}

bool Dumpable_XML_Table::LocaleInfoEnd(Loader_XML& loader, std::string_view name, std::string const& text) {
    try {
        // A damaged setting throws from here, inside the try, so it too leads to the table being
        // dropped if the load made it. False means the end tag is not part of the language
        // settings and OnEnd goes on with it.
        if (!mLocale.OnEnd(loader, name, text)) return false;
        // Set before the fields are made. A table that keeps no language
        // settings of its own (no table here does) refuses them rather
        // than lose them.
        if (mLocale.get_Read()) {
            I_Localizable* loc = LocalizableOf(mTable.get());
            // Fail has to throw: the next statement uses the pointer.
            if (!loc) loader.Fail("language settings of a table, which keeps none of its own");
            mLocale.ApplyTo(loader, *loc);
        }
        return true;
    } catch (...) {
        // A table the load made is not left without the settings it was
        // described with; one the caller gave keeps its own, untouched.
        if (mMade)
            if (auto* db = dynamic_cast<I_Database*>(mTable->get_DatabaseEx())) db->DropTable(mTable);
        throw;
    }
}

void Dumpable_XML_Table::OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& a) {
    if (mLocale.OnStart(name)) return;
    if (name == "f") {
        // One walk over the attributes: every value of a record comes here.
        char const* n = nullptr;
        char const* enc = nullptr;
        bool null = false;
        a.ForEach([&](char const* key, char const* value) {
            if (key[0] == 'n' && key[1] == '\0') n = value;
            else if (std::strcmp(key, "enc") == 0) enc = value;
            else if (std::strcmp(key, "null") == 0) null = true;
        });
        // Called for its failure when "n" is missing. It must not return, since a std::string
        // cannot be assigned a null pointer.
        if (!n) a.Get("n", name);
        // Name and flags are kept in members because the text of the value arrives only with the
        // end tag.
        mFieldKey = n;
        mHex = enc && std::string_view(enc) == "hex";
        // The presence of the attribute counts, whatever its value.
        mNull = null;
    } else if (name == "Record") {
        // The new record starts blank, so a field without an "f" element does not carry over the
        // value of the record before. The place and the dumped RecID start over for the same
        // reason.
        mTable->SetBlank(kValueAccessNew);
        mInRecord = true;
        mPlace = 0;
        mOldId = 0;
        mDeferred.clear();
    } else if (name == "FieldDesc") {
        // The field's handler also gets the context's list of targets, for a reference field whose
        // target table is not there yet; FinishTargets works through it.
        loader.Push(NewHandler<Dumpable_XML_Field>(mTable, a.Get("Name", name), &mContext->targets));
    } else if (name == "CheckConstraint") {
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(new Prop_Simple(String("METHOD_TEXT"), a.Get("Text", name)));
        mTable->CreateConstraint(a.Get("Name", name), kConstraint_Check, false,
                                 smart_ptr<I_PropertyContainer const>(props.get()));
    } else if (name == "KeyValue") {
        // A store the table has already stays as it is, its properties too.
        I_KeyValue* made = nullptr;
        if (!mTable->get_KeyValue(a.Get("Name", name)))
            made = Dumpable_XML_KeyValue::Create(a, [&](String const& n, String const&) {
                return mTable->CreateKeyValue(n, 0).get();
            });
        // Pushed even when no store was made. Otherwise the "CustomProperty" elements inside this
        // one would reach the branch below and be set on the table.
        loader.Push(NewHandler<CustomPropertiesHandler>(made));
    } else if (name == "CustomProperty") {
        XmlCustomProperties property;
        property.Collect(loader, a);
        property.ApplyTo(mTable.get());
    } else if (name == "kv") {
        I_KeyValue* store = mTable->get_KeyValue(a.Get("n", name));
        // A store that is missing or lacks the extended interface gets a handler that ignores the
        // content, so that its elements are not taken for the table's own.
        auto* ex = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
        if (ex)
            loader.Push(NewHandler<Dumpable_XML_KeyValue>(*ex, *mContext,
                                                                std::vector<I_TableEx const*>{mTable.get()}));
        else loader.Push(NewHandler<IgnoreHandler>());
    } else if (name == "CompoundIndex") {
        String list = a.Get("Fields", name);
        String unique = a.GetOr("Unique");
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields(new ArrayOfPtrs<I_FieldEx*>(4, kNotOwnItems));
        // Each name is followed by ",".
        int from = 0;
        // For "a,b," the comma at 1 yields "a" and moves the start to 2, and the comma at 3 yields
        // "b". Text after the last comma would not be read.
        for (int i = 0; i < list.length(); ++i) {
            if (list[i] != u',') continue;
            I_FieldEx* f = mTable->get_Field(String(list.c_str() + from, i - from));
            if (!f) loader.Fail("a compound index names a field the table does not have");
            fields->AddItem(f);
            from = i + 1;
        }
        mTable->CreateCompoundIndex(a.Get("Name", name), fields, unique.caseCompare(String("True")) == 0);
    }
}

void Dumpable_XML_Table::LoadValueToField(std::string const& text) {
    // Returns before a place is counted, so the RecID does not shift the places of the fields.
    if (mFieldKey == "RecID") {
        mOldId = RecordNumber(text);
        return;
    }
    // Fields are looked up once a name: a table loads many records.
    std::size_t const place = mPlace++;
    I_FieldEx* field = nullptr;
    // A record that leaves out a field shifts those after it: after a, b, c a record with a, c
    // finds b at place 1, takes c from the map and stores c at that place for the next record.
    if (place < mByPlace.size() && mByPlace[place].first == mFieldKey) {
        field = mByPlace[place].second;
    } else {
        auto known = mFields.find(mFieldKey);
        // An unknown name is stored with a null field, so it is looked up in the table once and
        // its values are passed over in later records too.
        if (known == mFields.end())
            known = mFields.emplace(mFieldKey, mTable->get_Field(String::fromUtf8(mFieldKey))).first;
        field = known->second;
        if (place >= mByPlace.size()) mByPlace.resize(place + 1);
        mByPlace[place] = {mFieldKey, field};
    }
    if (!field) return;
    if (mNull) {
        field->put_IsNull(true, kValueAccessNew);
        return;
    }
    if (field->get_Type() != kTypeObjectPtr) {
        Dumpable_XML_Field::LoadValue(*field, text, mHex);
        return;
    }
    // A reference: to the record's new RecID when its target is loaded
    // already; else set once the target is.
    std::uint32_t old = RecordNumber(text);
    I_FldObjectPtr* ptr = ObjectPtr(field);
    I_TableEx* target = ptr ? ptr->get_Target() : nullptr;
    std::uint32_t now = target ? mContext->NewId(target, old) : 0;
    // With dumped RecID 12 already mapped to 3, the value is 3 at once. If it is not mapped, the
    // reference is deferred when its target may still be loaded: in a database dump, for a field
    // without a target yet, or for the table itself. A dumped 0 refers to nothing and is not
    // deferred.
    if (now) field->get_Value(kValueAccessNew)->put_ULong(now);
    else if (old && (mContext->betweenTables || !target || target == mTable.get()))
        mDeferred.push_back(Deferred{field->get_Name(), old});
}

void Dumpable_XML_Table::OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) {
    if (LocaleInfoEnd(loader, name, text)) return;
    if (name == "f") {
        // An "f" that ends outside a record has no record buffer to go to and is passed over.
        if (mInRecord) LoadValueToField(text);
    } else if (name == "Record") {
        mInRecord = false;
        // The new RecID is known only after this call, which is why the deferred references were
        // held with the record until now.
        std::uint32_t id = mTable->AddRecord();
        if (mOldId) {
            // The pointer to the table's inner map is kept for later records. It stays valid when
            // other tables are added, as an unordered_map does not move its elements.
            if (!mIds) mIds = &mContext->newIds[mTable.get()];
            (*mIds)[mOldId] = id;
        }
        // This also covers a record that refers to itself: its own RecID was not mapped while its
        // values were read.
        for (Deferred& d : mDeferred)
            mContext->pointers.push_back(XmlLoadContext::PendingPointer{mTable.get(), d.field, id, d.oldTarget});
        mDeferred.clear();
    }
}

}  // namespace orx
