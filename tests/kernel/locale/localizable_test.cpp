// Localizable objects in a tree (database, tables, fields): locale,
// collation attributes and encodings flow to the descendants that inherit
// them; own settings are kept as schema properties and read back.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/localizable.h"
#include "zshared/strings/i_converter.h"
#include "zshared/strings/i_locale.h"
#include "zshared/system/property_container.h"

namespace orx {
namespace {

// These values must equal the kinds under which Localizable_Imp stores its settings; with others
// the lookups in the tests would find nothing.
constexpr auto kLocaleName = static_cast<SysItemKind>(42);
constexpr auto kStorageEncoding = static_cast<SysItemKind>(43);
constexpr auto kStrength = static_cast<SysItemKind>(51);

// An in-memory property store keyed by object id and kind. Values are held as text, whichever
// setter was used, so a test can read a numeric setting as a string.
class FakeSchema : public I_Schema {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    long long GetPropertyAsLong(std::uint32_t id, SysItemKind kind, bool* found) const override {
        auto it = props.find({id, kind});
        // The flag is what tells a missing property from a stored 0, since both return 0; callers
        // may pass null if they don't need it.
        if (found) *found = it != props.end();
        return it == props.end() ? 0 : it->second.parseLLong();
    }
    String GetProperty(std::uint32_t id, SysItemKind kind) const override {
        auto it = props.find({id, kind});
        return it == props.end() ? String() : it->second;
    }
    String GetPropertyText(std::uint32_t, SysItemKind) const override { return String(); }
    void SetProperty(std::uint32_t id, SysItemKind kind, long long v, bool) override {
        // Numbers are kept as decimal text, which GetPropertyAsLong parses back: 0 is stored as
        // "0", not as an empty string.
        props[{id, kind}] = String() << v;
        ++writes;
    }
    void SetProperty(std::uint32_t id, SysItemKind kind, String const& v, bool) override {
        props[{id, kind}] = v;
        ++writes;
    }
    void SetPropertyText(std::uint32_t id, SysItemKind kind, String const& v, bool f) override { SetProperty(id, kind, v, f); }
    void DropElement(std::uint32_t) override {}
    // Dropping does not raise the write count, so tests of a removal look at Has instead.
    void DropProperty(std::uint32_t id, SysItemKind kind) override { props.erase({id, kind}); }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return readOnly; }
    void IncreaseObjectsChangesCounter() override {}

    // Tells a missing property from one stored as an empty string, which GetProperty cannot.
    bool Has(std::uint32_t id, SysItemKind kind) const { return props.count({id, kind}) != 0; }

    std::map<std::pair<std::uint32_t, int>, String> props;
    bool readOnly = false;
    // Goes up on each call of either SetProperty overload, even when the value is the same, so an
    // unchanged count proves that nothing was stored.
    int writes = 0;
};

// An owner: a schema item with the hooks counted.
class Node : public Localizable_Imp, public I_SchemaStorable {
public:
    Node(bool own, bool noChildren, FakeSchema* schema, std::uint32_t id)
        : Localizable_Imp(own, noChildren), mSchema(schema), mID(id) {}

    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int iid) const override {
        // The method is const but hands out a mutable interface pointer, hence the cast.
        auto* self = const_cast<Node*>(this);
        // Node has two base classes, and their parts can lie at different addresses. The cast to
        // the exact interface must happen before the pointer becomes void*, or the caller would
        // use the wrong part.
        if (iid == IID_I_Localizable) return static_cast<I_Localizable*>(self);
        // A node built with a null schema does not answer for this interface, which is how the
        // tests get an object outside any schema.
        if (iid == I_SchemaStorable::kIID && mSchema) return static_cast<I_SchemaStorable*>(self);
        return nullptr;
    }
    bool get_NeedSwap() const override { return needSwap; }
    void OnSetLocaleName() override { ++localeHooks; }
    void OnSetStrength() override { ++strengthHooks; }
    void OnSetStorageEncoding() override { ++encodingHooks; }

    I_Schema* get_Schema() const override { return mSchema; }
    void put_Schema(I_Schema*) override {}
    std::uint32_t get_SchemaObjectID() const override { return mID; }
    void put_SchemaObjectID(std::uint32_t) override {}
    // The schema side reports no parent; the tree in these tests is built only through put_Parent
    // of the localizable side.
    I_SchemaStorable* get_ParentObject() const override { return nullptr; }
    void put_ParentObject(I_SchemaStorable*) override {}
    bool get_IsStatic() const override { return false; }
    void put_IsStatic(bool) override {}
    bool get_DbOpening() const override { return opening; }
    void put_DbOpening(bool o) override { opening = o; }

