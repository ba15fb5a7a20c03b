#include "sql/definition/node_alter_table.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "schema/constraints/i_check_text.h"
#include "schema/dependable_from_link.h"
#include "sql/definition/alter_probe.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "storage/tables/i_table_storage.h"
#include "tables/changes/change_log.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/constraints/referred_keys.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/system/property_container.h"

namespace orx::zsql {

namespace {

I_Constrainable* ConstraintsOf(I_TableEx* table) {
    return table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)) : nullptr;
}

// The kernel refuses to drop a key over one column another table's foreign
// key refers to (0x2350f); a unique index over several columns that a
// foreign key over them refers to keeps that key unique together, and is
// refused the same way. Asked in preparation, so that the refusal comes
// before an earlier action of the statement has run.
void RefuseAKeyOthersReferTo(I_Constraint const* c, I_Index const* index = nullptr) {
    if (auto const* key = dynamic_cast<DependableFromLink const*>(c)) return key->Check_OnDrop(c->get_Name());
    smart_ptr<I_Index> const own = c && c->get_IsCompound() ? c->get_Index() : nullptr;
    if (own) index = own.get();
    if (index) RefuseDropOfAKeyLinksNeed(*index, c ? c->get_Name() : index->get_Name());
}

std::vector<String> ConstraintNames(I_TableEx* table) {
    std::vector<String> names;
    I_Constrainable* list = ConstraintsOf(table);
    for (std::uint16_t i = 1; list && i <= list->get_ConstraintCount(); ++i)
        if (smart_ptr<I_Constraint> c = list->get_Constraint(i)) names.push_back(c->get_Name());
    return names;
}

// Drops the indexes of the table's fields that had none before.
void TakeBackIndexes(I_TableEx& table, std::vector<bool> const& indexedBefore) {
    for (std::uint16_t i = 1; i <= table.get_FieldCount() && i <= indexedBefore.size(); ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f->get_Indexed() && !indexedBefore[i - 1u]) f->put_Indexed(false);
}

// Takes away the constraints made, by name (a later change undone first
// may have made one of them again as another object, or put a dropped one
// back at the end of the list), a compound index with its constraint, and
// the indexes of fields that had none.
void TakeBackConstraints(I_TableEx& table, std::vector<String> const& made, std::vector<bool> const& indexedBefore) {
    I_Constrainable* list = ConstraintsOf(&table);
    for (auto name = made.rbegin(); list && name != made.rend(); ++name)
        if (smart_ptr<I_Constraint> c = list->get_Constraint(*name)) list->DropConstraint(c);
    TakeBackIndexes(table, indexedBefore);
}

std::vector<String> LinkNames(I_TableEx* table) {
    std::vector<String> names;
    for (std::uint16_t i = 1; table && i <= table->get_LinkCount(); ++i)
        if (smart_ptr<I_Link> link = table->get_Link(i)) names.push_back(link->get_LinkName());
    return names;
}

std::vector<bool> IndexedFields(I_TableEx& table) {
    std::vector<bool> indexed;
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i) indexed.push_back(table.get_FieldEx(i)->get_Indexed());
    return indexed;
}

// Takes away the links made (after their constraints: a foreign key over
// one column took its link with it), and the indexes they gave the fields
// of the tables they refer to.
template <typename Referred>
void TakeBackLinks(I_DatabaseEx* db, I_TableEx& table, std::vector<String> const& made,
                   std::vector<Referred> const& referredBefore) {
    auto* base = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    for (auto name = made.rbegin(); base && name != made.rend(); ++name)
        for (std::uint16_t i = 1; i <= table.get_LinkCount(); ++i)
            if (smart_ptr<I_Link> link = table.get_Link(i); link && link->get_LinkName().caseCompare(*name) == 0) {
                base->DropLink(link);
                break;
            }
    for (Referred const& referred : referredBefore)
        if (StillInDatabase(db, *referred.table)) TakeBackIndexes(*referred.table, referred.indexed);
}

I_Index* CompoundIndex(I_TableEx& table, String const& name) {
    for (std::uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i)
        if (I_Index* index = table.get_CompoundIndex(i); index && index->get_Name().caseCompare(name) == 0) return index;
    return nullptr;
}

}  // namespace

