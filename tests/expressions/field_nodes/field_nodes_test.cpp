// Field nodes over real tables: the class and result type for every field
// type, every accessor over a value and a NULL read back after a close and
// open, the load rules (previous values, NEW, own value), assignment, the
// trigger rules of assignment, field lists, dumps and copies of prepared
// trees.
#include <cmath>
#include <limits>
#include <optional>
#include <typeinfo>

#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/node_builders.h"
#include "expressions/expression_fixture.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/table_fixture.h"
#include "kernel/errors/error_codes.h"
#include "schema/i_type.h"
#include "kernel/objects/i_trigger.h"
#include "expressions/enode_array.h"
#include "values/value_array.h"

namespace orx::test {
namespace {

// One row of the type table: how the column is created, how record 1 is filled and what the node
// must then answer. The three numeric expectations stand apart because one stored value can differ
// by accessor: the u32 row expects 4294967295 from llong_val but -1 from long_val. Rows are
// brace-initialised by position, so a member added in the middle shifts the values after it.
struct TypeCase {
    char const* name;
    std::uint32_t type;
    std::vector<std::pair<char const*, long long>> props;
    std::function<void(I_Value&)> put;  // the value of record 1
    char const* nodeClass;
    std::uint32_t resultType;
    long long llong;
    // Not compared for the kTypeLLong and kTypeULLong rows, so the 0 given there is no claim about
    // how a 64-bit value narrows. The date-time row is compared: 5LL << 32 | 7 keeps its low 32
    // bits, which gives 7.
    int lng;
    double dbl;
    char const* text;  // nullptr: not compared
};

// The class name of a node type, as the factory's table names it.
std::string ClassOf(I_ENode const& node) {
    // typeid on a reference gives the exact dynamic type, so the order of the comparisons does not
    // matter and "plain" is returned for a bare ENode_Field alone, not for a class derived from
    // it.
    auto const& t = typeid(node);
    if (t == typeid(ENode_TypeField<bool>)) return "bool";
    if (t == typeid(ENode_TypeField<unsigned char>)) return "uchar";
    if (t == typeid(ENode_TypeField<short>)) return "short";
    if (t == typeid(ENode_TypeField<unsigned short>)) return "ushort";
    if (t == typeid(ENode_TypeField<int>)) return "int";
    if (t == typeid(ENode_TypeField<unsigned int>)) return "uint";
    if (t == typeid(ENode_TypeField<long long>)) return "llong";
    if (t == typeid(ENode_TypeField<float>)) return "float";
    if (t == typeid(ENode_TypeField<double>)) return "double";
    if (t == typeid(ENode_ULLongField)) return "ullong";
    if (t == typeid(ENode_StringField)) return "string";
    if (t == typeid(ENode_TextField)) return "text";
    if (t == typeid(ENode_MoneyField)) return "money";
    if (t == typeid(ENode_ArrayField)) return "array";
    if (t == typeid(ENode_BlobField)) return "bytes";
    if (t == typeid(ENode_Field)) return "plain";
    // No expected class name is "?", so a node type missing from this list fails the comparison in
    // the tests instead of passing as a near relative.
    return "?";
}

class FieldNodeTypes : public ExpressionTableTest {};

// The cases become columns of a single table with two records, the first holding the values and
// the second the NULLs. After the reopen one node per column reads value, NULL and value again, so
// a null flag left over from an earlier read would show.
TEST_F(FieldNodeTypes, EveryTypeReadsItsValueAndItsNullAfterReopen) {
    // Packed values are written out as shifts: the date is 1036288 (2024 << 9) plus 64 (2 << 5)
    // plus 1, so 1036353. The time comes to 1839202304, still below 2^31, so its int form stays
    // positive. Reals and numeric texts are expected to truncate toward zero, as -2.7 gives -2 and
    // "-7.5" gives -7, while "42abc" reads as its leading number.
    std::vector<TypeCase> const cases = {
        {"b", kTypeBoolean, {}, [](I_Value& v) { v.put_Boolean(true); }, "bool", 1, 1, 1, 1.0, nullptr},
        {"u8", kTypeByte, {}, [](I_Value& v) { v.put_Byte(200); }, "uchar", 1, 200, 200, 200.0, "200"},
        {"i16", kTypeShort, {}, [](I_Value& v) { v.put_Short(-300); }, "short", 1, -300, -300, -300.0, "-300"},
        {"u16", kTypeUShort, {}, [](I_Value& v) { v.put_UShort(65000); }, "ushort", 1, 65000, 65000, 65000.0, "65000"},
        {"i24", kTypeMedium, {}, [](I_Value& v) { v.put_Medium(-70000); }, "int", 1, -70000, -70000, -70000.0, "-70000"},
        {"u24", kTypeUMedium, {}, [](I_Value& v) { v.put_Medium(70000); }, "uint", 1, 70000, 70000, 70000.0, "70000"},
        {"i32", kTypeLong, {}, [](I_Value& v) { v.put_Long(-5); }, "int", 1, -5, -5, -5.0, "-5"},
        // 2^32 - 1: the 32-bit read wraps, the 64-bit read does not.
        {"u32", kTypeULong, {}, [](I_Value& v) { v.put_ULong(4294967295u); }, "uint", 1, 4294967295LL, -1,
         4294967295.0, "4294967295"},
        {"i64", kTypeLLong, {}, [](I_Value& v) { v.put_LLong(-(1LL << 40)); }, "llong", 1, -(1LL << 40), 0,
         -1099511627776.0, "-1099511627776"},
        // 2^63 gives its bits to the 64-bit integer form (negative there,
        // read unsigned by its consumers) and its number to the real form.
        {"u64", kTypeULLong, {}, [](I_Value& v) { v.put_ULLong(1ULL << 63); }, "ullong", 1,
         std::numeric_limits<long long>::min(), 0, 9223372036854775808.0, nullptr},
        {"f", kTypeFloat, {}, [](I_Value& v) { v.put_Float(-2.75f); }, "float", 2, -2, -2, -2.75, nullptr},
        {"d", kTypeDouble, {}, [](I_Value& v) { v.put_Double(-2.7); }, "double", 2, -2, -2, -2.7, nullptr},
        {"dt", kTypeDate, {}, [](I_Value& v) { v.put_Long((2024 << 9) | (2 << 5) | 1); }, "int", 5,
         (2024 << 9) | (2 << 5) | 1, (2024 << 9) | (2 << 5) | 1, double((2024 << 9) | (2 << 5) | 1), nullptr},
        {"tm", kTypeTime, {}, [](I_Value& v) { v.put_ULong((13u << 27) | (45u << 21)); }, "uint", 6,
         (13LL << 27) | (45LL << 21), static_cast<int>((13u << 27) | (45u << 21)), double((13LL << 27) | (45LL << 21)),
         nullptr},
        {"ts", kTypeDateTime, {}, [](I_Value& v) { v.put_LLong(5LL << 32 | 7); }, "llong", 4, 5LL << 32 | 7, 7,
         double(5LL << 32 | 7), nullptr},
        {"s", kTypeString, {{"MaxLen", 20}}, [](I_Value& v) { v.put_String(String("42abc")); }, "string", 3, 42, 42,
         42.0, "42abc"},
        {"vc", kTypeVarChar, {{"MaxLen", 100}}, [](I_Value& v) { v.put_String(String("-7.5")); }, "string", 3, -7, -7,
         -7.5, "-7.5"},
        {"tx", kTypeText, {}, [](I_Value& v) { v.put_String(String("12 apples")); }, "text", 3, 12, 12, 12.0,
         "12 apples"},
        {"m", kTypeMoney, {}, [](I_Value& v) { v.put_Double(12.25); }, "money", 9, 12, 12, 12.25, nullptr},
    };
    I_TableEx* t = NewTable("T");
    for (auto const& c : cases) {
        smart_ptr<PropertyContainer> props = Props(c.props);
        // A fatal assertion, since the records below are filled by column name and need the whole
        // set of columns. The name is streamed by hand because no SCOPED_TRACE is active in this
        // loop.
        ASSERT_TRUE(t->CreateField(String(c.name), c.type, kFieldNullable, props)) << c.name;
    }
    AddRecord(t, [&] {
        for (auto const& c : cases) Set(t, c.name, c.put);
    });
    AddRecord(t, [&] {
        // Works for the whole table because each column was created with kFieldNullable.
        for (auto const& c : cases) SetNull(t, c.name);
    });
    Reopen();
    // The table is looked up by name again after the reopen; the pointer obtained from NewTable
    // belongs to the earlier opening and is not used past that point.
    t = Table("T");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<ENode_Field> node = NodeOf(t, c.name);
        ASSERT_TRUE(node);
        EXPECT_EQ(ClassOf(*node), c.nodeClass);
        EXPECT_EQ(node->get_ResultType(), c.resultType);
        EXPECT_EQ(node->get_Type(), I_ENode::kNodeField);
        // The read has to come before is_null, which takes no record number and reports on the
        // last read made through this node.
        EXPECT_EQ(node->llong_val(1), c.llong);
        EXPECT_FALSE(node->is_null());
        if (c.type != kTypeLLong && c.type != kTypeULLong) { EXPECT_EQ(node->long_val(1), c.lng); }
        EXPECT_DOUBLE_EQ(node->double_val(1), c.dbl);
        // Placed between reads of record 1 on purpose: the node has already fetched that record,
        // yet record 0 still answers NULL, so reading by number has not moved the table's own
        // buffer.
        if (c.text) { EXPECT_EQ(TextOf(*node), "<null>") << "record 0 is the blank buffer"; }
        if (c.text) {
            std::unique_ptr<String> text = node->str_val(1, -1);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->toUtf8(), c.text);
        }
        // The NULL record: every accessor answers its empty form and the flag.
        EXPECT_EQ(node->long_val(2), 0);
        EXPECT_TRUE(node->is_null());
        EXPECT_EQ(node->double_val(2), 0.0);
        EXPECT_TRUE(node->is_null());
        EXPECT_EQ(node->str_val(2, -1), nullptr);
        // The buffer starts out with 'x' so that the zero found in it later proves a terminator
        // was written. str_val returns the end of the text it wrote, which for a NULL is the start
        // of the buffer.
        char16_t buffer[8] = {u'x', u'x'};
        EXPECT_EQ(node->str_val(2, buffer, 8), buffer);
        EXPECT_EQ(buffer[0], 0);
        // And reading record 1 again clears it: nothing is cached.
        node->llong_val(1);
        EXPECT_FALSE(node->is_null());
    }
}

