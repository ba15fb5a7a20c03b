// The schema store: property writes and reads by a table of cases (update
// in place, create mode, NULL texts, the switch between "Value" and
// "TextValue", negative numbers), dropping an item with everything below
// it, the stored schema-changes counter, and a read-only store.
#include <algorithm>
#include <map>

#include "database/database_fixture.h"
#include "database/schema/schema_on_sys_tables.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "storage/fields/i_fld_storage.h"

namespace orx::test {
namespace {

class SchemaStore : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        schema = dynamic_cast<Schema_OnSysTables*>(Imp(db).get_Schema());
        ASSERT_NE(schema, nullptr);
        items = Imp(db).get_SysTable(2).get();
    }
    void TearDown() override {
        db = nullptr;
        DatabaseTest::TearDown();
    }

    // A fresh object item under the database's item.
    std::uint32_t NewObject() { return schema->get_SysItem().CreateElement(1, kSysItem_Table); }
    std::uint64_t Counter() { return schema->GetProperty(1, kProp_DbSchemaChangesCounter).parseULLong(); }

    smart_ptr<I_Database> db;
    Schema_OnSysTables* schema = nullptr;
    I_TableEx* items = nullptr;
};

struct PropertyCase {
    char const* what;
    std::function<void(Schema_OnSysTables&, std::uint32_t)> write;
    char const* value;      // GetProperty
    char const* text;       // GetPropertyText
    bool found;
    RecID records;          // property records below the object
};

TEST_F(SchemaStore, PropertyWritesAndReads) {
    auto const kind = kProp_TableName;
    std::vector<PropertyCase> cases{
        {"set twice updates in place",
         [&](Schema_OnSysTables& s, std::uint32_t id) {
             s.SetProperty(id, kind, String("a"), true);
             s.SetProperty(id, kind, String("b"), true);
         },
         "b", "", true, 1},
        {"create mode appends; the lower record wins",
         [&](Schema_OnSysTables& s, std::uint32_t id) {
             s.SetProperty(id, kind, String("first"), true);
             s.put_CreateMode(true);
             s.SetProperty(id, kind, String("second"), true);
             s.put_CreateMode(false);
         },
         "first", "", true, 2},
        {"a NULL text is found and empty",
         [&](Schema_OnSysTables& s, std::uint32_t id) {
             s.SetProperty(id, kind, String("x"), true);
             s.SetPropertyNull(id, kind, true);
         },
         "", "", true, 1},
        {"text after value clears the value",
         [&](Schema_OnSysTables& s, std::uint32_t id) {
             s.SetProperty(id, kind, String("short"), true);
             s.SetPropertyText(id, kind, String("long"), true);
         },
         "", "long", true, 1},
        {"value after text clears the text",
         [&](Schema_OnSysTables& s, std::uint32_t id) {
             s.SetPropertyText(id, kind, String("long"), true);
             s.SetProperty(id, kind, String("short"), true);
         },
         "short", "", true, 1},
        {"an empty text is found and empty",
         [&](Schema_OnSysTables& s, std::uint32_t id) { s.SetProperty(id, kind, String(""), true); }, "", "", true, 1},
        {"an empty long text after a short one",
         [&](Schema_OnSysTables& s, std::uint32_t id) {
             s.SetProperty(id, kind, String("short"), true);
             s.SetPropertyText(id, kind, String(""), true);
         },
         "", "", true, 1},
        {"a negative number as decimal text",
         [&](Schema_OnSysTables& s, std::uint32_t id) { s.SetProperty(id, kind, -1234567LL, true); }, "-1234567",
         "", true, 1},
        {"nothing written is not found", [](Schema_OnSysTables&, std::uint32_t) {}, "", "", false, 0},
    };
    for (auto const& c : cases) {
        std::uint32_t id = NewObject();
        c.write(*schema, id);
        bool found = false;
        EXPECT_EQ(schema->GetProperty(id, kind, &found).toUtf8(), c.value) << c.what;
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(schema->GetPropertyText(id, kind).toUtf8(), c.text) << c.what;
        // The text wherever it is kept: the plain one, else the long one.
        EXPECT_EQ(schema->GetPropertyEitherText(id, kind).toUtf8(), *c.value ? c.value : c.text) << c.what;
        smart_ptr<ArraySet> below = schema->FindSubItems(id, kind);
        EXPECT_EQ(below ? below->get_Count() : 0u, c.records) << c.what;
    }
    std::uint32_t id = NewObject();
    schema->SetProperty(id, kind, -42LL, true);
    EXPECT_EQ(schema->GetPropertyAsLong(id, kind), -42);
    EXPECT_EQ(schema->GetPropertyAsLong(id, kProp_TableID), 0);  // absent reads as 0
    EXPECT_TRUE(schema->GetProperty(0, kind).isEmpty());         // an object without item
}