namespace {

bool InUse(I_TableEx const& table) {
    try {
        table.CheckUsable();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

namespace {

// A foreign key over one column, made again from its columns and rules by
// its link's note; the link reads its item again.
std::optional<DroppedKey> NoteDroppedForeignKey(I_TableEx& table, I_Constraint const& constraint) {
    smart_ptr<I_Link> link = constraint.get_Link();
    std::optional<DroppedForeignKey> key = link ? NoteDroppedForeignKey(*link) : std::nullopt;
    if (!key || key->pointers.size() != 1 || key->pointerTable.get() != &table) return std::nullopt;
    DroppedKey dropped{smart_ptr<I_TableEx>(&table), constraint.get_Name(), kConstraint_ForeignKey, key->pointers[0],
                       String(), key->schemaID};
    dropped.foreignKey = std::move(key);
    return dropped;
}

}  // namespace

std::optional<DroppedKey> NoteDroppedKey(I_TableEx& table, I_Constraint const* constraint) {
    // Nothing dropped: nothing to make again.
    if (!constraint) return DroppedKey{};
    EConstraintKind const kind = constraint->get_Kind();
    if (kind == kConstraint_ForeignKey && constraint->get_Enabled() && !constraint->get_IsTemporary())
        return NoteDroppedForeignKey(table, *constraint);
    if (kind != kConstraint_PrimaryKey && kind != kConstraint_Unique && kind != kConstraint_Index &&
        kind != kConstraint_Check)
        return std::nullopt;
    if (constraint->get_IsTemporary() || !constraint->get_Enabled()) return std::nullopt;
    auto const* storable = static_cast<I_SchemaStorable const*>(constraint->QueryInterface(I_SchemaStorable::kIID));
    if (!storable) return std::nullopt;
    if (kind == kConstraint_Check) {
        // Made again from its condition, over its table's fields.
        auto const* check = dynamic_cast<I_CheckText const*>(constraint);
        if (!check || storable->get_SchemaObjectID() == 0) return std::nullopt;
        return DroppedKey{smart_ptr<I_TableEx>(&table), constraint->get_Name(), kind, 0, check->get_Text(),
                          storable->get_SchemaObjectID()};
    }
    if (constraint->get_IsCompound() || constraint->get_FieldCount() != 1) {
        // Over several columns: the compound index of its name is what
        // comes back, from its own item, and makes the constraint again
        // itself (which has no item of its own).
        I_Index* index = CompoundIndex(table, constraint->get_Name());
        std::uint32_t const compoundID = index ? table.get_CompoundIndexSchemaID(index) : 0;
        I_Schema* schema = SchemaOf(table);
        if (kind == kConstraint_PrimaryKey || compoundID == 0 || !schema) return std::nullopt;
        DroppedKey dropped{smart_ptr<I_TableEx>(&table), constraint->get_Name(), kind, 0, String(),
                           storable->get_SchemaObjectID(), compoundID};
        for (std::uint32_t k = 1; k <= index->get_FieldCount(); ++k) {
            I_FieldEx* field = index->get_FieldEx(k);
            if (!field) return std::nullopt;
            dropped.fieldIDs.push_back(field->get_ID());
        }
        return dropped;
    }
    if (storable->get_SchemaObjectID() == 0) return std::nullopt;
    I_FieldEx* field = constraint->get_FieldEx(1);
    if (!field) return std::nullopt;
    return DroppedKey{smart_ptr<I_TableEx>(&table), constraint->get_Name(), kind, field->get_ID(),
                      field->get_IndexName(), storable->get_SchemaObjectID()};
}

namespace {

smart_ptr<I_Constraint> MakeCheckAgain(DroppedKey const& key) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_MethodSql(key.indexName));
    return key.table->CreateConstraint(key.name, kConstraint_Check, false,
                                       smart_ptr<I_PropertyContainer const>(props.get()));
}

smart_ptr<I_Constraint> MakeOneColumnKeyAgain(DroppedKey const& key) {
    I_FieldEx* field = key.table->GetFieldByIDEx(key.fieldID);
    if (!field) throw xInternalError(0x99000, "the column of a dropped key is gone");
    // The field's index takes the name it had; the schema holds it.
    field->put_IndexName(key.indexName);
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    smart_ptr<I_Unknown> object(field);
    if (key.kind == kConstraint_PrimaryKey)
        props->Add(new Prop_PrimaryKey(object));
    else if (key.kind == kConstraint_Unique)
        props->Add(new Prop_Unique(object));
    else
        props->Add(new Prop_Indexed(object));
    return key.table->CreateConstraint(key.name, key.kind, false, smart_ptr<I_PropertyContainer const>(props.get()));
}

// The compound index's columns, as the table holds them again, and their
// list under the names their own items hold once the record undo ran (a
// rename the transaction made is undone only after the index comes back);
// none when a column is not there.
std::optional<std::pair<smart_ptr<ArrayOfPtrs<I_FieldEx*>>, String>> ColumnsOfKey(I_Schema& schema,
                                                                                   DroppedKey const& key) {
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(4, kNotOwnItems);
    String list;
    for (std::uint16_t id : key.fieldIDs) {
        I_FieldEx* field = key.table->GetFieldByIDEx(id);
        auto* storable = field ? static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
        if (!storable || storable->get_SchemaObjectID() == 0) return std::nullopt;
        fields->AddItem(field);
        list << schema.GetProperty(storable->get_SchemaObjectID(), kProp_Name) << ",";
    }
    return std::make_pair(fields, list);
}

// Whether the key's item, as the record undo left it, is the key's: one the
// transaction made and dropped again has no item then (or one it reused
// holds another), and the undo of its making takes it back. A compound
// index's item names its columns as they were named at BEGIN.
bool ItemHoldsKey(DroppedKey const& key) {
    I_Schema* schema = SchemaOf(*key.table);
    if (!schema) return false;
    if (key.compoundID != 0) {
        if (schema->GetProperty(key.compoundID, kProp_CompoundIndexName).caseCompare(key.name) != 0) return false;
        auto const columns = ColumnsOfKey(*schema, key);
        return columns && schema->GetProperty(key.compoundID, kProp_CompoundIndexItems) == columns->second;
    }
    if (schema->GetProperty(key.schemaID, kProp_ConstraintName).caseCompare(key.name) != 0 ||
        schema->GetPropertyAsLong(key.schemaID, kProp_ConstraintKind) != static_cast<long long>(key.kind))
        return false;
    return key.kind == kConstraint_Check || schema->GetPropertyAsLong(key.schemaID, kProp_ConstrFieldID) == key.fieldID;
}

}  // namespace

std::function<void()> MakeKeyAgainStep(I_DatabaseEx* db, std::optional<DroppedKey> const& dropped) {
    if (!dropped) return nullptr;
    if (!dropped->table) return [] {};
    if (dropped->foreignKey) return MakeForeignKeyAgainStep(db, *dropped->foreignKey);
    return [db, key = *dropped] {
        if (!StillInDatabase(db, *key.table) || !ItemHoldsKey(key)) return;
        smart_ptr<I_Constraint> made;
        if (key.kind == kConstraint_Check)
            made = MakeCheckAgain(key);
        else if (key.compoundID == 0)
            made = MakeOneColumnKeyAgain(key);
        else if (key.table->RestoreCompoundIndex(key.compoundID, ColumnsOfKey(*SchemaOf(*key.table), key)->first))
            // Over its columns themselves: the names its item holds may
            // still be another column's, or none, until a rename's undo.
            made = ConstraintsOf(key.table.get())->get_Constraint(key.name);
        auto* storable = made ? static_cast<I_SchemaStorable*>(made->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
        if (!storable) throw xInternalError(0x99000, "a dropped key was not made again");
        // Its item is the one the record undo put back.
        if (key.schemaID != 0) storable->put_SchemaObjectID(key.schemaID);
    };
}

std::optional<DroppedKey> DropNotingKey(I_TableEx& table, smart_ptr<I_Constraint> const& constraint) {
    std::optional<DroppedKey> dropped = NoteDroppedKey(table, constraint.get());
    EConstraintKind const kind = constraint->get_Kind();
    bool const keyed = kind == kConstraint_PrimaryKey || kind == kConstraint_Unique || kind == kConstraint_Index;
    I_FieldEx* column = keyed && constraint->get_FieldCount() == 1 ? constraint->get_FieldEx(1) : nullptr;
    ConstraintsOf(&table)->DropConstraint(constraint);
    if (column && column->get_Indexed()) column->put_Indexed(false);
    return dropped;
}

// ---- the statement

Node_AlterTable::Node_AlterTable(Node_AlterTable const& other)
    : SqlNode(other), mTableName(other.mTableName), mActions(CopyNodeList(other.mActions.get())) {}

smart_ptr<I_Node> Node_AlterTable::Clone() { return smart_ptr<I_Node>(new Node_AlterTable(*this)); }

void Node_AlterTable::Dump(I_OStream& stream) {
    print(stream, "Alter_Table");
    stream.IndentRight();
    print(stream, mTableName);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mActions->get_ItemAt(i).get()));
    stream.IndentLeft();
}

