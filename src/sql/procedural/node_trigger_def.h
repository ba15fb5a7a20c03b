// CREATE [OR REPLACE] TRIGGER [IF NOT EXISTS] (Node_Trigger_Def with its
// Node_Trigger_Event list), DROP TRIGGER [IF EXISTS] (Node_TriggerDropDef)
// and ALTER TRIGGER ... ENABLE | DISABLE (Node_TriggerAlterDef). The nodes
// ask the database to make, drop or change the trigger; the trigger keeps
// the statement's text and compiles the body and the WHEN condition from
// it by itself (sql/sql_trigger.h), so a definition node is also what a
// trigger's compilation parses back.
#pragma once

#include <cstdint>

#include "planner/predicates/enode_pred.h"
#include "expressions/name_lists.h"
#include "kernel/objects/i_trigger.h"
#include "sql/procedural/node_block.h"

namespace orx {
class I_TableEx;
class I_View;
}  // namespace orx

namespace orx::zsql {

// The DDL event word: all four definition events at once.
constexpr std::uint16_t kTriggerDDL_All = kTriggerDDL_Alter | kTriggerDDL_Create | kTriggerDDL_Drop | kTriggerDDL_Grant;

class Node_Trigger_Event : public SqlNode {
public:
    explicit Node_Trigger_Event(std::uint16_t event) : mEvent(event) {}
    Node_Trigger_Event(Node_Trigger_Event const& other);

    smart_ptr<I_Node> Clone() override;
    // "TriggerEvent", then the event and the UPDATE OF columns.
    void Dump(I_OStream& stream) override;

    std::uint16_t get_Event() const { return mEvent; }
    void put_FieldsForUpdate(smart_ptr<ColumnName_List> columns) { mColumns = std::move(columns); }
    ColumnName_List* get_FieldsForUpdate() const { return mColumns.get(); }

private:
    std::uint16_t mEvent;
    smart_ptr<ColumnName_List> mColumns;
};

using TriggerEventList = ArrayOfSmartPtrs<smart_ptr<Node_Trigger_Event>>;

class Node_Trigger_Def : public SqlNode {
public:
    Node_Trigger_Def(String name, bool orReplace, bool ifNotExists, ETriggerActionTime time,
                     smart_ptr<TriggerEventList> events, String object, bool forEachRow, smart_ptr<ENode_Pred> when,
                     BlockRef body);
    // The copy starts unprepared: no event set, table or view.
    Node_Trigger_Def(Node_Trigger_Def const& other);
    ~Node_Trigger_Def() override;

    smart_ptr<I_Node> Clone() override;
    // "TriggerCreate", then the name, the flags, the events, the object,
    // the row flag, the WHEN condition and the body.
    void Dump(I_OStream& stream) override;

    // Finds the object (xTableError 0x70503 when it is neither a table nor
    // a view) and joins the events into one set (an event written twice:
    // xTriggerError 0x91506).
    void PreprocessSql(SqlEnvironment& env) override;
    // Makes the trigger through the database and compiles it at once
    // (unless lazy compilation is on): a trigger whose body does not
    // compile is dropped again and the error passed on.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_Name() const { return mName; }
    ETriggerActionTime get_Time() const { return mTime; }
    String const& get_ObjectName() const { return mObject; }
    bool get_ForEachRow() const { return mForEachRow; }
    std::uint16_t get_EventSet() const { return mEventSet; }
    TriggerEventList* get_Events() const { return mEvents.get(); }
    // The UPDATE OF columns (null when the trigger names none).
    ColumnName_List* get_UpdateColumns() const;
    smart_ptr<ENode_Pred> const& get_When() const { return mWhen; }
    BlockRef const& get_Body() const { return mBody; }

private:
    String mName;
    bool mOrReplace = false;
    bool mIfNotExists = false;
    ETriggerActionTime mTime = kTriggerTimeNone;
    smart_ptr<TriggerEventList> mEvents;
    String mObject;
    bool mForEachRow = false;
    smart_ptr<ENode_Pred> mWhen;
    BlockRef mBody;
    std::uint16_t mEventSet = 0;
    I_TableEx* mTable = nullptr;  // found by preparation; the database keeps them
    I_View* mView = nullptr;
};

class Node_TriggerDropDef : public SqlNode {
public:
    Node_TriggerDropDef(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
    Node_TriggerDropDef(Node_TriggerDropDef const& other) = default;
    smart_ptr<I_Node> Clone() override;
    // "TriggerDrop", then the name and "IfExists = 1" when given.
    void Dump(I_OStream& stream) override;
    // No trigger of the name without IF EXISTS: xTriggerError 0x91501.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    bool mIfExists = false;
};

class Node_TriggerAlterDef : public SqlNode {
public:
    Node_TriggerAlterDef(String name, bool enable) : mName(std::move(name)), mEnable(enable) {}
    Node_TriggerAlterDef(Node_TriggerAlterDef const& other) = default;
    smart_ptr<I_Node> Clone() override;
    // "TriggerAlter", then the name and "IfEnabled = 1" for ENABLE.
    void Dump(I_OStream& stream) override;
    // The stored flag; no trigger of the name: xTriggerError 0x91501.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    bool mEnable = false;
};

}  // namespace orx::zsql
