#include "sql/definition/node_alter_change_modify.h"

#include <string_view>
#include <utility>
#include <vector>

#include "expressions/dump_helpers.h"
#include "kernel/objects/value_fit.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "kernel/process/process_settings.h"
#include "links/i_link_on_values.h"
#include "links/link_factory.h"
#include "database/i_database_ex.h"
#include "schema/constraints/i_check_text.h"
#include "schema/i_constraint.h"
#include "sql/definition/alter_probe.h"
#include "sql/definition/copy_refusal.h"
#include "sql/definition/column_rename_in_text.h"
#include "sql/definition/node_references.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/sql_environment.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/constraints/one_field_foreign_keys.h"
#include "tables/table.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/strings/type_names.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_category.h"
#include "values/exact_number.h"

namespace orx::zsql {

namespace {

I_FieldEx* QuietField(I_TableEx const& table, String const& name) {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return table.get_Field(name);
}

bool IsBlobKept(std::uint32_t type) {
    return type == kTypeBLOB || type == kTypePicture || type == kTypeObjectPtr || type == kTypeArray ||
           type == kTypeVariant;
}

bool IsNumber(std::uint32_t type) {
    return (type >= kTypeBoolean && type <= kTypeDouble) || type == kTypeDouble2 || type == kTypeMoney;
}

bool IsDateOrTime(std::uint32_t type) { return type >= kTypeDate && type <= kTypeDateTime; }

// The number a value holds, exactly: a long double holds every 64-bit
// integer of either sign and every double.
long double ExactNumber(I_Value const& value, std::uint32_t type) {
    bool const isUnsigned = type == kTypeByte || type == kTypeUShort || type == kTypeUMedium || type == kTypeULong ||
                            type == kTypeULLong;
    if (isUnsigned) return static_cast<long double>(value.get_ULLong());
    if (IsIntegerFieldType(type)) return static_cast<long double>(value.get_LLong());
    return static_cast<long double>(value.get_Double());
}

// Puts the setting back when the statement ends, also by an exception.
struct StPointerSetting {
    bool saved = gOnChangeTypeZeroedObjectPtr.load();
    bool changed = false;
    void Off() {
        changed = true;
        gOnChangeTypeZeroedObjectPtr = false;
    }
    ~StPointerSetting() {
        if (changed) gOnChangeTypeZeroedObjectPtr = saved;
    }
};

}  // namespace

Node_Alter_Change_Modify::Node_Alter_Change_Modify(Node_Alter_Change_Modify const& other)
    : Node_AlterAction(other),
      mOldName(other.mOldName),
      mDefinition(CopyNode(other.mDefinition.get())),
      mConstraints(CopyNodeList(other.mConstraints.get())) {}

smart_ptr<I_Node> Node_Alter_Change_Modify::Clone() { return smart_ptr<I_Node>(new Node_Alter_Change_Modify(*this)); }

void Node_Alter_Change_Modify::Dump(I_OStream& stream) {
    print(stream, "Alter_Change_Or_Modify");
    stream.IndentRight();
    print(stream, mOldName);
    print(stream, smart_ptr<I_Node>(mDefinition.get()));
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mConstraints->get_ItemAt(i).get()));
    stream.IndentLeft();
}

String Node_Alter_Change_Modify::GetOldConstraintName(EConstraintKind kind, std::uint16_t n) const {
    auto* list = mTable ? static_cast<I_Constrainable*>(mTable->QueryInterface(I_Constrainable::kIID)) : nullptr;
    std::uint16_t seen = 0;
    for (std::uint16_t i = 1; list && mOldColumn && i <= list->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = list->get_Constraint(i);
        if (!c || c->get_FieldCount() != 1 || c->get_FieldEx(1) != mOldColumn.get() || c->get_Kind() != kind) continue;
        if (++seen == n) return c->get_Name();
    }
    return String();
}

bool Node_Alter_Change_Modify::WillTargetBeChanged() const {
    if (!mDefinition || mDefinition->get_TypeCode() != kTypeObjectPtr) return true;
    auto* pointer = mOldColumn ? static_cast<I_FldObjectPtr*>(mOldColumn->QueryInterface(I_FldObjectPtr::kIID)) : nullptr;
    I_TableEx* target = pointer ? pointer->get_Target() : nullptr;
    if (!target) return true;
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        if (mConstraints->get_ItemAt(i)->get_RefTable() == target) return false;
    return true;
}