// While a whole schema is read the texts come from one pass over the item
// table: they read as they do one by one, and a write in the middle of the
// read (an update in place, a new record) is what the next read gives.
TEST_F(SchemaStore, AWholeReadGivesWhatReadsOneByOneGive) {
    std::uint32_t a = NewObject(), b = NewObject();
    schema->SetProperty(a, kProp_TableName, String("alpha"), true);
    schema->SetProperty(a, kProp_TableID, -42LL, true);
    schema->SetPropertyNull(a, kProp_TableKind, true);
    schema->SetPropertyText(b, kProp_TableName, String(std::u16string(600, u'y')), true);
    schema->SetProperty(b, kProp_TableID, String(""), true);
    schema->SetProperty(b, kProp_TableStructure, String("12x"), true);
    auto readAll = [&] {
        std::vector<std::string> out;
        for (std::uint32_t id : {a, b})
            for (SysItemKind kind : {kProp_TableName, kProp_TableID, kProp_TableKind, kProp_TableStructure}) {
                bool found = false, foundAsLong = false;
                std::string value = schema->GetProperty(id, kind, &found).toUtf8();
                long long number = schema->GetPropertyAsLong(id, kind, &foundAsLong);
                out.push_back(value + "|" + schema->GetPropertyText(id, kind).toUtf8() + "|" + std::to_string(number) +
                              (found ? "+" : "-") + (foundAsLong ? "+" : "-"));
            }
        return out;
    };
    std::vector<std::string> const oneByOne = readAll();
    SysItem::StWholeRead whole(schema->get_SysItem());
    EXPECT_EQ(readAll(), oneByOne);
    schema->SetProperty(a, kProp_TableName, String("beta"), true);
    EXPECT_EQ(schema->GetProperty(a, kProp_TableName), String("beta"));
    schema->SetProperty(b, kProp_TableKind, 7LL, true);
    EXPECT_EQ(schema->GetPropertyAsLong(b, kProp_TableKind), 7);
    schema->SetPropertyText(a, kProp_TableID, String("long"), true);
    EXPECT_EQ(schema->GetPropertyText(a, kProp_TableID), String("long"));
}

