// View: the database's view object: its ID, name and text, its place in the
// schema (an item of kind View with "ID", "Name" and "ViewText"), the query
// the SQL engine compiled from the text and its column names (neither is
// stored: a reopened view parses its text again), the material table of its
// rows, and the slots of its INSTEAD OF triggers, which it holds without
// references (the database's trigger list keeps them). As a goods it tells
// what was compiled from it when it changes; as a consumer it hears of the
// objects its query reads and of its triggers.
#pragma once

#include <array>
#include <cstdint>

#include "database/i_view.h"
#include "kernel/logs/statistics.h"
#include "kernel/objects/consumer_imp.h"
#include "kernel/objects/goods_imp.h"
#include "kernel/objects/schema_storable_impl.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/system/foreign_plugin.h"

namespace orx {

class I_DatabaseEx;

class View final : public I_View,
                   public Goods_Imp,
                   public Consumer_Imp,
                   public I_SchemaStorable_Impl,
                   public ForeignPlugin_imp,
                   noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // A view to be read from the schema.
    View(I_DatabaseEx* database, String name);
    // A new view; its text is normalised to a CREATE statement.
    View(I_DatabaseEx* database, std::int32_t id, String name, String const& text, smart_ptr<I_Node> columns,
         smart_ptr<I_Node> query, bool temporary);
    ~View() override;

    void* QueryInterface(unsigned int iid) const override;

    std::int32_t get_ID() const override { return mID; }
    String get_Name() const override { return mName; }
    void put_Name(String const& name) override;
    String get_Text() const override { return mText; }
    void put_Text(String const& text) override;
    bool get_IsTemporary() const override { return mTemporary; }

    smart_ptr<I_Node> get_Query() override;
    void put_Query(smart_ptr<I_Node> query) override;
    smart_ptr<I_Node> get_PreprocessedQuery() const override { return mPreprocessedQuery; }
    void put_PreprocessedQuery(smart_ptr<I_Node> query) override { mPreprocessedQuery = std::move(query); }
    smart_ptr<I_Node> get_ColumnNameList() const override { return mColumnNameList; }
    void put_ColumnNameList(smart_ptr<I_Node> columns) override { mColumnNameList = std::move(columns); }
    View_Statistics const& get_Statistics() const override { return mStatistics; }
    I_TableEx* get_MaterialView() const override { return mMaterialView.get(); }
    void put_MaterialView(smart_ptr<I_TableEx> table) override;

    // Both sides of the dependency notices.
    EObjectKind get_ObjectKind() const override { return kObjectKind_View; }
    String DescribeSelf() const override { return String("view '") << mName << "'"; }

    std::uint32_t get_TriggerCount() const override;
    I_Trigger* get_Trigger(std::uint16_t event) const override;
    void CheckTrigger(I_Trigger* trigger) const override;
    void RegisterTrigger(I_Trigger* trigger) override;
    void UnRegisterTrigger(I_Trigger* trigger) override;

    void WriteProperties() override;
    void ReadProperties() override;

    // The text from "VIEW" on, led by "CREATE OR REPLACE " when "REPLACE"
    // stands before "VIEW", else by "CREATE ".
    static String FixText(String const& text);

private:
    // Whether a change goes to the schema now; refuses it (0x51503) on a
    // read-only schema before anything changes.
    bool SchemaWriteTest() const;
    void WriteText(I_Schema& schema) const;

    I_DatabaseEx* mDatabase;
    std::int32_t mID = 0;
    String mName;
    String mText;
    bool mTemporary = false;
    smart_ptr<I_Node> mQuery;
    smart_ptr<I_Node> mPreprocessedQuery;
    smart_ptr<I_Node> mColumnNameList;
    smart_ptr<I_TableEx> mMaterialView;
    View_Statistics mStatistics;
    // Insert, update, delete.
    std::array<I_Trigger*, 3> mTriggers{};
};

}  // namespace orx