// A BLOB or picture reads its bytes (its field's value is only the chain's
// number), a variant its held value.
TEST_F(FieldNodeTypes, TypesWithoutAClassOfTheirOwnAreReadAsTextOnly) {
    // No record is added to this table. The reads of record 1 below are therefore expected to come
    // back as 0 with the null flag set, whichever of the three columns is asked.
    I_TableEx* t = NewTable("T");
    t->CreateField(String("blob"), kTypeBLOB, kFieldNullable, nullptr);
    t->CreateField(String("var"), kTypeVariant, kFieldNullable, nullptr);
    t->CreateField(String("pic"), kTypePicture, kFieldNullable, nullptr);
    struct Case {
        char const* name;
        char const* node;
        std::uint32_t result;
    } const cases[] = {{"blob", "bytes", I_ENode::kString}, {"var", "plain", 11}, {"pic", "bytes", I_ENode::kString}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<ENode_Field> node = NodeOf(t, c.name);
        EXPECT_EQ(ClassOf(*node), c.node);
        EXPECT_EQ(node->get_ResultType(), c.result);
        // The flag is cleared by hand first, so the true expected after long_val must have been
        // set by that read and is not simply the node's starting state.
        node->put_IsNull(false);
        EXPECT_EQ(node->long_val(1), 0);
        EXPECT_TRUE(node->is_null());
        // An OLD reference to such a field is refused by the factory.
        Thrown e = ThrownBy([&] { NodeOf(t, c.name, kTriggerRefOld); });
        EXPECT_EQ(e.code, kErrFeatureNotSupported);
        // The variant column is refused with the same text as the BLOB and picture columns,
        // although the message speaks of a BLOB field.
        EXPECT_EQ(e.args[0], "Using OLD alias against BLOB field");
    }
    // A text field's OLD reference is fine.
    t->CreateField(String("tx"), kTypeText, kFieldNullable, nullptr);
    EXPECT_TRUE(NodeOf(t, "tx", kTriggerRefOld));
    // With neither a table nor a field to work on, the factory answers an empty pointer and does
    // not throw.
    EXPECT_FALSE(ENode_Field::Factory(nullptr, nullptr, kTriggerRefNone));
}

