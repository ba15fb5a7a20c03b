// StoredProcedure: a named piece of procedural SQL kept in the schema (one
// "Procedure" item below the database's), or, marked as a user-defined
// function, an SQL function. It holds the name, the SQL text, the parsed
// body the SQL layer gives it, the function settings and a use counter. It
// is a goods (objects that call it reset when its body goes) and a consumer
// (of the objects its statements use).
//
// The setters of the name, the text and the function settings are live
// while the database's schema is open and not being read: they refuse a
// read-only schema (0x51503) before anything changes and write at once.
#pragma once

#include <memory>

#include "kernel/objects/consumer_imp.h"
#include "kernel/objects/goods_imp.h"
#include "schema/i_stored_procedure.h"
#include "kernel/objects/schema_storable_impl.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class I_DatabaseEx;

struct SPStatisticsDeleter {
    void operator()(SP_Statistics* s) const;
};

class StoredProcedure final : public I_StoredProcedure,
                              public Goods_Imp,
                              public Consumer_Imp,
                              public I_SchemaStorable_Impl,
                              public ForeignPlugin_imp,
                              noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The form the schema reader fills: ID 0, no text, no body.
    StoredProcedure(I_DatabaseEx* database, String const& name);
    StoredProcedure(I_DatabaseEx* database, std::int32_t id, String const& name, String const& text,
                    smart_ptr<I_Node> body);
    ~StoredProcedure() override;

    void* QueryInterface(unsigned int iid) const override;

    std::int32_t get_ID() const override { return mID; }
    String const& get_Name() const override { return mName; }
    // Letter case alone changes nothing; 0x92502 for a name in use.
    void put_Name(String const& name) override;
    String const& get_Text() const override { return mText; }
    void put_Text(String const& text) override;
    smart_ptr<I_Node> get_Query() override;
    void put_Query(smart_ptr<I_Node> body) override;
    SP_Statistics const& get_Statistics() const override { return *mStatistics; }
    bool get_IsUDF() const override { return mIsUDF; }
    void put_IsUDF(bool isUDF) override;
    std::uint32_t get_ReturnLength() const override { return mReturnLength; }
    void put_ReturnLength(std::uint32_t length) override;
    void put_ExpectedArgsCount(std::uint16_t minimum, std::uint16_t maximum) override;
    std::uint16_t get_MinArgsCount() const override { return mMinArgs; }
    std::uint16_t get_MaxArgsCount() const override { return mMaxArgs; }
    void put_ArgumentsDesc(String const& text) override { mArgumentsDesc = text; }
    String const& get_ArgumentsDesc() const override { return mArgumentsDesc; }

    // Both sides of the dependency notices.
    EObjectKind get_ObjectKind() const override { return kObjectKind_StoredProcedure; }
    String DescribeSelf() const override { return String("stored procedure '") << mName << "'"; }

    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, std::uint32_t) override { return nullptr; }
    void WriteProperties() override;
    void ReadProperties() override;

private:
    // Whether a change is written; refuses a read-only schema first.
    bool CheckPersistent() const;

    bool mIsUDF = false;
    std::uint32_t mReturnLength = 0;
    I_DatabaseEx* mDatabase;  // the owner, not held
    std::int32_t mID;
    String mName;
    String mText;
    smart_ptr<I_Node> mQuery;
    std::unique_ptr<SP_Statistics, SPStatisticsDeleter> mStatistics;
    std::uint16_t mMinArgs = 0;
    std::uint16_t mMaxArgs = 0;
    String mArgumentsDesc;
};

}  // namespace orx
