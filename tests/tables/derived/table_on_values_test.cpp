// In-memory tables over rows of values and of expressions: the columns the
// first row makes, the rows they show as the table moves, rows of another
// length, the fixed answers and refusals of a read-only table, and record
// locks over rows.
#include "expressions/constants/enode_markers.h"
#include "expressions/enode.h"
#include "expressions/make_enode_const.h"
#include "support/fake_enum_type.h"
#include "tables/result_fixture.h"
#include "tables/derived/table_on_enodes.h"
#include "tables/derived/table_on_values.h"
#include "values/value_compound.h"
#include "values/value_enum.h"
#include "values/value_money.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

using ValueRow = TableOnValues::Row;
using ValueRows = TableOnValues::Rows;
using NodeRow = TableOnENodes::Row;
using NodeRows = TableOnENodes::Rows;
using Names = TableOnValues_imp::ColumnNames;

// The value starts nullable, so its NULL mark is cleared by hand once the number is in. The tests
// that want a NULL either leave the value out or set the mark themselves.
smart_ptr<I_Value> Number(std::uint32_t type, long long v) {
    smart_ptr<I_Value> value = internal::CreateValue(type, internal::kValueNullable);
    value->put_LLong(v);
    value->put_IsNull(false);
    return value;
}

smart_ptr<I_Value> Text(char const* text) {
    smart_ptr<I_Value> value = internal::CreateValue_Text(internal::kValueNullable, nullptr, false);
    value->put_String(String::fromUtf8(text));
    return value;
}

// Money comes from its own factory while the other types go through the general one. The text is
// then read by the value itself, so each type must accept its literal, such as "2.5" for a double.
smart_ptr<I_Value> Parsed(std::uint32_t type, char const* text) {
    smart_ptr<I_Value> value =
        type == kTypeMoney ? MakeMoneyValue(true) : internal::CreateValue(type, internal::kValueNullable);
    value->put_String(String::fromUtf8(text));
    return value;
}

// A null pointer in the list is added like a value and keeps its position, which lets a test leave
// a gap in a row. Rows of eleven values are built here, so the 4 given to the constructor does not
// limit the length.
smart_ptr<ValueRow> Row(std::vector<smart_ptr<I_Value>> const& values) {
    smart_ptr<ValueRow> row(new ValueRow(4, kOwnItems));
    for (auto const& v : values) row->AddItem(v);
    return row;
}

// The order of the list fixes the record ids: the first row becomes record 1, the second record 2.
smart_ptr<ValueRows> Rows(std::vector<smart_ptr<ValueRow>> const& rows) {
    smart_ptr<ValueRows> all(new ValueRows(4, kOwnItems));
    for (auto const& r : rows) all->AddItem(r);
    return all;
}

// A null name is kept as a null entry instead of being skipped. Dropping it would shift the later
// names onto the wrong values.
smart_ptr<Names> NameList(std::vector<char const*> const& names) {
    smart_ptr<Names> list(new Names(4, kOwnItems));
    for (char const* n : names) list->AddItem(n ? new String(String::fromUtf8(n)) : nullptr);
    return list;
}

// A text result that a test changes between reads, of a fixed length type.
class TextNode : public ENode {
public:
    explicit TextNode(std::u16string text) : ENode(kNodeString), text(std::move(text)) { put_ResultType(kString); }
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    // Length is taken from the present text, not from the one given at construction, so a test
    // that assigns a new text changes the next answer too.
    std::uint32_t define_length(RecID) override { return static_cast<std::uint32_t>(text.size()); }
    std::uint32_t max_length(RecID) override {
        ++reads;
        return static_cast<std::uint32_t>(text.size());
    }
    // Copies at most length units and adds a terminator only where room is left. With "abc", a
    // length of 8 copies three units and puts a zero at index 3, while a length of 2 copies "ab"
    // and no zero.
    char16_t* str_val(RecID, char16_t* buffer, int length) override {
        mIsNull = false;
        std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(length, 0)));
        std::copy_n(text.data(), n, buffer);
        if (n < static_cast<std::size_t>(length)) buffer[n] = 0;
        return buffer;
    }
    // The length argument is ignored here and the whole text comes back, whatever limit the caller
    // passes.
    std::unique_ptr<String> str_val(RecID, int) override {
        mIsNull = false;
        return std::make_unique<String>(text.data(), static_cast<int>(text.size()));
    }
    // Public so that a test can assign a new result while the table still holds the node.
    std::u16string text;
    int reads = 0;
};