// Covers columns whose stored form is an integer although their declared type is not: RecID and
// OID, which exist without a CreateField call, a pointer holding the record number it points at,
// and an 8-bit enumeration holding the number of its ident.
TEST_F(FieldNodeTypes, PseudoFieldsPointersAndEnumsAreIntegers) {
    I_TableEx* a = NewTable("A");
    I_TableEx* b = NewTable("B");
    // The second list of Props carries objects instead of numbers; here it tells the pointer
    // column which table it points into, so table A has to exist before the column is created.
    smart_ptr<PropertyContainer> target = Props({}, {{"Target", a}});
    b->CreateField(String("p"), kTypeObjectPtr, kFieldNullable | kFieldIndexed, target);
    smart_ptr<I_Type> colour = Ex()->CreateType(String("Colour"), tcEnumeratedType);
    auto* e = static_cast<I_Type_Enumerated*>(colour->QueryInterface(IID_I_Type_Enumerated));
    // The list is created with kOwnItems, so the Strings allocated in the loop below belong to it
    // and need no delete here.
    smart_ptr<ArrayOfPtrs<String*>> idents(new ArrayOfPtrs<String*>(3, kOwnItems));
    for (char const* s : {"red", "green", "blue"}) idents->AddItem(new String(s));
    e->AddIdents(idents);
    b->CreateField(String("c"), kTypeEnum8, kFieldNullable, Props({}, {{"EnumType", e}}));
    // Two empty records in A give the pointer value 2, stored in B below, a record to point at.
    AddRecord(a, [] {});
    AddRecord(a, [] {});
    AddRecord(b, [&] {
        SetNumber(b, "p", 2);
        SetNumber(b, "c", 3);
    });
    Reopen();
    b = Table("B");
    // A value of -1 means the number is not compared inside the loop. That is the case for OID,
    // whose upper half depends on the table's ID; its lower 32 bits are checked after the loop and
    // must equal the record number, 1.
    struct Case {
        char const* name;
        char const* nodeClass;
        long long value;
    } const cases[] = {{"RecID", "uint", 1}, {"OID", "ullong", -1}, {"p", "uint", 2}, {"c", "uchar", 3}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<ENode_Field> node = NodeOf(b, c.name);
        ASSERT_TRUE(node);
        EXPECT_EQ(ClassOf(*node), c.nodeClass);
        EXPECT_EQ(node->get_ResultType(), I_ENode::kInt);
        if (c.value >= 0) { EXPECT_EQ(node->llong_val(1), c.value); }
    }
    // The OID carries the table's ID in its high word.
    EXPECT_EQ(static_cast<unsigned long long>(NodeOf(b, "OID")->llong_val(1)) & 0xFFFFFFFFu, 1u);
}

