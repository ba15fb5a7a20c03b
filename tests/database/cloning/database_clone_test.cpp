// Cloning a database: a source with tables of every field type, keys,
// compound indexes, pointers, links, key-value stores, types, sequences,
// procedures, views and custom properties, with holes in its RecIDs, is
// cloned to a new location and into an empty database. A structural listing
// and a content listing (pointers shown as the position of the record they
// name, so renumbered RecIDs compare equal) must agree, and the source must
// not change.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "database/cloning/database_clone.h"
#include "database/database_fixture.h"
#include "database/recording_trigger.h"
#include "database/schema_object_hooks.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_object_ptr.h"
#include "indexes/i_index.h"
#include "kernel/encryption/encryptable_imp.h"
#include "storage/fields/i_fld_storage.h"
#include "kernel/objects/schema_object_lists.h"
#include "links/binary_link_imp.h"
#include "links/i_link2.h"
#include "links/i_link2_with_order.h"
#include "links/i_link_on_values.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "schema/i_type.h"
#include "support/error_of.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/codecs/encryption_key.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

using Row = std::vector<std::pair<char const*, std::string>>;

// Builds a source database with many kinds of object, clones it, and compares source and copy
// through two text listings. MakeSource fills the source, Structure lists the schema without IDs,
// and Content lists the records with pointers rewritten as positions, so renumbered RecIDs still
// compare equal. Listings need an open database, and the source's are taken before the clone so
// that a change made by cloning shows. Later tests use the same helpers for empty, occupied, large
// and trigger-bearing databases, and EncryptedClone adds keys and a search through the raw files
// on disk.
smart_ptr<I_DatabaseEx> Ex(smart_ptr<I_Database> const& db) {
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)));
}

// Passes a null store on as null. The callers in this file dereference the result at once, so they
// hand in stores they have just created or fetched.
I_KeyValueEx* Ex(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

// Puts the numbers in first and the objects after them, each under its name. Either part may be
// empty: Props({{"MaxLen", 20}}) holds one number, while the primary key passes {} and a single
// object. An object is wrapped in a smart_ptr, so the property shares it with its other holders.
smart_ptr<PropertyContainer> Props(std::vector<std::pair<char const*, long long>> numbers,
                                   std::vector<std::pair<char const*, I_Unknown*>> objects = {}) {
    smart_ptr<PropertyContainer> c = new PropertyContainer;
    for (auto const& [name, n] : numbers) c->Add(new Prop_Simple(String(name), n));
    for (auto const& [name, o] : objects) c->Add(new Prop_Simple(String(name), smart_ptr<I_Unknown>(o)));
    return c;
}

smart_ptr<I_Value> Text(std::string const& text) {
    String s = String::fromUtf8(text);
    // The size given is one more than the text's length, so "blue" is made with 5.
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, static_cast<std::uint32_t>(s.length()) + 1, nullptr, true));
    v->put_String(s);
    return v;
}

// Gives an empty string for a null object, for one that is not schema storable and for one without
// properties. Each property starts with a space, as in " owner=accounts", so the result can be
// appended straight after a name. Properties count from 1.
std::string Custom(I_Unknown* object) {
    auto* s = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    I_PropertyContainer* c = s ? s->get_CustomProperties() : nullptr;
    std::string out;
    for (std::uint32_t i = 1; c && i <= c->get_Count(); ++i)
        out += " " + c->get_PropertyAt(i)->get_Name().toUtf8() + "=" + c->get_PropertyAt(i)->get_StringValue().toUtf8();
    return out;
}

using Positions = std::map<RecID, std::uint32_t>;

// Every key and value of a store, the RecIDs its keys begin with shown as
// positions in their tables.
std::string Pairs(I_KeyValue* store, std::vector<Positions const*> const& positions) {
    // A null store, or one without the extended interface, lists as nothing.
    auto* kv = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
    if (!kv) return "";
    std::string out;
    smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
    I_Value* key = nullptr;
    I_Value* value = nullptr;
    for (bool more = it->First(key, value); more; more = it->Next(key, value)) {
        std::string k = kv->KeyToString(smart_ptr<I_Value const>(key)).toUtf8();
        std::string shown;
        // Each map takes one leading part off the key and shows it as a position. With the maps of
        // Orders and Items, the source key 4.6.why becomes #3.#4.why, since order 4 is the third
        // one left and item 6 the fourth. The copy's key 3.4.why gives the same text. A RecID that
        // is not in its table shows as #0. With no maps the key stays as it is, which suits stores
        // whose keys do not begin with RecIDs.
        for (Positions const* map : positions) {
            std::size_t dot = k.find('.');
            auto p = map->find(static_cast<RecID>(std::stoul(k.substr(0, dot))));
            shown += "#" + std::to_string(p == map->end() ? 0 : p->second) + ".";
            k = k.substr(dot + 1);
        }
        k = shown + k;
        out += " " + k + "=" + (value ? value->get_String().toUtf8() : "?");
    }
    return out;
}

// Holds the two databases of a test. The listing helpers are static and take the database as an
// argument, so the same code reads source and copy and a difference in the text comes from the
// databases.
class DatabaseClone : public DatabaseTest {
protected:
    // Closes what the test left open and drops both references before the base fixture tears down.
    // Either pointer can be null here, since a test may fail before it makes its target.
    void TearDown() override {
        for (auto* db : {&source, &target})
            if (*db && (*db)->get_IsOpen()) (*db)->Close();
        source = nullptr;
        target = nullptr;
        DatabaseTest::TearDown();
    }

    // The flags given replace the default and are not added to it, so a field that is to be both
    // indexed and nullable must name both. The result is a plain pointer, to be used while the
    // table still has the field.
    static I_FieldEx* Field(I_TableEx* t, char const* name, std::uint32_t type, std::uint16_t flags = kFieldNullable,
                            smart_ptr<PropertyContainer> props = nullptr) {
        return t->CreateField(String(name), type, flags, smart_ptr<I_PropertyContainer>(props.get())).get();
    }

    // The BLOB side of a field that keeps bytes (texts keep their values).
    static I_FldBlobEx* Bytes(I_FieldEx* field) {
        // A localizable field is turned away first, even if it has the BLOB interface as well, so
        // a text such as "note" is written and listed through its value. Null is also the answer
        // for a null field and for one without the BLOB interface, which lets callers use the
        // result as a test.
        if (!field || field->QueryInterface(IID_I_Localizable)) return nullptr;
        return static_cast<I_FldBlobEx*>(field->QueryInterface(I_FldBlobEx::kIID));
    }