I_TableEx* Node_AlterTable::Resolve(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mTable = db ? db->get_Table(mTableName) : nullptr;
    }
    if (!mTable) throw xTableError(0x70503, mTableName);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i)
        mActions->get_ItemAt(i)->put_Table(mTable.get());
    return mTable.get();
}

// Every action is prepared against the table as the earlier actions of
// the statement leave it: a column that an earlier action drops, renames
// or changes is no longer there for a later one (0x8050b), which the
// earlier action's run would otherwise leave to fail halfway, and its name
// is free for a later ADD or rename; a column an earlier ADD makes, or a
// name an earlier rename gives, is there for a later action, which is
// prepared when it runs (its names checked now), and the name is taken
// (0x80501); a constraint an earlier action drops is gone (0x2350c) and
// its name free, one an earlier action makes is there (a drop of it is
// prepared when it runs) and its name taken (0x2350a).
void Node_AlterTable::PreprocessSql(SqlEnvironment& env) {
    Resolve(env);
    std::vector<String> gone, added, goneConstraints, addedConstraints;
    auto forget = [](std::vector<String>& names, String const& name) {
        names.erase(std::remove_if(names.begin(), names.end(), [&](String const& n) { return n.caseCompare(name) == 0; }),
                    names.end());
    };
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
        Node_AlterAction* action = mActions->get_ItemAt(i).get();
        String const column = action->get_Column();
        std::vector<String> const over = action->get_ConstraintColumns();
        bool const isAdded = (!column.isEmpty() && Node_AlterAction::Among(added, column)) ||
                             std::any_of(over.begin(), over.end(),
                                         [&](String const& name) { return Node_AlterAction::Among(added, name); });
        if (!column.isEmpty() && !isAdded && Node_AlterAction::Among(gone, column)) throw xFieldError(0x8050B, column);
        String const constraint = action->get_NeededConstraint();
        bool const isAddedConstraint = !constraint.isEmpty() && Node_AlterAction::Among(addedConstraints, constraint);
        if (!constraint.isEmpty() && !isAddedConstraint && Node_AlterAction::Among(goneConstraints, constraint))
            throw xConstraintError(0x2350C, mTableName, constraint);
        std::vector<String> const adds = action->get_AddedColumns();
        for (String const& name : adds)
            if (Node_AlterAction::Among(added, name)) throw xFieldError(0x80501, name);
        std::vector<String> const addsConstraints = action->get_AddedConstraints();
        for (String const& name : addsConstraints)
            if (Node_AlterAction::Among(addedConstraints, name)) throw xConstraintError(0x2350A, name);
        action->put_EarlierColumns(gone, added);
        action->put_EarlierConstraints(goneConstraints);
        action->put_PreparedAtRun(isAdded || isAddedConstraint);
        if (action->get_PreparedAtRun())
            action->PrepareNames(env);
        else
            action->PreprocessSql(env);
        if (action->get_RemovesColumn() && !column.isEmpty()) {
            forget(added, column);
            if (!Node_AlterAction::Among(gone, column)) gone.push_back(column);
        }
        std::vector<String> taken = adds;
        if (String const name = action->get_NewColumnName(); !name.isEmpty()) taken.push_back(name);
        for (String const& name : taken) {
            forget(gone, name);
            if (!Node_AlterAction::Among(added, name)) added.push_back(name);
        }
        for (String const& name : action->get_RemovedConstraints()) {
            forget(addedConstraints, name);
            if (!Node_AlterAction::Among(goneConstraints, name)) goneConstraints.push_back(name);
        }
        for (String const& name : addsConstraints) {
            forget(goneConstraints, name);
            addedConstraints.push_back(name);
        }
    }
}