// A node of an enumeration result over the type.
class EnumNode : public ENode {
public:
    // The node kind is a plain integer and only the result type says enumeration, so a table has
    // to ask get_CustomType for the rest. The type may be null, which the last enumeration test
    // uses.
    explicit EnumNode(smart_ptr<I_Type> type) : ENode(kNodeInt), mType(std::move(type)) { put_ResultType(kEnum); }
    smart_ptr<I_Type> get_CustomType() const override { return mType; }

private:
    smart_ptr<I_Type> mType;
};

// The pointer to const is made from the raw pointer, so the node is given the very value the
// caller built.
smart_ptr<I_ENode> Const(smart_ptr<I_Value> const& value) {
    return make_enode_const(smart_ptr<I_Value const>(value.get()));
}

class InMemoryTables : public ResultTest {
protected:
    // Without a name list the columns get generated names, which is why most tests read
    // "No_name1". The table belongs to the fixture's database.
    smart_ptr<TableOnValues> Values(smart_ptr<ValueRows> rows, smart_ptr<Names> names = nullptr) {
        return smart_ptr<TableOnValues>(new TableOnValues(dbx, std::move(rows), String("V"), std::move(names)));
    }
    // No names are ever passed, so expression columns are read by their generated names. Columns
    // are made during construction, so a refused expression fails inside this call and no table is
    // returned.
    smart_ptr<TableOnENodes> Nodes(std::vector<std::vector<smart_ptr<I_ENode>>> const& rows) {
        smart_ptr<NodeRows> all(new NodeRows(4, kOwnItems));
        for (auto const& r : rows) {
            smart_ptr<NodeRow> row(new NodeRow(4, kOwnItems));
            for (auto const& n : r) row->AddItem(n);
            all->AddItem(row);
        }
        return smart_ptr<TableOnENodes>(new TableOnENodes(dbx, all, String("E"), nullptr));
    }
    // The texts of every column of the current row.
    static std::vector<std::string> Shown(I_TableEx* table) {
        // Fields are numbered from 1 and read through their names. The caller has to move the
        // table first, since this reads whatever row is loaded.
        std::vector<std::string> out;
        for (std::uint16_t i = 1; i <= table->get_FieldCount(); ++i)
            out.push_back(Get(table, table->get_FieldEx(i)->get_Name().toUtf8().c_str()));
        return out;
    }
};

struct ValueColumnCase {
    char const* what;
    // Called once for each row number, so a case can vary its value by row or repeat the same one.
    std::function<smart_ptr<I_Value>(int row)> make;  // row 1..3
    std::uint32_t type;
    std::uint32_t maxLength;  // 0: not checked
    // One text per row, or empty when the expected text is taken from the row's own value instead.
    std::vector<std::string> shown;
};