    // SetBlank has to come first and AddRecord last: the puts between them fill the blank record.
    // Fields the row does not name stay as SetBlank left them. The text "<null>" is never written
    // as bytes; it goes to Put even for a BLOB field.
    static RecID Add(I_TableEx* t, Row const& row) {
        t->SetBlank(kValueAccessNew);
        for (auto const& [field, text] : row) {
            I_FldBlobEx* bytes = Bytes(t->get_Field(String(field)));
            if (bytes && text != "<null>")
                bytes->WriteData(text.data(), static_cast<std::uint32_t>(text.size()));
            else
                Put(t, field, text);
        }
        return t->AddRecord();
    }

    // A source with something of every kind the clone carries, holes in its
    // RecIDs, and objects it must leave out (temporary ones).
    void MakeSource() {
        source = NewDatabase("source");
        source->Create();
        smart_ptr<I_DatabaseEx> ex = Ex(source);
        SetCustomProperty(source.get(), "owner", "accounts");

        smart_ptr<I_Type> colour = ex->CreateType(String("Colour"), tcEnumeratedType);
        auto* e = static_cast<I_Type_Enumerated*>(colour->QueryInterface(IID_I_Type_Enumerated));
        e->AddIdents(Idents({"red", "green", "blue"}));
        // The French names pair with the first list by position, so the listing shows red/rouge,
        // green/vert and blue/bleu.
        e->AddLocale(String("fr"), Idents({"rouge", "vert", "bleu"}));
        SetCustomProperty(colour.get(), "palette", "basic");

        // Runs from 1 to 1000 in steps of 5. The two calls below take 1 and 6, so the copy must
        // carry the position as well as the limits: its next value has to be 11, which the first
        // test checks.
        smart_ptr<I_Sequence> seq = ex->CreateSequence(String("Ticket"), false, false, 1, 1000, 5, false, 1);
        seq->get_NextValue();
        seq->get_NextValue();
        // The second flag makes this sequence temporary. Structure leaves it out of the source's
        // listing, so a copy that carried it as a permanent one would no longer match.
        ex->CreateSequence(String("Scratch"), false, true, 1, 10, 1, false, 1);

        smart_ptr<I_StoredProcedure> proc =
            ex->CreateStoredProcedure(String("Twice"), String("CREATE FUNCTION Twice(x INT) RETURNS INT"), nullptr);
        // Both settings are made after creation, so they are not part of the procedure's text;
        // Structure lists them to show that the copy has them too.
        proc->put_IsUDF(true);
        proc->put_ReturnLength(12);
        ex->CreateIndexStyle(String("Loose"), false);
        source->CreateView(String("Recent"), String("CREATE VIEW Recent AS SELECT 1"), nullptr, nullptr, false);

        smart_ptr<I_KeyValue> kv = source->CreateKeyValue(String("Settings"), kKeyValueFlag_Compressed);
        Ex(kv.get())->Insert(String("colour"), Text("blue"));
        Ex(kv.get())->Insert(String("size"), Text("large"));
        // The key has two typed parts, written as one text with a dot between them: "3.x" is the
        // number 3 and the text x. The 3 is no RecID here, so Content lists this key unchanged.
        smart_ptr<I_KeyValue> kk = source->CreateKeyValueWithKey(String("Counts"), String("ULong, VarChar"), 0);
        Ex(kk.get())->Insert(String("3.x"), Text("three"));

        // Orders point at Items, which comes later in the list, and at
        // their own table (a parent order).
        smart_ptr<I_TableEx> orders = source->CreateTable(String("Orders"));
        smart_ptr<I_TableEx> items = source->CreateTable(String("Items"));
        // Shares its name with the temporary sequence above. The table must stay out of the copy,
        // and the trigger test hangs a trigger on it that has to be left out as well.
        source->CreateTable(String("Scratch"), kTableKindTemporary);
        SetCustomProperty(items.get(), "role", "catalogue");

        // An identity field shows the record's own RecID, which changes when the copy closes the
        // holes. Content therefore lists it as a position, like a pointer into its own table.
        Field(items.get(), "id", kTypeULong, kFieldIdentity);
        Field(items.get(), "flag", kTypeBoolean);
        Field(items.get(), "b", kTypeByte);
        Field(items.get(), "s", kTypeShort);
        Field(items.get(), "us", kTypeUShort);
        Field(items.get(), "m", kTypeMedium);
        Field(items.get(), "um", kTypeUMedium);
        // Kept in a variable because the compound index and the primary key below are both built
        // on it.
        I_FieldEx* code = Field(items.get(), "code", kTypeLong, kFieldIndexed | kFieldUnique);
        Field(items.get(), "ul", kTypeULong);
        Field(items.get(), "ll", kTypeLLong);
        Field(items.get(), "ull", kTypeULLong);
        Field(items.get(), "f", kTypeFloat);
        Field(items.get(), "d", kTypeDouble, kFieldNullable | kFieldIndexed);
        Field(items.get(), "day", kTypeDate);
        Field(items.get(), "at", kTypeTime);
        Field(items.get(), "stamp", kTypeDateTime);
        I_FieldEx* name = Field(items.get(), "name", kTypeString, kFieldNullable | kFieldIndexed, Props({{"MaxLen", 20}}));
        auto* language = static_cast<I_Localizable*>(name->QueryInterface(IID_I_Localizable));
        // The locale and the primary strength go together: Structure prints a field's locale only
        // when the strength is primary, so without the second call a lost locale would go
        // unnoticed.
        language->put_LocaleName("fr");
        language->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
        Field(items.get(), "label", kTypeVarChar, kFieldNullable, Props({{"MaxLen", 100}}));
        Field(items.get(), "note", kTypeText);
        Field(items.get(), "tag", kTypeFixedBinary, kFieldNullable, Props({{"MaxLen", 4}}));
        Field(items.get(), "bytes", kTypeVarBinary, kFieldNullable, Props({{"MaxLen", 16}}));
        Field(items.get(), "blob", kTypeBLOB);
        Field(items.get(), "packed", kTypeBLOB, kFieldNullable | kFieldCompressed);
        Field(items.get(), "colour", kTypeEnum8, kFieldNullable, Props({}, {{"EnumType", e}}));
        // The array does not own its items. The fields belong to the table, and an owning array
        // would free them when it goes.
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> both(new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems));
        both->AddItem(code);
        both->AddItem(name);
        items->CreateCompoundIndex(String("CodeName"), both, false);
        smart_ptr<PropertyContainer> pk = Props({}, {{"PrimaryKey", code}});
        items->CreateConstraint(String("ItemsKey"), kConstraint_PrimaryKey, false,
                                smart_ptr<I_PropertyContainer const>(pk.get()));