void Node_Alter_Change_Modify::PreprocessSql(SqlEnvironment& env) {
    if (!mTable || !mDefinition) throw xInternalError(0x99000, "CHANGE or MODIFY without a table");
    mOldColumn = QuietField(*mTable, mOldName);
    if (!mOldColumn) throw xFieldError(0x8050B, mOldName);
    // The conversion drops the column's constraints but its foreign keys;
    // its checks are made again over the new column (ExecuteSql).
    NoteConstraintsOn(mOldColumn.get(), true, true);
    PrepareNames(env);
    mKindCounts.fill(0);
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->put_TableName(mTable->get_Name());
        c->put_FreeNames(mGoneConstraintsEarlier);
        c->PreprocessSql_ForAlter(env);
        std::uint32_t const kind = c->get_Kind();
        if (kind >= mKindCounts.size()) continue;
        std::uint16_t const n = ++mKindCounts[kind];
        if (c->get_Name().isEmpty()) c->put_Name(GetOldConstraintName(static_cast<EConstraintKind>(kind), n));
    }
    CheckValuesFit(env, *mTable, *mOldColumn);
    CheckConstraintsHold(env);
}

// The new name, and the definition's type, which a rehearsal over a
// column an earlier action makes needs.
void Node_Alter_Change_Modify::PrepareNames(SqlEnvironment& env) {
    if (!mDefinition) return;
    CheckNewColumnName(mOldName, mDefinition->mName);
    mDefinition->put_Table(mTable);
    mDefinition->PreprocessSql(env);
}

namespace {

// Whether a text put into a shorter text column lost only spaces past its
// length: a statement storing it cuts them too (INSERT, UPDATE).
bool IsTextCutBySpaces(I_Value const& text, I_Value const& cut) {
    if (text.get_Category() != vcStringType || cut.get_Category() != vcStringType || cut.get_IsNull()) return false;
    String const whole = text.get_String(), kept = cut.get_String();
    std::u16string_view const w(whole.c_str(), static_cast<std::size_t>(whole.length()));
    std::u16string_view const k(kept.c_str(), static_cast<std::size_t>(kept.length()));
    return w.size() > k.size() && w.substr(0, k.size()) == k && FitsLengthCuttingSpaces(w, static_cast<std::uint32_t>(k.size()));
}

}  // namespace

// Each value goes into a column of the new type made apart (in memory)
// and comes back into the old type: a value that does not come back the
// same would be changed or lost by the conversion. Pointers, BLOBs and
// arrays are carried by the conversion's own rules and not looked at.
// The new default goes into that column too: the conversion puts it
// only once the column is converted, and one it refused would leave the
// statement refused over a converted column.
void Node_Alter_Change_Modify::CheckValuesFit(SqlEnvironment& env, I_TableEx& table, I_FieldEx& oldColumn) {
    std::uint32_t const type = mDefinition->get_TypeCode();
    std::uint32_t const oldType = oldColumn.get_Type();
    if ((type & ~1u) == kTypeRecID) return;
    bool const triesValues = table.get_RecordCount() != 0 && !IsBlobKept(type) && !IsBlobKept(oldType);
    // A foreign key over the column alone goes on over the new one, whose
    // values its key must compare as its own.
    std::vector<I_FieldEx const*> keys;
    for (I_LinkOnValues* onValues : OneFieldForeignKeysOver(table, oldColumn))
        if (I_FieldEx const* key = onValues->get_PrimaryKeyField(1)) keys.push_back(key);
    if (!triesValues && !mDefinition->mDefault && keys.empty()) return;
    I_DatabaseEx* db = env.get_Database();
    if (!db) return;
    smart_ptr<I_TableEx> probe = CreateResultTable(*db, std::vector<ResultColumn>{});
    struct StDrop {
        smart_ptr<I_TableEx>& table;
        ~StDrop() { DropResultTable(table); }
    } drop{probe};
    smart_ptr<PropertyContainer> props = mDefinition->GetProperties(env);
    // Under the column's new name: a refusal names the column.
    String const name = mDefinition->mName.isEmpty() ? oldColumn.get_Name() : mDefinition->mName;
    smart_ptr<I_FieldEx> column =
        probe->CreateField(name, type, kFieldNullable, smart_ptr<I_PropertyContainer>(props.get()));
    if (!column) return;
    try {
        mDefinition->DefaultValueFor(*column);
    } catch (xException const& e) {
        RefuseNamingTable(e, probe->get_Name(), table.get_Name());
    }
    for (I_FieldEx const* key : keys) {
        CheckFieldKindsForLink(*key, *column);
        // A number narrower than its key keeps the values it holds (each
        // was tried above); a text shorter than its key would be cut.
        if (column->get_Value()->get_Category() == vcStringType) CheckFieldLengthForLink(*key, *column);
    }
    if (!triesValues) return;
    bool const notNull = (mDefinition->GetFlags() & kFieldNullable) == 0;
    smart_ptr<I_Value> value = oldColumn.get_Value()->Clone(false);
    smart_ptr<I_Value> back = oldColumn.get_Value()->Clone(false);
    smart_ptr<I_Value> holder = column->get_Value()->Clone(false);
    smart_ptr<BitSet> records = table.SelectAllRecords();
    for (RecID id = records ? records->FindFirst() : 0; id != 0; id = records->FindNext(id)) {
        oldColumn.ReadValue(id, value.get());
        if (value->get_IsNull()) {
            if (notNull) throw xValueError(0x62509, String("NULL"), TypeCode2String(type));
            continue;
        }
        // A number is no date or time, nor the other way round, even where
        // the stored forms would carry one into the other unchanged (an
        // integer into a day number): SQL has no such conversion.
        if ((IsNumber(oldType) && IsDateOrTime(type)) || (IsDateOrTime(oldType) && IsNumber(type)))
            throw xValueError(0x62509, value->get_String(), TypeCode2String(type));
        holder->Assign(*value);
        if (IsTextCutBySpaces(*value, *holder)) continue;
        back->Assign(*holder);
        // A number that wraps (between signed and unsigned) or is rounded
        // or cut to the new range can come back as itself: the two numbers
        // themselves are compared too.
        if (holder->get_IsNull() || back->Compare(*value) != 0 ||
            (IsNumber(oldType) && IsNumber(type) && ExactNumber(*value, oldType) != ExactNumber(*holder, type)))
            throw xValueError(0x62509, value->get_String(), TypeCode2String(type));
    }
}