TEST_F(InMemoryTables, ValueColumnsTakeTheirTypeFromTheFirstRowAndShowEachRow) {
    // The longest text is in row 2. A column sized by the first row alone would hold 2 units, but
    // 7 are expected, so the length has to come from all the rows.
    static char const* texts[] = {"ab", "abcdefg", "abcde"};
    std::vector<ValueColumnCase> const cases = {
        {"long", [](int r) { return Number(kTypeLong, r * 10); }, kTypeLong, 0, {"10", "20", "30"}},
        {"ulong", [](int r) { return Number(kTypeULong, r); }, kTypeULong, 0, {"1", "2", "3"}},
        {"llong", [](int r) { return Number(kTypeLLong, -r); }, kTypeLLong, 0, {"-1", "-2", "-3"}},
        {"enum8",
         [](int r) {
             // An enumerated value is expected to make a plain kTypeLLong column that shows the
             // number: row 1 shows "1", not "red".
             smart_ptr<I_Value> v = CreateEnumValue(
                 smart_ptr<I_Type_Enumerated>(new FakeEnumType({"red", "green", "blue"})), false, true);
             v->put_LLong(r);
             v->put_IsNull(false);
             return v;
         },
         kTypeLLong, 0, {"1", "2", "3"}},
        {"boolean", [](int r) { return Number(kTypeBoolean, r % 2); }, kTypeBoolean, 0, {}},
        {"double", [](int r) { return Parsed(kTypeDouble, r == 2 ? "2.5" : "-1.25"); }, kTypeDouble, 0, {}},
        {"date", [](int) { return Parsed(kTypeDate, "2026-12-28"); }, kTypeDate, 0, {}},
        {"datetime", [](int) { return Parsed(kTypeDateTime, "2026-12-28 21:40:00"); }, kTypeDateTime, 0, {}},
        {"money", [](int) { return Parsed(kTypeMoney, "12.5"); }, kTypeMoney, 0, {}},
        {"text", [](int r) { return Text(texts[r - 1]); }, kTypeVarChar, 7, {"ab", "abcdefg", "abcde"}},
        {"varbinary",
         [](int r) {
             // The bytes are given as text, and with no fixed expectation the column is compared
             // with what this same value returns as a string.
             smart_ptr<I_Value> v = internal::CreateValue(kTypeVarBinary, internal::kValueNullable);
             v->put_String(String::fromUtf8(texts[r - 1]));
             return v;
         },
         kTypeVarBinary, 0, {}},
    };
    // Kept after the table is built, because the loop over the records compares against these
    // rows.
    std::vector<smart_ptr<ValueRow>> rows;
    for (int r = 1; r <= 3; ++r) {
        std::vector<smart_ptr<I_Value>> values;
        // Values are pushed in the order of the cases, so cases[i - 1] describes field i
        // throughout the test.
        for (auto const& c : cases) values.push_back(c.make(r));
        rows.push_back(Row(values));
    }
    smart_ptr<TableOnValues> table = Values(Rows(rows));
    ASSERT_EQ(table->get_FieldCount(), cases.size());
    for (std::uint16_t i = 1; i <= cases.size(); ++i) {
        ValueColumnCase const& c = cases[i - 1];
        I_FieldEx* f = table->get_FieldEx(i);
        EXPECT_EQ(f->get_Type(), c.type) << c.what;
        // The columns count as methods: they are filled when a row is loaded and are not stored
        // fields.
        EXPECT_TRUE(f->get_IsMethod()) << c.what;
        // Checked only where a case gives a length; of these cases only the text one does.
        if (c.maxLength) {
            EXPECT_EQ(f->get_MaxLength(), c.maxLength) << c.what;
        }
        EXPECT_EQ(f->get_Name().toUtf8(), "No_name" + std::to_string(i)) << c.what;
    }
    // Each move shows its row; the values agree with the row's own texts.
    for (RecID r = 1; r <= 3; ++r) {
        // The move is what loads the row into the columns, so it has to succeed before anything is
        // read.
        ASSERT_TRUE(table->put_RecID(r));
        for (std::uint16_t i = 1; i <= cases.size(); ++i) {
            ValueColumnCase const& c = cases[i - 1];
            std::string shown = Get(table.get(), table->get_FieldEx(i)->get_Name().toUtf8().c_str());
            // The vector of rows counts from 0 while records and row items count from 1. Record 2
            // is therefore rows[1], and its item i belongs to field i because no value of the
            // first row is missing.
            if (!c.shown.empty())
                EXPECT_EQ(shown, c.shown[r - 1]) << c.what << " row " << r;
            else
                EXPECT_EQ(shown, rows[r - 1]->get_ItemAt(i)->get_String().toUtf8()) << c.what << " row " << r;
        }
    }
}

