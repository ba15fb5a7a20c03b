/*
 * Checks and makes foreign keys: the REFERENCES clause, the referencing columns with it, and the
 * constraint node that owns both. Preparation checks the columns and the referenced table as far
 * as they exist yet; execution looks the table up again and makes the key. Several columns become
 * one link on values, an ObjectPtr column is pointed at the table, and any other single column
 * gets a foreign key constraint. The specification reaches the table being made through its owner,
 * the constraint node, so that must be set first.
 */
#include "sql/definition/node_references.h"

#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "links/link_on_values_n.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/containers/st_value_changer.h"
#include "values/array_forms.h"

namespace orx::zsql {

// ---- the REFERENCES clause

Node_Fld_References_Specification::Node_Fld_References_Specification(Node_Fld_References_Specification const& other)
    : SqlNode(other),
      mTable(other.mTable),
      mColumns(CopyNode(other.mColumns.get())),
      mMatchFull(other.mMatchFull),
      mOnUpdateGiven(other.mOnUpdateGiven),
      mOnUpdate(other.mOnUpdate),
      mOnDeleteGiven(other.mOnDeleteGiven),
      mOnDelete(other.mOnDelete) {}

smart_ptr<I_Node> Node_Fld_References_Specification::Clone() {
    return smart_ptr<I_Node>(new Node_Fld_References_Specification(*this));
}

// A clause without a table prints nothing, not even its heading.
void Node_Fld_References_Specification::Dump(I_OStream& stream) {
    if (mTable.isEmpty()) return;
    print(stream, "References");
    stream.IndentRight();
    print(stream, mTable);
    print(stream, smart_ptr<I_Node>(mColumns.get()));
    printIf(stream, mMatchFull, String("Match"));
    printIf(stream, static_cast<int>(mOnUpdate), String("OnUpdate"));
    printIf(stream, static_cast<int>(mOnDelete), String("OnDelete"));
    stream.IndentLeft();
}

// The clause makes nothing itself and only marks the schema as changed; the key is made by
// MakeConstraint of the specification that holds the clause.
void Node_Fld_References_Specification::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    env.MarkSchemaChanged();
}

// ---- the referencing column with its clause

Node_Tbl_References_Specification::Node_Tbl_References_Specification(Node_Tbl_References_Specification const& other)
    : SqlNode(other),
      mColumns(CopyNode(other.mColumns.get())),
      mTarget(CopyNode(other.mTarget.get())),
      mLevel(other.mLevel) {}

// The copy does not take over the owner. The constraint node that copies its specification sets
// itself as the new owner; until then the copy has no table to work on.
smart_ptr<I_Node> Node_Tbl_References_Specification::Clone() {
    return smart_ptr<I_Node>(new Node_Tbl_References_Specification(*this));
}

void Node_Tbl_References_Specification::Dump(I_OStream& stream) {
    if (!mColumns) return;
    print(stream, "Foreign_Key");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mColumns.get()));
    print(stream, smart_ptr<I_Node>(mTarget.get()));
    stream.IndentLeft();
}

// Compared by name, since the table may not exist yet when this is asked. A true answer also means
// that mOwner and mTarget are set, which callers rely on when they read mOwner straight after.
bool Node_Tbl_References_Specification::RefersToItsTable() const {
    return mOwner && mTarget && !mOwner->get_TableName().isEmpty() &&
           mOwner->get_TableName().caseCompare(mTarget->mTable) == 0;
}

smart_ptr<I_TableEx> Node_Tbl_References_Specification::FindReferenced(SqlEnvironment& env) const {
    // The table being made refers to itself, not to a table of its name
    // that it replaces.
    if (RefersToItsTable() && mOwner->get_Table()) return smart_ptr<I_TableEx>(mOwner->get_Table());
    I_DatabaseEx* db = env.get_Database();
    // A null result covers a missing database, a missing clause and an unknown name alike;
    // MakeConstraint turns it into an error, while TryOn simply has nothing to check.
    if (!db || !mTarget) return nullptr;
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return db->get_Table(mTarget->mTable);
}