TEST_F(FieldNodeTypes, ArrayFieldsGiveTheirItemsAndTheirTextCutByTheBufferRule) {
    I_TableEx* t = NewTable("T");
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
    props->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
    t->CreateField(String("a"), kTypeArray, kFieldNullable, props);
    // The array is assigned as text and stored as three items, matching the item count of 3 given
    // in the properties.
    AddRecord(t, [&] { Set(t, "a", [](I_Value& v) { v.put_String(String("1,2,3")); }); });
    Reopen();
    t = Table("T");
    smart_ptr<ENode_Field> node = NodeOf(t, "a");
    EXPECT_EQ(ClassOf(*node), "array");
    EXPECT_EQ(node->get_ResultType(), I_ENode::kArray);
    EXPECT_EQ(node->get_ArrayResultType(), I_ENode::kInt);
    EXPECT_EQ(node->get_ArrayItemsCount(), 3u);
    std::unique_ptr<String> text = node->str_val(1, -1);
    ASSERT_TRUE(text);
    // The UTF-8 length serves below as a count of UTF-16 units. The two agree as long as the text
    // is ASCII, as digits and separators are.
    std::string whole = text->toUtf8();
    // A buffer exactly as long as the text keeps all but its last unit.
    std::vector<char16_t> buffer(whole.size() + 1, u'#');
    char16_t* end = node->str_val(1, buffer.data(), static_cast<int>(whole.size()));
    EXPECT_EQ(end - buffer.data(), static_cast<std::ptrdiff_t>(whole.size() - 1));
    EXPECT_EQ(String(buffer.data()).toUtf8(), whole.substr(0, whole.size() - 1));
    // The buffer has one element more than the limit passed to str_val, and this last '#' must
    // survive. The limit counts the terminator: for a text of 5 units and a limit of 5, 4 units
    // and a zero are written and the returned end is 4 past the start.
    EXPECT_EQ(buffer[whole.size()], u'#');
    smart_ptr<I_ENode> items = node->array_val(1);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->get_ArrayItemsCount(), 3u);
    // Items count from 1: the array was filled with 1, 2, 3 and item 2 has the value 2. Counting
    // from 0 would have given 3.
    EXPECT_EQ(dynamic_cast<ENode_Array*>(items.get())->get_ItemAt(2)->long_val(0), 2);
}

// ---- the load rules ----------------------------------------------------------------------

class FieldNodeLoads : public ExpressionTableTest {
protected:
    // Fills seven records whose value is ten times the record number, so any number read back
    // tells which record it came from. The base SetUp runs first because NewTable needs the
    // fixture's database. Nothing is reopened here, so the member t stays usable throughout each
    // test.
    void SetUp() override {
        ExpressionTableTest::SetUp();
        t = NewTable("T");
        t->CreateField(String("x"), kTypeLong, kFieldNullable, nullptr);
        for (int v : {10, 20, 30, 40, 50, 60, 70}) AddRecord(t, [&] { SetNumber(t, "x", v); });
    }
    I_TableEx* t = nullptr;
};

