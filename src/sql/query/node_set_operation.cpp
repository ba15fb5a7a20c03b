#include "sql/query/node_set_operation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/blob_bytes.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/cursor.h"
#include "sql/i_sql_database.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/query/number_rows.h"
#include "sql/sql_environment.h"
#include "tables/table_indirect.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

namespace {

// One cell as set operations compare it: NULL equal to NULL, numbers by
// value whatever their type, texts by their characters.
void AppendKey(std::string& key, I_Value const* v) {
    if (!v || v->get_IsNull()) {
        key += "N|";
        return;
    }
    std::uint32_t const type = v->get_Type();
    bool const number = (type >= kTypeBoolean && type <= kTypeDouble2) || type == kTypeRecID || type == kTypeOID ||
                        type == kTypeObjectPtr || type == kTypeMoney;
    if (number) {
        bool const real = type == kTypeFloat || type == kTypeDouble || type == kTypeDouble2 || type == kTypeMoney;
        NumberRows::Cell const cell = NumberRows::NumberCell(v, real);
        if (cell.kind == NumberRows::kInteger) {
            key += "I" + std::to_string(static_cast<long long>(cell.bits));
        } else if (cell.kind == NumberRows::kUnsigned) {
            key += "I" + std::to_string(cell.bits);
        } else {
            char text[40];
            std::snprintf(text, sizeof text, "R%.17g", std::bit_cast<double>(cell.bits));
            key += text;
        }
    } else {
        key += "T" + std::to_string(v->get_String().length()) + ":" + v->get_String().toUtf8();
    }
    key += '|';
}

struct Rows {
    std::vector<std::string> keys;
    std::vector<std::vector<smart_ptr<I_Value>>> cells;
};

Rows ReadRows(I_Cursor& cursor) {
    Rows rows;
    std::uint16_t const n = cursor.get_FieldCount();
    for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) {
        std::string key;
        std::vector<smart_ptr<I_Value>> cells;
        for (std::uint16_t i = 1; i <= n; ++i) {
            smart_ptr<I_Value> v = cursor.get_FieldEx(i)->get_Value();
            // A BLOB's cell is its bytes, not the number of its chain.
            if (IsBlobOrPicture(*cursor.get_FieldEx(i))) {
                std::string bytes;
                bool const held = ReadBlobBytes(*cursor.get_FieldEx(i), bytes);
                v = internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 0);
                if (held) v->put_String(bytes.data(), bytes.data() + bytes.size());
            }
            AppendKey(key, v.get());
            cells.push_back(v ? v->Clone(true) : nullptr);
        }
        rows.keys.push_back(std::move(key));
        rows.cells.push_back(std::move(cells));
    }
    return rows;
}

void AddRow(I_TableEx& table, std::vector<smart_ptr<I_Value>> const& cells) {
    table.SetBlank(kValueAccessNew);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        I_FieldEx* f = table.get_FieldEx(static_cast<std::uint16_t>(i + 1));
        smart_ptr<I_Value> target = f ? f->get_Value(kValueAccessNew) : nullptr;
        if (!target) continue;
        if (IsBlobOrPicture(*f)) {
            std::string const bytes = cells[i] && !cells[i]->get_IsNull()
                                          ? std::string(cells[i]->begin(), cells[i]->get_Length())
                                          : std::string();
            WriteBlobBytes(*f, cells[i] && !cells[i]->get_IsNull() ? &bytes : nullptr);
        } else if (!cells[i] || cells[i]->get_IsNull()) {
            target->put_IsNull(true);
        } else {
            target->Assign(*cells[i]);
        }
    }
    table.AddRecord();
}

