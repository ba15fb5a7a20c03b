// The table object: kinds and structures, identity and flags, renaming,
// the record buffers and the movement of every field type between the
// record buffer and storage.
#include <cstring>

#include "fields/explain_spy.h"
#include "fields/numeric/numeric_fields.h"
#include "kernel/errors/exceptions.h"
#include "support/param_name.h"
#include "tables/table_fixture.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// One combination of table kind and structure with what a table made from it must show. storage
// and record say whether the table has those two objects at all; internal is the number of
// built-in fields that come before the user's own.
struct KindCase {
    std::uint32_t kind, structure;
    bool storage, record;
    std::uint16_t internal;
    bool temporary, system;
};

class TableKinds : public TableTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TableKinds, ConstructWithTheirStorageRecordAndInternalFields) {
    KindCase c = GetParam();
    // Temporary kinds take negative ids and the others positive ones, so the id has to agree with
    // the kind.
    std::int32_t id = c.kind == kTable_Temporary || c.kind == kTable_TemporaryResult ? -3 : 3;
    smart_ptr<Table> t = MakeTable("T", id, c.kind, c.structure, false);
    EXPECT_EQ(t->get_Storage() != nullptr, c.storage);
    EXPECT_EQ(t->get_Record() != nullptr, c.record);
    EXPECT_EQ(t->get_InternalFieldCount(), c.internal);
    // The table counts only the user's fields: the result is 0 even where two internal fields
    // exist.
    EXPECT_EQ(t->get_FieldCount(), 0);
    EXPECT_EQ(t->get_IsTemporary(), c.temporary);
    EXPECT_EQ(t->get_IsSystem(), c.system);
    if (c.internal == 2) {
        I_Record* r = t->get_Record();
        // Positions in the record buffer count from 1. RecID and OID take 1 and 2, so the first
        // field a user creates lands at 3.
        EXPECT_EQ(r->get_FieldEx(1)->get_Name().toUtf8(), "RecID");
        EXPECT_EQ(r->get_FieldEx(1)->get_Type(), kTypeRecID);
        EXPECT_EQ(r->get_FieldEx(2)->get_Name().toUtf8(), "OID");
        EXPECT_EQ(r->get_FieldEx(2)->get_Type(), kTypeOID);
    }
}

// Kinds 1 and 3 are temporary, kind 2 is system. The kind 3 rows have no internal fields whatever
// their structure. Structure 5 keeps a record buffer without storage, and structures 6 and 0 have
// neither, so code that uses get_Storage() or get_Record() has to allow for null.
INSTANTIATE_TEST_SUITE_P(
    KindsAndStructures, TableKinds,
    ::testing::Values(KindCase{0, 1, true, true, 2, false, false}, KindCase{1, 1, true, true, 2, true, false},
                      KindCase{2, 1, true, true, 2, false, true}, KindCase{3, 1, true, true, 0, true, false},
                      KindCase{0, 2, true, true, 2, false, false}, KindCase{3, 3, true, true, 0, true, false},
                      KindCase{3, 4, true, true, 0, true, false}, KindCase{3, 5, false, true, 0, true, false},
                      KindCase{0, 6, false, false, 0, false, false}, KindCase{0, 0, false, false, 0, false, false}),
    [](auto const& i) { return "Kind" + std::to_string(i.param.kind) + "Structure" + std::to_string(i.param.structure); });