TEST_F(InMemoryTables, NullsMissingValuesAndValuesWithoutAColumnKeepEveryColumnOnItsOwnValue) {
    // A typed value marked NULL is different from a missing one: it still tells the table which
    // column to make.
    smart_ptr<I_Value> nullText = Text("");
    nullText->put_IsNull(true);
    // Two parts, 7 and "x", form one key, which is shown as the single text "7.x" and makes a
    // VarChar column.
    smart_ptr<ValueParts> parts(new ValueParts(2, kOwnItems));
    parts->AddItem(Number(kTypeLong, 7));
    parts->AddItem(Text("x"));
    smart_ptr<I_Value> key = CreateValueCompound(parts);
    // The first row: a value missing, a compound key, a NULL, a number.
    smart_ptr<TableOnValues> table = Values(
        Rows({Row({nullptr, key, nullText, Number(kTypeLong, 1)}), Row({Number(kTypeLong, 5)}),
              Row({nullptr, key, Text("abc"), Number(kTypeLong, 3), Number(kTypeLong, 4)})}),
        NameList({"gone", "k", nullptr, "n"}));
    // Four positions give three columns. The missing first value makes none, so fields 1, 2 and 3
    // read row positions 2, 3 and 4, and the name "gone" is not used.
    ASSERT_EQ(table->get_FieldCount(), 3);
    EXPECT_EQ(table->get_FieldEx(1)->get_Name().toUtf8(), "k");
    // A generated name carries the position in the row, not the field number: field 2 stands on
    // position 3.
    EXPECT_EQ(table->get_FieldEx(2)->get_Name().toUtf8(), "No_name3");
    EXPECT_EQ(table->get_FieldEx(3)->get_Name().toUtf8(), "n");
    EXPECT_EQ(table->get_FieldEx(1)->get_Type(), kTypeVarChar);

    ASSERT_TRUE(table->FirstRecord());
    // The missing value adds no text at all, while the NULL text still has its column and shows as
    // NULL.
    EXPECT_EQ(Shown(table.get()), (std::vector<std::string>{"7.x", "<null>", "1"}));
    // A row shorter than the first shows NULL past its end, not the value
    // another column had.
    ASSERT_TRUE(table->NextRecord());
    // The only value of this row, 5, is at position 1, which has no column. The three columns look
    // at positions 2 to 4, all past its end.
    EXPECT_EQ(Shown(table.get()), (std::vector<std::string>{"<null>", "<null>", "<null>"}));
    ASSERT_TRUE(table->NextRecord());
    // The fifth value, 4, lies beyond the columns of the first row and is ignored. The number
    // column still reads 3 from position 4.
    EXPECT_EQ(Shown(table.get()), (std::vector<std::string>{"7.x", "abc", "3"}));
}

TEST_F(InMemoryTables, TextsLongerThanAVarCharHoldsShowWholeInATextColumn) {
    struct Case {
        std::size_t longest;
        std::uint32_t type;
    };
    // 2044 units is the last length that stays a VarChar, and one more makes a text column. 70000
    // does not fit in 16 bits: a length cut to that size would come back as 4464.
    for (Case c : {Case{2044, kTypeVarChar}, Case{2045, kTypeText}, Case{70000, kTypeText}}) {
        std::string const longText(c.longest, 'q');
        // The long text is in the second row, so the type cannot be chosen from the first row's
        // "short" alone.
        smart_ptr<TableOnValues> table = Values(Rows({Row({Text("short")}), Row({Text(longText.c_str())})}));
        ASSERT_EQ(table->get_FieldCount(), 1) << c.longest;
        EXPECT_EQ(table->get_FieldEx(1)->get_Type(), c.type) << c.longest;
        // Going from the long text back to the short one also shows that nothing of the longer
        // value stays behind in the column.
        ASSERT_TRUE(table->LastRecord());
        EXPECT_EQ(Get(table.get(), "No_name1"), longText) << c.longest;
        ASSERT_TRUE(table->FirstRecord());
        EXPECT_EQ(Get(table.get(), "No_name1"), "short") << c.longest;
    }
}