namespace {

// A compound index over the column, which the conversion drops with the
// column's other keys and which is made again over the new column.
struct KeptCompound {
    String name;
    std::vector<String> columns;  // the converted column under its old name
    bool unique;
};

std::vector<KeptCompound> CompoundsOver(I_TableEx& table, I_FieldEx const* column) {
    std::vector<KeptCompound> kept;
    for (std::uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i) {
        I_Index* index = table.get_CompoundIndex(i);
        if (!index || !index->get_DependOn(column)) continue;
        KeptCompound k{index->get_Name(), {}, index->get_IsUnique()};
        for (std::uint32_t f = 1; f <= index->get_FieldCount(); ++f)
            if (I_FieldEx* part = index->get_FieldEx(f)) k.columns.push_back(part->get_Name());
        kept.push_back(std::move(k));
    }
    return kept;
}

// The table's fields of the names, in order, the column oldName by newName.
smart_ptr<ArrayOfPtrs<I_FieldEx*>> FieldsNamed(I_TableEx& table, std::vector<String> const& names,
                                               String const& oldName, String const& newName) {
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields(
        new ArrayOfPtrs<I_FieldEx*>(static_cast<std::uint32_t>(names.empty() ? 1 : names.size()), kNotOwnItems));
    for (String const& name : names) {
        String const& now = name.caseCompare(oldName) == 0 ? newName : name;
        I_FieldEx* field = QuietField(table, now);
        if (!field) throw xFieldError(0x8050B, now);
        fields->AddItem(field);
    }
    return fields;
}

// The compound index made on the copy, under a name of the copy's.
void TryCompound(AlterProbe& probe, KeptCompound const& kept, String const& oldName, String const& newName) {
    I_TableEx& copy = probe.get_Table();
    String name = copy.get_Name();
    name << "_key";
    copy.CreateCompoundIndex(name, FieldsNamed(copy, kept.columns, oldName, newName), kept.unique);
}

// Each value of the copy's converted column that is not NULL, in its new
// type.
template <class Visit>
void ForEachConverted(AlterProbe& probe, Visit visit) {
    I_FieldEx* column = probe.get_Converted();
    if (!column) return;
    smart_ptr<BitSet> records = probe.get_Table().SelectAllRecords();
    smart_ptr<I_Value> value = column->get_Value()->Clone(false);
    for (RecID id = records ? records->FindFirst() : 0; id != 0; id = records->FindNext(id)) {
        column->ReadValue(id, value.get());
        if (!value->get_IsNull()) visit(smart_ptr<I_Value const>(value.get()));
    }
}

// Whether a foreign key can be made to the table: it has a one-column
// primary or unique key.
bool HasOneColumnKey(I_TableEx& table) {
    auto* list = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
    for (std::uint16_t i = 1; list && i <= list->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = list->get_Constraint(i);
        if (c && c->get_FieldCount() == 1 &&
            (c->get_Kind() == kConstraint_PrimaryKey || c->get_Kind() == kConstraint_Unique))
            return true;
    }
    return false;
}

}  // namespace