// Checks what can be known before execution. With forAlter the referencing columns are not looked
// up in the owner's table, and a table that refers to itself is looked for in the database at
// once.
void Node_Tbl_References_Specification::DoPreprocessSql(SqlEnvironment& env, bool forAlter) {
    std::uint32_t const count = mColumns ? mColumns->get_Count() : 0;
    // Stays 0 when the clause names no columns, which for a single column means the primary key.
    // For several columns it is refused: (a, b) needs two names on the other side, and (a, a) is
    // refused as a repeat. The counts are compared first, so HasRepeatedName is reached only when
    // the target's list exists.
    std::uint32_t written = mTarget && mTarget->mColumns ? mTarget->mColumns->get_Count() : 0;
    // Several columns name as many referenced columns, each once.
    if (count == 0 || !mTarget ||
        (count > 1 && (written != count || HasRepeatedName(*mColumns) || HasRepeatedName(*mTarget->mColumns))))
        throw xFeatureError(0xA000, "Multiple field based constraint");
    if (count > 1) return PreprocessColumns(env, forAlter);
    if (mOwner && mOwner->get_Table() && !forAlter) {
        String const& name = *mColumns->get_Name(1);
        I_FieldEx* field = mOwner->get_Table()->get_Field(name);
        if (!field) throw xFieldError(0x8050B, name);
        // An ObjectPtr column points to records of a table, not to values of a column, so a
        // REFERENCES that names columns is refused for it with 0x55501.
        if (field->get_Type() == kTypeObjectPtr) {
            if (written != 0) throw xZSQL_Semantic(0x55501, name);
            written = 1;
        }
    }
    // Without columns the key of the referenced table is meant (its primary
    // key, as standard SQL reads it): looked for when the key is made.
    if (written > 1) throw xZSQL_Semantic(0x55000);
    mTarget->PreprocessSql(env);
    // A table being made that refers to itself is checked when it is made:
    // a table of its name now is the one it replaces.
    if (RefersToItsTable() && !forAlter && !mOwner->get_Table()) return;
    I_DatabaseEx* db = env.get_Database();
    {
        // Warnings are off for the lookup alone; the block ends before the errors below are
        // thrown.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mRefTable = db ? db->get_Table(mTarget->mTable) : nullptr;
    }
    if (!mRefTable) {
        // Only a table that refers to itself may be missing here. Its columns then stay unchecked
        // until MakeConstraint, which takes the owner's table.
        if (!RefersToItsTable()) throw xTableError(0x70503, mTarget->mTable);
        return;
    }
    // Without written columns nothing is checked here; a table with no usable primary key is
    // refused later, by ReferencedKey.
    for (std::uint32_t i = 1; i <= written && mTarget->mColumns; ++i) {
        String const& column = *mTarget->mColumns->get_Name(i);
        if (!mRefTable->get_Field(column)) throw xFieldError(0x8050B, column);
    }
}

// Compares each name with those after it. Case does not count, so (Id, ID) is a repeat.
bool Node_Tbl_References_Specification::HasRepeatedName(ColumnName_List const& list) {
    for (std::uint32_t i = 1; i <= list.get_Count(); ++i)
        for (std::uint32_t j = i + 1; j <= list.get_Count(); ++j)
            if (list.get_Name(i)->caseCompare(*list.get_Name(j)) == 0) return true;
    return false;
}