TEST_F(TableTest, AnswersIdentityFlagsAndInterfaces) {
    smart_ptr<Table> t = MakeTable("People", 5);
    EXPECT_EQ(t->get_ID(), 5u);
    EXPECT_EQ(t->get_Name().toUtf8(), "People");
    EXPECT_EQ(t->get_DatabaseEx(), db.get());
    EXPECT_EQ(t->DescribeSelf().toUtf8(), "table 'People'");
    EXPECT_EQ(t->get_ObjectKind(), 1u);
    EXPECT_EQ(t->get_MaxRecordCount(), 0xFFFFFFFFu);
    EXPECT_TRUE(t->get_IsUsualTable());
    EXPECT_FALSE(t->get_IsIndirectTable());
    EXPECT_FALSE(t->get_IsStatic());  // made while the database was open
    EXPECT_TRUE(t->get_IndexChanges());
    EXPECT_FALSE(t->get_ForceRead());
    for (unsigned iid : {2001u, 2051u, 1952u, 502u, 554u}) EXPECT_NE(t->QueryInterface(iid), nullptr) << iid;
    // An unknown interface id is answered with null, not with an error.
    EXPECT_EQ(t->QueryInterface(9999), nullptr);

    t->AddRecord();
    t->AddRecord();
    ASSERT_TRUE(t->put_RecID(2));
    // The OID carries the table's id in its upper 32 bits and the RecID in the lower ones: table
    // 5, record 2 gives 5 * 2^32 + 2 = 21474836482.
    EXPECT_EQ(t->get_OID(), (std::uint64_t{5} << 32) + 2);
    // 123 has 0 in its upper half and the table holds just two records, so it names no record
    // here. The current record is cleared, unlike with put_RecID on a deleted record, which keeps
    // it.
    t->put_OID(123);
    EXPECT_EQ(t->get_RecID(), 0u);

    // InUse is a count that does not fall below zero. This first release leaves it at 0; the two
    // calls with true then bring it to 2, one release to 1, which is still in use, and the next to
    // 0. Had the first release counted as -1, the table would look free one call too early.
    t->put_InUse(false);
    EXPECT_FALSE(t->get_InUse());
    t->put_InUse(true);
    t->put_InUse(true);
    t->put_InUse(false);
    EXPECT_TRUE(t->get_InUse());
    t->put_InUse(false);
    EXPECT_FALSE(t->get_InUse());

    // Whether a table is static depends on the database being closed when the table is made, so
    // the flag has to change before MakeTable is called.
    db->open = false;
    smart_ptr<Table> s = MakeTable("Static", 6, kTable_Usual, 1, false);
    EXPECT_TRUE(s->get_IsStatic());
}

// One rename and its outcome. after is the name the table must carry in the end, so a refused
// rename lists the old one. written stands apart from error because a rename can succeed without
// touching the schema, as for a temporary table or a name that is the same but for case.
struct RenameCase {
    char const* name;
    bool temporary, caseSensitive, schemaReadOnly;
    std::uint32_t error;   // 0: no error
    char const* after;     // the name afterwards
    bool written;          // the schema got the new name
};

class TableRename : public TableTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(TableRename, FollowsTheRulesAndErrors) {
    RenameCase c = GetParam();
    db->caseSensitive = c.caseSensitive;
    // Gives the case "taken" something to collide with; the clash is found without regard to case.
    MakeTable("Taken", 9);
    smart_ptr<Table> t = MakeTable("Tab", c.temporary ? -2 : 2, c.temporary ? kTable_Temporary : kTable_Usual);
    // The id is half of the key under which the schema keeps the new name, so it has to be set
    // before the rename.
    t->put_SchemaObjectID(77);
    db->Schema().readOnly = c.schemaReadOnly;
    std::uint32_t code = 0;
    try {
        t->put_Name(String(c.name));
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, c.error);
    EXPECT_EQ(t->get_Name().toUtf8(), c.after);
    std::pair<std::uint32_t, int> const key{77, kProp_TableName};
    // count looks without changing the map. operator[] would insert an empty entry for a missing
    // key and make the lookup itself look like a write.
    bool written = db->Schema().plain.count(key) != 0;
    EXPECT_EQ(written, c.written);
    if (c.written) {
        EXPECT_EQ(db->Schema().plain[key].toUtf8(), c.after);
    }
    // The database has to find the table under whatever name it ended up with, after a refused
    // rename as well as after a successful one.
    EXPECT_EQ(db->get_Table(String(c.after)).get(), static_cast<I_TableEx*>(t.get()));
}

// The cases below keep only a char pointer, so the two strings need to live as long as the test
// parameters do; a temporary string would leave them dangling. Together they mark the limit: 128
// letters pass, 129 do not.
static std::string const k128(128, 'a');
static std::string const k129(129, 'a');