    bool needSwap = false;
    bool opening = false;
    int localeHooks = 0, strengthHooks = 0, encodingHooks = 0;

private:
    // A plain pointer without a reference: the schema has to outlive the node.
    FakeSchema* mSchema;
    std::uint32_t mID;
};

std::string Name(I_Localizable const& l) { return l.get_LocaleName().toUtf8(); }

// database -> tables t1, t2 -> field f1 under t1.
class LocalizableTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the database starts with its own settings; the last node, the field, is created as
        // one that takes no children.
        db = new Node(true, false, schema.get(), 1);
        t1 = new Node(false, false, schema.get(), 2);
        t2 = new Node(false, false, schema.get(), 3);
        f1 = new Node(false, true, schema.get(), 4);
        t1->put_Parent(db, false);
        t2->put_Parent(db, false);
        f1->put_Parent(t1, false);
        // Set after the tree is linked, so the name has to travel down from the database to the
        // tables and the field.
        db->put_LocaleName("en_US");
    }
    void TearDown() override {
        // Children go before their parents, so the usual teardown does not pass through the
        // detaching of orphans. A pointer that a test has already cleared is simply cleared again.
        f1 = nullptr;
        t1 = nullptr;
        t2 = nullptr;
        db = nullptr;
    }

    // Declared ahead of the nodes and so destroyed after them, which their plain schema pointers
    // need.
    smart_ptr<FakeSchema> schema{new FakeSchema};
    smart_ptr<Node> db, t1, t2, f1;
};

TEST_F(LocalizableTree, LocaleReachesInheritorsAndNotOwners) {
    t2->put_LocaleName("fr");
    EXPECT_TRUE(t2->get_HasOwnLocale());
    EXPECT_EQ(schema->GetProperty(3, kLocaleName), String("fr"));

    db->put_LocaleName("de");
    EXPECT_EQ(Name(*t1), "de");
    EXPECT_EQ(Name(*f1), "de");
    EXPECT_EQ(Name(*t2), "fr");
    // Inheriting means sharing the very same object with the parent, not holding an equal copy, so
    // the pointers are compared.
    EXPECT_EQ(f1->get_Collator(), db->get_Collator());
    EXPECT_EQ(t2->get_Locale() == db->get_Locale(), false);
    EXPECT_EQ(schema->GetProperty(1, kLocaleName), String("de"));
    // The hook runs on a table whose locale changed only by inheritance, and that still does not
    // count as a setting of its own.
    EXPECT_GT(t1->localeHooks, 0);
    EXPECT_FALSE(t1->get_HasOwnSettings());

    // The same name again changes and stores nothing.
    int writes = schema->writes;
    db->put_LocaleName("de");
    EXPECT_EQ(schema->writes, writes);

    // An empty name gives the setting back to the parent.
    t2->put_LocaleName("");
    EXPECT_FALSE(t2->get_HasOwnLocale());
    EXPECT_EQ(Name(*t2), "de");
    EXPECT_EQ(t2->get_Collator(), db->get_Collator());
}

TEST_F(LocalizableTree, OwnAttributeMakesOwnCollatorAndUseParentGivesItBack) {
    // Set on the database first, so that the collator t1 gets next has an inherited value to take
    // over.
    db->put_CollationAttribute(UCOL_CASE_FIRST, UCOL_UPPER_FIRST);
    t1->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    // A collator carries all its attributes together, so owning just one of them already calls for
    // a separate object.
    EXPECT_NE(t1->get_Collator(), db->get_Collator());
    EXPECT_EQ(t1->get_CollationAttribute(UCOL_STRENGTH), UCOL_PRIMARY);
    // The attributes it does not own still come from its parent.
    EXPECT_EQ(t1->get_CollationAttribute(UCOL_CASE_FIRST), UCOL_UPPER_FIRST);
    // The field follows its nearest ancestor, the table, rather than the database.
    EXPECT_EQ(f1->get_Collator(), t1->get_Collator());
    EXPECT_EQ(schema->GetProperty(2, kStrength), String() << static_cast<int>(UCOL_PRIMARY));
    EXPECT_TRUE(t1->get_HasOwnCollationAttribute(UCOL_STRENGTH));
    EXPECT_FALSE(t1->get_HasOwnCollationAttribute(UCOL_CASE_FIRST));

    // A parent's change of an attribute the child does not own reaches it.
    db->put_CollationAttribute(UCOL_CASE_FIRST, UCOL_LOWER_FIRST);
    EXPECT_EQ(t1->get_CollationAttribute(UCOL_CASE_FIRST), UCOL_LOWER_FIRST);
    EXPECT_EQ(f1->get_CollationAttribute(UCOL_CASE_FIRST), UCOL_LOWER_FIRST);

    // Strength was the only attribute the table owned. Giving it back ends the need for a separate
    // collator, so table and field share the database's again and the stored property is removed.
    t1->UseParentCollationAttribute(UCOL_STRENGTH);
    EXPECT_EQ(t1->get_Collator(), db->get_Collator());
    EXPECT_EQ(f1->get_Collator(), db->get_Collator());
    EXPECT_FALSE(schema->Has(2, kStrength));
    EXPECT_FALSE(t1->get_HasOwnCollationAttributes());
}

