/*
 * Checks and makes the constraints of a table definition. Each node works in two steps:
 * preparation refuses what it can without changing the table, and ExecuteSql packs the details
 * into a property container for the table's CreateConstraint, or calls CreateCompoundIndex for
 * several columns. The owning statement must have set mTable before execution; without it,
 * preparation skips the checks that need a table. Preparing a one-column index or unique
 * constraint leaves its finding in mTakesSortsIndex, which execution reads to remove an index made
 * for a sort.
 */
#include "sql/definition/node_tbl_constraint.h"

#include <algorithm>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "tables/constraints/i_constrainable.h"
#include "kernel/logs/log_modes.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/system/property_container.h"

namespace orx::zsql {

namespace {

smart_ptr<I_PropertyContainer const> Sealed(smart_ptr<PropertyContainer> const& props) {
    return smart_ptr<I_PropertyContainer const>(props.get());
}

}  // namespace

// A field that isn't a Field_Imp has no such mark to ask for and counts as not indexed by a sort.
bool IndexedBySortOnly(I_FieldEx const& field) {
    auto const* own = dynamic_cast<Field_Imp const*>(&field);
    return own && own->get_ForceIndexed();
}

// ---- the base

Node_Tbl_Constraint::Node_Tbl_Constraint(Node_Tbl_Constraint const& other)
    : SqlNode(other), mName(other.mName), mLevel(other.mLevel), mTableName(other.mTableName) {}

void Node_Tbl_Constraint::Dump(I_OStream& stream) {
    print(stream, "Table_Constraint");
    stream.IndentRight();
    print(stream, mName);
    DumpOn(stream);
    stream.IndentLeft();
}

// A constraint without a name, or one whose table isn't there yet, passes. mFreeNames is asked
// before the table because the table still lists the names an earlier ALTER TABLE action will
// drop: with c1 dropped and added again in one statement, the table alone would refuse c1.
void Node_Tbl_Constraint::IsConstraintNameUnique() const {
    if (mName.isEmpty() || !mTable) return;
    if (std::any_of(mFreeNames.begin(), mFreeNames.end(), [&](String const& n) { return n.caseCompare(mName) == 0; }))
        return;
    if (!mTable->get_IsConstraintNameUnique(mName)) throw xConstraintError(0x2350A, mName);
}

// Items count from 1, and the array only borrows the fields (kNotOwnItems), so it must not be used
// after the table is gone. An empty or missing name list adds no fields, and the array is then
// built with size 1 instead of 0.
smart_ptr<ArrayOfPtrs<I_FieldEx*>> MakeFieldExArray(I_TableEx& table, IndexColumn_List const& columns) {
    smart_ptr<StringPtrArray> const& names = columns.get_Names();
    std::uint32_t const count = names ? names->get_Count() : 0;
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields(new ArrayOfPtrs<I_FieldEx*>(count > 0 ? count : 1, kNotOwnItems));
    for (std::uint32_t i = 1; i <= count; ++i) {
        String const& name = *names->get_ItemAt(i);
        I_FieldEx* field = table.get_Field(name);
        if (!field) throw xFieldError(0x8050B, name);
        fields->AddItem(field);
    }
    return fields;
}

// ---- PRIMARY KEY, UNIQUE, INDEX

Node_Tbl_Constraint_Keyed::Node_Tbl_Constraint_Keyed(String const& name, EIndexType type,
                                                     smart_ptr<IndexColumn_List> columns, EConstraintLevel level)
    : Node_Tbl_Constraint(name, level), mIndexType(type), mColumns(std::move(columns)) {}

// The base copy takes the name, level and table name but neither mTable nor mFreeNames, so a clone
// needs put_Table before ExecuteSql, which otherwise throws 0x99000.
Node_Tbl_Constraint_Keyed::Node_Tbl_Constraint_Keyed(Node_Tbl_Constraint_Keyed const& other)
    : Node_Tbl_Constraint(other), mIndexType(other.mIndexType), mColumns(CopyNode(other.mColumns.get())) {}

std::uint32_t Node_Tbl_Constraint_Keyed::get_ColumnCount() const {
    return mColumns && mColumns->get_Names() ? mColumns->get_Names()->get_Count() : 0;
}

// The index i runs from 1 to get_ColumnCount(). Unlike that method, this one doesn't test mColumns
// for null, so ask for the count first.
String Node_Tbl_Constraint_Keyed::get_Column(std::uint32_t i) const {
    String const* name = mColumns->get_Names()->get_ItemAt(i);
    return name ? *name : String();
}

void Node_Tbl_Constraint_Keyed::DumpBody(I_OStream& stream, char const* header) {
    print(stream, header);
    stream.IndentRight();
    print(stream, static_cast<int>(mIndexType));
    print(stream, smart_ptr<I_Node>(mColumns.get()));
    stream.IndentLeft();
}

// The limit of one column holds for ALTER TABLE too, so it is tested before the early return; the
// checks for a second primary key and for the name are skipped there.
void Node_Tbl_Constraint_Primary::Prepare(SqlEnvironment&, bool forAlter) {
    if (get_ColumnCount() > 1) throw xFeatureError(0xA000, "Multiple field based constraint");
    if (forAlter || !mTable) return;
    if (smart_ptr<I_Constraint> existing = mTable->get_PrimaryKey())
        throw xConstraintError(0x23509, mTable->get_Name(), mName.isEmpty() ? String("[AUTO GENERATED]") : mName,
                               existing->get_Name());
    IsConstraintNameUnique();
}

smart_ptr<I_Node> Node_Tbl_Constraint_Primary::Clone() {
    return smart_ptr<I_Node>(new Node_Tbl_Constraint_Primary(*this));
}

void Node_Tbl_Constraint_Primary::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "constraint without a table");
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = MakeFieldExArray(*mTable, *mColumns);
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    // Only the first field is passed on, which is enough because Prepare refused more than one
    // column.
    props->Add(new Prop_PrimaryKey(smart_ptr<I_Unknown>(fields->get_ItemAt(1))));
    if (mIndexType != kIndexTypeNone) props->Add(new Prop_Simple(String("IndexType"), static_cast<long long>(mIndexType)));
    mTable->CreateConstraint(mName, kConstraint_PrimaryKey, mTable->get_IsTemporary(), Sealed(props));
    env.MarkSchemaChanged();
}

