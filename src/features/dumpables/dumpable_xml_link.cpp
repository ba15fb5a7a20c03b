// One link in an XML dump.
#include "features/dumpables/dumpable_xml_link.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/registries/link_foreign_key.h"
#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/dumpables/dumpable_xml_key_value.h"
#include "features/dumpables/dumpable_xml_part.h"
#include "features/dumpables/dumpable_xml_table.h"
#include "features/dumper_xml_writer.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/binary_link_imp.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "links/i_link2_with_order.h"
#include "links/i_link_on_values.h"
#include "schema/i_constraint.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_ex.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

// Writes a link's description, its record pairs and its stores, and makes them again on load.
// While a description is read, OnStart and OnEnd only collect settings in members; CreateLink
// turns them into a link once, at the first "KeyValue" or "CustomProperty" or at the end of
// "LinkDesc". The element order of DumpStructure therefore matters to the loader.
// Dumpable_XML_LinkData later works on the finished link, translating the RecIDs of both sides
// before it links a pair.
long long Number(std::string const& text) { return String::fromUtf8(text).parseLLong(); }

String TableName(I_TableEx* table) { return table ? table->get_Name() : String(); }

// Both kinds are written as kLink_Binary; the "Ordered" element is what brings kLink_Binary2 back
// in CreateLink.
bool IsBinary(I_Link const& link) { return link.get_Kind() == kLink_Binary || link.get_Kind() == kLink_Binary2; }

// A null field still gives "Table" and "Field", both empty, so the element keeps its shape.
void TableAndField(Dumper_XML_Writer& out, char const* side, I_FieldEx* field) {
    // The level is declared after the tag and so destroyed before it: the indentation is back
    // before the end tag is written.
    StContainerTag tag(out, side);
    I_Dumper::StNewLevel level(out);
    out.PrintElement("Table", TableName(field ? field->get_TableEx() : nullptr));
    out.PrintElement("Field", field ? field->get_Name() : String());
}

void TableAndType(Dumper_XML_Writer& out, char const* side, I_TableEx* table, std::uint16_t type) {
    StContainerTag tag(out, side);
    I_Dumper::StNewLevel level(out);
    out.PrintElement("Table", TableName(table));
    out.PrintElement("Type", static_cast<long long>(type));
}

}  // namespace

// ---- writing --------------------------------------------------------------------------

void Dumpable_XML_Link::CheckDumpable(I_Link& link) {
    // A temporary link passes whatever its form.
    if (link.get_IsTemporary()) return;
    CheckCustomProperties(&link);
    // Stores, tables and fields of a link are numbered from 1, so the loop includes the count
    // itself.
    for (std::uint32_t i = 1; i <= link.get_KeyValueCount(); ++i) CheckCustomProperties(link.get_KeyValue(i));
    if (link.get_Kind() == kLink_OnValues) {
        auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID));
        // The first foreign key field leads to the table whose constraints are searched. Several
        // fields are refused only when a foreign key stands for the link; a plain link over
        // several fields passes. A link without the values interface or without fields meets the
        // same error.
        I_FieldEx* ptr = values ? values->get_ForeignKeyField(1) : nullptr;
        // A foreign key over several columns has no element form yet.
        if (!values || values->get_FieldCount() == 0 ||
            (values->get_FieldCount() > 1 && ForeignKeyOf(link, ptr ? ptr->get_TableEx() : nullptr)))
            throw xFeatureError(0xA000, "XML dump of a foreign key on the values of several fields");
    } else if (link.get_Kind() != kLink_ObjectPtr && !IsBinary(link)) {
        throw xFeatureError(0xA000, "XML dump of this kind of link");
    }
}