TEST_F(LocalizableTree, PropertiesWrittenAndReadBackWhileOpening) {
    t1->put_LocaleName("sv");
    t1->put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
    t1->put_StorageEncoding("ISO-8859-1");
    // The setters above have already stored their values. Emptying the store makes sure that what
    // is found next was written by WriteProperties.
    schema->props.clear();
    // The qualified name picks the Localizable_Imp version directly. A second smart pointer made
    // from the raw one is fine here because the reference count lives in the object.
    t1->Localizable_Imp::WriteProperties(smart_ptr<I_Schema>(schema.get()));
    EXPECT_EQ(schema->GetProperty(2, kLocaleName), String("sv"));
    EXPECT_TRUE(schema->Has(2, kStorageEncoding));
    EXPECT_TRUE(schema->Has(2, kStrength));

    // Uses id 2, the same as t1, so it reads back what t1 wrote.
    smart_ptr<Node> fresh(new Node(false, false, schema.get(), 2));
    fresh->put_Parent(db, false);
    // Must be set before the read: while the database is opening, applying a setting must not
    // store it again, which the write count checks.
    fresh->opening = true;
    int writes = schema->writes;
    fresh->Localizable_Imp::ReadProperties(smart_ptr<I_Schema>(schema.get()));
    EXPECT_EQ(schema->writes, writes);  // reading stores nothing
    EXPECT_EQ(Name(*fresh), "sv");
    EXPECT_EQ(fresh->get_CollationAttribute(UCOL_STRENGTH), UCOL_SECONDARY);
    // Values that were read count as the node's own, just as if they had been set on it.
    EXPECT_TRUE(fresh->get_HasOwnCollationAttribute(UCOL_STRENGTH));
    EXPECT_TRUE(fresh->get_HasOwnStorageConverter());
    EXPECT_EQ(fresh->get_StorageEncoding(), t1->get_StorageEncoding());
    fresh->put_Parent(nullptr, true);
}

TEST_F(LocalizableTree, StorageEncodingsAndTheirErrors) {
    // The alias is reported under the one name UTF-16, and native text needs no converter.
    db->put_StorageEncoding("utf16");
    EXPECT_EQ(db->get_StorageConverter(), nullptr);
    EXPECT_EQ(db->get_StorageEncoding(), String("UTF-16"));

    try {
        db->put_StorageEncoding("no-such-encoding");
        FAIL() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }

    // Two single-byte code pages: the switch takes effect and flows down.
    db->put_StorageEncoding("ISO-8859-1");
    I_Converter* latin = db->get_StorageConverter();
    ASSERT_NE(latin, nullptr);
    // The field gets the converter from two levels up, through a table that has none of its own.
    EXPECT_EQ(f1->get_StorageConverter(), latin);
    db->put_StorageEncoding("windows-1251");
    ASSERT_NE(db->get_StorageConverter(), nullptr);
    EXPECT_EQ(f1->get_StorageConverter(), db->get_StorageConverter());
    char16_t out[4];
    // Byte 0xC0 is U+0410 in windows-1251 but U+00C0 in ISO-8859-1, so the result shows which code
    // page is really in use.
    char const cyr[] = "\xC0";
    char16_t* end = f1->ConvertToUnicode(cyr, 1, out, 4, f1->get_StorageConverter());
    ASSERT_EQ(end, out + 1);
    EXPECT_EQ(out[0], u'\u0410');
    EXPECT_GT(f1->encodingHooks, 0);

    // A table with its own encoding keeps it.
    t2->put_StorageEncoding("ISO-8859-2");
    db->put_StorageEncoding("ISO-8859-1");
    EXPECT_NE(t2->get_StorageConverter(), db->get_StorageConverter());

    // Native text on a database of the other byte order is big-endian UTF-16.
    db->needSwap = true;
    db->put_StorageEncoding("UTF-16");
    ASSERT_NE(db->get_StorageConverter(), nullptr);
}