TEST_F(InMemoryTables, RowsAreWalkedByNumberFromOne) {
    smart_ptr<TableOnValues> table =
        Values(Rows({Row({Number(kTypeLong, 1)}), Row({Number(kTypeLong, 2)}), Row({Number(kTypeLong, 3)})}));
    // Standing on row 1 but nothing is loaded before the first move.
    EXPECT_EQ(table->get_RecID(), 1u);
    EXPECT_EQ(Get(table.get(), "No_name1"), "<null>");
    // Having a row to stand on is enough here; no move has been made yet.
    EXPECT_FALSE(table->get_BOF());
    EXPECT_EQ(table->get_RecordCount(), 3u);
    EXPECT_EQ(table->get_PhysicalRecordCount(), 3u);

    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(Get(table.get(), "No_name1"), "1");
    // A move that fails leaves the table where it was, so the id stays 1 instead of becoming 0.
    EXPECT_FALSE(table->PrevRecord());
    EXPECT_EQ(table->get_RecID(), 1u);
    ASSERT_TRUE(table->LastRecord());
    EXPECT_EQ(Get(table.get(), "No_name1"), "3");
    EXPECT_FALSE(table->NextRecord());
    EXPECT_EQ(table->get_RecID(), 3u);
    // Running into the last row does not put the table past the end, so it still stands on a real
    // row.
    EXPECT_FALSE(table->get_EOF());
    ASSERT_TRUE(table->PrevRecord());
    EXPECT_EQ(Get(table.get(), "No_name1"), "2");

    // Ids below the first row, just past the last, and at the top of the range, where adding one
    // would wrap to 0. Each is refused and the table stays on row 2, where the last PrevRecord
    // left it.
    for (RecID r : {0u, 4u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(table->put_RecID(r)) << r;
        EXPECT_EQ(table->get_RecID(), 2u) << r;
        EXPECT_FALSE(table->get_RecordExists(r)) << r;
        EXPECT_EQ(ErrorOf([&] { table->CheckRecordExistsEx(r); }), 0x70504u) << r;
    }
    EXPECT_TRUE(table->get_RecordExists(3));
    // Passes by returning; an exception here would fail the test.
    table->CheckRecordExistsEx(3);
}

TEST_F(InMemoryTables, NoRowsMeansNoColumnsAndNothingToStandOn) {
    // Having no rows can be given as a null list or as an empty one, and both must behave alike.
    for (smart_ptr<ValueRows> rows : {smart_ptr<ValueRows>(), Rows({})}) {
        smart_ptr<TableOnValues> table = Values(rows);
        EXPECT_EQ(table->get_FieldCount(), 0);
        // With no row to stand on the table reports the beginning of file, unlike a table with
        // rows that has not moved yet.
        EXPECT_TRUE(table->get_BOF());
        EXPECT_FALSE(table->FirstRecord());
        EXPECT_FALSE(table->LastRecord());
        EXPECT_EQ(table->get_RecordCount(), 0u);
        // Every row of none is an empty set: refused as one.
        LockResult refused = table->LockSet(nullptr, kLockShared, 1, true);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->recID, 0u);
        EXPECT_FALSE(table->UnlockSet(nullptr, 1, true));
    }
    // An expression table without rows has no first row to take its columns from either, so
    // construction must cope with that.
    smart_ptr<TableOnENodes> nodes = Nodes({});
    EXPECT_EQ(nodes->get_FieldCount(), 0);
    EXPECT_FALSE(nodes->FirstRecord());
}