bool Node_AlterAction::Among(std::vector<String> const& names, String const& name) {
    return std::any_of(names.begin(), names.end(), [&](String const& n) { return n.caseCompare(name) == 0; });
}

void Node_AlterAction::CheckNewColumnName(String const& oldName, String const& newName) const {
    if (newName.caseCompare(oldName) == 0) return;
    if (Among(mAddedEarlier, newName)) throw xFieldError(0x80501, newName);
    if (!Among(mGoneEarlier, newName)) CheckFieldNameIsUnique(mTable, newName);
}

void Node_AlterAction::NoteConstraintsOn(I_FieldEx const* column, bool keepForeignKeys, bool keepChecks) {
    mRemovedConstraints.clear();
    I_Constrainable* list = ConstraintsOf(mTable);
    for (std::uint16_t i = 1; column && list && i <= list->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = list->get_Constraint(i);
        if (!c || !c->get_DependOn(column) || (keepForeignKeys && c->get_Kind() == kConstraint_ForeignKey) ||
            (keepChecks && c->get_Kind() == kConstraint_Check))
            continue;
        mRemovedConstraints.push_back(c->get_Name());
    }
}

// A drop or a conversion has no Undo: a later action that refuses while
// it runs would leave it done. The copy holds the records over the stored
// columns, and each action does to it what it would do to the table (a
// column made with its default, dropped, renamed or converted; the table's
// name for the checks), trying each constraint it makes over the records
// as the earlier actions leave them; its refusal refuses the statement.
void Node_AlterTable::Rehearse(SqlEnvironment& env) {
    bool needed = false;
    bool undoable = true;
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count() && !needed; ++i) {
        Node_AlterAction* action = mActions->get_ItemAt(i).get();
        needed = !undoable && (action->get_MayRefuseAtRun() || action->get_PreparedAtRun());
        undoable = undoable && action->get_CanUndo();
    }
    if (!needed || !env.get_Database()) return;
    AlterProbe probe(env, *mTable);
    for (std::uint32_t i = 1; i <= mActions->get_Count(); ++i) mActions->get_ItemAt(i)->Rehearse(env, probe);
}