TEST_F(LocalizableTree, ReadOnlySchemaRefusesBeforeAnyChange) {
    // Turned on after SetUp, which still had to store the database's locale.
    schema->readOnly = true;
    // Two rounds, because the locale and the attribute have separate setters and each has to
    // refuse.
    for (int step = 0; step < 2; ++step) {
        try {
            if (step == 0)
                t1->put_LocaleName("it");
            else
                t1->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
            FAIL() << "no error";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
        }
    }
    // The table still inherits, so the error came before any own setting was made and not after a
    // half-done change.
    EXPECT_EQ(Name(*t1), "en_US");
    EXPECT_FALSE(t1->get_HasOwnSettings());
}

TEST_F(LocalizableTree, CloneDestructionLeavesTheSourceChildrenAttached) {
    {
        // The inner block ends the clone's life while t1 and its field are still in use. Id 9
        // belongs to no other node, so the clone cannot mix with their properties.
        smart_ptr<Node> clone(new Node(false, false, schema.get(), 9));
        clone->InitCloned(t1.get());
        EXPECT_EQ(clone->get_Locale(), t1->get_Locale());
        EXPECT_FALSE(clone->get_HasOwnSettings());
    }
    // A clone that took over the list of children would have detached the field when it was
    // destroyed. The locale change below then tests the whole path from database to table to
    // field.
    EXPECT_EQ(f1->get_Parent(), static_cast<I_Localizable*>(t1.get()));
    db->put_LocaleName("de");
    EXPECT_EQ(Name(*f1), "de");
}

TEST_F(LocalizableTree, DestroyedParentTurnsChildrenIntoRoots) {
    // A root has nobody to inherit from, so the table must now hold its own locale.
    t1->put_Parent(nullptr, true);  // detaches from db and is a root now
    EXPECT_EQ(t1->get_Parent(), nullptr);
    EXPECT_TRUE(t1->get_HasOwnLocale());
    f1->put_LocaleName("fi");
    // A child keeps no reference to its parent, so clearing this one pointer destroys the table
    // even though the field is attached to it.
    t1 = nullptr;  // the last reference: f1 is detached
    EXPECT_EQ(f1->get_Parent(), nullptr);
    EXPECT_TRUE(f1->get_HasOwnLocale());
    EXPECT_NE(f1->get_Collator(), nullptr);
}

// A change that notifies nobody (an object outside any schema, or a database
// being opened) still hands the new objects to the descendants that
// inherit them: the old ones are gone, and nothing may keep pointing at them.
TEST(LocalizableChanges, InheritorsNeverKeepReplacedObjects) {
    struct Case {
        char const* what;
        bool inSchema;  // false: no schema at all; true: the database is being opened
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each gets the nodes of its own run.
        void (*change)(Node& db, Node& table);
    };
    Case const cases[] = {
        {"locale, no schema", false, [](Node& db, Node&) { db.put_LocaleName("de"); }},
        {"locale, opening", true, [](Node& db, Node&) { db.put_LocaleName("de"); }},
        {"locale given back, no schema", false,
         [](Node&, Node& t) {
             // The first call gives the table its own objects, which the field then inherits; the
             // second replaces them. With the second alone there would be nothing to give back.
             t.put_LocaleName("fr");
             t.put_LocaleName("");
         }},
        {"attribute given back, no schema", false,
         [](Node&, Node& t) {
             t.put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
             t.UseParentCollationAttribute(UCOL_STRENGTH);
         }},
        {"attribute given back, opening", true,
         [](Node&, Node& t) {
             t.put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
             t.UseParentCollationAttribute(UCOL_STRENGTH);
         }},
        {"storage encoding, no schema", false,
         [](Node& db, Node&) {
             // Two changes are needed: after the first the descendants hold a real converter, and
             // the second replaces it beneath them.
             db.put_StorageEncoding("ISO-8859-1");
             db.put_StorageEncoding("windows-1251");
         }},
        {"storage encoding, opening", true,
         [](Node& db, Node&) {
             db.put_StorageEncoding("ISO-8859-1");
             db.put_StorageEncoding("windows-1251");
         }},
        {"I/O encoding, no schema", false,
         [](Node& db, Node&) {
             db.put_IOEncoding("ISO-8859-1");
             db.put_IOEncoding("windows-1251");
         }},
        {"I/O encoding, opening", true,
         [](Node& db, Node&) {
             db.put_IOEncoding("ISO-8859-1");
             db.put_IOEncoding("windows-1251");
         }},
        {"table made a root", false, [](Node&, Node& t) { t.put_Parent(nullptr, true); }},
    };
    for (Case const& c : cases) {
        // Adds the case's text to failure messages, which would otherwise not tell which round
        // failed.
        SCOPED_TRACE(c.what);
        smart_ptr<FakeSchema> schema(new FakeSchema);
        // Null makes the nodes refuse I_SchemaStorable. The schema object exists either way and is
        // declared before the nodes, so it is destroyed after them.
        FakeSchema* s = c.inSchema ? schema.get() : nullptr;
        smart_ptr<Node> db(new Node(true, false, s, 1));
        smart_ptr<Node> table(new Node(false, false, s, 2));
        smart_ptr<Node> field(new Node(false, true, s, 3));
        table->put_Parent(db, false);
        field->put_Parent(table, false);
        // Marked only after the tree is linked, so only the change under test runs in the opening
        // state.
        db->opening = table->opening = field->opening = c.inSchema;

        c.change(*db, *table);
        // Each node is compared with its own parent, the field with the table and the table with
        // the database, so a break at either level shows.
        for (Node* n : {table.get(), field.get()}) {
            I_Localizable* p = n->get_Parent();
            if (!p) continue;  // a table made a root owns everything
            if (!n->get_HasOwnLocale()) {
                EXPECT_EQ(n->get_Locale(), p->get_Locale());
            }
            // A collator depends on both locale and attributes, so it has to be shared only when
            // the node owns neither.
            if (!n->get_HasOwnLocale() && !n->get_HasOwnCollationAttributes()) {
                EXPECT_EQ(n->get_Collator(), p->get_Collator());
            }
            if (!n->get_HasOwnStorageConverter()) {
                EXPECT_EQ(n->get_StorageConverter(), p->get_StorageConverter());
            }
            if (!n->get_HasOwnIOConverter()) {
                EXPECT_EQ(n->get_IOConverter(), p->get_IOConverter());
            }
            EXPECT_FALSE(Name(*n).empty());
        }
        // Both nodes become roots while their parents still exist, so the end of the round does
        // not destroy a parent with children attached.
        table->put_Parent(nullptr, true);
        field->put_Parent(nullptr, true);
    }
}