        Field(orders.get(), "no", kTypeLong);
        // The target is passed as an object and not as a name, so the table must exist before the
        // field is made. That is why both tables are created above, ahead of their fields.
        Field(orders.get(), "item", kTypeObjectPtr, kFieldNullable | kFieldIndexed,
              Props({{"OnDeletion", kOnDelete_SetNull}}, {{"Target", items.get()}}));
        Field(orders.get(), "parent", kTypeObjectPtr, kFieldNullable | kFieldIndexed,
              Props({{"OnDeletion", kOnDelete_SetNull}}, {{"Target", orders.get()}}));
        I_FieldEx* itemId = Field(orders.get(), "itemId", kTypeULong, kFieldNullable | kFieldIndexed);
        // A foreign key over the identity: its pointers are RecIDs too.
        smart_ptr<PropertyContainer> link = Props({{"OnDeletion", kOnDelete_SetNull}, {"OnUpdate", kOnUpdate_Restrict}},
                                                  {{"Key", items->get_Field(String("id"))}, {"Ptr", itemId}});
        smart_ptr<I_Constraint> fk = orders->CreateConstraint(String("OrderItem"), kConstraint_ForeignKey, false,
                                                              smart_ptr<I_PropertyContainer const>(link.get()));
        // The property is set on the link behind the foreign key, not on the constraint. Structure
        // prints custom properties with the links, so this checks that a link made by way of a
        // constraint keeps them as well.
        SetCustomProperty(fk->get_Link().get(), "why", "lookup");
        smart_ptr<I_KeyValue> notes = items->CreateKeyValue(String("Notes"), 0);

        // Items 1..7 with 2 and 5 deleted: the copies are 1..5.
        for (int i = 1; i <= 7; ++i)
            Add(items.get(), {{"flag", i % 2 ? "true" : "false"},
                              {"b", std::to_string(i)},
                              {"s", std::to_string(-i)},
                              {"us", std::to_string(i * 3)},
                              {"m", std::to_string(i * 1000)},
                              {"um", std::to_string(i * 2000)},
                              {"code", std::to_string(100 + i)},
                              {"ul", std::to_string(i * 7)},
                              {"ll", std::to_string(-10000000000LL * i)},
                              {"ull", std::to_string(10000000000ULL * i)},
                              {"f", std::to_string(i) + ".5"},
                              {"d", i == 3 ? "<null>" : std::to_string(i) + ".25"},
                              {"day", "2026-12-0" + std::to_string(i)},
                              {"at", "10:0" + std::to_string(i) + ":00"},
                              {"stamp", "2026-12-0" + std::to_string(i) + " 10:00:00"},
                              {"name", "item" + std::to_string(i)},
                              {"label", std::string(i * 10, 'x')},
                              {"note", "a note of item " + std::to_string(i)},
                              {"tag", "ab"},
                              {"bytes", "xyz"},
                              {"blob", "blob " + std::to_string(i)},
                              {"packed", i == 4 ? "<null>" : std::string(300, char('a' + i))},
                              {"colour", i % 3 == 0 ? "blue" : "red"}});
        for (RecID r : {2u, 5u}) items->DeleteRecord(r);
        // The keys begin with RecIDs of Items, so the clone has to rewrite them: 7.first must
        // become 5.first and 3.first must become 2.first. Copied unchanged, the first would name
        // no record of the copy and the second a different one.
        Ex(notes.get())->Insert(String("7.first"), Text("seven"));
        Ex(notes.get())->Insert(String("3.first"), Text("three"));

        // Orders 1..4 with 1 deleted; item 7 is the copy's 5, order 4's
        // parent (order 3) is the copy's 2.
        Add(orders.get(), {{"no", "0"}});
        // Names item 3 twice, through the object pointer and through the foreign key. Both must
        // arrive as 2, the position of item 3 once item 2 is gone.
        Add(orders.get(), {{"no", "1"}, {"item", "3"}, {"itemId", "3"}});
        Add(orders.get(), {{"no", "2"}, {"item", "7"}, {"itemId", "7"}});
        // Covers the two ways of naming no record, 0 in the pointer and NULL in the foreign key.
        // Content leaves both as they are instead of looking up a position.
        Add(orders.get(), {{"no", "3"}, {"item", "0"}, {"parent", "3"}, {"itemId", "<null>"}});
        orders->DeleteRecord(1);

        // A binary link between them, with a store of its pairs' notes.
        smart_ptr<PropertyContainer> tagProps = Props(
            {{"LeftType", kLinkSide_Many}, {"RightType", kLinkSide_Many}, {"StorageType", kStorage_Default},
             {"OnDeletion", kOnDelete_SetNull}},
            {{"LeftTable", orders.get()}, {"RightTable", items.get()}});
        smart_ptr<I_Link> tags = source->CreateLink(String("Tags"), kLink_Binary,
                                                    smart_ptr<I_PropertyContainer const>(tagProps.get()), false, true);
        auto* two = static_cast<I_Link2*>(tags->QueryInterface(I_Link2::kIID));
        // Orders are the left side and items the right. The pairs 2-7, 4-3 and 4-6 are listed as
        // #1-#5, #3-#2 and #3-#4, the same for the source and for a renumbered copy.
        two->LinkRecords2(2, 7);
        two->LinkRecords2(4, 3);
        two->LinkRecords2(4, 6);
        // The store is created through the implementation class, so the cast relies on CreateLink
        // having returned a Binary_Link_Imp. Its keys begin with two RecIDs, the order's and then
        // the item's; 4.6 is one of the pairs linked above.
        smart_ptr<I_KeyValue> tagNotes = dynamic_cast<Binary_Link_Imp*>(tags.get())->CreateKeyValue(String("TagNotes"), 0);
        Ex(tagNotes.get())->Insert(String("4.6.why"), Text("gift"));

