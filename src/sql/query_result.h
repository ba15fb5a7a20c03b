// QueryResult: what an SQL run answers: the affected-record count, the last
// inserted record id, the cursor of the last statement and its flags, and,
// when made with flags, the warnings, tuning notes and outputs the run
// collected.
#pragma once

#include <cstdint>

#include "kernel/logs/logs.h"
#include "sql/sql_enums.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx::zsql {

class I_Cursor;

class QueryResult : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Without flags nothing is collected; with flags the three arrays exist.
    QueryResult();
    explicit QueryResult(std::uint16_t flags);
    ~QueryResult() override;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    std::uint32_t get_AsULong() const { return mCount; }
    void put_AsULong(std::uint32_t count) { mCount = count; }
    RecID get_LastRecID() const { return mLastRecID; }
    void put_LastRecID(RecID id) { mLastRecID = id; }
    smart_ptr<I_Cursor> get_AsCursor() const;
    void put_AsCursor(smart_ptr<I_Cursor> cursor);
    EQueryFlags get_Flags() const { return mQueryFlags; }
    void SetFlags(EQueryFlags flags) { mQueryFlags = flags; }
    std::uint16_t get_OptionFlags() const { return mOptionFlags; }

    LogArrayPtr const& get_Warnings() const { return mWarnings; }
    LogArrayPtr const& get_Tunes() const { return mTunes; }
    LogArrayPtr const& get_Outputs() const { return mOutputs; }

private:
    std::uint32_t mCount = 0;
    RecID mLastRecID = 0;
    smart_ptr<I_Cursor> mCursor;
    EQueryFlags mQueryFlags = kQueryFlagNone;
    std::uint16_t mOptionFlags = 0;
    LogArrayPtr mWarnings;
    LogArrayPtr mTunes;
    LogArrayPtr mOutputs;
};

}  // namespace orx::zsql