TEST_F(InMemoryTables, ChangesAreNotTakenAndTruncationAndStoresAreRefused) {
    smart_ptr<TableOnValues> table = Values(Rows({Row({Number(kTypeLong, 1)}), Row({Number(kTypeLong, 2)})}));
    ASSERT_TRUE(table->FirstRecord());
    // Changes only the column's value for the loaded row. The 99 must be gone after the next load,
    // which is checked once the other calls have been made.
    table->get_FieldEx(1)->get_Value()->put_LLong(99);
    // Record ids start at 1, so 0 cannot be mistaken for an added row.
    EXPECT_EQ(table->AddRecord(), 0u);
    // These calls neither throw nor report anything. That they did nothing is seen only
    // afterwards, from the record count and from reading row 1 again.
    table->UpdateRecord(1);
    table->DeleteRecord(1);
    table->DeleteAllRecords(nullptr);
    table->UpdateAllRecords(nullptr);
    // Creating a field is turned down with a null pointer and not with an exception, so a caller
    // has to test the result.
    EXPECT_EQ(table->CreateField(String("x"), kTypeLong, 0, nullptr), nullptr);
    EXPECT_EQ(table->get_RecordCount(), 2u);
    EXPECT_EQ(table->get_FieldCount(), 1);
    // Loading row 1 again takes the value from the row, which replaces the 99 left in the column.
    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_EQ(Get(table.get(), "No_name1"), "1");

    // Unlike the silent calls above, these throw, and both the code and the text are part of what
    // callers see.
    auto truncate = FailureOf([&] { table->Truncate(); });
    EXPECT_EQ(truncate.first, 0xA000u);
    EXPECT_EQ(truncate.second, "Truncate for table-on-values");
    auto store = FailureOf([&] { table->CreateKeyValue(String("kv"), 0); });
    EXPECT_EQ(store.first, 0xA000u);
    EXPECT_EQ(store.second, "KeyValue_ForTable for table_on_values");
    EXPECT_EQ(FailureOf([&] { table->DropKeyValue(nullptr); }).first, 0xA000u);

    EXPECT_TRUE(table->get_IsTemporary());
    EXPECT_FALSE(table->get_IsUsualTable());
    EXPECT_TRUE(table->get_IndexChanges());
    EXPECT_EQ(table->get_Storage(), nullptr);
    // There is no set of all rows to be had, so code that passes this result on gives a null set;
    // the locking test shows what that does.
    EXPECT_EQ(table->SelectAllRecords(), nullptr);
    EXPECT_EQ(table->Sort(nullptr, nullptr), nullptr);
    EXPECT_EQ(table->get_ID(), 0u);
    EXPECT_EQ(table->get_DatabaseEx(), dbx);
    // The table answers for both table interfaces and for the locale, but not as something that
    // can be stored in a schema.
    EXPECT_NE(table->QueryInterface(I_TableEx::kIID), nullptr);
    EXPECT_NE(table->QueryInterface(I_TableEx::kIID_Table), nullptr);
    EXPECT_NE(table->QueryInterface(IID_I_Localizable), nullptr);
    EXPECT_EQ(table->QueryInterface(I_SchemaStorable::kIID), nullptr);
    table->put_Name(String("W"));
    EXPECT_EQ(table->get_Name().toUtf8(), "W");
}

TEST_F(InMemoryTables, RowsLockLikeRecords) {
    smart_ptr<TableOnValues> table = Values(
        Rows({Row({Number(kTypeLong, 1)}), Row({Number(kTypeLong, 2)}), Row({Number(kTypeLong, 3)})}));
    // Questions that change nothing make no lock file.
    EXPECT_EQ(table->get_LockType(1), kLockNone);
    EXPECT_FALSE(table->HasLockedRecords());
    EXPECT_EQ(table->get_Locked_Set(nullptr, kLockShared, 1), nullptr);

    // A null result means the lock was granted; otherwise the result names the table and row that
    // refused. The last argument is the locker.
    EXPECT_EQ(table->LockRecord(2, kLockExclusive, 1), nullptr);
    EXPECT_EQ(table->get_LockType(2), kLockExclusive);
    EXPECT_TRUE(table->HasLockedRecords());
    // An exclusive lock held on the row does not stop this check from answering yes.
    EXPECT_TRUE(table->CanModifyRecord(2));
    // A second locker cannot share a row held exclusively by the first, and the refusal points to
    // row 2.
    LockResult refused = table->LockRecord(2, kLockShared, 2);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->table, table.get());
    EXPECT_EQ(refused->recID, 2u);
    // The table selects no rows of its own, so a missing set is an empty
    // one, refused as such; a set of all rows fails on row 2 and leaves rows
    // 1 and 3 as they were.
    refused = table->LockSet(nullptr, kLockShared, 2, false);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->recID, 0u);
    // Three bits for three rows, all set. This set has to be built by hand because the table
    // offers none.
    smart_ptr<BitSet> all(new BitSet(3));
    all->IncludeAll();
    refused = table->LockSet(smart_ptr<Set>(all.get()), kLockShared, 2, false);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->recID, 2u);
    EXPECT_EQ(table->get_LockType(1), kLockNone);
    EXPECT_EQ(table->get_LockType(3), kLockNone);
    // A row past the count is never lockable.
    EXPECT_NE(table->LockRecord(4, kLockShared, 1), nullptr);
    // Locker 1 has to release row 2 first, or the shared lock over all rows just below would be
    // refused again.
    EXPECT_TRUE(table->UnlockRecord(2, 1));
    EXPECT_FALSE(table->HasLockedRecords());
    EXPECT_EQ(table->LockSet(smart_ptr<Set>(all.get()), kLockShared, 2, true), nullptr);
    EXPECT_EQ(table->get_LockType(3), kLockShared);
    // Asked for locker 1 and an exclusive lock, all three rows are reported, since the shared
    // locks of locker 2 stand in the way.
    smart_ptr<Set> locked = table->get_Locked_Set(smart_ptr<Set>(all.get()), kLockExclusive, 1);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->get_Count(), 3u);
    EXPECT_TRUE(table->UnlockSet(smart_ptr<Set>(all.get()), 2, true));
    EXPECT_FALSE(table->HasLockedRecords());
}