void Node_AlterTable::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    // The table may have been dropped and made again since the preparation.
    Resolve(env);
    // A read-only transaction refuses before the first action: one refused
    // half-way would leave in memory what its first steps made.
    if (I_DatabaseEx* db = env.get_Database(); db && !mTable->get_IsTemporary())
        if (smart_ptr<I_TableStorage> storage = mTable->get_Storage(); storage && storage->get_StorageType() != kStorage_RAM)
            db->CheckChangeAllowed();
    // A ROLLBACK undoes in place a statement whose every action has a step.
    Rehearse(env);
    std::uint32_t done = 0;
    try {
        for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i, ++done) {
            Node_AlterAction& action = *mActions->get_ItemAt(i);
            if (action.get_PreparedAtRun()) {
                // The table is now as the earlier actions leave it.
                action.put_EarlierColumns({}, {});
                action.put_EarlierConstraints({});
                action.PreprocessSql(env);
            }
            StSchemaUndo undo(env.get_Database());
            action.ExecuteSql(env, explain);
            TellUndo(env, action, undo);
        }
    } catch (...) {
        // The statement changes the table whole or not at all: what ran
        // before the failure is put back, the last first.
        for (std::uint32_t i = done; i >= 1; --i) {
            try {
                mActions->get_ItemAt(i)->Undo(env);
            } catch (...) {
            }
        }
        throw;
    }
    env.MarkSchemaChanged();
    // One flush for the whole statement: the journal then holds the table
    // as it was before the first action until the last one has run.
    if (I_DatabaseEx* db = env.get_Database())
        if (auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)); face && !face->get_IsReadOnly())
            face->Flush();
}

void Node_AlterTable::TellUndo(SqlEnvironment& env, Node_AlterAction const& action, StSchemaUndo& undo) const {
    I_DatabaseEx* db = env.get_Database();
    std::function<void()> step = action.get_UndoStep(db);
    if (!step) return;
    if (ChangeLog* log = undo.get_Undoable() ? LoggingChangeLogOf(db) : nullptr)
        log->NoteUndoStep(action.get_UndoStepBeforeRecords(db), true);
    undo.Made(std::move(step));
}

// ---- ADD CONSTRAINT

Node_Alter_AddConstraints::Node_Alter_AddConstraints(Node_Alter_AddConstraints const& other)
    : Node_AlterAction(other), mConstraints(CopyNodeList(other.mConstraints.get())) {}

smart_ptr<I_Node> Node_Alter_AddConstraints::Clone() { return smart_ptr<I_Node>(new Node_Alter_AddConstraints(*this)); }