// The rows also fix the order of the checks. On a permanent table a read-only schema is reported
// first: "1x" gives 0x51503 there, not the bad-name code 0x70502, and even renaming Tab to itself
// is refused. A temporary table does not use the schema, so "Other" succeeds and "1x" gets the
// name error. "TAB" is the same name while case is ignored, so the old spelling stays; with case
// it is a real rename.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableRename,
    ::testing::Values(RenameCase{"Other", false, false, false, 0, "Other", true},
                      RenameCase{k128.c_str(), false, false, false, 0, k128.c_str(), true},
                      RenameCase{k129.c_str(), false, false, false, 0x70502, "Tab", false},
                      RenameCase{"", false, false, false, 0x70502, "Tab", false},
                      RenameCase{"1x", false, false, false, 0x70502, "Tab", false},
                      RenameCase{"_x", false, false, false, 0, "_x", true},
                      RenameCase{"taken", false, false, false, 0x70506, "Tab", false},
                      RenameCase{"TAB", false, false, false, 0, "Tab", false},
                      RenameCase{"TAB", false, true, false, 0, "TAB", true},
                      RenameCase{"Other", false, false, true, 0x51503, "Tab", false},
                      RenameCase{"Tab", false, false, true, 0x51503, "Tab", false},
                      RenameCase{"1x", false, false, true, 0x51503, "Tab", false},
                      RenameCase{"Other", true, false, true, 0, "Other", false},
                      RenameCase{"1x", true, false, true, 0x70502, "Tab", false}),
    [](auto const& i) {
        RenameCase const& c = i.param;
        // A very long name is replaced by its length, such as 128Letters. The suffixes keep apart
        // the rows that rename to the same text, because test names in a suite have to differ.
        std::string to = std::strlen(c.name) > 20 ? std::to_string(std::strlen(c.name)) + "Letters" : orx::test::ParamName(c.name);
        return "To" + to + (c.temporary ? "Temporary" : "") + (c.caseSensitive ? "CaseSensitive" : "") +
               (c.schemaReadOnly ? "SchemaReadOnly" : "");
    });

TEST_F(TableTest, RenameWhileTheDatabaseReadsItsSchemaWritesNothing) {
    smart_ptr<Table> t = MakeTable("Tab", 2);
    t->put_SchemaObjectID(77);
    // While the database is opening, names come from the schema and are not to be written back to
    // it. That is why the read-only flag does not refuse this rename, although the table is
    // permanent.
    db->opening = true;
    db->Schema().readOnly = true;
    t->put_Name(String("Other"));
    EXPECT_EQ(t->get_Name().toUtf8(), "Other");
    EXPECT_TRUE(db->Schema().plain.empty());
}

// ---- record buffers -------------------------------------------------------------

TEST_F(TableTest, RecordBufferKeepsFieldsInOrderWithANameMap) {
    smart_ptr<Table> t = MakeTable("T");
    I_FieldEx* a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
    I_FieldEx* b = t->CreateField(String("b"), kTypeLong, 0, nullptr).get();
    I_FieldEx* c = t->CreateField(String("c"), kTypeLong, 0, nullptr).get();
    I_Record* r = t->get_Record();
    // Two internal fields plus a, b and c, which sit at 3, 4 and 5.
    ASSERT_EQ(r->get_FieldCount(), 5);
    // Valid positions run from 1 to the field count. 0 and 6 lie just outside and give null.
    EXPECT_EQ(r->get_FieldEx(std::uint16_t(0)), nullptr);
    EXPECT_EQ(r->get_FieldEx(std::uint16_t(6)), nullptr);
    EXPECT_EQ(r->get_FieldEx(String("B")), b);  // names compare without case here
    EXPECT_EQ(r->FindField(c), 5);

    // Removing field 4 of 5 moves the last one up and renumbers it.
    smart_ptr<I_FieldEx> keepA(a), keepB(b);
    EXPECT_EQ(r->RemoveField(b), 4);
    EXPECT_EQ(r->get_FieldCount(), 4);
    EXPECT_EQ(r->get_FieldEx(4), c);
    EXPECT_EQ(c->get_ColumnIndex(), 4);
    // The name goes with the field: b can no longer be found, although c now occupies its old
    // position.
    EXPECT_EQ(r->get_FieldEx(String("b")), nullptr);
    EXPECT_EQ(r->RemoveField(b), 0);  // not held: nothing changes
    // A bare 0 would fit the overload taking a pointer as well, so the cast selects the one by
    // position. The result is the position removed, and 0 can say "nothing removed" because
    // positions start at 1.
    EXPECT_EQ(r->RemoveField(std::uint16_t(0)), 0);
    EXPECT_EQ(r->get_FieldCount(), 4);

    // AddFieldAt replaces in place: count and name map stay.
    r->AddFieldAt(b, 3);
    EXPECT_EQ(r->get_FieldCount(), 4);
    EXPECT_EQ(r->get_FieldEx(3), b);
    // At this point a has no position in the buffer, yet its name still leads to it. A caller that
    // replaces a field by one of another name must not expect the map to follow.
    EXPECT_EQ(r->get_FieldEx(String("a")), a);
    r->AddFieldAt(a, 3);

    // Sorting follows column indexes; an index out of range leaves the order.
    r->AddField(b);
    // The order before sorting is RecID, OID, a, c, b. The new indexes 3 for c, 4 for a and 5 for
    // b ask for c, a, b.
    b->put_ColumnIndex(5);
    c->put_ColumnIndex(3);
    a->put_ColumnIndex(4);
    r->SortFields();
    EXPECT_EQ(r->get_FieldEx(3), c);
    EXPECT_EQ(r->get_FieldEx(4), a);
    // The buffer has five fields, so 9 is out of range, and the order c, a, b from the sort before
    // has to survive.
    b->put_ColumnIndex(9);
    r->SortFields();
    EXPECT_EQ(r->get_FieldEx(3), c);

    EXPECT_NO_THROW(r->CheckIdentsAreUnique(false));
}