void Dumpable_XML_Link::DumpStructure(Dumper_XML_Writer& out, I_Link& link) {
    StContainerTag tag(out, "LinkDesc", {{"Name", link.get_LinkName()}});
    I_Dumper::StNewLevel level(out);
    std::uint32_t kind = IsBinary(link) ? kLink_Binary : link.get_Kind();
    // The settings go out before the stores and custom properties, because the loader makes the
    // link at the first of those with what it has read by then.
    out.PrintElement("Kind", static_cast<long long>(kind));
    out.PrintElement("Name", link.get_LinkName());
    out.PrintElement("OnDelete", static_cast<long long>(link.get_OnDelete()));
    out.PrintElement("OnUpdate", static_cast<long long>(link.get_OnUpdate()));
    if (kind == kLink_ObjectPtr) {
        // The link object is asked for its field interface, as an ObjectPtr link and its field are
        // one object.
        TableAndField(out, "Ptr", static_cast<I_FieldEx*>(link.QueryInterface(I_FieldEx::kIID)));
    } else if (kind == kLink_Binary) {
        auto* two = static_cast<I_Link2*>(link.QueryInterface(I_Link2::kIID));
        // Written as a yes or no, which CreateLink turns back into kLinkStorage_System or
        // kLinkStorage_User.
        out.PrintElement("StorageKind", link.get_IsSystem());
        TableAndType(out, "Left", link.get_Table(1), two ? two->get_LeftType() : 0);
        TableAndType(out, "Right", link.get_Table(2), two ? two->get_RightType() : 0);
        // The partners of a record keep their order in an ordered link.
        if (link.QueryInterface(I_Link2_WithOrder::kIID)) out.PrintElement("Ordered", true);
    } else if (kind == kLink_OnValues) {
        auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID));
        I_FieldEx* ptr = values ? values->get_ForeignKeyField(1) : nullptr;
        // One "Key" and "Ptr" a pair, in the pairs' order.
        for (std::uint16_t i = 1; i <= (values ? values->get_FieldCount() : 1); ++i) {
            TableAndField(out, "Key", values ? values->get_PrimaryKeyField(i) : nullptr);
            TableAndField(out, "Ptr", values ? values->get_ForeignKeyField(i) : nullptr);
        }
        // A link a foreign key stands for comes back as that foreign key.
        if (smart_ptr<I_Constraint> fk = ForeignKeyOf(link, ptr ? ptr->get_TableEx() : nullptr))
            out.PrintElement("ForeignKey", fk->get_Name());
    }
    // The count takes in the stores that IsDumped leaves out, so it can be higher than the number
    // of "KeyValue" elements that follow. The loader does not read it.
    out.PrintElementUnsigned("KeyValueCount", link.get_KeyValueCount());
    for (std::uint32_t i = 1; i <= link.get_KeyValueCount(); ++i)
        if (I_KeyValue* kv = link.get_KeyValue(i); Dumpable_XML_KeyValue::IsDumped(kv))
            DumpPartStructure(out, *kv, &Dumpable_XML_KeyValue::DumpOwnedStore);
    // An ObjectPtr field is its link: its description carries them.
    if (kind != kLink_ObjectPtr) DumpCustomProperties(out, &link);
}

void Dumpable_XML_Link::DumpData(Dumper_XML_Writer& out, I_Link& link) {
    // Other kinds have no pairs of their own to write: their links follow from field values.
    if (!IsBinary(link)) return;
    auto* two = static_cast<I_Link2*>(link.QueryInterface(I_Link2::kIID));
    I_TableEx* left = link.get_Table(1);
    // The set holds the left records that have a partner, which spares a partner search for the
    // others.
    smart_ptr<BitSet> linked = two ? two->FindAllLinkedIn1Table() : nullptr;
    bool pairs = linked && linked->get_Count() > 0;
    bool stores = false;
    for (std::uint32_t i = 1; i <= link.get_KeyValueCount(); ++i) stores |= Dumpable_XML_KeyValue::IsDumped(link.get_KeyValue(i));
    // The records of the link's stores come with its pairs, also when it
    // links none.
    if (!left || (!pairs && !stores)) return;
    StContainerTag tag(out, "BinaryLinkData", {{"Name", link.get_LinkName()}});
    I_Dumper::StNewLevel level(out);
    // Without pairs the bound is 0 and the loop does not run. This is what keeps the possibly null
    // `linked` and `two` from being used in it.
    RecID physical = pairs ? left->get_PhysicalRecordCount() : 0;
    for (RecID l = 1; l <= physical; ++l) {
        if (!linked->Contains(l)) continue;
        // A left record 3 with the partners 7 and 9 gives two elements, l="3" r="7" and l="3"
        // r="9". They follow the order of the array, and the loader links them in the order it
        // reads them.
        smart_ptr<ArraySet> to = two->FindLinkedFrom1ToMany(l);
        for (std::uint32_t i = 1; to && i <= to->get_Count(); ++i) {
            out.WriteIndent();
            out.Write((std::string("<pair l=\"") + std::to_string(l) + "\" r=\"" + std::to_string(to->get_ItemAt(i)) +
                       "\"/>")
                          .c_str());
            out.WriteNewLine();
            out.Flush();
        }
    }
    // The stores' records come after the pairs, so on load the pairs are linked first.
    for (std::uint32_t i = 1; i <= link.get_KeyValueCount(); ++i)
        if (I_KeyValue* kv = link.get_KeyValue(i); Dumpable_XML_KeyValue::IsDumped(kv))
            DumpPartData(out, *kv, &Dumpable_XML_KeyValue::DumpData);
}