        // An ordered link where each item has at most one order and each
        // order keeps its items in the order given, not by RecID.
        smart_ptr<PropertyContainer> rankProps = Props(
            {{"LeftType", kLinkSide_Many}, {"RightType", kLinkSide_One}, {"StorageType", kStorage_Default},
             {"OnDeletion", kOnDelete_SetNull}},
            {{"LeftTable", items.get()}, {"RightTable", orders.get()}});
        smart_ptr<I_Link> ranks = source->CreateLink(String("Ranks"), kLink_Binary2,
                                                     smart_ptr<I_PropertyContainer const>(rankProps.get()), false, true);
        auto* inOrder = static_cast<I_Link2_WithOrder*>(ranks->QueryInterface(I_Link2_WithOrder::kIID));
        // The items are given in falling RecID order on purpose: a copy that sorted them would
        // list 1, 3, 7. Order 3 must show as #2<-#5#2#1 on both sides.
        RecID ranked[] = {7, 3, 1};
        inOrder->LinkRecords2(3, smart_ptr<ArraySet>(new ArraySet(ranked, 3)));
        RecID single[] = {6};
        inOrder->LinkRecords2(4, smart_ptr<ArraySet>(new ArraySet(single, 1)));
        source->Flush();
    }

    // Goes through a hook that must have been installed. ASSERT_NE returns from this function
    // alone, so a missing hook is recorded as a failure while the caller carries on without the
    // property.
    static void SetCustomProperty(I_Unknown* object, char const* name, char const* value) {
        auto* s = static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID));
        ASSERT_NE(s, nullptr);
        ASSERT_NE(pSetCustomProperty, nullptr);
        pSetCustomProperty(*s, String(name), String(value));
    }

    class Idents {
    public:
        Idents(std::initializer_list<char const*> texts) {
            for (char const* t : texts) {
                mTexts.emplace_back(String::fromUtf8(t));
                mList->AddItem(&mTexts.back());
            }
        }
        // The list handed out holds pointers into this object. In MakeSource the Idents is a
        // temporary that lives until the end of the call it is passed to; a list kept longer than
        // that would point at destroyed strings.
        operator smart_ptr<StringPtrList>() const { return mList; }

    private:
        // A deque leaves its elements where they are when more are added at the end. In a vector,
        // growth would move the strings and break the pointers already in the list.
        std::deque<String> mTexts;
        smart_ptr<StringPtrList> mList{new StringPtrList(10, kNotOwnItems)};
    };

    // What the database holds, in its own order, without IDs.
    static std::string Structure(smart_ptr<I_Database> const& db) {
        smart_ptr<I_DatabaseEx> ex = Ex(db);
        std::ostringstream out;
        out << "db" << Custom(db.get()) << "\n";
        // Counts from 1, as the other object lists here do. The objects are printed in the order
        // the database keeps them, so a copy with the same objects in another order does not
        // compare equal.
        for (std::uint32_t i = 1; i <= ex->get_TypeCount(); ++i) {
            smart_ptr<I_Type> t = ex->get_Type(i);
            out << "type " << t->get_TypeName().toUtf8() << " " << t->get_Category() << Custom(t.get());
            if (auto* e = static_cast<I_Type_Enumerated*>(t->QueryInterface(IID_I_Type_Enumerated))) {
                for (std::uint16_t j = 1; j <= e->get_IdentCount(); ++j)
                    out << " " << e->get_IdentAsString(j).toUtf8() << "/"
                        << e->get_LocaleIdentAsString(String("fr"), j).toUtf8();
            }
            out << "\n";
        }
        for (std::uint32_t i = 1; i <= ex->get_SequenceCount(); ++i) {
            smart_ptr<I_Sequence> s = ex->get_Sequence(i);
            // Temporary objects are not cloned.
            if (s->get_IsTemporary()) continue;
            out << "sequence " << s->get_Name().toUtf8() << " " << s->get_MinValue() << ".." << s->get_MaxValue()
                << " by " << s->get_IncrementValue() << " at " << s->get_CurrentValue_Simple() << "\n";
        }
        for (std::uint32_t i = 1; i <= ex->get_StoredProcedureCount(); ++i) {
            smart_ptr<I_StoredProcedure> p = ex->get_StoredProcedure(i);
            out << "procedure " << p->get_Name().toUtf8() << " " << p->get_Text().toUtf8() << " " << p->get_IsUDF()
                << " " << p->get_ReturnLength() << "\n";
        }
        for (std::uint32_t i = 1; i <= ex->get_IndexStyleCount(); ++i)
            out << "style " << ex->get_IndexStyle_ByIndex(i)->get_Name().toUtf8() << "\n";
        for (std::uint32_t i = 1; i <= db->get_ViewCount(); ++i)
            out << "view " << db->get_View(i)->get_Name().toUtf8() << " " << db->get_View(i)->get_Text().toUtf8()
                << "\n";
        for (std::uint32_t i = 1; i <= db->get_KeyValueCount(); ++i) {
            smart_ptr<I_KeyValue> kv = db->get_KeyValue(i);
            out << "store " << kv->get_Name().toUtf8() << " kind " << kv->get_Kind() << " compressed "
                << Ex(kv.get())->get_Compressed() << "\n";
        }
        for (std::uint32_t i = 1; i <= db->get_LinkCount(); ++i) {
            smart_ptr<I_Link> l = db->get_Link(i);
            // A temporary link is listed and marked, whereas temporary sequences and tables are
            // skipped. The two rules are printed as numbers, deletion before update. The word
            // "ordered" depends on the interface the link offers, so a copy that lost the ordering
            // shows up even if it has the right kind.
            out << "link " << l->get_LinkName().toUtf8() << " kind " << l->get_Kind() << " "
                << l->get_Table(1)->get_Name().toUtf8() << "-" << l->get_Table(2)->get_Name().toUtf8() << " rules "
                << l->get_OnDelete() << "/" << l->get_OnUpdate() << (l->get_IsTemporary() ? " temporary" : "")
                << (l->QueryInterface(I_Link2_WithOrder::kIID) ? " ordered" : "")
                << Custom(l.get()) << "\n";
        }
        for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = db->get_TableEx(i);
            if (t->get_IsTemporary()) continue;
            out << "table " << t->get_Name().toUtf8() << " kind " << t->get_Storage()->get_TableKind()
                << Custom(t.get()) << "\n";
            for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
                I_FieldEx* field = t->get_FieldEx(f);
                out << "  field " << field->get_Name().toUtf8() << " type " << field->get_Type() << " flags "
                    << field->get_Storage()->get_Flags() << " max " << field->get_MaxLength() << " method "
                    << field->get_MethodText().toUtf8();
                // Prints the target by name because its ID may differ in the copy. A pointer
                // without a target shows a dash.
                if (auto* p = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID)))
                    out << " target " << (p->get_Target() ? p->get_Target()->get_Name().toUtf8() : "-") << " rule "
                        << p->get_OnDelete();
                auto* language = static_cast<I_Localizable*>(field->QueryInterface(IID_I_Localizable));
                // The default settings come into being as the field is used:
                // only those the source was given are shown.
                if (language && language->get_CollationAttribute(UCOL_STRENGTH) == UCOL_PRIMARY)
                    out << " locale " << language->get_LocaleName().toUtf8() << " primary";
                out << "\n";
            }
            auto* c = static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
            // The test of c covers a table that does not offer the interface; it then lists no
            // constraints.
            for (std::uint16_t k = 1; c && k <= c->get_ConstraintCount(); ++k) {
                smart_ptr<I_Constraint> con = c->get_Constraint(k);
                out << "  constraint kind " << con->get_Kind() << " enabled " << con->get_Enabled();
                // Only a primary key is listed with its name. Other constraints are compared by
                // kind, state and fields, so a foreign key that changed its name in the copy would
                // not be noticed here.
                if (con->get_Kind() == kConstraint_PrimaryKey) out << " " << con->get_Name().toUtf8();
                for (std::uint16_t j = 1; j <= con->get_FieldCount(); ++j)
                    out << " " << con->get_FieldEx(j)->get_Name().toUtf8();
                out << "\n";
            }
            for (std::uint32_t k = 1; k <= t->get_CompoundIndexCount(); ++k) {
                I_Index* index = t->get_CompoundIndex(k);
                out << "  compound " << index->get_Name().toUtf8() << " unique " << index->get_IsUnique();
                for (std::uint32_t j = 1; j <= index->get_FieldCount(); ++j)
                    out << " " << index->get_FieldEx(j)->get_Name().toUtf8();
                out << "\n";
            }
            for (std::uint32_t k = 1; k <= t->get_KeyValueCount(); ++k)
                out << "  store " << t->get_KeyValue(k)->get_Name().toUtf8() << "\n";
        }
        return out.str();
    }

    // The records of every table in RecID order; a value that names a
    // record is shown as that record's position in its table.
    static std::string Content(smart_ptr<I_Database> const& db) {
        // Maps each table's RecIDs to positions counted from 1: items 1, 3, 4, 6 and 7 become 1 to
        // 5. This pass must finish before any record is printed, because Orders is listed before
        // Items and already points into it.
        std::map<std::string, std::map<RecID, std::uint32_t>> positions;
        for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = db->get_TableEx(i);
            std::uint32_t k = 0;
            if (smart_ptr<BitSet> all = t->SelectAllRecords())
                all->ForEach([&](RecID r) { positions[t->get_Name().toUtf8()][r] = ++k; });
        }
        std::set<I_FieldEx*> pointers;
        // A foreign key field holds plain numbers and does not say that they are RecIDs. It counts
        // as a pointer when the key it refers to is an identity; itemId is entered here with the
        // table Items. A key over an ordinary field is left out, as its values do not change with
        // the RecIDs.
        std::map<I_FieldEx*, std::string> pointsTo;
        for (std::uint32_t i = 1; i <= db->get_LinkCount(); ++i) {
            auto* v = static_cast<I_LinkOnValues*>(db->get_Link(i)->QueryInterface(I_LinkOnValues::kIID));
            if (v && v->get_PrimaryKeyField(1)->get_Identity())
                pointsTo[v->get_ForeignKeyField(1)] = v->get_PrimaryKeyField(1)->get_TableEx()->get_Name().toUtf8();
        }
        std::ostringstream out;
        for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = db->get_TableEx(i);
            if (t->get_IsTemporary()) continue;
            std::string name = t->get_Name().toUtf8();
            out << name << " (" << t->get_RecordCount() << ")\n";
            smart_ptr<BitSet> all = t->SelectAllRecords();
            if (all)
                all->ForEach([&](RecID r) {
                    // Makes this the table's current record. The field values and BLOB data read
                    // below belong to it, so the call has to come first; it also means that
                    // listing a table moves its current record.
                    t->put_RecID(r);
                    out << " #" << positions[name][r];
                    for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
                        I_FieldEx* field = t->get_FieldEx(f);
                        std::string text = Get(t.get(), field->get_Name().toUtf8().c_str());
                        if (I_FldBlobEx* bytes = Bytes(field); bytes && text != "<null>") {
                            // The size is asked for first so that the buffer fits the data
                            // exactly. The quotes keep an empty BLOB apart from a NULL one.
                            std::string data(bytes->get_DataSize(), '\0');
                            bytes->ReadData(data.data(), static_cast<std::uint32_t>(data.size()));
                            text = "'" + data + "'";
                        }
                        std::string table;
                        if (auto* p = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID)))
                            table = p->get_Target()->get_Name().toUtf8();
                        if (pointsTo.count(field)) table = pointsTo[field];
                        if (field->get_Identity()) table = name;
                        // What the field's index finds for the value.
                        std::string found;
                        // Looks the value up in the field's index and adds the number of hits, so
                        // a copy with correct records but a badly built index still fails the
                        // comparison. A unique code gives /1. The search gets a clone, not the
                        // field's own value object, and it runs before the text is turned into a
                        // position.
                        if (field->get_Indexed() && text != "<null>" && !field->get_IsMethod()) {
                            smart_ptr<I_Value> v = field->get_Value()->Clone(true);
                            smart_ptr<BitSet> hits = field->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
                            found = "/" + std::to_string(hits ? hits->get_Count() : 0);
                        }
                        // The three tests above choose the table: an object pointer's target, a
                        // foreign key over an identity, or the table itself for an identity field.
                        // Order 2 holds item 3 and shows #2. A RecID with no record shows #0, so a
                        // dangling pointer is visible in the listing.
                        if (!table.empty() && text != "<null>" && text != "0")
                            text = "#" + std::to_string(positions[table][static_cast<RecID>(std::stoul(text))]);
                        out << " " << text << found;
                    }
                    out << "\n";
                });
            for (std::uint32_t k = 1; k <= t->get_KeyValueCount(); ++k)
                out << " pairs" << Pairs(t->get_KeyValue(k), {&positions[name]}) << "\n";
        }
        // These lines start without a space, unlike the pairs of a table's stores above. Empty
        // tells the two apart by that space.
        for (std::uint32_t i = 1; i <= db->get_KeyValueCount(); ++i)
            out << "pairs" << Pairs(db->get_KeyValue(i).get(), {}) << "\n";
        // The pairs of binary links and of their stores, as positions.
        for (std::uint32_t i = 1; i <= db->get_LinkCount(); ++i) {
            smart_ptr<I_Link> link = db->get_Link(i);
            auto* two = static_cast<I_Link2*>(link->QueryInterface(I_Link2::kIID));
            // Links of other kinds, such as those behind foreign keys, are passed over here; their
            // content already shows in the fields that hold them.
            if (!two || (link->get_Kind() != kLink_Binary && link->get_Kind() != kLink_Binary2)) continue;
            Positions const& left = positions[link->get_Table(1)->get_Name().toUtf8()];
            Positions const& right = positions[link->get_Table(2)->get_Name().toUtf8()];
            out << "link " << link->get_LinkName().toUtf8();
            if (smart_ptr<BitSet> lefts = two->FindAllLinkedIn1Table())
                lefts->ForEach([&](RecID a) {
                    // Lists the partners of one left record. The at() calls throw for a RecID
                    // missing from its table, so a link to a deleted or wrongly renumbered record
                    // stops the listing instead of printing a made-up position.
                    smart_ptr<ArraySet> rights = two->FindLinkedFrom1ToMany(a);
                    for (RecID k = 1; rights && k <= rights->get_Count(); ++k)
                        out << " #" << left.at(a) << "-#" << right.at(rights->get_ItemAt(k));
                });
            // From the other side too, in the order the link keeps.
            if (smart_ptr<BitSet> rights = two->FindAllLinkedInManyTable())
                rights->ForEach([&](RecID b) {
                    // Ranks prints #2<-#5#2#1 here. The order of the items comes from the link
                    // itself, so this is the part that would reveal a copy sorted by RecID.
                    smart_ptr<ArraySet> lefts = two->FindLinkedFromManyTo1(b);
                    out << " #" << right.at(b) << "<-";
                    for (RecID k = 1; lefts && k <= lefts->get_Count(); ++k) out << "#" << left.at(lefts->get_ItemAt(k));
                });
            for (std::uint32_t k = 1; k <= link->get_KeyValueCount(); ++k)
                out << " pairs" << Pairs(link->get_KeyValue(k), {&left, &right});
            out << "\n";
        }
        return out.str();
    }

    // Turns a full Content listing into the one expected from a clone without data. It reads the
    // text line by line and recognises a line by how it starts, so a change to the line formats in
    // Content must be matched here.
    static std::string Empty(std::string content) {
        // The content listing of the same tables without records.
        std::istringstream in(content);
        std::ostringstream out;
        std::string line;
        while (std::getline(in, line)) {
            // A record line starts with a space and its position; it has no counterpart in a clone
            // without data.
            if (line.rfind(" #", 0) == 0) continue;
            // A table's store remains but loses its pairs, so just the word is left.
            if (line.rfind(" pairs", 0) == 0) {
                out << " pairs\n";
                continue;
            }
            // A store of the database itself is expected with its pairs even when no data is asked
            // for, so the line is kept whole.
            if (line.rfind("pairs", 0) == 0) {
                out << line << "\n";
                continue;
            }
            if (line.rfind("link ", 0) == 0) {
                // The search starts at 5, just past "link ", and finds the space after the name.
                // "link Tags #1-#5" is cut to "link Tags", and the word pairs is added again if
                // the link has a store.
                std::string name = line.substr(0, line.find(' ', 5));
                out << name << (line.find(" pairs") != std::string::npos ? " pairs" : "") << "\n";
                continue;
            }
            // What remains is a table heading: "Items (5)" becomes "Items (0)".
            out << line.substr(0, line.find(" (")) << " (0)\n";
        }
        return out.str();
    }

    smart_ptr<I_Database> source;
    smart_ptr<I_Database> target;
};

