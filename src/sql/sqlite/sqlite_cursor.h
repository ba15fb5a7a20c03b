// The cursors of an SQLite statement: the client side reads every row into
// memory when it is made and moves freely; the server side steps the
// statement and only moves forward.
//
// A cursor points back to its statement without holding it; the statement
// invalidates it before it prepares, selects or closes again. After that the
// column getters still answer and everything else fails with "SqliteCursor
// is invalid". Values are typed by the SQLite storage class of each cell,
// not by the declared type of the column. A step that fails is reported,
// never taken for the end of the rows.
#pragma once

#include <vector>

#include "sql/sqlite/i_sqlite.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class SqliteStatement;

class SqliteCursor_imp : public I_SqliteCursor, public ForeignPlugin_imp, private noncopyable {
public:
    explicit SqliteCursor_imp(SqliteStatement* statement);

    void* QueryInterface(unsigned int iid) const override;

    std::uint32_t get_ColumnCount() const override { return static_cast<std::uint32_t>(mNames.size()); }
    String const& get_ColumnName(std::uint32_t column) const override { return At(mNames, column); }
    String const& get_ColumnType(std::uint32_t column) const override { return At(mTypes, column); }
    String const& get_ColumnDeclType(std::uint32_t column) const override { return At(mDeclTypes, column); }
    String const& get_ColumnTableName(std::uint32_t column) const override { return At(mTables, column); }
    String get_ColumnOriginName(std::uint32_t column) const override;
    smart_ptr<I_SqliteStatement> get_SqliteStatement() const override;
    void Invalidate() override { mStatement = nullptr; }

protected:
    void CheckIsValid() const;
    // The cell of the statement's current row as a new value.
    smart_ptr<I_Value> LoadValue(std::uint32_t column) const;
    // 0x68500 with the statement's query and the message.
    [[noreturn]] void Refuse(char const* message) const;

    SqliteStatement* mStatement;  // not counted; null once invalidated

private:
    static String const& At(std::vector<String> const& list, std::uint32_t i);

    std::vector<String> mNames;
    std::vector<String> mTypes;
    std::vector<String> mDeclTypes;
    std::vector<String> mTables;
};

class SqliteCursor_server final : public SqliteCursor_imp {
    ORX_IMPLEMENT_REFCOUNT
public:
    using SqliteCursor_imp::SqliteCursor_imp;

    std::uint32_t get_RecordCount() const override;
    std::uint32_t get_CurrentRecord() const override;
    bool put_CurrentRecord(std::uint32_t record) override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    smart_ptr<I_Value> get_Value(std::uint32_t column) override;
};

class SqliteCursor_client final : public SqliteCursor_imp {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit SqliteCursor_client(SqliteStatement* statement);

    std::uint32_t get_RecordCount() const override;
    std::uint32_t get_CurrentRecord() const override;
    bool put_CurrentRecord(std::uint32_t record) override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    smart_ptr<I_Value> get_Value(std::uint32_t column) override;

    smart_ptr<ValueRows> get_Rows() const { return mRows; }

private:
    smart_ptr<ValueRows> mRows;
    std::uint32_t mCurrent = 0;
};

}  // namespace orx::zsql
