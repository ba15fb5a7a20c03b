/*
 * Defines the destructor and the cursor accessors where I_Cursor is a complete type, since the
 * header only forward-declares it.
 */
#include "sql/query_result.h"

#include "sql/i_cursor.h"

namespace orx::zsql {

QueryResult::QueryResult() = default;

// Even flags of 0 create the three arrays; only the default constructor leaves them unset.
QueryResult::QueryResult(std::uint16_t flags)
    : mOptionFlags(flags),
      mWarnings(new LogArray(10, kOwnItems)),
      mTunes(new LogArray(10, kOwnItems)),
      mOutputs(new LogArray(10, kOwnItems)) {}

QueryResult::~QueryResult() = default;

smart_ptr<I_Cursor> QueryResult::get_AsCursor() const { return mCursor; }
void QueryResult::put_AsCursor(smart_ptr<I_Cursor> cursor) { mCursor = std::move(cursor); }

}  // namespace orx::zsql
