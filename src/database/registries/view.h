// View: the database's view object: its ID, name and text, its place in the
// schema (an item of kind View with "ID", "Name" and "ViewText"), and the
// slots of its INSTEAD OF triggers, which it holds without references (the
// database's trigger list keeps them).
#pragma once

#include <array>
#include <cstdint>

#include "database/i_view.h"
#include "kernel/objects/schema_storable_impl.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class I_DatabaseEx;

class View final : public I_View, public I_SchemaStorable_Impl, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // A view to be read from the schema.
    View(I_DatabaseEx* database, String name);
    // A new view; its text is normalised to a CREATE statement.
    View(I_DatabaseEx* database, std::int32_t id, String name, String const& text, bool temporary);

    void* QueryInterface(unsigned int iid) const override;

    std::int32_t get_ID() const override { return mID; }
    String get_Name() const override { return mName; }
    void put_Name(String const& name) override;
    String get_Text() const override { return mText; }
    void put_Text(String const& text) override;
    bool get_IsTemporary() const override { return mTemporary; }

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
    // Insert, update, delete.
    std::array<I_Trigger*, 3> mTriggers{};
};

}  // namespace orx