TEST_F(DatabaseClone, ToANewLocationWithDataCarriesStructureAndContent) {
    MakeSource();
    std::string structure = Structure(source);
    std::string content = Content(source);
    // Given a location instead of a database, the clone makes the target itself; the test opens it
    // from the same path further down.
    source->CloneDB(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(Path("copy"))).get()), true);
    EXPECT_TRUE(source->get_IsOpen());
    EXPECT_EQ(Structure(source), structure);
    EXPECT_EQ(Content(source), content);

    target = NewDatabase("copy");
    target->Open();
    EXPECT_EQ(Structure(target), structure);
    EXPECT_EQ(Content(target), content);
    // The copies were renumbered: the source's holes are closed.
    EXPECT_EQ(target->get_Table(String("Items"))->get_PhysicalRecordCount(), 5u);
    // Compressed data went over as it was stored.
    auto stored = [](smart_ptr<I_Database> const& db, RecID r) {
        // Gives the stored size and the unpacked size of one record's BLOB. ReadStartSegmentValue
        // has to come first, as it selects the record whose sizes are read.
        I_FieldEx* packed = db->get_Table(String("Items"))->get_Field(String("packed"));
        auto* blob = static_cast<I_FldBlobEx*>(packed->QueryInterface(I_FldBlobEx::kIID));
        blob->ReadStartSegmentValue(r);
        return std::pair{blob->get_DataSize_IgnoreCompression(), blob->get_DataSize()};
    };
    // Record 7 of the source is record 5 of the copy. Equal stored sizes show that the data was
    // carried over as packed, and the next check shows that it is packed at all: 300 equal letters
    // must take less room than 300 bytes.
    EXPECT_EQ(stored(target, 5), stored(source, 7));
    EXPECT_LT(stored(target, 5).first, stored(target, 5).second);
    EXPECT_EQ(Ex(target)->get_Sequence(String("Ticket"))->get_NextValue(), 11);
}