TEST_F(InMemoryTables, TheTableTakesItsDatabasesLocaleAndOutlivesIt) {
    // A database of its own, because it is closed while the table is alive and the fixture's
    // database has to stay open.
    smart_ptr<I_Database> other = CreateDatabase(kStorage_RAM);
    other->put_Location(CreateDiskLocation(String::fromUtf8(Path("other"))));
    other->Create();
    auto* otherEx = static_cast<I_DatabaseEx*>(other->QueryInterface(I_DatabaseEx::kIID));
    // Built directly and not through Values, which would tie the table to the fixture's database.
    smart_ptr<TableOnValues> table(new TableOnValues(otherEx, Rows({Row({Text("b")})}), String("V"), nullptr));
    auto* local = static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->get_Parent(), static_cast<I_Localizable*>(other->QueryInterface(IID_I_Localizable)));
    // The text column inherits from the table.
    auto* column = static_cast<I_Localizable*>(table->get_FieldEx(1)->QueryInterface(IID_I_Localizable));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->get_Parent(), local);

    // The table is deliberately still alive here. It must drop its link to the database, or the
    // calls that follow would reach an object that is gone.
    other->Close();
    other = nullptr;
    // The rows can still be read; the table let go of the database.
    EXPECT_EQ(table->get_DatabaseEx(), nullptr);
    // The table's locale parent was the database, so that link has to go as well; the table object
    // itself is still valid.
    EXPECT_EQ(local->get_Parent(), nullptr);
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(Get(table.get(), "No_name1"), "b");
    EXPECT_FALSE(table->get_NeedSwap());
}

// ---- rows of expressions --------------------------------------------------------

struct NodeColumnCase {
    char const* what;
    smart_ptr<I_ENode> node;
    // Zero means the type is not checked, as for the variable text.
    std::uint32_t type;
    // When empty, the test only requires that the column is not NULL.
    std::string shown;
};

TEST_F(InMemoryTables, ExpressionColumnsTakeTheirTypeFromTheResultAndEvaluateOnEachLoad) {
    std::vector<NodeColumnCase> const cases = {
        {"int", Const(Number(kTypeLong, 42)), kTypeLLong, "42"},
        {"double", Const(Parsed(kTypeDouble, "2.5")), kTypeDouble, "2.5"},
        {"date", Const(Parsed(kTypeDate, "2026-12-28")), kTypeDate, ""},
        {"datetime", Const(Parsed(kTypeDateTime, "2026-12-28 21:40:00")), kTypeDateTime, ""},
        {"time", Const(Parsed(kTypeTime, "21:40:00")), kTypeTime, ""},
        {"text", Const(Text("hello")), 0, "hello"},
        {"null", smart_ptr<I_ENode>(new ENode), kTypeLong, "<null>"},
        {"fixed text", smart_ptr<I_ENode>(new TextNode(u"abc")), kTypeString, "abc"},
    };
    // The cases keep their own pointers to the nodes, so the last node can still be changed after
    // the table has been made.
    std::vector<smart_ptr<I_ENode>> row;
    for (auto const& c : cases) row.push_back(c.node);
    smart_ptr<TableOnENodes> table = Nodes({row});
    ASSERT_EQ(table->get_FieldCount(), cases.size());
    ASSERT_TRUE(table->FirstRecord());
    for (std::uint16_t i = 1; i <= cases.size(); ++i) {
        NodeColumnCase const& c = cases[i - 1];
        I_FieldEx* f = table->get_FieldEx(i);
        if (c.type) {
            EXPECT_EQ(f->get_Type(), c.type) << c.what;
        }
        std::string shown = Get(table.get(), f->get_Name().toUtf8().c_str());
        if (!c.shown.empty())
            EXPECT_EQ(shown, c.shown) << c.what;
        else
            EXPECT_NE(shown, "<null>") << c.what;
    }
    // The three units of "abc", as reported by the node when the table was built.
    EXPECT_EQ(table->get_FieldEx(8)->get_MaxLength(), 3u);

    // The expressions are evaluated when a row is loaded: a longer text
    // widens its column, and reading the row again shows the new result.
    auto* text = static_cast<TextNode*>(cases[7].node.get());
    // Only the node changes here. The column keeps the value of the last load, so "abc" is still
    // read until a row is loaded again.
    text->text = u"a longer text";
    EXPECT_EQ(Get(table.get(), "No_name8"), "abc");
    // The table already stands on row 1, yet moving there again must load it anew; skipping the
    // move as needless would leave the old text.
    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_EQ(Get(table.get(), "No_name8"), "a longer text");
    // "a longer text" has 13 units, so the column of 3 had to grow before the value was taken.
    EXPECT_EQ(table->get_FieldEx(8)->get_MaxLength(), 13u);
    // A shorter result must replace the longer one completely, with no tail left over.
    text->text = u"ab";
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(Get(table.get(), "No_name8"), "ab");
}