TEST_F(TableTest, NameLookupHonoursTheCaseFlag) {
    db->caseSensitive = true;
    smart_ptr<Table> t = MakeTable("T");
    I_FieldEx* f = t->CreateField(String("Name"), kTypeLong, 0, nullptr).get();
    EXPECT_EQ(t->get_Field(String("Name")), f);
    EXPECT_EQ(t->get_Field(String("name")), nullptr);
    // The flag changes after the field was made, and the lookup has to follow the new rule at once
    // for existing fields too.
    t->put_IdentsCaseSensitive(false);
    EXPECT_EQ(t->get_Field(String("name")), f);
    // The same name in another case is a second field only under case.
    t->put_IdentsCaseSensitive(true);
    t->CreateField(String("name"), kTypeLong, 0, nullptr);
    // The argument says whether case counts: with true, Name and name are two names; with false
    // they clash.
    EXPECT_NO_THROW(t->get_Record()->CheckIdentsAreUnique(true));
    try {
        t->get_Record()->CheckIdentsAreUnique(false);
        FAIL();
    } catch (xFieldError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80501u);
    }
}

// A long field that fails to read while told to.
class FailingLong : public ZLong {
public:
    using ZLong::ZLong;
    std::uint32_t ReadValue(RecID id) override {
        // Thrown before the base class reads anything, so the field keeps whatever the buffer held
        // until someone changes it.
        if (fail) throw xFieldError(0x80514, get_Name(), String("unreadable"));
        return ZLong::ReadValue(id);
    }
    bool fail = false;
};

TEST_F(TableTest, ForceReadBlanksAFailingFieldAndReadsTheOthers) {
    smart_ptr<Table> t = MakeTable("T");
    I_FieldEx* a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
    // CreateField picks the class from the type code and could not make this one, so the steps are
    // done by hand: build the field, attach it to the table, then create its storage. Doing this
    // between a and c places it between them in reading order, which the checks below depend on.
    smart_ptr<FailingLong> bad(new FailingLong(String("bad")));
    bad->FinishCreate(t.get(), kTypeLong, kFieldNullable, nullptr);
    bad->get_Storage()->Create();
    I_FieldEx* c = t->CreateField(String("c"), kTypeLong, 0, nullptr).get();
    Put(a, "1");
    Put(bad.get(), "2");
    Put(c, "3");
    t->AddRecord();
    // The buffer now differs from the stored 1, 2 and 3, so a 9 seen later means that the field
    // was not read.
    Put(a, "9");
    Put(bad.get(), "9");
    Put(c, "9");

    bad->fail = true;
    EXPECT_THROW(t->put_RecID(1), xFieldError);
    // A failed read is not rolled back: the buffer is left with a from the record and c from
    // before.
    EXPECT_EQ(Get(a), "1");  // read before the failing field
    EXPECT_EQ(Get(c), "9");  // never reached

    t->put_ForceRead(true);
    EXPECT_TRUE(t->put_RecID(1));
    EXPECT_EQ(Get(a), "1");
    // The failing field becomes null, so neither the old 9 nor the unread 2 can pass for a stored
    // value, and the read goes on to c.
    EXPECT_TRUE(bad->get_IsNull());
    EXPECT_EQ(Get(c), "3");
}

TEST_F(TableTest, WriteAndUndoInsertLeaveTheInternalFieldsAlone) {
    smart_ptr<Table> t = MakeTable("T");
    I_FieldEx* a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
    Put(a, "5");
    RecID r = t->AddRecord();
    I_Record* rec = t->get_Record();
    // The internal fields are read with the record but never written.
    a->put_IsDirty(false);
    EXPECT_NO_THROW(rec->WriteRecord());
    EXPECT_NO_THROW(rec->UndoInsert());
    // The flag on a was cleared above, so one of the calls in between has set it again. Field 1,
    // the RecID, has to be passed over by both.
    EXPECT_TRUE(a->get_IsDirty());
    EXPECT_FALSE(rec->get_FieldEx(1)->get_IsDirty());
    ASSERT_TRUE(t->put_RecID(r));
    // Reading the record does fill the RecID field: the first record added has RecID 1.
    EXPECT_EQ(rec->get_FieldEx(1)->get_Value()->get_String().toUtf8(), "1");
}