TEST_F(DatabaseClone, IntoAnEmptyDatabaseWithoutDataCarriesTheStructureOnly) {
    MakeSource();
    std::string structure = Structure(source);
    std::string content = Content(source);
    source->Close();
    target = NewDatabase("empty");
    target->Create();
    // Leaves an empty database behind on disk, so that the clone starts with both sides closed and
    // has to open them itself.
    target->Close();
    CloneDB(source, target, false);
    // Both were closed before and are closed again.
    EXPECT_FALSE(source->get_IsOpen());
    EXPECT_FALSE(target->get_IsOpen());
    target->Open();
    source->Open();
    EXPECT_EQ(Structure(target), structure);
    // The expected text is worked out from the source's own listing, so tables, stores and links
    // must still be there, just without their records.
    EXPECT_EQ(Content(target), Empty(content));
    EXPECT_EQ(Content(source), content);
}

TEST_F(DatabaseClone, IntoAnOpenDatabaseWhichStaysOpenAndKeepsASwitchedOffKeyOff) {
    MakeSource();
    auto* keys = static_cast<I_Constrainable*>(source->get_Table(String("Items"))->QueryInterface(I_Constrainable::kIID));
    // Switched off before the clone. The records must still arrive in full, and the copy's key
    // must not come out enabled merely because it was newly created.
    keys->get_Constraint(String("ItemsKey"))->put_Enabled(false);
    target = NewDatabase("open");
    target->Create();
    source->CloneDB(target, true);
    ASSERT_TRUE(target->get_IsOpen());
    auto* copied = static_cast<I_Constrainable*>(target->get_Table(String("Items"))->QueryInterface(I_Constrainable::kIID));
    EXPECT_FALSE(copied->get_Constraint(String("ItemsKey"))->get_Enabled());
    EXPECT_EQ(Content(target), Content(source));
}

TEST_F(DatabaseClone, ATargetWithTablesIsRefusedBeforeAnyChange) {
    MakeSource();
    target = NewDatabase("busy");
    target->Create();
    // One table without records is enough for the target to count as occupied.
    target->CreateTable(String("Mine"));
    std::string before = Structure(target);
    EXPECT_EQ(ErrorOf([&] { CloneDB(source, target, true); }), 0x51519u);
    EXPECT_EQ(Structure(target), before);
}

TEST_F(DatabaseClone, AnEmptySourceGivesAnEmptyClone) {
    source = NewDatabase("source");
    source->Create();
    target = NewDatabase("empty");
    target->Create();
    CloneDB(source, target, true);
    EXPECT_EQ(Structure(target), Structure(source));
    // Structure passes over temporary tables, so equal listings alone would not show one left
    // behind in the target; the count does.
    EXPECT_EQ(target->get_TableCount(), 0u);
}