// The columns of a UNION's result: the left operand's names and types,
// widened where the right operand's column holds numbers the left's type
// cannot (a real beside an integer, a wider integer) or longer texts.
std::vector<ResultColumn> UnionColumns(I_Cursor& left, I_Cursor& right) {
    std::vector<ResultColumn> columns;
    for (std::uint16_t i = 1; i <= left.get_FieldCount(); ++i) {
        I_FieldEx* l = left.get_FieldEx(i);
        I_FieldEx* r = right.get_FieldEx(i);
        if (!l) continue;
        ResultColumn column = ColumnOf(*l);
        std::uint32_t const other = r ? r->get_Type() : column.type;
        if (other != column.type && NumberRows::IsNumberType(column.type) && NumberRows::IsNumberType(other))
            column.type = NumberRows::WiderType(column.type, other);
        bool const texts = (column.type == kTypeString || column.type == kTypeVarChar) &&
                           (other == kTypeString || other == kTypeVarChar);
        if (texts) column.maxLength = std::max(column.maxLength, r->get_MaxLength());
        columns.push_back(column);
    }
    return columns;
}

SqlEnvironment* OperandEnvironment(SqlEnvironment& env) {
    auto* own = new SqlEnvironment(env.get_SqlDatabase(), env.mText, env.get_Values());
    own->put_Params(env.get_Params());
    own->put_QualifiedParams(env.get_QualifiedParams());
    own->put_Parent(&env);
    own->mCursorLocation = env.mCursorLocation;
    own->mCursorDirection = env.mCursorDirection;
    own->mNested = true;
    return own;
}

void DropEnvironment(SqlEnvironment*& env) {
    if (env) env->mCursor = nullptr;
    delete env;
    env = nullptr;
}

}  // namespace

Node_RelationalAlgebra::Node_RelationalAlgebra(EKind kind, smart_ptr<Node_QueryExpr> left,
                                               smart_ptr<Node_QueryExpr> right, bool all)
    : mKind(kind), mLeft(std::move(left)), mRight(std::move(right)), mAll(all) {}

Node_RelationalAlgebra::Node_RelationalAlgebra(Node_RelationalAlgebra const& other)
    : Node_QueryExpr(other),
      mKind(other.mKind),
      mLeft(CopyNode(other.mLeft.get())),
      mRight(CopyNode(other.mRight.get())),
      mAll(other.mAll) {}

Node_RelationalAlgebra::~Node_RelationalAlgebra() {
    DropEnvironment(mLeftEnv);
    DropEnvironment(mRightEnv);
    try {
        DropResultTable(mResult, mReaders);
    } catch (xException const&) {
    }
}

smart_ptr<I_Node> Node_RelationalAlgebra::Clone() { return smart_ptr<I_Node>(new Node_RelationalAlgebra(*this)); }

void Node_RelationalAlgebra::CleanUpSql() {
    if (mLeft) mLeft->CleanUpSql();
    if (mRight) mRight->CleanUpSql();
}

void Node_RelationalAlgebra::DoDump(I_OStream& stream) {
    static char const* const labels[] = {"", "QueryUnion", "QueryExcept", "QueryIntersect"};
    print(stream, labels[mKind]);
    stream.IndentRight();
    if (mAll) print(stream, 1, "mAll");
    print(stream, smart_ptr<I_Node>(mLeft.get()));
    print(stream, smart_ptr<I_Node>(mRight.get()));
    stream.IndentLeft();
}

void Node_RelationalAlgebra::DoPreprocessSql(SqlEnvironment& env) {
    if (!mLeft || !mRight) throw xSyntaxOrAccessSQLError(0x42000);
    DropEnvironment(mLeftEnv);
    DropEnvironment(mRightEnv);
    mLeftEnv = OperandEnvironment(env);
    mRightEnv = OperandEnvironment(env);
    mLeft->PreprocessSql(*mLeftEnv);
    mRight->PreprocessSql(*mRightEnv);
}