TEST_F(FieldNodeLoads, RecordZeroReadsTheBufferAndOwnValueKeepsThePositionedRecord) {
    smart_ptr<ENode_Field> node = NodeOf(t, "x");
    // Moves the table's buffer to record 3, which is what a read of record 0 then returns. The
    // explicit read of record 6 that follows goes to that record instead, without the test moving
    // the table.
    ASSERT_TRUE(t->put_RecID(3));
    EXPECT_EQ(node->long_val(0), 30);
    EXPECT_EQ(node->long_val(6), 60);
    // Positioning the node also switches it to its own value. That is why moving the table to
    // record 2 afterwards does not change what record 0 reads, until SetOwnValueMode(false) ties
    // the node to the buffer again.
    node->put_CurrentRecID(5);
    ASSERT_TRUE(t->put_RecID(2));
    EXPECT_EQ(node->long_val(0), 50) << "positioned on record 5";
    node->SetOwnValueMode(false);
    EXPECT_EQ(node->long_val(0), 20) << "the buffer again";
    EXPECT_EQ(node->toValue()->get_Long(), 20);
}

TEST_F(FieldNodeLoads, NewReadsTheRecordBufferForAnyRecord) {
    smart_ptr<ENode_Field> node = NodeOf(t, "x", kTriggerRefNew);
    ASSERT_TRUE(t->put_RecID(4));
    // The 99 is put into the buffer of record 4 and never saved. Reading record 7 through NEW must
    // still give 99 and not the stored 70, because NEW ignores the record number it is asked for.
    t->get_Field(String("x"))->get_Value(kValueAccessUpdate)->put_Long(99);
    EXPECT_EQ(node->long_val(7), 99);
    EXPECT_EQ(node->long_val(0), 99);
}

TEST_F(FieldNodeLoads, PreviousValuesComeFromTheFieldsOldValue) {
    smart_ptr<ENode_Field> node = NodeOf(t, "x");
    node->UsePrevValues(true);
    // The table has not been positioned on record 7 yet, so this first read covers a record
    // outside the buffer. The same 70 is expected again once the buffer holds that record with a
    // changed value.
    EXPECT_EQ(node->long_val(7), 70);
    ASSERT_TRUE(t->put_RecID(7));
    I_FieldEx* x = t->get_Field(String("x"));
    x->get_Value(kValueAccessUpdate)->put_Long(1);
    // The value is written straight into the field's value object, so the field is marked as
    // changed in a step of its own. With the previous-value mode switched off, the node then sees
    // the 1 from the buffer.
    x->put_IsDirty(true);
    // A changed buffer keeps the previous value the field holds.
    EXPECT_EQ(node->long_val(7), 70);
    node->UsePrevValues(false);
    EXPECT_EQ(node->long_val(0), 1);
}

TEST_F(FieldNodeLoads, OldRecIDAtRecordZeroIsTheCurrentRecID) {
    // RecID is available although SetUp creates nothing but x. Through the OLD alias, record 0 has
    // to resolve to the record the table stands on, here 6.
    smart_ptr<ENode_Field> node = NodeOf(t, "RecID", kTriggerRefOld);
    ASSERT_TRUE(t->put_RecID(6));
    EXPECT_EQ(node->long_val(0), 6);
}

TEST_F(FieldNodeLoads, AssignmentWritesTheBufferOrItsOwnValue) {
    smart_ptr<ENode_Field> node = NodeOf(t, "x", kTriggerRefNew);
    ASSERT_TRUE(t->put_RecID(1));
    I_FieldEx* x = t->get_Field(String("x"));
    node->Assign(smart_ptr<I_ENode>(new ENode_Int(123)));
    EXPECT_EQ(x->get_Value()->get_Long(), 123);
    // Assign marks the field dirty itself, unlike the direct writes through get_Value in the
    // neighbouring tests, which call put_IsDirty separately.
    EXPECT_TRUE(x->get_IsDirty());
    // A node whose value gives no value object assigns NULL.
    node->Assign(smart_ptr<I_ENode>(new ENode(0)));
    EXPECT_TRUE(x->get_IsNull());
    // In own-value mode only the node's buffer changes.
    smart_ptr<ENode_Field> own = NodeOf(t, "x");
    // Positioning on record 2 puts the node into own-value mode, so the 5 assigned next stays
    // inside the node. Record 0 reads that 5, while an explicit read of record 2 fetches the
    // stored 20 and shows that the table was not touched.
    own->put_CurrentRecID(2);
    own->Assign(smart_ptr<I_ENode>(new ENode_Int(5)));
    EXPECT_EQ(own->long_val(0), 5);
    EXPECT_EQ(own->long_val(2), 20);
}

