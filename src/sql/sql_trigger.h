// SqlTrigger: the SQL engine's trigger object. It keeps its name, its
// settings and its CREATE TRIGGER text in the schema, attaches itself to
// its table, view or database, and is read back at open. It compiles its
// body and WHEN condition from the text when it first fires (or at once
// after CREATE TRIGGER), in an environment of its own whose trigger is
// itself, so NEW and OLD name the rows of its table; a schema change since
// the compilation compiles it again, so a body never runs over objects
// that went. A trigger fired again while it runs (its body changes a
// table whose trigger fires it back) runs a compilation of its own for
// each nesting level; activations of all triggers nest at most
// kMaxTriggerDepth deep on a thread (xZSQL_Semantic 0x55502 past it), so a
// trigger that fires itself without end stops with an error. An error of
// the body passes to the change that fired it, which fails whole.
#pragma once

#include <memory>
#include <vector>

#include "database/i_database_ex.h"
#include "kernel/objects/consumer_imp.h"
#include "kernel/objects/i_trigger.h"
#include "kernel/objects/schema_storable_impl.h"

namespace orx::zsql {

class Node_Table_NonJoin;

// A consumer of what its body and WHEN read: a change of one marks the
// compiled body stale, and a drop with RESTRICT sees the trigger.
class SqlTrigger : public I_Trigger, public Consumer_Imp, public I_SchemaStorable_Impl {
    ORX_IMPLEMENT_REFCOUNT
public:
    SqlTrigger(I_DatabaseEx* database, std::int32_t id, String name);
    ~SqlTrigger() override;

    void* QueryInterface(unsigned int iid) const override;
    EObjectKind get_ObjectKind() const override { return kObjectKind_Trigger; }
    String DescribeSelf() const override { return String("trigger '") << mName << "'"; }

    String get_Name() const override { return mName; }
    std::int32_t get_ID() const override { return mID; }
    std::uint16_t get_TriggerEvents() const override { return mEvents; }
    ETriggerActionTime get_TriggerTime() const override { return mTime; }
    bool get_ForEachRow() const override { return mForEachRow; }
    void put_ForEachRow(bool row) override;
    String get_Text() const override { return mText; }
    void put_Text(String const& text) override;
    bool get_Enabled() const override { return mEnabled && mSessionEnabled; }
    bool get_StoredEnabled() const override { return mEnabled; }
    void put_Enabled(bool enabled) override;
    void put_TriggerTime(ETriggerActionTime time) override;
    void put_TriggerEvents(std::uint16_t events) override;
    void put_CurrentSession_Enabled(bool enabled) override { mSessionEnabled = enabled; }
    void Prepare() override;
    void Execute(RecID id) override;
    bool ReadsAnyOf(std::vector<I_TableEx const*> const& tables) override;
    void EraseTree() override;

    std::uint32_t get_TriggeringObjectType() const override { return mObjectType; }
    void put_TriggeringTable(I_TableEx* table) override;
    void put_TriggeringView(I_View* view) override;
    void put_TriggeringDatabase(I_DatabaseEx* database) override;
    I_TableEx* get_TriggeringTable() const override { return mTable; }
    I_View* get_TriggeringView() const override { return mView; }
    I_TableEx* get_MaterialTable() const override { return mOver; }
    void RegisterDependedField(std::uint16_t columnIndex, std::uint32_t kind) override;
    smart_ptr<ArraySet> get_DependedFields(std::uint32_t kind) const override;
    Trigger_Statistics const& get_Statistics() const override { return mStatistics; }
    // The times the body and WHEN were compiled (tests count them).
    std::uint32_t get_CompileCount() const { return mCompileCount; }

    // The text after its table or view took a new name: the name after
    // the text's first ON is written as the new one, delimited, and the
    // body is compiled again at its next run.
    void FixTriggerText(String const& newName);
    // The text after a column of its table took a new name: the column's
    // references through NEW and OLD and in UPDATE OF are written anew.
    void RenameColumnInTriggerText(String const& oldName, String const& newName, bool caseSensitive);

    // Runs the trigger of a view over the rows of a material table (the
    // number tells one table from another): NEW and OLD are its row.
    void ExecuteOver(I_TableEx& material, std::uint64_t number, RecID id);

    void WriteProperties() override;
    void ReadProperties() override;
    void FinishReadFromSchema() override;

    static constexpr int kMaxTriggerDepth = 32;

private:
    struct Compiled;

    void Detach();
    void WriteSettings();
    // The compilation of the nesting level, made or made again as needed.
    Compiled& CompiledAt(std::size_t level);
    std::uint64_t SchemaStamp() const;

    std::vector<std::unique_ptr<Compiled>> mCompiled;
    std::uint32_t mRunning = 0;  // activations of this trigger under way
    std::uint32_t mCompileCount = 0;
    I_TableEx* mOver = nullptr;  // the material table of the run, while it runs
    std::uint64_t mOverNumber = 0;

    I_DatabaseEx* mDatabase;  // not counted: the database owns its triggers
    std::int32_t mID;
    String mName;
    String mText;
    bool mForEachRow = false;
    bool mEnabled = true;
    bool mSessionEnabled = true;
    ETriggerActionTime mTime = kTriggerTimeNone;
    std::uint16_t mEvents = 0;
    std::uint32_t mObjectType = 0;
    std::int32_t mObjectID = 0;  // the table's or view's ID, read back at open
    I_TableEx* mTable = nullptr;
    I_View* mView = nullptr;
    Trigger_Statistics mStatistics;
    // The columns read through NEW and OLD, as the latest compilation noted them.
    smart_ptr<ArraySet> mNewFields;
    smart_ptr<ArraySet> mOldFields;
};

// The engine's trigger maker (pCreateTriggerFactory).
smart_ptr<I_Trigger> CreateSqlTrigger(I_DatabaseEx* database, std::int32_t id, String const& name);

}  // namespace orx::zsql