// A whole read takes the texts of the database's children and theirs in its
// first pass and the deeper ones (a table's fields and their properties) at
// the first read of one of them: in whatever order they are asked for, and
// across a reopen, they read as they do one by one.
TEST_F(SchemaStore, AWholeReadGivesDeepItemsWhatReadsOneByOneGive) {
    SysItem& item = schema->get_SysItem();
    std::uint32_t table = NewObject();
    std::uint32_t field = item.CreateElement(table, kSysItem_Field);
    std::uint32_t deeper = item.CreateElement(field, kSysItem_Field);
    std::vector<std::uint32_t> const objects{1, table, field, deeper};
    for (std::uint32_t id : {table, field, deeper}) {
        schema->SetProperty(id, kProp_TableName, String("name") << static_cast<long long>(id), true);
        schema->SetProperty(id, kProp_TableID, static_cast<long long>(id) * 1000, true);
        schema->SetPropertyText(id, kProp_TableStructure, String(std::u16string(300, u'z')) << static_cast<long long>(id), true);
    }
    schema->SetProperty(deeper, kProp_TableKind, String(""), true);
    auto read = [&](std::vector<std::uint32_t> const& order) {
        std::vector<std::string> out;
        for (std::uint32_t id : order)
            for (SysItemKind kind : {kProp_TableName, kProp_TableID, kProp_TableKind, kProp_TableStructure}) {
                bool found = false;
                std::string value = schema->GetProperty(id, kind, &found).toUtf8();
                out.push_back(std::to_string(id) + ":" + value + "|" + schema->GetPropertyText(id, kind).toUtf8() +
                              "|" + std::to_string(schema->GetPropertyAsLong(id, kind)) + (found ? "+" : "-"));
            }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> const oneByOne = read(objects);
    std::vector<std::vector<std::uint32_t>> const orders{
        {1, table, field, deeper}, {deeper, field, table, 1}, {table, deeper, 1, field}};
    for (int reopen = 0; reopen < 2; ++reopen) {
        for (auto const& order : orders) {
            SysItem::StWholeRead whole(schema->get_SysItem());
            EXPECT_EQ(read(order), oneByOne) << "reopened " << reopen << ", first " << order[0];
        }
        db->Close();
        db->Open();
        schema = dynamic_cast<Schema_OnSysTables*>(Imp(db).get_Schema());
        ASSERT_NE(schema, nullptr);
    }
    // A write after the deep texts were taken is what the next read gives.
    SysItem::StWholeRead whole(schema->get_SysItem());
    EXPECT_EQ(schema->GetProperty(deeper, kProp_TableName), String("name") << static_cast<long long>(deeper));
    schema->SetProperty(deeper, kProp_TableName, String("changed"), true);
    EXPECT_EQ(schema->GetProperty(deeper, kProp_TableName), String("changed"));
    EXPECT_EQ(schema->GetPropertyAsLong(field, kProp_TableID), static_cast<long long>(field) * 1000);
}

// While the database's children are read one after the other, a property
// is found for all of them at once by its kind: what each reads is what the
// search by parent gives. Here one object has two records of a kind (the
// lower wins), one has none, one is not among those read, a kind is shared
// with many deeper items, and writes in the middle of the read (a new
// record, a deletion) are what the next read gives, before and after a
// reopen.
TEST_F(SchemaStore, AReadOfSiblingsGivesWhatReadsOneByOneGive) {
    SysItem& item = schema->get_SysItem();
    std::uint32_t const a = NewObject(), b = NewObject(), c = NewObject(), outside = NewObject(), d = NewObject();
    std::uint32_t const field = item.CreateElement(a, kSysItem_Field);
    schema->SetProperty(a, kProp_TableName, String("alpha"), true);
    schema->SetProperty(a, kProp_TableID, 11LL, true);
    schema->SetProperty(b, kProp_TableName, String("first"), true);
    schema->put_CreateMode(true);
    schema->SetProperty(b, kProp_TableName, String("second"), true);
    schema->put_CreateMode(false);
    schema->SetProperty(d, kProp_TableID, 44LL, true);
    schema->SetProperty(d, kProp_TableName, String("delta"), true);
    schema->SetProperty(outside, kProp_TableName, String("out"), true);
    schema->SetProperty(field, kProp_TableName, String("field"), true);
    // More items of this kind below the field than the siblings could own.
    for (int i = 0; i < 100; ++i) {
        std::uint32_t deeper = item.CreateElement(field, kSysItem_Field);
        schema->SetProperty(deeper, kProp_TableKind, static_cast<long long>(i), true);
    }
    schema->SetProperty(c, kProp_TableKind, 3LL, true);
    std::vector<std::uint32_t> const siblings{a, b, c, d};
    auto read = [&] {
        std::vector<std::string> out;
        for (std::uint32_t id : {a, b, c, d, outside, field})
            for (SysItemKind kind : {kProp_TableName, kProp_TableID, kProp_TableKind, kProp_TableStructure}) {
                bool found = false;
                std::string value = schema->GetProperty(id, kind, &found).toUtf8();
                out.push_back(std::to_string(id) + ":" + value + "|" + std::to_string(schema->GetPropertyAsLong(id, kind)) +
                              (found ? "+" : "-"));
            }
        return out;
    };
    // The siblings in the order the caller lists them: the order of their
    // items is no promise (a record reused, an index rebuilt).
    std::vector<std::vector<std::uint32_t>> const orders{siblings, {d, c, b, a}, {c, a, d, b, a}};
    // Searches of "ParentPtr" while the siblings' own kinds are read: none,
    // each kind is found for all of them at once.
    auto searchesByParent = [&] {
        I_FieldEx* parent = schema->get_SysItem().get_Table()->get_Field(String("ParentPtr"));
        I_Index* index = parent ? parent->get_Storage()->get_IndexFile(false).get() : nullptr;
        return index ? index->get_Statistics().counters[Index_Statistics::kFindValue] : ~std::uint64_t{0};
    };
    for (int reopen = 0; reopen < 2; ++reopen) {
        std::vector<std::string> const oneByOne = read();
        EXPECT_NE(std::find(oneByOne.begin(), oneByOne.end(), std::to_string(b) + ":first|0+"), oneByOne.end());
        for (auto const& order : orders) {
            SCOPED_TRACE(std::to_string(order.size()) + " siblings, first " + std::to_string(order[0]));
            SysItem::StSiblingsRead together(schema->get_SysItem(), order);
            std::uint64_t const before = searchesByParent();
            for (std::uint32_t id : order)
                for (SysItemKind kind : {kProp_TableName, kProp_TableID}) schema->GetProperty(id, kind);
            EXPECT_EQ(searchesByParent(), before);
            EXPECT_EQ(read(), oneByOne) << "reopened " << reopen;
            EXPECT_EQ(schema->GetPropertyAsLong(d, kProp_TableID), 44);
        }
        db->Close();
        db->Open();
        schema = dynamic_cast<Schema_OnSysTables*>(Imp(db).get_Schema());
        ASSERT_NE(schema, nullptr);
    }
    SysItem& reopened = schema->get_SysItem();
    SysItem::StSiblingsRead together(reopened, siblings);
    EXPECT_EQ(schema->GetProperty(c, kProp_TableName), String());
    schema->SetProperty(c, kProp_TableName, String("gamma"), true);
    EXPECT_EQ(schema->GetProperty(c, kProp_TableName), String("gamma"));
    EXPECT_EQ(schema->GetProperty(a, kProp_TableName), String("alpha"));
    // Updates in place of what was read for all of them.
    EXPECT_EQ(schema->GetPropertyAsLong(d, kProp_TableID), 44);
    schema->SetProperty(d, kProp_TableName, String("renamed"), true);
    schema->SetProperty(d, kProp_TableID, 45LL, true);
    EXPECT_EQ(schema->GetProperty(d, kProp_TableName), String("renamed"));
    EXPECT_EQ(schema->GetPropertyAsLong(d, kProp_TableID), 45);
    EXPECT_EQ(schema->GetPropertyAsLong(a, kProp_TableID), 11);
    EXPECT_TRUE(reopened.DeleteProperty(a, kProp_TableName));
    bool found = true;
    EXPECT_EQ(schema->GetProperty(a, kProp_TableName, &found), String());
    EXPECT_FALSE(found);
    EXPECT_EQ(schema->GetPropertyAsLong(a, kProp_TableID), 11);
}

// An object's properties read one after the other come from one copy of
// the pages that hold them, which then serves the next objects' too: read
// in any order, with objects whose properties lie far apart, a NULL that
// once held a text, a text moved to "TextValue", two records of a kind (the
// lower wins), and writes between the reads (an update in place, a new
// property, a deletion, a new object), each read gives what was written,
// before and after a reopen.
TEST_F(SchemaStore, ReadsOfAnObjectsPropertiesGiveWhatWasWritten) {
    SysItem& item = schema->get_SysItem();
    std::map<std::pair<std::uint32_t, SysItemKind>, std::string> written;
    auto set = [&](std::uint32_t id, SysItemKind kind, std::string const& value) {
        schema->SetProperty(id, kind, String::fromUtf8(value), true);
        written[{id, kind}] = value;
    };
    std::vector<SysItemKind> const kinds{kProp_TableName, kProp_TableID, kProp_TableKind, kProp_TableStructure};
    std::uint32_t const a = NewObject(), b = NewObject();
    for (std::uint32_t id : {a, b}) {
        set(id, kProp_TableName, "name" + std::to_string(id));
        set(id, kProp_TableID, std::to_string(-7 * static_cast<long long>(id)));
    }
    set(a, kProp_TableKind, "was here");
    schema->SetPropertyNull(a, kProp_TableKind, true);
    written[{a, kProp_TableKind}] = "";
    set(b, kProp_TableKind, "short");
    schema->SetPropertyText(b, kProp_TableKind, String("long"), true);
    written[{b, kProp_TableKind}] = "";
    schema->put_CreateMode(true);
    schema->SetProperty(b, kProp_TableStructure, String("first"), true);
    schema->SetProperty(b, kProp_TableStructure, String("second"), true);
    schema->put_CreateMode(false);
    written[{b, kProp_TableStructure}] = "first";
    // c's properties lie apart, many other records between them.
    std::uint32_t const c = NewObject();
    set(c, kProp_TableName, "gamma");
    std::uint32_t const filler = NewObject();
    for (int i = 0; i < 700; ++i) item.CreateElement(filler, kSysItem_Field);
    set(c, kProp_TableID, "33");
    auto check = [&](std::vector<std::uint32_t> const& order, std::string const& when) {
        for (std::uint32_t id : order)
            for (SysItemKind kind : kinds) {
                auto w = written.find({id, kind});
                std::string const want = w == written.end() ? "" : w->second;
                EXPECT_EQ(schema->GetProperty(id, kind).toUtf8(), want) << when << ", object " << id << ", kind " << int(kind);
                EXPECT_EQ(schema->GetPropertyAsLong(id, kind), String::fromUtf8(want).parseLLong())
                    << when << ", object " << id << ", kind " << int(kind);
            }
    };
    for (int reopen = 0; reopen < 2; ++reopen) {
        std::string const when = reopen ? "reopened" : "before the reopen";
        check({a, b, c}, when);
        check({c, b, a, b}, when);
        set(a, kProp_TableName, "renamed");
        check({b, a}, when + ", after an update");
        set(b, kProp_TableID, "12");
        check({a, b, c}, when + ", after a new value");
        // A value made NULL after the reads above, and back.
        schema->SetPropertyNull(b, kProp_TableID, true);
        written[{b, kProp_TableID}] = "";
        check({b, a}, when + ", after a NULL");
        set(b, kProp_TableID, "13");
        check({b, c}, when + ", after a value again");
        std::uint32_t const owner = reopen ? a : b;
        EXPECT_TRUE(schema->get_SysItem().DeleteProperty(owner, kProp_TableName));
        written.erase({owner, kProp_TableName});
        check({b, a}, when + ", after a deletion");
        std::uint32_t const d = NewObject();
        set(d, kProp_TableName, "delta");
        check({a, d, b, c}, when + ", after a new object");
        EXPECT_EQ(schema->GetPropertyText(b, kProp_TableKind), String("long"));
        db->Close();
        db->Open();
        schema = dynamic_cast<Schema_OnSysTables*>(Imp(db).get_Schema());
        ASSERT_NE(schema, nullptr);
        check({c, a, b}, "just reopened");
    }
}

TEST_F(SchemaStore, LongTextsRoundTripThroughTheTextValue) {
    std::uint32_t id = NewObject();
    std::u16string longText(5000, u'x');
    longText[4999] = u'\u00e9';
    schema->SetPropertyText(id, kProp_TableName, String(longText), true);
    db->Close();
    db->Open();
    schema = dynamic_cast<Schema_OnSysTables*>(Imp(db).get_Schema());
    EXPECT_EQ(schema->GetPropertyText(id, kProp_TableName), String(longText));
}

TEST_F(SchemaStore, DroppingATableItemDropsItsFieldsAndProperties) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    AddField(t.get(), "a", kTypeLong);
    AddField(t.get(), "b", kTypeVarChar);
    RecID before = items->get_RecordCount();
    auto* storable = static_cast<I_SchemaStorable*>(t->QueryInterface(I_SchemaStorable::kIID));
    std::uint32_t id = storable->get_SchemaObjectID();
    smart_ptr<ArraySet> fields = schema->FindSubItems(id, kSysItem_Field);
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->get_Count(), 2u);
    db->DropTable(t);
    EXPECT_FALSE(items->get_RecordExists(id));
    for (RecID i = 1; i <= fields->get_Count(); ++i) EXPECT_FALSE(items->get_RecordExists(fields->get_ItemAt(i)));
    EXPECT_LT(items->get_RecordCount(), before - 2);
    for (RecID r = 1; r <= items->get_PhysicalRecordCount(); ++r) {
        if (!items->get_RecordExists(r)) continue;
        smart_ptr<I_Value> v = items->get_Field(String("ParentPtr"))->get_Value()->Clone(false);
        items->get_Field(String("ParentPtr"))->ReadValue(r, v.get());
        EXPECT_NE(v->get_ULong(), id) << "an orphan of the dropped table at " << r;
    }
}