// ---- loading the description ------------------------------------------------------------

Dumpable_XML_Link::Dumpable_XML_Link(I_Database& database, I_DatabaseEx& databaseEx)
    : mDatabase(database), mDatabaseEx(databaseEx) {}

void Dumpable_XML_Link::OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& a) {
    if (name == "KeyValue") {
        // The stores follow the link's settings: the link is made first.
        CreateLink(loader);
        // Looked up by name, because CreateLink returns nothing and may have found the link
        // already there or made it at an earlier element.
        smart_ptr<I_Link> link = mDatabaseEx.get_Link(mName);
        // Stores are made for binary links only; for another kind the cast gives null and `made`
        // stays null. A store the link already has is not made a second time.
        auto* binary = dynamic_cast<Binary_Link_Imp*>(link.get());
        I_KeyValue* made = nullptr;
        if (binary && !binary->get_KeyValue(a.Get("Name", name)))
            made = Dumpable_XML_KeyValue::Create(a, [&](String const& n, String const&) {
                // The key structure text is ignored, as DumpOwnedStore writes none for a link's
                // store.
                return binary->CreateKeyValue(n, 0).get();
            });
        // Pushed even when no store was made, so that the custom properties inside "KeyValue" go
        // to this handler and are not taken for the link's own.
        loader.Push(NewHandler<CustomPropertiesHandler>(made));
    } else if (name == "CustomProperty") {
        // They follow the link's settings and stores: the link is made.
        CreateLink(loader);
        XmlCustomProperties property;
        property.Collect(loader, a);
        // The properties of an ObjectPtr link belong to its field's description. Here they are
        // read but not applied.
        if (mKind != kLink_ObjectPtr) property.ApplyTo(mDatabaseEx.get_Link(mName).get());
    } else if (name == "Key") mSide = 1;
    else if (name == "Ptr") mSide = 2;
    else if (name == "Left") mSide = -1;
    else if (name == "Right") mSide = -2;
}

void Dumpable_XML_Link::OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) {
    String value = String::fromUtf8(text);
    if (name == "Kind") mKind = static_cast<std::int32_t>(Number(text));
    else if (name == "Name") mName = value;
    else if (name == "OnDelete") mOnDelete = static_cast<std::int32_t>(Number(text));
    else if (name == "OnUpdate") mOnUpdate = static_cast<std::int32_t>(Number(text));
    else if (name == "StorageKind") mStorageKind = static_cast<std::int32_t>(Number(text));
    else if (name == "Ordered") mOrdered = Number(text) != 0;
    else if (name == "ForeignKey") mForeignKey = value;
    else if (name == "Table") {
        // The same element names occur under several parents, so mSide, set at the parent's start,
        // picks the member that takes the text.
        if (mSide == 1) mKeyTable = value;
        else if (mSide == 2) mPtrTable = value;
        else if (mSide == -1) mLeftTable = value;
        else if (mSide == -2) mRightTable = value;
    } else if (name == "Field") {
        if (mSide == 1) mKeyField = value;
        else if (mSide == 2) mPtrField = value;
    } else if (name == "Type") {
        long long t = Number(text);
        // Checked before the cast to 16 bits, which would turn 65536 into 0 without notice. 65535
        // is the highest value taken and also the default when no "Type" is read.
        if (t < 0 || t > 0xFFFF) loader.Fail("a link side type out of range");
        if (mSide == -1) mLeftType = static_cast<std::uint16_t>(t);
        else if (mSide == -2) mRightType = static_cast<std::uint16_t>(t);
    } else if (name == "Key" || name == "Ptr" || name == "Left" || name == "Right") {
        // The pair is complete only at the end tag, once "Table" and "Field" have been read. Keys
        // and pointers are matched later by their position in the two vectors.
        if (name == "Key") mKeys.emplace_back(mKeyTable, mKeyField);
        if (name == "Ptr") mPtrs.emplace_back(mPtrTable, mPtrField);
        // Back to no side, so that a "Table" or "Field" outside these elements changes nothing.
        mSide = 0;
    } else if (name == "LinkDesc") {
        // Makes a link that had neither stores nor custom properties; for the others the call
        // returns at once.
        CreateLink(loader);
    }
}