void Node_Alter_Change_Modify::CheckConstraintsHold(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    auto* list = static_cast<I_Constrainable*>(mTable->QueryInterface(I_Constrainable::kIID));
    if (!db || !list || mTable->get_RecordCount() == 0) return;
    bool const caseSensitive = db->get_IdentsCaseSensitive();
    String const newName = mDefinition->mName;
    String const tableName = mTable->get_Name();
    bool const renamed = newName != mOldName;
    auto writesOwn = [this](String const& name) {
        for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
            if (mConstraints->get_ItemAt(i)->get_Name().caseCompare(name) == 0) return true;
        return false;
    };
    // The checks over the column, made again over the new one.
    for (std::uint16_t i = 1; i <= list->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = list->get_Constraint(i);
        if (!c || c->get_Kind() != kConstraint_Check || !c->get_DependOn(mOldColumn.get()) || writesOwn(c->get_Name()))
            continue;
        auto const* check = dynamic_cast<I_CheckText const*>(c.get());
        if (!check) continue;
        AlterProbe probe(env, *mTable, [&c](I_FieldEx* f) { return c->get_DependOn(f); }, mOldColumn.get(),
                         mDefinition.get());
        String const text = renamed ? RenameColumnInText(check->get_Text(), mOldName, newName, caseSensitive)
                                    : check->get_Text();
        probe.TryCheck(c->get_Name(), text, caseSensitive);
    }
    // The checks and unique keys the new definition writes.
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        auto* check = dynamic_cast<Node_Tbl_Constraint_Check*>(c);
        auto* keyed = dynamic_cast<Node_Tbl_Constraint_Keyed*>(c);
        bool const key = keyed && (c->get_Kind() == kConstraint_Unique || c->get_Kind() == kConstraint_PrimaryKey) &&
                         keyed->get_ColumnCount() == 1;
        if (!check && !key) continue;
        I_FieldEx* const column = mOldColumn.get();
        AlterProbe probe(env, *mTable, [check, column](I_FieldEx* f) { return check || f == column; }, column,
                         mDefinition.get());
        if (check)
            probe.TryCheck(c->get_Name(), check->get_Text(), caseSensitive);
        else
            probe.TryUnique(c->get_Name());
    }
    // The compound indexes over the column, made again over the new one.
    for (KeptCompound const& kept : CompoundsOver(*mTable, mOldColumn.get())) {
        // A BLOB's value is its chain's number, which no key can order.
        std::uint32_t const type = mDefinition->get_TypeCode();
        if (type == kTypeBLOB || type == kTypePicture) throw xFieldError(0x80508, String(tableName) << "." << newName);
        std::vector<String> const& columns = kept.columns;
        AlterProbe probe(
            env, *mTable,
            [&columns](I_FieldEx* f) {
                for (String const& name : columns)
                    if (name.caseCompare(f->get_Name()) == 0) return true;
                return false;
            },
            mOldColumn.get(), mDefinition.get());
        try {
            TryCompound(probe, kept, mOldName, newName);
        } catch (xException const& e) {
            // A refusal names the table, not the copy.
            if (std::uint32_t const code = e.get_ErrorCode(); code == 0x23503 || code == 0x23508)
                throw xConstraintError(code, String(tableName) << "." << newName, kept.name);
            throw;
        }
    }
    // The foreign keys the new definition writes: the referenced table has
    // a key to refer to, and every converted value names one of its
    // records. (A pointer column gets a target instead of a key.)
    if (mDefinition->get_TypeCode() == kTypeObjectPtr) return;
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        auto* reference = dynamic_cast<Node_Tbl_Constraint_Reference*>(mConstraints->get_ItemAt(i).get());
        Node_Tbl_References_Specification* spec = reference ? reference->get_Spec() : nullptr;
        if (!spec || !spec->mTarget || !spec->mColumns || spec->mColumns->get_Count() != 1) continue;
        smart_ptr<I_TableEx> referenced = spec->FindReferenced(env);
        if (!referenced) throw xTableError(0x70503, spec->mTarget->mTable);
        I_FieldEx* const key = spec->ReferencedKey(*referenced);
        String const name = reference->get_Name();
        if (!HasOneColumnKey(*referenced)) throw xConstraintError(0x23508, referenced->get_Name(), name);
        I_FieldEx* const column = mOldColumn.get();
        // A column that refers to itself names its own records.
        if (key == column) continue;
        AlterProbe probe(env, *mTable, [column](I_FieldEx* f) { return f == column; }, column, mDefinition.get());
        ForEachConverted(probe, [&](smart_ptr<I_Value const> const& value) {
            if (EqualsNothing(*value) || !key->ValueExists(value, nullptr, nullptr))
                throw xConstraintError(0x23502, tableName, name);
        });
    }
}