void Node_RelationalAlgebra::DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    mLeftEnv->mCursor = nullptr;
    mRightEnv->mCursor = nullptr;
    mLeft->ExecuteSql(*mLeftEnv, explain);
    mRight->ExecuteSql(*mRightEnv, explain);
    I_Cursor* left = mLeftEnv->mCursor.get();
    I_Cursor* right = mRightEnv->mCursor.get();
    if (!left || !right) throw xCardinalitySQLError(0x21506);
    if (left->get_FieldCount() != right->get_FieldCount()) throw xCardinalitySQLError(0x21503);
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xSyntaxOrAccessSQLError(0x42000);
    // The columns may differ from the last run's (a schema change).
    DropResultTable(mResult, mReaders);
    mReaders = env.get_SqlDatabase();
    mResult = mKind == kUnion ? CreateResultTable(*db, UnionColumns(*left, *right)) : CreateResultTable(*db, *left);
    if (NumberRows::Fits(*left) && NumberRows::Fits(*right)) {
        // Rows of numbers: compared by their cells' words, not by text keys.
        NumberRows rows(left->get_FieldCount());
        rows.Read(*left);
        std::size_t const lefts = rows.get_Count();
        rows.Read(*right);
        mLeftEnv->mCursor = nullptr;
        mRightEnv->mCursor = nullptr;
        std::size_t const all = rows.get_Count();
        if (mKind == kUnion && mAll) {
            for (std::size_t i = 0; i < all; ++i) rows.AddRowTo(*mResult, i);
        } else if (mKind == kUnion) {
            for (std::size_t i : rows.FirstOfEach()) rows.AddRowTo(*mResult, i);
        } else {
            // As below: counts of the right rows by their group, the left
            // rows kept by them.
            std::vector<std::size_t> const group = rows.Groups();
            std::vector<long long> inRight(all, 0);
            std::vector<bool> seen(all, false);
            for (std::size_t i = lefts; i < all; ++i) ++inRight[group[i]];
            bool const except = mKind == kExcept;
            for (std::size_t i = 0; i < lefts; ++i) {
                long long& matches = inRight[group[i]];
                bool keep;
                if (mAll) {
                    keep = except ? matches == 0 : matches > 0;
                    if (matches > 0) --matches;
                } else {
                    keep = (except ? matches == 0 : matches > 0) && !seen[group[i]];
                    if (keep) seen[group[i]] = true;
                }
                if (keep) rows.AddRowTo(*mResult, i);
            }
        }
        ShowResult(env, explain, step);
        return;
    }
    Rows l = ReadRows(*left);
    Rows r = ReadRows(*right);
    mLeftEnv->mCursor = nullptr;
    mRightEnv->mCursor = nullptr;
    I_TableEx& out = *mResult;
    std::unordered_map<std::string, long long> counts;
    switch (mKind) {
        case kUnion:
            if (mAll) {
                for (auto const& row : l.cells) AddRow(out, row);
                for (auto const& row : r.cells) AddRow(out, row);
                break;
            }
            for (Rows const* side : {&l, &r})
                for (std::size_t i = 0; i < side->keys.size(); ++i)
                    if (counts[side->keys[i]]++ == 0) AddRow(out, side->cells[i]);
            break;
        case kExcept:
        case kIntersect: {
            for (auto const& key : r.keys) ++counts[key];
            bool const except = mKind == kExcept;
            std::unordered_map<std::string, bool> seen;
            for (std::size_t i = 0; i < l.keys.size(); ++i) {
                auto it = counts.find(l.keys[i]);
                long long const inRight = it == counts.end() ? 0 : it->second;
                bool keep;
                if (mAll) {
                    // Each left row spends one of its matches on the right.
                    keep = except ? inRight == 0 : inRight > 0;
                    if (inRight > 0) --it->second;
                } else {
                    keep = (except ? inRight == 0 : inRight > 0) && !seen[l.keys[i]];
                    if (keep) seen[l.keys[i]] = true;
                }
                if (keep) AddRow(out, l.cells[i]);
            }
            break;
        }
    }
    ShowResult(env, explain, step);
}

void Node_RelationalAlgebra::ShowResult(SqlEnvironment& env, Node_Explain* explain, Node_Explain* step) {
    smart_ptr<Table_Indirect> result(new Table_Indirect(mResult, String(), 0, 4));
    result->AppendAllOriginalFields();
    result->put_Where(nullptr);
    env.mCursor = smart_ptr<I_Cursor>(new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(result.get()),
                                                 env.mCursorLocation, env.mLockType, env.mCursorDirection, env.mText,
                                                 explain));
    mCursor = env.mCursor.get();
    if (step) {
        static char const* const actions[] = {"", "UNION", "EXCEPT", "INTERSECT"};
        EndStep(step, actions[mKind], *result);
    }
}

}  // namespace orx::zsql