TEST_F(InMemoryTables, ShortExpressionRowsShowNullAndDefaultGivesTheColumnItsDefault) {
    // Standing in the first row, the default node makes a column and supplies its default value;
    // the second row has nothing at that position.
    smart_ptr<I_ENode> def(new ENode_Default);
    smart_ptr<TableOnENodes> table = Nodes({{Const(Number(kTypeLong, 1)), def},
                                            {Const(Number(kTypeLong, 2))}});
    ASSERT_EQ(table->get_FieldCount(), 2);
    EXPECT_NE(table->get_FieldEx(2)->get_DefaultValue(), nullptr);
    ASSERT_TRUE(table->LastRecord());
    // The second column shows NULL and not its default, so having a default does not fill in for a
    // value missing from the row.
    EXPECT_EQ(Shown(table.get()), (std::vector<std::string>{"2", "<null>"}));
}

TEST_F(InMemoryTables, EnumerationResultsMakeEnumerationColumnsOfOneOrTwoBytesOnly) {
    struct Case {
        std::uint32_t maxIdents;
        std::uint32_t type;  // 0: refused
    };
    // The capacity has to be exactly 0xFF or 0xFFFF. A smaller one such as 7 is refused and not
    // rounded up to one byte, and 0x10000 is just past two bytes.
    for (Case c : {Case{0xFF, kTypeEnum8}, Case{0xFFFF, kTypeEnum16}, Case{7, 0}, Case{0x10000, 0}}) {
        smart_ptr<FakeEnumType> type(new FakeEnumType({"red", "green"}));
        // Set apart from the two names the type really has, so the column type follows this
        // capacity and not the number of names.
        type->maxIdents = c.maxIdents;
        smart_ptr<I_ENode> node(new EnumNode(smart_ptr<I_Type>(static_cast<I_Type*>(type.get()))));
        if (c.type == 0) {
            // The exception comes while the table is being built, so nothing is left to inspect
            // and the loop goes on.
            auto failure = FailureOf([&] { Nodes({{node}}); });
            EXPECT_EQ(failure.first, 0xA000u) << c.maxIdents;
            EXPECT_EQ(failure.second, "Not enum8 or enum16") << c.maxIdents;
            continue;
        }
        smart_ptr<TableOnENodes> table = Nodes({{node}});
        ASSERT_EQ(table->get_FieldCount(), 1) << c.maxIdents;
        EXPECT_EQ(table->get_FieldEx(1)->get_Type(), c.type) << c.maxIdents;
    }
    // A result of an enumeration without a type is refused the same way.
    EXPECT_EQ(FailureOf([&] { Nodes({{smart_ptr<I_ENode>(new EnumNode(nullptr))}}); }).first, 0xA000u);
}

}  // namespace
}  // namespace orx::test