void Node_Alter_Change_Modify::Rehearse(SqlEnvironment& env, AlterProbe& probe) {
    if (!mDefinition) return;
    // Over a column an earlier action makes or renames, whose values the
    // preparation could not see: they are the copy's.
    if (I_FieldEx* column = get_PreparedAtRun() ? probe.get_Column(mOldName) : nullptr)
        CheckValuesFit(env, probe.get_Table(), *column);
    probe.ConvertColumn(env, mOldName, *mDefinition);
}

void Node_Alter_Change_Modify::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mTable || !mDefinition) throw xInternalError(0x99000, "CHANGE or MODIFY without a table");
    auto* table = dynamic_cast<Table*>(mTable);
    if (!table) throw xFeatureError(0xA000, "CHANGE or MODIFY of this kind of table");
    mOldColumn = QuietField(*mTable, mOldName);
    if (!mOldColumn) throw xFieldError(0x8050B, mOldName);
    StPointerSetting setting;
    if (setting.saved && !WillTargetBeChanged()) setting.Off();
    mDefinition->put_Table(mTable);
    GivePointerTargets(mConstraints.get(), [this](String const& name) -> Node_FieldDef* {
        return mDefinition->mName.caseCompare(name) == 0 ? mDefinition.get() : nullptr;
    });
    // The checks over the column, which the conversion drops with the
    // column's other constraints: name, text and whether temporary.
    struct KeptCheck {
        String name;
        String text;
        bool temporary;
    };
    std::vector<KeptCheck> checks;
    if (auto* list = static_cast<I_Constrainable*>(mTable->QueryInterface(I_Constrainable::kIID)))
        for (std::uint16_t i = 1; i <= list->get_ConstraintCount(); ++i)
            if (smart_ptr<I_Constraint> c = list->get_Constraint(i);
                c && c->get_Kind() == kConstraint_Check && c->get_DependOn(mOldColumn.get()))
                if (auto const* check = dynamic_cast<I_CheckText const*>(c.get()))
                    checks.push_back({c->get_Name(), check->get_Text(), c->get_IsTemporary()});
    std::vector<KeptCompound> const compounds = CompoundsOver(*mTable, mOldColumn.get());
    smart_ptr<PropertyContainer> props = mDefinition->GetProperties(env);
    smart_ptr<I_FieldEx> fresh = table->ConvertField(mOldColumn, mDefinition->get_TypeCode(), mDefinition->GetFlags(),
                                                     smart_ptr<I_PropertyContainer>(props.get()));
    mOldColumn = nullptr;
    if (!fresh) throw xFieldError(0x80511, mOldName);
    // The name changes once the conversion has been taken: a refused
    // conversion leaves the column under its old name.
    String const oldName = fresh->get_Name();
    bool const renamed = oldName != mDefinition->mName;
    if (renamed) fresh->put_Name(mDefinition->mName);
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->ExecuteSql(env, explain);
    }
    // The compound indexes come back over the new column, under their
    // names (tried on the converted values in preparation).
    for (KeptCompound const& kept : compounds) {
        if (!mTable->get_IsConstraintNameUnique(kept.name)) continue;
        mTable->CreateCompoundIndex(kept.name, FieldsNamed(*mTable, kept.columns, oldName, mDefinition->mName),
                                    kept.unique);
    }
    // The old checks come back over the new column, under their names,
    // but for a name the new definition gave one of its own constraints.
    I_DatabaseEx* db = mTable->get_DatabaseEx();
    bool const caseSensitive = db && db->get_IdentsCaseSensitive();
    for (KeptCheck const& kept : checks) {
        if (!mTable->get_IsConstraintNameUnique(kept.name)) continue;
        smart_ptr<PropertyContainer> text(new PropertyContainer);
        text->Add(new Prop_MethodSql(renamed ? RenameColumnInText(kept.text, oldName, mDefinition->mName, caseSensitive)
                                             : kept.text));
        mTable->CreateConstraint(kept.name, kConstraint_Check, kept.temporary,
                                 smart_ptr<I_PropertyContainer const>(text.get()));
    }
    mDefinition->SetDefaultValue(*fresh);
    env.mAffectedCount = mTable->get_RecordCount();
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