// The checks for two or more columns. DoPreprocessSql has already made sure that both lists exist,
// are equally long and repeat no name, so the target's columns are read here without a test.
void Node_Tbl_References_Specification::PreprocessColumns(SqlEnvironment& env, bool forAlter) {
    if (mOwner && mOwner->get_Table() && !forAlter)
        for (std::uint32_t i = 1; i <= mColumns->get_Count(); ++i) {
            String const& name = *mColumns->get_Name(i);
            I_FieldEx* field = mOwner->get_Table()->get_Field(name);
            if (!field) throw xFieldError(0x8050B, name);
            // An ObjectPtr field is a link by itself and cannot be one part of a key over several
            // values.
            if (field->get_Type() == kTypeObjectPtr) throw xFeatureError(0xA000, "Multiple field based constraint");
        }
    mTarget->PreprocessSql(env);
    if (RefersToItsTable() && !forAlter && !mOwner->get_Table()) return;
    // FindReferenced gives the owner's own table when the key refers to it, so the columns are
    // checked against the table at hand and not one of the same name in the database.
    mRefTable = FindReferenced(env);
    if (!mRefTable) {
        if (!RefersToItsTable()) throw xTableError(0x70503, mTarget->mTable);
        return;
    }
    for (std::uint32_t i = 1; i <= mTarget->mColumns->get_Count(); ++i) {
        String const& column = *mTarget->mColumns->get_Name(i);
        if (!mRefTable->get_Field(column)) throw xFieldError(0x8050B, column);
    }
}

// A foreign key over several columns is one link on their values, pair by
// pair, named by the constraint (else after its table, columns and the
// referenced table). The referenced columns must be unique together (a
// unique index over exactly them); both sides are indexed, as a foreign
// key's pointer field is.
void Node_Tbl_References_Specification::MakeLinkOverColumns(SqlEnvironment& env, I_TableEx& table) {
    std::uint32_t const n = mColumns->get_Count();
    using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;
    // The two arrays run in step: item i of the keys is the column that item i of the pointers
    // refers to. Both are filled in the same turn of the loop to keep it so.
    smart_ptr<FieldArray> keys(new FieldArray(n, kOwnItems));
    smart_ptr<FieldArray> ptrs(new FieldArray(n, kOwnItems));
    String name = mOwner ? mOwner->get_Name() : String();
    // The name used when the constraint has none: columns a and b of Orders referring to Parts
    // give fk_Orders_a_b_Parts.
    String made = String("fk_") << table.get_Name();
    for (std::uint32_t i = 1; i <= n; ++i) {
        String const& column = *mColumns->get_Name(i);
        String const& target = *mTarget->mColumns->get_Name(i);
        I_FieldEx* ptr = table.get_Field(column);
        if (!ptr) throw xFieldError(0x8050B, column);
        I_FieldEx* key = mRefTable->get_Field(target);
        if (!key) throw xFieldError(0x8050B, target);
        keys->AddItem(smart_ptr<I_FieldEx>(key));
        ptrs->AddItem(smart_ptr<I_FieldEx>(ptr));
        made << u"_" << column;
    }
    if (name.isEmpty()) name = made << u"_" << mRefTable->get_Name();
    I_DatabaseEx* db = env.get_Database();
    auto* base = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    if (!base) throw xInternalError(0x99000, "foreign key without a database");
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_Simple(String("Keys"), smart_ptr<I_Unknown>(keys.get())));
    props->Add(new Prop_Simple(String("Ptrs"), smart_ptr<I_Unknown>(ptrs.get())));
    props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(mTarget->mOnDelete)));
    props->Add(new Prop_Simple(String("OnUpdate"), static_cast<long long>(mTarget->mOnUpdate)));
    // A refused link takes back the indexes made for it.
    std::vector<I_FieldEx*> indexed;
    try {
        for (std::uint32_t i = 1; i <= n; ++i)
            for (I_FieldEx* f : {keys->get_ItemAt(i).get(), ptrs->get_ItemAt(i).get()})
                if (!f->get_Indexed()) {
                    f->put_Indexed(true);
                    indexed.push_back(f);
                }
        base->CreateLink(name, kLink_OnValues, smart_ptr<I_PropertyContainer const>(props.get()),
                         table.get_IsTemporary(), true);
    } catch (...) {
        for (I_FieldEx* f : indexed) {
            // Each removal has its own try, so one that fails neither stops the others nor
            // replaces the error that is thrown on.
            try {
                f->put_Indexed(false);
            } catch (...) {
                // The refusal is what the statement reports.
            }
        }
        throw;
    }
}

