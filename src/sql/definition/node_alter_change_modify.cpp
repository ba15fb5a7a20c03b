#include "sql/definition/node_alter_change_modify.h"

#include <utility>
#include <vector>

#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "kernel/process/process_settings.h"
#include "database/i_database_ex.h"
#include "schema/i_check_text.h"
#include "schema/i_constraint.h"
#include "sql/definition/column_rename_in_text.h"
#include "sql/definition/node_references.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/sql_environment.h"
#include "tables/i_constrainable.h"
#include "tables/table.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/strings/type_names.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"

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
    if (mDefinition->mName.caseCompare(mOldName) != 0) CheckFieldNameIsUnique(mTable, mDefinition->mName);
    mDefinition->put_Table(mTable);
    mDefinition->PreprocessSql(env);
    mKindCounts.fill(0);
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->put_TableName(mTable->get_Name());
        c->PreprocessSql_ForAlter(env);
        std::uint32_t const kind = c->get_Kind();
        if (kind >= mKindCounts.size()) continue;
        std::uint16_t const n = ++mKindCounts[kind];
        if (c->get_Name().isEmpty()) c->put_Name(GetOldConstraintName(static_cast<EConstraintKind>(kind), n));
    }
    CheckValuesFit(env);
    CheckKeptChecksHold(env);
}

// Each value goes into a column of the new type made apart (in memory)
// and comes back into the old type: a value that does not come back the
// same would be changed or lost by the conversion. Pointers, BLOBs and
// arrays are carried by the conversion's own rules and not looked at.
void Node_Alter_Change_Modify::CheckValuesFit(SqlEnvironment& env) {
    std::uint32_t const type = mDefinition->get_TypeCode();
    std::uint32_t const oldType = mOldColumn->get_Type();
    if (mTable->get_RecordCount() == 0 || IsBlobKept(type) || IsBlobKept(oldType) || (type & ~1u) == kTypeRecID)
        return;
    I_DatabaseEx* db = env.get_Database();
    if (!db) return;
    smart_ptr<I_TableEx> probe = CreateResultTable(*db, std::vector<ResultColumn>{});
    struct StDrop {
        smart_ptr<I_TableEx>& table;
        ~StDrop() { DropResultTable(table); }
    } drop{probe};
    smart_ptr<PropertyContainer> props = mDefinition->GetProperties(env);
    smart_ptr<I_FieldEx> column = probe->CreateField(String("v"), type, kFieldNullable,
                                                     smart_ptr<I_PropertyContainer>(props.get()));
    if (!column) return;
    bool const notNull = (mDefinition->GetFlags() & kFieldNullable) == 0;
    smart_ptr<I_Value> value = mOldColumn->get_Value()->Clone(false);
    smart_ptr<I_Value> back = mOldColumn->get_Value()->Clone(false);
    smart_ptr<I_Value> holder = column->get_Value()->Clone(false);
    smart_ptr<BitSet> records = mTable->SelectAllRecords();
    for (RecID id = records ? records->FindFirst() : 0; id != 0; id = records->FindNext(id)) {
        mOldColumn->ReadValue(id, value.get());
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
        back->Assign(*holder);
        if (holder->get_IsNull() || back->Compare(*value) != 0)
            throw xValueError(0x62509, value->get_String(), TypeCode2String(type));
    }
}

void Node_Alter_Change_Modify::CheckKeptChecksHold(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    auto* list = static_cast<I_Constrainable*>(mTable->QueryInterface(I_Constrainable::kIID));
    if (!db || !list || mTable->get_RecordCount() == 0) return;
    bool const caseSensitive = db->get_IdentsCaseSensitive();
    String const newName = mDefinition->mName;
    bool const renamed = newName != mOldName;
    auto writesOwn = [this](String const& name) {
        for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
            if (mConstraints->get_ItemAt(i)->get_Name().caseCompare(name) == 0) return true;
        return false;
    };
    for (std::uint16_t i = 1; i <= list->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = list->get_Constraint(i);
        if (!c || c->get_Kind() != kConstraint_Check || !c->get_DependOn(mOldColumn.get()) || writesOwn(c->get_Name()))
            continue;
        auto const* check = dynamic_cast<I_CheckText const*>(c.get());
        if (!check) continue;
        // The columns the check reads, the converted one in its new type
        // and under its new name.
        smart_ptr<I_TableEx> probe = CreateResultTable(*db, std::vector<ResultColumn>{});
        struct StDrop {
            smart_ptr<I_TableEx>& table;
            ~StDrop() { DropResultTable(table); }
        } drop{probe};
        std::vector<std::pair<I_FieldEx*, I_FieldEx*>> copies;  // table's field, probe's field
        for (std::uint16_t f = 1; f <= mTable->get_FieldCount(); ++f) {
            I_FieldEx* field = mTable->get_FieldEx(f);
            if (!field || !c->get_DependOn(field)) continue;
            smart_ptr<I_FieldEx> copy;
            if (field == mOldColumn.get()) {
                smart_ptr<PropertyContainer> props = mDefinition->GetProperties(env);
                copy = probe->CreateField(newName, mDefinition->get_TypeCode(), kFieldNullable,
                                          smart_ptr<I_PropertyContainer>(props.get()));
            } else {
                smart_ptr<I_PropertyContainer> props = field->get_IsMethod() ? nullptr : field->get_Properties();
                copy = probe->CreateField(field->get_Name(), field->get_Type(), kFieldNullable, props);
            }
            if (copy) copies.emplace_back(field, copy.get());
        }
        smart_ptr<BitSet> records = mTable->SelectAllRecords();
        for (RecID id = records ? records->FindFirst() : 0; id != 0; id = records->FindNext(id)) {
            probe->SetBlank(kValueAccessNew);
            for (auto const& [from, to] : copies) {
                smart_ptr<I_Value> value = from->get_Value()->Clone(false);
                from->ReadValue(id, value.get());
                smart_ptr<I_Value> target = to->get_Value(kValueAccessNew);
                if (value->get_IsNull())
                    target->put_IsNull(true);
                else
                    target->Assign(*value);
            }
            probe->AddRecord();
        }
        String text = check->get_Text();
        if (renamed) text = RenameColumnInText(text, mOldName, newName, caseSensitive);
        text = RenameQualifierInText(text, mTable->get_Name(), probe->get_Name(), caseSensitive);
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(new Prop_MethodSql(text));
        try {
            // Made on a table with records, a check tries each of them.
            probe->CreateConstraint(c->get_Name(), kConstraint_Check, true, smart_ptr<I_PropertyContainer const>(props.get()));
        } catch (xException const& e) {
            if (e.get_ErrorCode() == 0x23504) throw xConstraintError(0x23504, mTable->get_Name(), c->get_Name());
            throw;
        }
    }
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
    env.mQueryFlags = static_cast<EQueryFlags>(env.mQueryFlags | kQueryFlagSchemaChanged);
}

}  // namespace orx::zsql