void Dumpable_XML_Link::CreateLink(Loader_XML& loader) {
    if (mCreated) return;
    // Set before the work, so that the early returns below also count as done and later elements
    // do not start again.
    mCreated = true;
    // Gives null for an unknown table as well as an unknown field, so callers need a single test.
    auto field = [&](String const& table, String const& name) -> I_FieldEx* {
        smart_ptr<I_TableEx> t = mDatabaseEx.get_Table(table);
        return t ? t->get_Field(name) : nullptr;
    };
    if (mName.isEmpty()) loader.Fail("a link without a name");
    if (mKind == kLink_ObjectPtr) {
        // The field made its link; the link keeps its name of the dump.
        I_FieldEx* ptr = field(mPtrTable, mPtrField);
        auto* link = ptr ? static_cast<I_Link*>(ptr->QueryInterface(I_Link::kIID)) : nullptr;
        // Renamed only when the names differ. If the field or its link is not found, nothing is
        // done.
        if (link && link->get_LinkName() != mName) link->put_LinkName(mName);
        return;
    }
    // A link of this name that is already in the database is kept as it is, and the settings read
    // from the dump are not applied to it.
    if (mDatabaseEx.get_Link(mName)) return;
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    // Shared by the branches below; without an "OnDelete" element the member's initial value is
    // passed.
    props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(mOnDelete)));
    if (mKind == kLink_Binary) {
        smart_ptr<I_TableEx> left = mDatabaseEx.get_Table(mLeftTable);
        smart_ptr<I_TableEx> right = mDatabaseEx.get_Table(mRightTable);
        // Both tables must be in the database by now, so their descriptions have to be loaded
        // before the link's.
        if (!left || !right) loader.Fail("a link between tables the dump does not describe");
        props->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(left.get())));
        props->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(right.get())));
        props->Add(new Prop_Simple(String("LeftType"), static_cast<long long>(mLeftType)));
        props->Add(new Prop_Simple(String("RightType"), static_cast<long long>(mRightType)));
        props->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Default)));
        props->Add(new Prop_Simple(String("StorageKind"),
                                   static_cast<long long>(mStorageKind ? kLinkStorage_System : kLinkStorage_User)));
        // The order flag selects the kind here: it was written as a separate element because
        // "Kind" is the same for both.
        mDatabase.CreateLink(mName, mOrdered ? kLink_Binary2 : kLink_Binary,
                             smart_ptr<I_PropertyContainer const>(props.get()), false, true);
    } else if (mKind == kLink_OnValues && (mKeys.size() > 1 || mPtrs.size() > 1)) {
        // Compared before the loop, which indexes both vectors with one counter: three keys with
        // two pointers would read past the end of mPtrs.
        if (mKeys.size() != mPtrs.size()) loader.Fail("a link on values with unpaired fields");
        using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;
        smart_ptr<FieldArray> keys(new FieldArray(static_cast<std::uint32_t>(mKeys.size()), kOwnItems));
        smart_ptr<FieldArray> ptrs(new FieldArray(static_cast<std::uint32_t>(mPtrs.size()), kOwnItems));
        for (std::size_t i = 0; i < mKeys.size(); ++i) {
            I_FieldEx* key = field(mKeys[i].first, mKeys[i].second);
            I_FieldEx* ptr = field(mPtrs[i].first, mPtrs[i].second);
            if (!key || !ptr) loader.Fail("a link on fields the dump does not describe");
            // Both arrays are filled in step, so item i of "Keys" belongs to item i of "Ptrs".
            keys->AddItem(smart_ptr<I_FieldEx>(key));
            ptrs->AddItem(smart_ptr<I_FieldEx>(ptr));
        }
        props->Add(new Prop_Simple(String("Keys"), smart_ptr<I_Unknown>(keys.get())));
        props->Add(new Prop_Simple(String("Ptrs"), smart_ptr<I_Unknown>(ptrs.get())));
        props->Add(new Prop_Simple(String("OnUpdate"), static_cast<long long>(mOnUpdate)));
        mDatabase.CreateLink(mName, kLink_OnValues, smart_ptr<I_PropertyContainer const>(props.get()), false, true);
    } else if (mKind == kLink_OnValues) {
        // With a single pair the members still hold its table and field, so the vectors are not
        // needed. Properties are named "Key" and "Ptr" here, against "Keys" and "Ptrs" for several
        // pairs.
        I_FieldEx* key = field(mKeyTable, mKeyField);
        I_FieldEx* ptr = field(mPtrTable, mPtrField);
        if (!key || !ptr) loader.Fail("a link on fields the dump does not describe");
        props->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(key)));
        props->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(ptr)));
        props->Add(new Prop_Simple(String("OnUpdate"), static_cast<long long>(mOnUpdate)));
        if (!mForeignKey.isEmpty()) {
            // The constraint is created on the table of the pointing field and brings its own
            // link. Creating a link here as well would give two for one foreign key.
            smart_ptr<I_Constraint> c = ptr->get_TableEx()->CreateConstraint(
                mForeignKey, kConstraint_ForeignKey, false, smart_ptr<I_PropertyContainer const>(props.get()));
            smart_ptr<I_Link> made = c ? c->get_Link() : nullptr;
            // The constraint's link takes the name from the dump, by which OnStart looks it up for
            // the custom properties that follow.
            if (made && made->get_LinkName() != mName) made->put_LinkName(mName);
        } else {
            mDatabase.CreateLink(mName, kLink_OnValues, smart_ptr<I_PropertyContainer const>(props.get()), false,
                                 true);
        }
    }
}