TEST_F(SchemaStore, CountedChangesRaiseTheStoredCounter) {
    std::uint64_t start = Counter();
    EXPECT_GE(start, 1u);  // the database's own item was counted
    std::uint32_t id = NewObject();
    schema->SetProperty(id, kProp_TableName, String("x"), true);
    EXPECT_EQ(Counter(), start + 1);
    schema->SetProperty(id, kProp_TableName, String("y"), false);  // not counted
    EXPECT_EQ(Counter(), start + 1);
    schema->DropProperty(id, kProp_TableName);
    EXPECT_EQ(Counter(), start + 2);
    schema->DropProperty(id, kProp_TableName);  // counted even when nothing was there
    EXPECT_EQ(Counter(), start + 3);
    db->Close();
    db->Open();
    schema = dynamic_cast<Schema_OnSysTables*>(Imp(db).get_Schema());
    EXPECT_EQ(Counter(), start + 3);
}

TEST_F(SchemaStore, ReadOnlyStoreSkipsWritesSilently) {
    std::uint32_t id = NewObject();
    schema->SetProperty(id, kProp_TableName, String("kept"), true);
    std::uint64_t counter = Counter();
    db->put_IsReadOnly(true);
    schema->SetProperty(id, kProp_TableName, String("changed"), true);
    schema->DropProperty(id, kProp_TableName);
    EXPECT_EQ(schema->GetProperty(id, kProp_TableName), String("kept"));
    EXPECT_EQ(Counter(), counter);
    EXPECT_THROW(db->CreateTable(String("T")), xDBError);
}

}  // namespace
}  // namespace orx::test