// ---- assignment in trigger bodies ---------------------------------------------------------

class TriggerDouble : public I_Trigger {
    // Supplies the reference counting that lets the tests hold the trigger in a smart_ptr.
    ORX_IMPLEMENT_REFCOUNT
public:
    TriggerDouble(std::uint16_t events, ETriggerActionTime time, bool row = true)
        : mEvents(events), mTime(time), mRow(row) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    String get_Name() const override { return String("trg"); }
    std::uint16_t get_TriggerEvents() const override { return mEvents; }
    ETriggerActionTime get_TriggerTime() const override { return mTime; }
    bool get_ForEachRow() const override { return mRow; }
    void put_CurrentSession_Enabled(bool) override {}
    void Prepare() override {}
    // Without an action the call does nothing, so tests that look at the assignment rules alone
    // need not supply one.
    void Execute(RecID id) override {
        if (action) action(id);
    }
    std::uint32_t get_TriggeringObjectType() const override { return table ? 1 : 0; }
    I_TableEx* get_TriggeringTable() const override { return table; }
    // Keeps the registrations in the order they arrive, duplicates included, so a test can check
    // their number and order as well as their kinds.
    void RegisterDependedField(std::uint16_t column, std::uint32_t kind) override {
        depended.emplace_back(column, kind);
    }

    std::function<void(RecID)> action;
    // A plain pointer that is not owned; the table has to outlive the trigger's use. While it is
    // null, get_TriggeringObjectType answers 0 and the trigger belongs to no table.
    I_TableEx* table = nullptr;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> depended;

private:
    std::uint16_t mEvents;
    ETriggerActionTime mTime;
    bool mRow;
};