// Checks the records of a copy of the table against the referenced keys and makes nothing. It
// throws 0x81524 for a record whose value has no key, and returns quietly where the check does not
// apply.
void Node_Tbl_References_Specification::TryOn(SqlEnvironment& env, I_TableEx& copy) const {
    I_TableEx* owner = mOwner ? mOwner->get_Table() : nullptr;
    smart_ptr<I_TableEx> referenced = FindReferenced(env);
    // A key that refers to the owner's own table is not tried here, and an empty copy has no
    // record that could fail.
    if (!referenced || !mColumns || referenced.get() == owner || copy.get_RecordCount() == 0) return;
    Link_On_Values_N::Fields keys, ptrs;
    for (std::uint32_t i = 1; i <= mColumns->get_Count(); ++i) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        I_FieldEx* ptr = copy.get_Field(*mColumns->get_Name(i));
        if (!ptr) throw xFieldError(0x8050B, *mColumns->get_Name(i));
        if (ptr->get_Type() == kTypeObjectPtr) return;
        I_FieldEx* key = nullptr;
        // Written columns are matched by position. Without them the primary key is taken only if
        // it is a single column and there is a single referencing column.
        if (mTarget->mColumns && mTarget->mColumns->get_Count() >= i) {
            key = referenced->get_Field(*mTarget->mColumns->get_Name(i));
        } else if (smart_ptr<I_Constraint> primary = referenced->get_PrimaryKey();
                   primary && primary->get_FieldCount() == 1 && mColumns->get_Count() == 1) {
            key = primary->get_FieldEx(1);
        }
        // The run refuses a key it cannot find, as it does without this.
        if (!key) return;
        keys.push_back(key);
        ptrs.push_back(ptr);
    }
    // The result is a record id, 0 when every pointer has its key. With several columns the
    // message names just the first of each side.
    if (RecID orphan = Link_On_Values_N::FirstPointerWithoutKey(keys, ptrs))
        throw xLinkError(0x81524, ptrs.front()->get_Name(), String() << static_cast<unsigned int>(orphan),
                         keys.front()->get_Name());
}

void Node_Tbl_References_Specification::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // The schema is marked as changed only after the key is made; if that throws, the mark is not
    // set.
    MakeConstraint(env);
    env.MarkSchemaChanged();
}

void Node_Tbl_References_Specification::MakeConstraint(SqlEnvironment& env) {
    // Looked up anew, because a table that refers to itself may not have existed at preparation
    // and mRefTable would still be empty.
    mRefTable = FindReferenced(env);
    if (!mRefTable) throw xTableError(0x70503, mTarget->mTable);
    I_TableEx* table = mOwner ? mOwner->get_Table() : nullptr;
    if (!table) throw xInternalError(0x99000, "foreign key without a table");
    if (mColumns->get_Count() > 1) return MakeLinkOverColumns(env, *table);
    String const& name = *mColumns->get_Name(1);
    I_FieldEx* field = table->get_Field(name);
    if (!field) throw xFieldError(0x8050B, name);
    // The ObjectPtr field already is the link, so no constraint is created: the field gets its
    // deletion rule and target, and a written constraint name becomes the name of its link.
    if (field->get_Type() == kTypeObjectPtr) {
        auto* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID));
        if (!pointer) throw xInternalError(0x99000, "ObjectPtr field without its link");
        pointer->put_OnDelete(mTarget->mOnDelete);
        pointer->put_Target(mRefTable.get());
        if (!mOwner->get_Name().isEmpty())
            if (auto* link = static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)))
                link->put_LinkName(mOwner->get_Name());
        return;
    }
    // From here on the key is one plain column. mOwner is known to be set, since the table came
    // from it.
    I_FieldEx* key = ReferencedKey(*mRefTable);
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(key)));
    props->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(field)));
    props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(mTarget->mOnDelete)));
    props->Add(new Prop_Simple(String("OnUpdate"), static_cast<long long>(mTarget->mOnUpdate)));
    table->CreateConstraint(mOwner->get_Name(), kConstraint_ForeignKey, table->get_IsTemporary(),
                            smart_ptr<I_PropertyContainer const>(props.get()));
}