// Destroying a database detaches its tables; their fields, which inherited
// the database's objects through them, follow the tables' new ones.
TEST(LocalizableChanges, GrandchildrenFollowWhenTheRootGoes) {
    smart_ptr<Node> db(new Node(true, false, nullptr, 1));
    smart_ptr<Node> table(new Node(false, false, nullptr, 2));
    smart_ptr<Node> field(new Node(false, true, nullptr, 3));
    table->put_Parent(db, false);
    field->put_Parent(table, false);
    // Gives the database a converter, so that there is one more inherited object to follow when it
    // goes.
    db->put_StorageEncoding("ISO-8859-1");
    // The only reference: the table becomes a root and gets objects of its own. The field is still
    // the table's child and must switch to them, since the database's are gone.
    db = nullptr;
    EXPECT_EQ(field->get_Locale(), table->get_Locale());
    EXPECT_EQ(field->get_Collator(), table->get_Collator());
    EXPECT_EQ(field->get_StorageConverter(), table->get_StorageConverter());
    EXPECT_FALSE(Name(*field).empty());
    field->put_Parent(nullptr, true);
}

TEST(Localizable, CreationPropertyAndConversions) {
    smart_ptr<Node> n(new Node(true, true, nullptr, 0));
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("LocaleName"), String("ja"))));
    // Applies the settings named in the container, so "LocaleName" acts here like a call of
    // put_LocaleName.
    n->ProcessProperties(smart_ptr<I_PropertyContainer const>(props.get()));
    EXPECT_EQ(Name(*n), "ja");

    n->put_IOEncoding("ISO-8859-1");
    EXPECT_TRUE(n->get_HasOwnIOConverter());
    char16_t const text[] = u"\u00e9t\u00e9";
    char out[8];
    // No converter is passed, so the I/O one is used: three units become the three bytes E9, 74
    // and E9. The string comparison below also relies on a zero at out[3].
    char* end = n->ConvertFromUnicode(text, 3, out, 8);
    ASSERT_EQ(end, out + 3);
    EXPECT_EQ(std::string(out), "\xE9t\xE9");
    char tiny[2];
    EXPECT_EQ(n->ConvertFromUnicode(text, 3, tiny, 2), tiny + 2);  // overflow: the buffer's end
    // Going back to UTF-16 drops the converter, and the encoding name is still reported without
    // one.
    n->put_IOEncoding("UTF-16");
    EXPECT_EQ(n->get_IOConverter(), nullptr);
    EXPECT_EQ(n->get_IOEncoding(), String("UTF-16"));
}

}  // namespace
}  // namespace orx