void Node_Alter_AddConstraints::Dump(I_OStream& stream) {
    print(stream, "AddConstraints");
    stream.IndentRight();
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mConstraints->get_ItemAt(i).get()));
    stream.IndentLeft();
}

void Node_Alter_AddConstraints::PreprocessSql(SqlEnvironment& env) {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->put_FreeNames(mGoneConstraintsEarlier);
        c->PreprocessSql(env);
        // The columns must be the table's before anything is made.
        if (IndexColumn_List const* columns = c->get_Columns(); columns && mTable)
            MakeFieldExArray(*mTable, *columns);
    }
}

void Node_Alter_AddConstraints::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    mIndexedBefore.clear();
    mNullableBefore.clear();
    mSortIndexedBefore.clear();
    for (std::uint16_t i = 1; mTable && i <= mTable->get_FieldCount(); ++i) {
        mIndexedBefore.push_back(mTable->get_FieldEx(i)->get_Indexed());
        mNullableBefore.push_back(mTable->get_FieldEx(i)->get_Nullable());
        mSortIndexedBefore.push_back(IndexedBySortOnly(*mTable->get_FieldEx(i)));
    }
    mReferredBefore.clear();
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        if (I_TableEx* referred = mConstraints->get_ItemAt(i)->get_RefTable(); referred && referred != mTable)
            mReferredBefore.push_back({smart_ptr<I_TableEx>(referred), IndexedFields(*referred)});
    std::vector<String> const before = ConstraintNames(mTable);
    std::vector<String> const linksBefore = LinkNames(mTable);
    try {
        for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
            Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
            c->put_Table(mTable);
            c->ExecuteSql(env, explain);
        }
    } catch (...) {
        // A later constraint of the same ADD refused: those made before it
        // go as well, the statement's undo leaving this action out.
        NoteMade(before, linksBefore);
        try {
            Undo(env);
        } catch (...) {
        }
        throw;
    }
    NoteMade(before, linksBefore);
}

void Node_Alter_AddConstraints::NoteMade(std::vector<String> const& before, std::vector<String> const& linksBefore) {
    auto newNames = [](std::vector<String> const& now, std::vector<String> const& old) {
        std::vector<String> made;
        for (String const& name : now)
            if (std::none_of(old.begin(), old.end(), [&](String const& b) { return b.caseCompare(name) == 0; }))
                made.push_back(name);
        return made;
    };
    mMadeConstraints = newNames(ConstraintNames(mTable), before);
    mMadeLinks = newNames(LinkNames(mTable), linksBefore);
    mMadeNotNull = false;
    for (std::uint16_t i = 1; mTable && i <= mTable->get_FieldCount() && i <= mNullableBefore.size(); ++i)
        if (mNullableBefore[i - 1u] && !mTable->get_FieldEx(i)->get_Nullable()) mMadeNotNull = true;
}

std::vector<String> Node_Alter_AddConstraints::get_ConstraintColumns() const {
    std::vector<String> names;
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        if (IndexColumn_List const* columns = mConstraints->get_ItemAt(i)->get_Columns(); columns && columns->get_Names())
            for (std::uint32_t k = 1; k <= columns->get_Names()->get_Count(); ++k)
                names.push_back(*columns->get_Names()->get_ItemAt(k));
    return names;
}

// Over a column an earlier action makes or renames: the names the
// constraints take.
void Node_Alter_AddConstraints::PrepareNames(SqlEnvironment&) {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->put_FreeNames(mGoneConstraintsEarlier);
        c->IsConstraintNameUnique();
    }
}

std::vector<String> Node_Alter_AddConstraints::get_AddedConstraints() const {
    std::vector<String> names;
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        if (String const& name = mConstraints->get_ItemAt(i)->get_Name(); !name.isEmpty()) names.push_back(name);
    return names;
}

void Node_Alter_AddConstraints::Rehearse(SqlEnvironment& env, AlterProbe& probe) {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        probe.TryConstraint(env, *mConstraints->get_ItemAt(i));
}