// A table of plain columns goes over column by column, in runs of cells:
// with more records than a run, holes in several runs, NULLs and pointers
// into the table itself, the copy must list as the source does.
TEST_F(DatabaseClone, ALargeTableOfPlainColumnsKeepsItsValuesAcrossRuns) {
#ifdef ZK_SANITIZED
    // Instrumented builds run much slower, so they get half the records.
    constexpr int kRecords = 20000;
#else
    constexpr int kRecords = 40000;
#endif
    source = NewDatabase("source");
    source->Create();
    smart_ptr<I_TableEx> t = source->CreateTable(String("Readings"));
    Field(t.get(), "n", kTypeLong, kFieldIndexed);
    Field(t.get(), "x", kTypeDouble);
    Field(t.get(), "when", kTypeDate);
    Field(t.get(), "big", kTypeULLong);
    Field(t.get(), "prev", kTypeObjectPtr, kFieldNullable | kFieldIndexed,
          Props({{"OnDeletion", kOnDelete_SetNull}}, {{"Target", t.get()}}));
    // The pointer goes to an earlier record, because the remainder lies between 0 and i - 2:
    // record 5 gives 39595 % 4 + 1 = 4. Record 1 has none before it and gets 0. The largest
    // product, 40000 * 7919, still fits an int. The values of n repeat every 1000 records, so its
    // index has many records for one value.
    for (int i = 1; i <= kRecords; ++i)
        Add(t.get(), {{"n", std::to_string(i % 1000)},
                      {"x", i % 5 == 0 ? "<null>" : std::to_string(i) + ".5"},
                      {"when", "2026-12-" + std::to_string(1 + i % 28)},
                      {"big", std::to_string(10000000000ULL + i)},
                      {"prev", std::to_string(i > 1 ? (i * 7919) % (i - 1) + 1 : 0)}});
    // Deletes records 3, 10, 17 and so on, which spreads holes over the whole table. Of 40000
    // records 34286 remain, of 20000 there are 17143. Pointers to deleted records fall under the
    // SetNull rule.
    for (RecID r = 3; r <= kRecords; r += 7) t->DeleteRecord(r);
    source->Flush();
    std::string content = Content(source);
    source->CloneDB(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(Path("copy"))).get()), true);
    target = NewDatabase("copy");
    target->Open();
    // The copy's physical count must equal the source's count of live records, which means that
    // the copy has no holes.
    EXPECT_EQ(target->get_Table(String("Readings"))->get_PhysicalRecordCount(), t->get_RecordCount());
    EXPECT_EQ(Content(target), content);
}

// Triggers are made after the records are in, with their settings, on the
// copy's table, view or database; one of a table the copy lacks is left out.
TEST_F(DatabaseClone, TriggersFollowTheRecordsWithTheirSettings) {
    pCreateTriggerFactory = MakeRecording;
    struct Restore {
        // Takes the global factory away again however the test ends, even by a failed assertion,
        // so that later tests do not create recording triggers.
        ~Restore() { pCreateTriggerFactory = nullptr; }
    } restore;
    // The list of runs is global and may hold entries from an earlier test. The triggers are
    // created after MakeSource, so filling the source adds none, and whatever is found after the
    // clone was caused by the clone.
    gRuns.clear();
    MakeSource();
    // Created switched off, so the copy must keep that state as well as the time and the events.
    source->CreateTrigger(String("Audit"), source->get_Table(String("Items")), true, String("BEGIN audit END"), false,
                          kTriggerBefore, kTriggerInsert | kTriggerUpdate);
    source->CreateTrigger(String("Count"), source->get_Table(String("Orders")), false, String("BEGIN count END"), true,
                          kTriggerAfter, kTriggerInsert);
    source->CreateTrigger(String("Instead"), source->get_View(String("Recent")), true, String("BEGIN view END"), true,
                          kTriggerInsteadOf, kTriggerDelete);
    source->CreateTrigger(String("Hello"), String("BEGIN hello END"), true, kTriggerAfter, kTriggerDB_Logon);
    source->CreateTrigger(String("Lost"), source->get_Table(String("Scratch")), true, String("BEGIN lost END"), true,
                          kTriggerAfter, kTriggerInsert);
    target = NewDatabase("copy");
    target->Create();
    source->CloneDB(target, true);
    EXPECT_TRUE(gRuns.empty()) << "no trigger fires while the records arrive";
    EXPECT_EQ(Content(target), Content(source));

    auto listing = [](smart_ptr<I_Database> const& db) {
        std::ostringstream out;
        for (std::uint32_t i = 1; i <= db->get_TriggerCount(); ++i) {
            smart_ptr<I_Trigger> t = db->get_Trigger(i);
            out << t->get_Name().toUtf8() << " on " << t->get_TriggeringObjectType() << " enabled " << t->get_Enabled()
                << " time " << t->get_TriggerTime() << " events " << t->get_TriggerEvents() << " row "
                << t->get_ForEachRow() << " " << t->get_Text().toUtf8() << "\n";
        }
        return out.str();
    };
    // The events are bit flags: insert is 1, delete 2 and update 4, so Audit's insert and update
    // give 5, and the logon event is 32. The objects are 1 for a table, 2 for a view and 3 for the
    // database. Lost is missing because its temporary table was not cloned.
    EXPECT_EQ(listing(target),
              "Audit on 1 enabled 0 time 1 events 5 row 1 BEGIN audit END\n"
              "Count on 1 enabled 1 time 2 events 1 row 0 BEGIN count END\n"
              "Instead on 2 enabled 1 time 3 events 2 row 1 BEGIN view END\n"
              "Hello on 3 enabled 1 time 2 events 32 row 0 BEGIN hello END\n");
    // Each on the copy's object of the same name.
    EXPECT_EQ(target->get_Table(String("Items"))->get_Trigger(kTriggerInsert, kTriggerBefore, true),
              target->get_Trigger(String("Audit")).get());
    EXPECT_EQ(target->get_Table(String("Orders"))->get_Trigger(kTriggerInsert, kTriggerAfter, false),
              target->get_Trigger(String("Count")).get());
    EXPECT_EQ(target->get_View(String("Recent"))->get_Trigger(kTriggerDelete), target->get_Trigger(String("Instead")).get());
}


// A source encrypted with a key of its own gives a copy encrypted the same
// way before any data reaches it: the same key opens it, and nothing of what
// the key hides is in the copy's files in the clear.
enum class Locked { kDatabase, kStructure, kTable, kField };

// Runs its tests once for each Locked value listed at the end. The value decides which object
// carries the key, and with it where the key is set, when it must be supplied and which texts the
// files may show.
class EncryptedClone : public DatabaseClone, public ::testing::WithParamInterface<Locked> {
protected:
    static constexpr char kKey[] = "Clone-Key-5521";
    // Makes a new key object on each call. The copy is therefore opened with an equal key and not
    // with the very object the source was locked with.
    static smart_ptr<EncryptionKey> Key() { return smart_ptr<EncryptionKey>(new EncryptionKey(kKey)); }