// Finds the one column a single-column key refers to: the written one, else the primary key if it
// has exactly one column. REFERENCES T, where the primary key of T is (a, b), is refused with
// 0x55000. The result is not null.
I_FieldEx* Node_Tbl_References_Specification::ReferencedKey(I_TableEx& referenced) const {
    I_FieldEx* key = nullptr;
    if (mTarget->mColumns && mTarget->mColumns->get_Count() > 0) {
        key = referenced.get_Field(*mTarget->mColumns->get_Name(1));
        if (!key) throw xFieldError(0x8050B, *mTarget->mColumns->get_Name(1));
    } else if (smart_ptr<I_Constraint> primary = referenced.get_PrimaryKey();
               primary && primary->get_FieldCount() == 1) {
        key = primary->get_FieldEx(1);
    }
    if (!key) throw xZSQL_Semantic(0x55000);
    return key;
}

// ---- the constraint node

Node_Tbl_Constraint_Reference::Node_Tbl_Constraint_Reference(String const& name,
                                                             smart_ptr<Node_Tbl_References_Specification> spec,
                                                             EConstraintLevel level)
    : Node_Tbl_Constraint(name, level), mSpec(std::move(spec)) {
    // The specification reads the constraint's name and table through this back pointer.
    if (mSpec) mSpec->put_Owner(this);
}

Node_Tbl_Constraint_Reference::Node_Tbl_Constraint_Reference(Node_Tbl_Constraint_Reference const& other)
    : Node_Tbl_Constraint(other), mSpec(CopyNode(other.mSpec.get())) {
    // The copied specification must point to this node; without an owner MakeConstraint would
    // refuse to run.
    if (mSpec) mSpec->put_Owner(this);
}

smart_ptr<I_Node> Node_Tbl_Constraint_Reference::Clone() {
    return smart_ptr<I_Node>(new Node_Tbl_Constraint_Reference(*this));
}

void Node_Tbl_Constraint_Reference::DumpOn(I_OStream& stream) {
    print(stream, "TableReference_Constraint");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mSpec.get()));
    stream.IndentLeft();
}

void Node_Tbl_Constraint_Reference::PreprocessSql(SqlEnvironment& env) {
    // The name is checked even when there is no specification to prepare.
    IsConstraintNameUnique();
    if (!mSpec) return;
    // The level is handed down before preparation, so the specification has it by the time its
    // checks run.
    mSpec->put_Level(mLevel);
    mSpec->PreprocessSql(env);
}

// The ALTER counterpart of PreprocessSql: the same steps, but through the specification's own
// entry for ALTER.
void Node_Tbl_Constraint_Reference::PreprocessSql_ForAlter(SqlEnvironment& env) {
    IsConstraintNameUnique();
    if (!mSpec) return;
    mSpec->put_Level(mLevel);
    mSpec->PreprocessSql_ForAlter(env);
}

void Node_Tbl_Constraint_Reference::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (mSpec) mSpec->ExecuteSql(env, explain);
}

// Gives ObjectPtr columns their target before the fields are made. It compares type codes, which a
// field definition has only after its preparation, so it belongs between preparing the fields and
// executing them.
void GivePointerTargets(ConstraintArray const* constraints,
                        std::function<Node_FieldDef*(String const&)> const& fieldOf) {
    for (std::uint32_t i = 1; constraints && i <= constraints->get_Count(); ++i) {
        auto* reference = dynamic_cast<Node_Tbl_Constraint_Reference*>(constraints->get_ItemAt(i).get());
        Node_Tbl_References_Specification* spec = reference ? reference->get_Spec() : nullptr;
        // Other kinds of constraint give a null specification and are passed over. Keys over
        // several columns are too, since they cannot contain an ObjectPtr column.
        if (!spec || !spec->mTarget || !spec->mColumns || spec->mColumns->get_Count() != 1) continue;
        Node_FieldDef* field = fieldOf(*spec->mColumns->get_Name(1));
        // fieldOf may give null for a column it does not know; such a name is left to the
        // constraint's own checks.
        if (field && field->get_TypeCode() == kTypeObjectPtr)
            field->put_PointerTarget(spec->mTarget->mTable, spec->mTarget->mOnDelete);
    }
}

}  // namespace orx::zsql