// What the action made goes, by name; a column a primary key made NOT
// NULL takes NULLs again once the key is gone, and one whose sort's index
// gave way to an index made gets it back.
void Node_Alter_AddConstraints::Undo(SqlEnvironment& env) {
    if (!mTable) return;
    TakeBackConstraints(*mTable, mMadeConstraints, mIndexedBefore);
    TakeBackLinks(env.get_Database(), *mTable, mMadeLinks, mReferredBefore);
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount() && i <= mNullableBefore.size(); ++i) {
        I_FieldEx* f = mTable->get_FieldEx(i);
        if (mMadeNotNull && mNullableBefore[i - 1u] && !f->get_Nullable()) f->put_Nullable(true);
        if (mSortIndexedBefore[i - 1u] && !f->get_Indexed()) f->put_ForceIndexed(true);
    }
}

std::function<void()> Node_Alter_AddConstraints::get_UndoStep(I_DatabaseEx* db) const {
    if (!mTable) return nullptr;
    // The step before the records took it all back.
    if (mMadeNotNull) return [] {};
    smart_ptr<I_TableEx> table(mTable);
    return [db, table, made = mMadeConstraints, indexed = mIndexedBefore, links = mMadeLinks,
            referred = mReferredBefore] {
        if (!StillInDatabase(db, *table)) return;
        TakeBackConstraints(*table, made, indexed);
        TakeBackLinks(db, *table, links, referred);
    };
}

// The key goes before the records come back, and its columns take NULLs
// again, so that the NULLs the records put back stay NULL.
std::function<void()> Node_Alter_AddConstraints::get_UndoStepBeforeRecords(I_DatabaseEx* db) const {
    if (!mTable || !mMadeNotNull) return nullptr;
    smart_ptr<I_TableEx> table(mTable);
    return [db, table, made = mMadeConstraints, indexed = mIndexedBefore, links = mMadeLinks,
            referred = mReferredBefore, nullable = mNullableBefore] {
        // An old table dropped inside is listed again only after the
        // records, but is in use again before them: its key goes first all
        // the same. One made inside and dropped went for good.
        if (!StillInDatabase(db, *table) && !InUse(*table)) return;
        TakeBackConstraints(*table, made, indexed);
        TakeBackLinks(db, *table, links, referred);
        for (std::uint16_t i = 1; i <= table->get_FieldCount() && i <= nullable.size(); ++i)
            if (I_FieldEx* f = table->get_FieldEx(i); nullable[i - 1u] && !f->get_Nullable()) f->put_Nullable(true);
    };
}

// ---- DROP INDEX

smart_ptr<I_Node> Node_Alter_DropIndex::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropIndex(*this)); }

void Node_Alter_DropIndex::Dump(I_OStream& stream) {
    print(stream, "Drop Index");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

namespace {

// The unique or index constraint of the name, or the compound index of
// the name, of this table only.
smart_ptr<I_Constraint> IndexConstraint(I_TableEx& table, String const& name) {
    I_Constrainable* constraints = ConstraintsOf(&table);
    for (std::uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = constraints->get_Constraint(i);
        if (!c || (c->get_Kind() != kConstraint_Unique && c->get_Kind() != kConstraint_Index)) continue;
        if (c->get_Name().caseCompare(name) == 0) return c;
    }
    return nullptr;
}

}  // namespace

void Node_Alter_DropIndex::PreprocessSql(SqlEnvironment&) {
    if (!mTable) throw xInternalError(0x99000, "DROP INDEX without a table");
    mRemovedConstraints.assign(1, mName);
    smart_ptr<I_Constraint> c = IndexConstraint(*mTable, mName);
    I_Index const* compound = c ? nullptr : CompoundIndex(*mTable, mName);
    if (!c && !compound) throw xIndexError(0x83507, mName);
    RefuseAKeyOthersReferTo(c.get(), compound);
}

void Node_Alter_DropIndex::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "DROP INDEX without a table");
    mDropped.reset();
    if (smart_ptr<I_Constraint> c = IndexConstraint(*mTable, mName)) {
        mDropped = DropNotingKey(*mTable, c);
    } else if (I_Index* index = CompoundIndex(*mTable, mName)) {
        mTable->DropCompoundIndex(index);
    } else {
        throw xIndexError(0x83507, mName);
    }
    env.MarkSchemaChanged();
}

// ---- DROP PRIMARY KEY

smart_ptr<I_Node> Node_Alter_DropPrimary::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropPrimary(*this)); }

void Node_Alter_DropPrimary::Dump(I_OStream& stream) { print(stream, "drop primary key"); }