TEST_F(FieldNodeLoads, AssignmentIsAllowedOnlyToNewInBeforeTriggersThatDoNotDelete) {
    // A code of 0 with no args means that nothing may be thrown. The last row combines two event
    // bits: insert alone would not explain its refusal, so the presence of the delete bit is
    // enough to rule out assigning to NEW.
    struct Case {
        char const* what;
        bool trigger;
        std::uint16_t events;
        ETriggerActionTime time;
        ETriggerReferencing ref;
        std::uint32_t code;
        std::vector<std::string> args;
    } const cases[] = {
        {"no trigger", false, 0, kTriggerBefore, kTriggerRefNew, kErrFeatureNotSupported,
         {"Assign expression to field outside trigger body"}},
        {"before update", true, kTriggerUpdate, kTriggerBefore, kTriggerRefNew, 0, {}},
        {"after", true, kTriggerUpdate, kTriggerAfter, kTriggerRefNew, 0x91504, {"trg", "AFTER"}},
        {"instead of", true, kTriggerUpdate, kTriggerInsteadOf, kTriggerRefNew, 0x91504, {"trg", "INSTEAD OF"}},
        {"none", true, kTriggerUpdate, kTriggerTimeNone, kTriggerRefNew, 0x91504, {"trg", "NONE"}},
        {"old", true, kTriggerUpdate, kTriggerBefore, kTriggerRefOld, 0x91507, {"trg", "OLD", "assignment"}},
        {"insert and delete", true, kTriggerInsert | kTriggerDelete, kTriggerBefore, kTriggerRefNew, 0x91507,
         {"trg", "NEW", "on delete"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<TriggerDouble> trigger(new TriggerDouble(c.events, c.time));
        // A fresh environment for each row, so the trigger set for one case cannot leak into
        // another, in particular into the row that must run without one.
        Environment env(Ex());
        if (c.trigger) env.put_Trigger(trigger.get());
        smart_ptr<ENode_Field> node = NodeOf(t, "x", c.ref);
        Thrown e = ThrownBy([&] { node->Check_Assign_Semantic(&env); });
        EXPECT_EQ(e.code, c.code);
        for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(e.args[i], c.args[i]);
    }
}

// OLD and NEW read inside a row trigger while the table updates a record.
TEST_F(FieldNodeLoads, OldAndNewInARowTriggerReadThePreviousAndTheNewValues) {
    smart_ptr<TriggerDouble> before(new TriggerDouble(kTriggerUpdate, kTriggerBefore));
    before->table = t;
    Environment env(Ex());
    // The trigger has to be in the environment before the two nodes are prepared, since OLD and
    // NEW are resolved against it. In make_field_trigger, false asks for OLD and true for NEW.
    env.put_Trigger(before.get());
    smart_ptr<I_ENode> oldX = make_field_trigger(String("x"), false)->Preprocess(&env);
    smart_ptr<I_ENode> newX = make_field_trigger(String("x"), true)->Preprocess(&env);
    std::vector<std::string> seen;
    // The lambda holds oldX, newX, env and seen by reference, so they must live as long as the
    // trigger can fire. It is unregistered before the test ends.
    before->action = [&](RecID id) {
        // The text is built before the assignment below. It therefore shows the 33 the update
        // brought in and not the 34 the trigger makes of it.
        seen.push_back(std::to_string(id) + ":" + std::to_string(oldX->long_val(id)) + "->" +
                       std::to_string(newX->long_val(id)));
        // A BEFORE trigger may change the row it sees.
        smart_ptr<ENode_Field> target(dynamic_cast<ENode_Field*>(newX.get()));
        target->Check_Assign_Semantic(&env);
        target->Assign(smart_ptr<I_ENode>(new ENode_Int(newX->long_val(id) + 1)));
    };
    t->RegisterTrigger(before.get());
    ASSERT_TRUE(t->put_RecID(3));
    t->get_Field(String("x"))->get_Value(kValueAccessUpdate)->put_Long(33);
    t->get_Field(String("x"))->put_IsDirty(true);
    // Fires the trigger for record 3, where 30 is stored and 33 waits in the buffer. The action
    // raises that to 34 before the write, and 34 is what reaches the record.
    t->UpdateRecord(3);
    t->UnRegisterTrigger(before.get());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "3:30->33");
    // The trigger's change went into the record.
    EXPECT_EQ(NodeOf(t, "x")->long_val(3), 34);
    // NEW and OLD registered the column they read.
    ASSERT_EQ(before->depended.size(), 2u);
    // Entry 0 belongs to OLD, which is prepared first, and carries kind 2; entry 1 belongs to NEW
    // and carries kind 1.
    EXPECT_EQ(before->depended[0].second, 2u);
    EXPECT_EQ(before->depended[1].second, 1u);
}

// ---- lists, dumps, copies ------------------------------------------------------------------

TEST_F(FieldNodeLoads, AFieldNamedTwiceInAListIsRefusedAndNeitherListChanges) {
    // The item list needs its two empty slots up front because Replace_ENodeField_Item fills an
    // existing position, counted from 1. The field list starts empty and grows by one with each
    // accepted field.
    smart_ptr<ENode_Field::FieldNodeList> items(new ENode_Field::FieldNodeList(2, kOwnItems));
    items->AddItem(nullptr);
    items->AddItem(nullptr);
    smart_ptr<ENode_Field::PlainFieldList> fields(new ENode_Field::PlainFieldList(2, kOwnItems));
    Replace_ENodeField_Item(NodeOf(t, "x"), 1, items, fields);
    EXPECT_EQ(fields->get_Count(), 1u);
    Thrown e = ThrownBy([&] { Replace_ENodeField_Item(NodeOf(t, "x"), 2, items, fields); });
    EXPECT_EQ(e.code, 0x57502u);
    EXPECT_EQ(e.args[0], "x");
    // The count is still 1 and slot 2 is still empty, so the duplicate has to be detected before
    // either list is written.
    EXPECT_EQ(fields->get_Count(), 1u);
    EXPECT_FALSE(items->get_ItemAt(2));
}

TEST_F(FieldNodeLoads, DumpNamesTheFieldAndTextsConvertFromUtf8) {
    EXPECT_EQ(DumpOf(smart_ptr<I_ENode>(NodeOf(t, "x").get())), "ENode_Field( x )\n");
    // Two bytes become one UTF-16 unit: the low 5 bits of C3 give 3, shifted left by 6 that is
    // 192, and the low 6 bits of A9 add 41, which makes 233 or 00E9.
    String e = toString(std::string("\xC3\xA9"));
    EXPECT_EQ(e.length(), 1);
    EXPECT_EQ(e.c_str()[0], u'\u00E9');
    smart_ptr<ArrayOfClasses<std::string>> texts(new ArrayOfClasses<std::string>(2, kOwnItems));
    texts->AddItem("a");
    texts->AddItem("\xC3\xA9t\xC3\xA9");
    smart_ptr<ArrayOfPtrs<String*>> strings = toStringArray(texts);
    ASSERT_EQ(strings->get_Count(), 2u);
    // The source string has five bytes, but length counts UTF-16 units, of which there are three.
    EXPECT_EQ(strings->get_ItemAt(2)->length(), 3);
}

TEST_F(FieldNodeLoads, ACopyOfAPreparedTreeEvaluatesAndPreparesAgain) {
    auto env = EnvOver({{"T", nullptr}});
    smart_ptr<I_ENode> node = make_field(String("x"))->Preprocess(env.get());
    ASSERT_TRUE(node);
    smart_ptr<I_ENode> copy = node->CloneORX();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), node.get());
    // The copy is read before it is prepared again, so cloning must carry over the resolved state
    // and not just the name of the field.
    EXPECT_EQ(copy->long_val(4), 40);
    // Prepared again, the copy resolves afresh from its reference.
    smart_ptr<I_ENode> again = copy->Preprocess(env.get());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->long_val(5), 50);
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// A text constant the simple CASE does not take for a plain one: it is
// compared through Strings, as any text node is.
class OtherText : public ENode_Str {
public:
    using ENode_Str::ENode_Str;
};