// ---- loading the pairs ---------------------------------------------------------------------

Dumpable_XML_LinkData::Dumpable_XML_LinkData(smart_ptr<I_Link> link, XmlLoadContext& context)
    : mLink(std::move(link)), mContext(context) {}

void Dumpable_XML_LinkData::OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& a) {
    if (name == "kv") {
        // "n" is the store name that DumpData puts on each record.
        I_KeyValue* store = mLink->get_KeyValue(a.Get("n", name));
        auto* ex = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
        // Both tables of the link are passed, left first, so that MapKey translates the first two
        // parts of the key. Records of a store the link does not have are skipped through
        // IgnoreHandler.
        if (ex)
            loader.Push(NewHandler<Dumpable_XML_KeyValue>(
                *ex, mContext, std::vector<I_TableEx const*>{mLink->get_Table(1), mLink->get_Table(2)}));
        else loader.Push(NewHandler<IgnoreHandler>());
        return;
    }
    if (name != "pair") return;
    auto* two = static_cast<I_Link2*>(mLink->QueryInterface(I_Link2::kIID));
    if (!two) return;
    auto id = [&](char const* attribute) -> std::uint32_t {
        unsigned long long n = a.Get(attribute, "pair").parseULLong();
        // A number above 32 bits becomes 0. A plain cast would cut 4294967297 down to 1 and name
        // another record.
        return n > 0xFFFFFFFFull ? 0 : static_cast<std::uint32_t>(n);
    };
    // Each side is translated with its own table, since the same number can be a different record
    // on the left and on the right.
    std::uint32_t l = mContext.NewId(mLink->get_Table(1), id("l"));
    std::uint32_t r = mContext.NewId(mLink->get_Table(2), id("r"));
    // A pair whose records the dump does not hold is left out.
    if (l && r) two->LinkRecords2(l, r);
}

}  // namespace orx