TEST_F(TableTest, SolidRecordWithoutARowFileReadsAndWritesNothing) {
    smart_ptr<Table> t = MakeTable("T", 1, kTable_Usual, 2);
    t->CreateField(String("a"), kTypeLong, 0, nullptr);
    I_Record* r = t->get_Record();
    // The record buffer is addressed directly, past the table's navigation, because the table has
    // no record to stand on.
    r->put_RecID(1);
    EXPECT_NO_THROW(r->ReadRecord(nullptr));
    EXPECT_NO_THROW(r->WriteRecord());
    EXPECT_FALSE(t->FirstRecord());
}

// ---- every field type through the record buffer ----------------------------------

struct TypeCase {
    std::uint32_t type;
    char const* text;
};

class FieldTypeMoves : public TableTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FieldTypeMoves, BetweenRecordBufferAndStorage) {
    TypeCase c = GetParam();
    smart_ptr<Table> t = MakeTable("T");
    smart_ptr<PropertyContainer> props;
    // Only the two text types get a maximum length, enough for the texts below. For the others
    // props stays null.
    if (c.type == kTypeString || c.type == kTypeVarChar) {
        props = new PropertyContainer;
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
    }
    I_FieldEx* f = t->CreateField(String("f"), c.type, kFieldNullable, props).get();
    I_FieldEx* n = t->CreateField(String("n"), c.type, kFieldNullable, props).get();
    Put(f, c.text);
    // The first record has f set and n null; the second has both set. The null state is thus
    // tested beside a value of the same type.
    n->put_IsNull(true);
    RecID r1 = t->AddRecord();
    Put(f, c.text);
    Put(n, c.text);
    RecID r2 = t->AddRecord();
    // Empties the buffer, so the values compared below can only have come from storage.
    t->SetBlank(kValueAccessUpdate);

    ASSERT_TRUE(t->put_RecID(r1));
    std::string stored = Get(f);
    EXPECT_FALSE(f->get_IsNull());
    EXPECT_TRUE(n->get_IsNull());
    ASSERT_TRUE(t->put_RecID(r2));
    EXPECT_EQ(Get(f), stored);
    // n was null in the record read before, so this also shows that reading a value lifts the null
    // state.
    EXPECT_EQ(Get(n), stored);
    // What was stored reads back as the text it was given.
    smart_ptr<I_Value> expected = f->get_Value()->Clone(false);
    // The text goes through a value of the same type before it is compared, because a type may
    // spell its values in its own way. The check is against that spelling, not against the literal
    // in the table of cases.
    expected->put_String(String(c.text));
    EXPECT_EQ(stored, expected->get_String().toUtf8());
}

// Several values lie beyond the range of the signed type of equal size: 200 is above 127, 60000
// above 32767, 4000000000 above 2147483647 and 18000000000000000000 above about 9.22 * 10^18. A
// move that lost the unsigned type would change them. 1.5 and -2.25 are exact in binary, so
// rounding cannot disturb the comparison of texts.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldTypeMoves,
    ::testing::Values(TypeCase{kTypeBoolean, "1"}, TypeCase{kTypeByte, "200"}, TypeCase{kTypeShort, "-1234"},
                      TypeCase{kTypeUShort, "60000"}, TypeCase{kTypeMedium, "-700000"},
                      TypeCase{kTypeUMedium, "16000000"}, TypeCase{kTypeLong, "-2000000000"},
                      TypeCase{kTypeULong, "4000000000"}, TypeCase{kTypeLLong, "-9000000000000"},
                      TypeCase{kTypeULLong, "18000000000000000000"}, TypeCase{kTypeFloat, "1.5"},
                      TypeCase{kTypeDouble, "-2.25"}, TypeCase{kTypeDate, "2024-02-29"},
                      TypeCase{kTypeTime, "13:45:30"}, TypeCase{kTypeDateTime, "2024-02-29 13:45:30"},
                      TypeCase{kTypeString, "hello"}, TypeCase{kTypeVarChar, "a longer text"},
                      TypeCase{kTypeObjectPtr, "17"}),
    [](auto const& i) { return TypeCode2String(i.param.type).toUtf8(); });

}  // namespace
}  // namespace orx::test