// A simple CASE over a text field against text constants compares in the
// field's buffer; it must choose as the comparison of Strings does (a NULL
// matching no WHEN, not even the empty text), for NULLs, empty and long texts, prefixes, letter case and characters beyond
// 16 bits, on a field of variable and of unlimited length.
TEST_F(FieldNodeTypes, ASimpleCaseOnATextFieldChoosesAsTheStringComparisonDoes) {
    // 300 characters fit the MaxLen of 400 given to the v column below, and so does the row that
    // is one character longer. The mismatch of that row therefore comes from comparing and not
    // from cutting on storage.
    std::string const longText(300, 'x');
    // The fourth text takes 9 bytes in UTF-8 and 4 units in UTF-16, as its last character needs a
    // surrogate pair. The "astral cut" row stops after the first two units, so a comparison that
    // ended early would choose it wrongly.
    std::vector<std::string> const whens = {"x", "", longText, "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", "xy"};
    struct Row {
        char const* what;
        std::optional<std::string> text;
        long long chosen;  // 1 + the matching WHEN, 0 for none
    };
    // The chosen number is the position in whens plus 1: "xy" is the fifth text, so it gives 5.
    // "xyz" begins with both "x" and "xy" and still gives 0, and NULL gives 0 where the empty text
    // gives 2.
    std::vector<Row> const rows = {
        {"null", std::nullopt, 0}, {"empty", "", 2},         {"x", "x", 1},
        {"X", "X", 0},             {"prefix", "xyz", 0},     {"xy", "xy", 5},
        {"long", longText, 3},     {"long + 1", longText + "x", 0},
        {"astral", whens[3], 4},   {"astral cut", "\xC3\xA9\xE2\x82\xAC", 0},
    };
    I_TableEx* t = NewTable("Texts");
    t->CreateField(String("v"), kTypeVarChar, kFieldNullable, Props({{"MaxLen", 400}}));
    t->CreateField(String("t"), kTypeText, kFieldNullable, nullptr);
    for (Row const& r : rows) AddRecord(t, [&] {
            for (char const* f : {"v", "t"}) {
                if (r.text)
                    SetText(t, f, *r.text);
                else
                    SetNull(t, f);
            }
        });
    Reopen();
    t = Table("Texts");
    for (char const* field : {"v", "t"}) {
        // Builds the same CASE twice over, differing just in the class of the WHEN constants.
        // ENode_Str permits the comparison in the field's buffer, while OtherText forces the one
        // through Strings, with identical texts and results.
        auto make = [&](bool plain) {
            smart_ptr<ENode_Func_SimpleCase> c(new ENode_Func_SimpleCase);
            c->put_CaseValue(smart_ptr<I_ENode>(NodeOf(t, field).get()));
            for (std::size_t i = 0; i < whens.size(); ++i) {
                String w = String::fromUtf8(whens[i]);
                c->AddWhen(plain ? smart_ptr<I_ENode>(new ENode_Str(w)) : smart_ptr<I_ENode>(new OtherText(w)));
                c->AddThen(smart_ptr<I_ENode>(new ENode_Int(static_cast<long long>(i + 1))));
            }
            c->put_Else(smart_ptr<I_ENode>(new ENode_Int(0LL)));
            // Called last, once the case value, the WHEN and THEN pairs and the ELSE are in place.
            // No environment is passed; the field node was already bound to its table by NodeOf.
            c->Preprocess(nullptr);
            return c;
        };
        smart_ptr<ENode_Func_SimpleCase> inBuffer = make(true), throughStrings = make(false);
        // Records were added in the order of rows, so record id matches rows[id - 1]. Both
        // variants are checked against the expected number and not against each other, so a
        // failure tells which of them is wrong.
        for (RecID id = 1; id <= rows.size(); ++id) {
            Row const& r = rows[id - 1];
            EXPECT_EQ(inBuffer->llong_val(id), r.chosen) << field << " " << r.what;
            EXPECT_EQ(throughStrings->llong_val(id), r.chosen) << field << " " << r.what;
        }
    }
}

}  // namespace
}  // namespace orx::test