    void MakeLockedSource() {
        source = NewDatabase("source");
        source->put_SegmentSize(4096);
        source->Create();
        smart_ptr<I_TableEx> t = source->CreateTable(String("CustomerLedger"));
        Field(t.get(), "n", kTypeLong, kFieldIndexed);
        Field(t.get(), "s", kTypeString, kFieldIndexed, Props({{"MaxLen", 30}}));
        Field(t.get(), "x", kTypeText);
        Field(t.get(), "b", kTypeBLOB);
        for (int i = 1; i <= 50; ++i)
            Add(t.get(), {{"n", std::to_string(i)}, {"s", "secret-value-" + std::to_string(i)},
                          {"x", "plain-words-" + std::to_string(i)}, {"b", "bytes-" + std::to_string(i)}});
        source->Flush();
        // The records are written in the clear first, so locking has to encrypt data that already
        // exists. The flush after it matters, because Holds reads the files and not the open
        // database.
        Lock(source);
        source->Flush();
    }
    void Lock(smart_ptr<I_Database> const& db) {
        switch (GetParam()) {
            case Locked::kDatabase: Imp(db).Encrypt(Key()); break;
            case Locked::kStructure: Imp(db).EncryptStructure(Key()); break;
            case Locked::kTable: Root(db).Encrypt(Key()); break;
            case Locked::kField: Root(db).Encrypt(Key()); break;
        }
    }
    // Gives the object that carries the key in the table and field cases: the table itself, or its
    // field s. The other two cases lock the database and do not come here. The cast is to a
    // reference, so an object that cannot be encrypted throws instead of giving null.
    Encryptable_Imp& Root(smart_ptr<I_Database> const& db) const {
        I_TableEx* t = db->get_Table(String("CustomerLedger")).get();
        if (GetParam() == Locked::kTable) return dynamic_cast<Encryptable_Imp&>(*t);
        return dynamic_cast<Encryptable_Imp&>(*t->get_Field(String("s")));
    }
    // Opens the copy, with the key where the database asks for it first.
    std::uint32_t OpenCopy(bool withKey) {
        if (target && target->get_IsOpen()) target->Close();
        target = NewDatabase("copy");
        if (withKey && GetParam() == Locked::kDatabase) Imp(target).UseEncryptionKey(Key());
        if (withKey && GetParam() == Locked::kStructure) Imp(target).UseStructureEncryptionKey(Key());
        // A key for the database or its structure is needed before Open, as nothing can be read
        // without it. A table or field is reached through the opened database, so its key follows
        // afterwards, and only if opening succeeded. The result is the error code of Open, or 0.
        std::uint32_t error = ErrorOf([&] { target->Open(); });
        if (!error && withKey && (GetParam() == Locked::kTable || GetParam() == Locked::kField))
            Root(target).UseEncryptionKey(Key());
        return error;
    }
    // Whether the files of the database named hold the text (also as UTF-16).
    bool Holds(char const* db, std::string const& what) const {
        std::string wide;
        // Follows each character with a zero byte, which is little-endian UTF-16 for plain ASCII
        // text. The search texts must therefore stay ASCII.
        for (char c : what) wide += c, wide += '\0';
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) {
            // Picks files whose name begins with the database's name, so that the separate volume
            // files of one database are searched together.
            if (!e.is_regular_file() || e.path().filename().string().rfind(db, 0) != 0) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes(std::istreambuf_iterator<char>(in), {});
            if (bytes.find(what) != std::string::npos || bytes.find(wide) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_P(EncryptedClone, TheCopyIsEncryptedWithTheSourcesKey) {
    MakeLockedSource();
    std::string content = Content(source);
    source->CloneDB(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(Path("copy"))).get()), true);

    // The copy hides what the source hides, and the source hides what its
    // key covers (else the comparison would prove nothing).
    for (char const* text : {"secret-value-7", "plain-words-7", "bytes-7", "CustomerLedger", kKey})
        EXPECT_EQ(Holds("copy", text), Holds("source", text)) << text;
    // A structure key covers names and not values, so that case looks for the table's name; the
    // other three look for a value of field s, which each of their keys covers.
    EXPECT_FALSE(Holds("source", GetParam() == Locked::kStructure ? "CustomerLedger" : "secret-value-7"));
    // A text outside a field's key stays readable: the search does see it.
    if (GetParam() == Locked::kField) {
        EXPECT_TRUE(Holds("copy", "plain-words-7"));
    }
    // Needed besides the comparison above, which would also pass if the key stood readable in both
    // databases.
    EXPECT_FALSE(Holds("copy", kKey));

    // Tables and fields are left out here because their database opens without the key.
    if (GetParam() == Locked::kDatabase || GetParam() == Locked::kStructure) {
        EXPECT_EQ(OpenCopy(false), 0x61502u);
    }
    // Closes whatever the attempt without the key left open and starts again with a new object.
    // The listing below needs an open database, so a failure ends the test here.
    ASSERT_EQ(OpenCopy(true), 0u);
    EXPECT_EQ(Content(target), content);
}

// A copy cannot be encrypted from a source whose key was not supplied; it
// is refused rather than made in the clear. (A database with a key of its
// own does not open without it.)
using EncryptedCloneWithoutKey = EncryptedClone;

TEST_P(EncryptedCloneWithoutKey, IsRefused) {
    MakeLockedSource();
    // Reopening gives a source that has not been handed the key since it was locked, which is the
    // state under test.
    source->Close();
    source->Open();
    target = NewDatabase("copy");
    target->Create();
    EXPECT_EQ(ErrorOf([&] { source->CloneDB(target, true); }), 0x61502u);
    // The error alone would not show whether records had been written before the refusal, so the
    // files are searched too.
    EXPECT_FALSE(Holds("copy", "secret-value-7"));
}

// Supplies the last part of the test's name, so a failure reads as Table or Field and not as a
// number. The framework wants these names unique and made of letters and digits. The default
// branch stands for kField.
std::string LockedName(::testing::TestParamInfo<Locked> const& info) {
    switch (info.param) {
        case Locked::kDatabase: return "Database";
        case Locked::kStructure: return "Structure";
        case Locked::kTable: return "Table";
        default: return "Field";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, EncryptedClone,
                         ::testing::Values(Locked::kDatabase, Locked::kStructure, Locked::kTable, Locked::kField),
                         LockedName);
// The alias gives this test a suite name of its own, and so its own list of values: just the two
// cases whose database can be opened again without a key.
INSTANTIATE_TEST_SUITE_P(Keys, EncryptedCloneWithoutKey, ::testing::Values(Locked::kTable, Locked::kField),
                         LockedName);

}  // namespace
}  // namespace orx::test