void Node_Tbl_Constraint_Unique::Prepare(SqlEnvironment&, bool forAlter) {
    // Cleared on each preparation, so a node prepared again doesn't act on an earlier finding.
    mTakesSortsIndex = false;
    if (get_ColumnCount() == 1) {
        // Only a column-level constraint on an existing table looks at the field; in the ALTER
        // TABLE path the same statement may still have to make the column.
        if (!forAlter && mTable && mLevel == kConstraintLevel_Field) {
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            I_FieldEx* field = mTable->get_Field(get_Column(1));
            if (!field) throw xFieldError(0x8050B, get_Column(1));
            if (get_Kind() == kConstraint_Unique && field->get_Unique())
                throw xConstraintError(0x2350E, get_Column(1));
            // A user's index takes the place of a sort's (see ExecuteSql),
            // and may take its name.
            mTakesSortsIndex = true;
            // An index made by a sort gives way to the new one. A schema index refuses a second
            // INDEX with 0x23510, while UNIQUE over a column that merely has an index goes
            // through.
            if (IndexedBySortOnly(*field)) {
                auto* list = static_cast<I_Constrainable*>(mTable->QueryInterface(I_Constrainable::kIID));
                smart_ptr<I_Constraint> named = list && !mName.isEmpty() ? list->get_Constraint(mName) : nullptr;
                // The name belongs to an index constraint on this very column, whose sort-made
                // index ExecuteSql removes before it makes the new one, so the uniqueness check is
                // skipped.
                if (named && named->get_Kind() == kConstraint_Index && named->get_DependOn(field)) return;
            } else if (get_Kind() == kConstraint_Index && field->get_Indexed()) {
                throw xConstraintError(0x23510, get_Column(1));
            }
        }
    } else {
        // A compound index over one column twice is refused, as before it
        // could be made.
        for (std::uint32_t i = 2; i <= get_ColumnCount(); ++i)
            for (std::uint32_t k = 1; k < i; ++k)
                if (get_Column(i).caseCompare(get_Column(k)) == 0) throw xConstraintError(0x2350A, mName);
    }
    IsConstraintNameUnique();
}

// A compound index is known by its name: one written without gets the
// name a one-column constraint would get, "U_" (UNIQUE) or "I_" (INDEX),
// the table and the columns, with a number after it while a constraint of
// the table or an index of the database has it.
String Node_Tbl_Constraint_Unique::CompoundName(ArrayOfPtrs<I_FieldEx*> const& fields, bool unique) const {
    // For INDEX over columns a and b of table T the base is I_T_a_b; if that is taken, I_T_a_b1 is
    // tried, then I_T_a_b2.
    String base(unique ? "U_" : "I_");
    base << mTable->get_Name();
    for (std::uint32_t i = 1; i <= fields.get_Count(); ++i) base << "_" << fields.get_ItemAt(i)->get_Name();
    I_DatabaseEx* db = mTable->get_DatabaseEx();
    // Three places can hold the name: the table's compound indexes, its constraints, and the
    // indexes of the database if there is one.
    auto taken = [&](String const& name) {
        for (std::uint32_t i = 1; i <= mTable->get_CompoundIndexCount(); ++i)
            if (I_Index* index = mTable->get_CompoundIndex(i); index && index->get_Name().caseCompare(name) == 0)
                return true;
        return !mTable->get_IsConstraintNameUnique(name) || (db && db->get_Index(name));
    };
    if (!taken(base)) return base;
    for (std::uint32_t n = 1;; ++n) {
        String name(base);
        name << n;
        if (!taken(name)) return name;
    }
}

