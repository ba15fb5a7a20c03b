// I_SqlStatement (interface id 1910): a prepared SQL statement of one
// database: a text with placeholders, rows of bound values, and the plan
// parsing and preparing produced, reused while the schema stays the same.
#pragma once

#include <cstdint>

#include "sql/sql_enums.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class I_Cursor;
class I_SqlDatabase;
class QueryResult;

using BindRows = ArrayOfSmartPtrs<smart_ptr<BindValues>>;

class I_SqlStatement : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1910;

    virtual String get_Query() const = 0;
    // Null after the database closed.
    virtual smart_ptr<I_SqlDatabase> get_SqlDatabase() const = 0;

    // The row (not a copy) becomes the first row; with rows already bound,
    // its values are bound one by one into the current row. Null:
    // xFeatureError 0xA000 "inBindings == null".
    virtual void Bind(smart_ptr<BindValues> row) = 0;
    virtual void Bind(smart_ptr<BindRows> rows) = 0;
    // Typed binds into the current row at a 0-based index: index 0 is the
    // first "?" of each statement of the text (item 1 of its BindValues);
    // a new slot takes a value of the bind's type, an existing one keeps its
    // value object and type and converts the value into it.
    virtual void Bind_null(std::uint32_t index) = 0;
    virtual void Bind_bool(std::uint32_t index, bool value) = 0;
    virtual void Bind_uint8(std::uint32_t index, std::uint8_t value) = 0;
    virtual void Bind_uint16(std::uint32_t index, std::uint16_t value) = 0;
    virtual void Bind_int16(std::uint32_t index, std::int16_t value) = 0;
    virtual void Bind_uint32(std::uint32_t index, std::uint32_t value) = 0;
    virtual void Bind_int32(std::uint32_t index, std::int32_t value) = 0;
    virtual void Bind_uint64(std::uint32_t index, std::uint64_t value) = 0;
    virtual void Bind_int64(std::uint32_t index, std::int64_t value) = 0;
    virtual void Bind_float(std::uint32_t index, float value) = 0;
    virtual void Bind_double(std::uint32_t index, double value) = 0;
    virtual void Bind_string(std::uint32_t index, String const& value) = 0;
    virtual void Bind_binary(std::uint32_t index, void const* bytes, std::uint32_t size) = 0;
    virtual void Bind_value(std::uint32_t index, smart_ptr<I_Value> value) = 0;
    // Drops the rows and the plan.
    virtual void Init() = 0;
    // A new current row with copies of the first row's values.
    virtual void AddBindRow() = 0;

    virtual smart_ptr<I_Cursor> SqlSelect(ECursorLocation location = kServerSide, ELockType lock = kNoLocks,
                                          ECursorDirection direction = kForwardOnly) = 0;
    // Once per row; the sum of the counts.
    virtual std::uint32_t SqlExecute() = 0;
    virtual smart_ptr<QueryResult> SqlQuery(ECursorLocation location = kServerSide, ELockType lock = kNoLocks,
                                            ECursorDirection direction = kForwardOnly) = 0;
    virtual smart_ptr<QueryResult> SqlQueryEx(std::uint16_t flags, ECursorLocation location = kServerSide,
                                              ELockType lock = kNoLocks,
                                              ECursorDirection direction = kForwardOnly) = 0;
};

}  // namespace orx::zsql