void Node_Alter_DropPrimary::PreprocessSql(SqlEnvironment&) {
    mRemovedConstraints.clear();
    if (smart_ptr<I_Constraint> key = mTable ? mTable->get_PrimaryKey() : nullptr) {
        RefuseAKeyOthersReferTo(key.get());
        mRemovedConstraints.push_back(key->get_Name());
    }
}

// The kernel drops the key's index with the constraint, and only once it
// has accepted the drop: a refused drop keeps the key whole.
void Node_Alter_DropPrimary::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "DROP PRIMARY KEY without a table");
    mDropped.reset();
    smart_ptr<I_Constraint> key = mTable->get_PrimaryKey();
    mDropped = key ? DropNotingKey(*mTable, key) : NoteDroppedKey(*mTable, nullptr);
    env.MarkSchemaChanged();
}

// ---- DROP CONSTRAINT

smart_ptr<I_Node> Node_Alter_DropConstraint::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropConstraint(*this)); }

void Node_Alter_DropConstraint::Dump(I_OStream& stream) {
    print(stream, "Drop Constraint");
    stream.IndentRight();
    print(stream, mName);
    print(stream, static_cast<int>(mIfExists));
    stream.IndentLeft();
}

namespace {

smart_ptr<I_Constraint> NamedConstraint(I_TableEx* table, String const& name) {
    I_Constrainable* list = ConstraintsOf(table);
    for (std::uint16_t i = 1; list && i <= list->get_ConstraintCount(); ++i)
        if (smart_ptr<I_Constraint> c = list->get_Constraint(i); c && c->get_Name().caseCompare(name) == 0) return c;
    return nullptr;
}

}  // namespace

void Node_Alter_DropConstraint::PreprocessSql(SqlEnvironment&) {
    if (!mTable) throw xInternalError(0x99000, "DROP CONSTRAINT without a table");
    mRemovedConstraints.assign(1, mName);
    smart_ptr<I_Constraint> c = NamedConstraint(mTable, mName);
    if (!mIfExists && !c) throw xConstraintError(0x2350C, mTable->get_Name(), mName);
    RefuseAKeyOthersReferTo(c.get());
}

void Node_Alter_DropConstraint::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "DROP CONSTRAINT without a table");
    mDropped.reset();
    smart_ptr<I_Constraint> c = NamedConstraint(mTable, mName);
    if (!c) {
        if (!mIfExists) throw xConstraintError(0x2350C, mTable->get_Name(), mName);
        mDropped = DroppedKey{};
        return;
    }
    mDropped = DropNotingKey(*mTable, c);
    env.MarkSchemaChanged();
}

// ---- RENAME

smart_ptr<I_Node> Node_Alter_Rename::Clone() { return smart_ptr<I_Node>(new Node_Alter_Rename(*this)); }

void Node_Alter_Rename::Dump(I_OStream& stream) {
    print(stream, "Rename");
    stream.IndentRight();
    print(stream, mNewName);
    stream.IndentLeft();
}

void Node_Alter_Rename::PreprocessSql(SqlEnvironment& env) {
    if (mNewName.isEmpty()) throw xTableError(0x70502, mNewName);
    CheckTableNameIsUnique(env.get_Database(), mNewName);
    // A statement names a table or a view, never a name both hold: the
    // table would be out of every statement's reach, as CREATE TABLE says.
    if (I_DatabaseEx* db = env.get_Database()) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        if (db->get_View(mNewName)) throw xDBError(0x51508, mNewName);
    }
}

void Node_Alter_Rename::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "RENAME without a table");
    mOldName = mTable->get_Name();
    // The name goes into the texts of its checks and triggers too (the
    // kernel's hook).
    mTable->put_Name(mNewName);
    env.MarkSchemaChanged();
}

void Node_Alter_Rename::Rehearse(SqlEnvironment&, AlterProbe& probe) { probe.put_TableName(mNewName); }

void Node_Alter_Rename::Undo(SqlEnvironment&) {
    if (!mTable || mOldName.isEmpty()) return;
    mTable->put_Name(mOldName);
}

std::function<void()> Node_Alter_Rename::get_UndoStep(I_DatabaseEx* db) const {
    if (!mTable || mOldName.isEmpty()) return nullptr;
    smart_ptr<I_TableEx> table(mTable);
    return [db, table, old = mOldName] {
        if (StillInDatabase(db, *table)) table->put_Name(old);
    };
}

}  // namespace orx::zsql