smart_ptr<I_Node> Node_Tbl_Constraint_Unique::Clone() {
    return smart_ptr<I_Node>(new Node_Tbl_Constraint_Unique(*this));
}

void Node_Tbl_Constraint_Unique::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "constraint without a table");
    // get_Kind is virtual, so Node_Tbl_Constraint_Index runs this same body and gets an index
    // instead of a unique constraint.
    bool const unique = get_Kind() == kConstraint_Unique;
    if (get_ColumnCount() == 1) {
        I_FieldEx* field = mTable->get_Field(get_Column(1));
        if (!field) throw xFieldError(0x8050B, get_Column(1));
        // Also an index of a table not read since the open has its name. A
        // dump loads the names its database held, as they were.
        // The sort's index goes, with its mark and its name, when the
        // statement runs (the preparation changes nothing); the user's is
        // built anew, and a refused statement's undo gives the sort its
        // index back.
        if (mTakesSortsIndex && IndexedBySortOnly(*field)) field->put_Indexed(false);
        // This comes after the sort's index is removed, so that index's name no longer stands in
        // the way.
        if (mNamesAnIndex && !mName.isEmpty() && !env.mDumpLoad)
            CheckIndexNameIsUnique(mTable->get_DatabaseEx(), mName);
        // The properties below carry no index name, so the field is given it before
        // CreateConstraint runs.
        field->put_IndexName(mIndexName.isEmpty() ? mName : mIndexName);
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        smart_ptr<I_Unknown> object(field);
        if (unique)
            props->Add(new Prop_Unique(object));
        else
            props->Add(new Prop_Indexed(object));
        if (mIndexType != kIndexTypeNone)
            props->Add(new Prop_Simple(String("IndexType"), static_cast<long long>(mIndexType)));
        mTable->CreateConstraint(mName, get_Kind(), mTable->get_IsTemporary(), Sealed(props));
    } else {
        // A compound hash index is refused here at execution, not by Prepare.
        if (mIndexType == kIndexTypeHash) throw xFeatureError(0xA000, "Compound hash-index");
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = MakeFieldExArray(*mTable, *mColumns);
        mTable->CreateCompoundIndex(mName.isEmpty() ? CompoundName(*fields, unique) : mName, fields, unique);
    }
    env.MarkSchemaChanged();
}

smart_ptr<I_Node> Node_Tbl_Constraint_Index::Clone() {
    return smart_ptr<I_Node>(new Node_Tbl_Constraint_Index(*this));
}

// ---- CHECK

Node_Tbl_Constraint_Check::Node_Tbl_Constraint_Check(String const& name, smart_ptr<ENode_Pred> predicate,
                                                     String const& text, EConstraintLevel level)
    : Node_Tbl_Constraint(name, level), mPredicate(std::move(predicate)), mText(text) {}

Node_Tbl_Constraint_Check::Node_Tbl_Constraint_Check(Node_Tbl_Constraint_Check const& other)
    : Node_Tbl_Constraint(other), mPredicate(CopyNode(other.mPredicate.get())), mText(other.mText) {}

smart_ptr<I_Node> Node_Tbl_Constraint_Check::Clone() {
    return smart_ptr<I_Node>(new Node_Tbl_Constraint_Check(*this));
}

void Node_Tbl_Constraint_Check::DumpOn(I_OStream& stream) {
    print(stream, "Check_Constraint");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mPredicate.get()));
    print(stream, mText);
    stream.IndentLeft();
}

// Only the name is checked; the condition isn't looked at until ExecuteSql hands its text to the
// table.
void Node_Tbl_Constraint_Check::PreprocessSql(SqlEnvironment&) { IsConstraintNameUnique(); }

// The kernel's check compiles the text over the table and keeps it, so a
// reopened database checks the same condition.
void Node_Tbl_Constraint_Check::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "constraint without a table");
    mLevel = kConstraintLevel_Table;
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    // The text is what the table gets; mPredicate serves only Dump and Clone.
    props->Add(new Prop_MethodSql(mText));
    mTable->CreateConstraint(mName, kConstraint_Check, mTable->get_IsTemporary(), Sealed(props));
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
