#include "sql/query/node_set_operation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field.h"
#include "fields/blob/blob_bytes.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/text/collation_key.h"
#include "kernel/text/collator_copy.h"
#include "planner/plan/i_node_explain.h"
#include "sql/cursor.h"
#include "sql/cursor_on_values.h"
#include "sql/i_sql_database.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/query/node_query_select.h"
#include "sql/query/number_rows.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "tables/derived/common_column_type.h"
#include "tables/derived/table_indirect.h"
#include "zshared/values/field_types.h"
#include "zshared/system/exact_cast.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

namespace {

// The collation each column of a set operation compares its texts by,
// decided once for the column whatever operand a text comes from: that of
// the leftmost operand whose column reads a field (a constant, or an
// expression even over a field, has none of its own, as SQLite takes it),
// else the first operand's (a constant's, the database's). Each is held as a copy, since an operand's
// fields may go with its cursor before its rows are keyed; none where
// texts compare by their code units.
class ColumnCollations {
public:
    explicit ColumnCollations(std::uint16_t width)
        : mCollators(width), mDecided(width, false), mTaken(width, false), mComputed(width, false) {}

    // Takes what the `count` operands from `first`, run as one and read
    // through `cursor`, tell of each column not yet decided.
    void Take(Node_QueryExpr* const* first, std::size_t count, I_Cursor& cursor) {
        for (std::uint16_t i = 1; i <= mCollators.size(); ++i) {
            if (mDecided[i - 1]) continue;
            I_ENode* read = nullptr;  // the column when it reads a field
            bool own = false;
            bool expression = false;  // an operand's column computed from fields
            for (std::size_t k = 0; k < count && !own; ++k) {
                // An operand whose columns are no expressions of its own
                // (a star, a set operation, a listing) reads fields.
                I_ENode* column = ExactCast<Node_QuerySelect>(first[k]) ? QueryColumnExpression(first[k], i) : nullptr;
                own = !column || dynamic_cast<ENode_Field*>(column);
                if (own) read = column;
                else if (!column->is_const()) expression = true;
            }
            if (!own && expression && !mComputed[i - 1]) {
                // An expression has no collation: until a later operand's
                // field decides, its texts compare by code units, where a
                // constant's column alone took the database's.
                mCollators[i - 1] = CopyCollator(nullptr);
                mTaken[i - 1] = mComputed[i - 1] = true;
                continue;
            }
            if (!own && mTaken[i - 1]) continue;
            I_Collator* collator = nullptr;
            if (read) {
                collator = read->DefineUsedCollator();
            } else if (I_FieldEx* field = cursor.get_FieldEx(i)) {
                smart_ptr<I_Value> value = field->get_Value();
                collator = TextValueCollator(value.get());
            }
            mCollators[i - 1] = CopyCollator(collator ? collator->get_Imp() : nullptr);
            mTaken[i - 1] = true;
            mDecided[i - 1] = own;
        }
    }
    // The column's (0-based), or null for code units.
    UCollator const* get_Collator(std::size_t column) const { return mCollators[column].get(); }
    // Gives each column of the result its collation, by which an ORDER BY
    // over the operation, or a comparison over it read as a derived table,
    // then compares.
    void ApplyTo(std::vector<ResultColumn>& columns) const {
        for (std::size_t c = 0; c < mCollators.size() && c < columns.size(); ++c) columns[c].collation = mCollators[c];
    }

private:
    std::vector<CollatorCopy> mCollators;
    std::vector<bool> mDecided, mTaken, mComputed;
};

// One cell as set operations compare it: NULL equal to NULL, numbers by
// value whatever their type, texts by the column's collation, other values
// by their characters.
void AppendKey(std::string& key, I_Value const* v, UCollator const* collator) {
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
    } else if (collator && (type == kTypeString || type == kTypeVarChar || type == kTypeText)) {
        String const text = v->get_String();
        std::string sortKey;
        CollationKey(collator, std::u16string_view(text.c_str(), static_cast<std::size_t>(text.length())), sortKey);
        key += "C" + std::to_string(sortKey.size()) + ":" + sortKey;
    } else {
        key += "T" + std::to_string(v->get_String().length()) + ":" + v->get_String().toUtf8();
    }
    key += '|';
}

// A row's cells, each a copy of its value (a BLOB's as its bytes).
using Cells = std::vector<smart_ptr<I_Value>>;

// A row's text key, equal for rows the set operations tell equal.
std::string RowKey(Cells const& cells, ColumnCollations const& collations) {
    std::string key;
    for (std::size_t i = 0; i < cells.size(); ++i) AppendKey(key, cells[i].get(), collations.get_Collator(i));
    return key;
}

// Appends the cells of the cursor's current row.
void AppendRowCells(I_Cursor& cursor, Cells& cells) {
    std::uint16_t const n = cursor.get_FieldCount();
    for (std::uint16_t i = 1; i <= n; ++i) {
        smart_ptr<I_Value> v = cursor.get_FieldEx(i)->get_Value();
        // A BLOB's cell is its bytes, not the number of its chain.
        if (IsBlobOrPicture(*cursor.get_FieldEx(i))) {
            std::string bytes;
            bool const held = ReadBlobBytes(*cursor.get_FieldEx(i), bytes);
            v = internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 0);
            if (held) v->put_String(bytes.data(), bytes.data() + bytes.size());
        }
        cells.push_back(v ? v->Clone(true) : nullptr);
    }
}

std::vector<Cells> ReadCells(I_Cursor& cursor) {
    std::vector<Cells> rows;
    for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) {
        Cells cells;
        AppendRowCells(cursor, cells);
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<std::string> RowKeys(std::vector<Cells> const& rows, ColumnCollations const& collations) {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (Cells const& cells : rows) keys.push_back(RowKey(cells, collations));
    return keys;
}

void AddRow(I_TableEx& table, Cells const& cells) {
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

// Which of an operand's columns are of the NULL constant alone, as a
// source of a UNION's column: those have no type of their own. `count`
// operands from `first` that run as one are so where each of them is.
std::vector<bool> BareNullColumns(Node_QueryExpr* const* first, std::size_t count, std::uint16_t width) {
    std::vector<bool> bare(width, true);
    for (std::uint16_t i = 1; i <= width; ++i)
        for (std::size_t k = 0; k < count && bare[i - 1]; ++k)
            bare[i - 1] = first[k] && first[k]->get_ColumnIsBareNull(i);
    return bare;
}

std::uint32_t SourceType(std::vector<bool> const& bare, I_FieldEx& field, std::uint16_t position) {
    return position <= bare.size() && bare[position - 1] ? kTypeEmpty : field.get_Type();
}

// The columns of a UNION's result, told one operand at a time: the names
// of the first operand's, each of the type every operand's values fit
// (CommonColumnType), with that operand's column where its type stands.
class UnionColumns {
public:
    UnionColumns(I_Cursor& first, std::vector<bool> const& bare) {
        for (std::uint16_t i = 1; i <= first.get_FieldCount(); ++i)
            if (I_FieldEx* l = first.get_FieldEx(i)) {
                mFields.push_back(i);
                mColumns.push_back(ColumnOf(*l));
                mTypes.emplace_back();
                mTypes.back().Take(SourceType(bare, *l, i), l->get_MaxLength());
            }
    }
    void Widen(I_Cursor& next, std::vector<bool> const& bare) {
        for (std::size_t c = 0; c < mColumns.size(); ++c) {
            I_FieldEx* r = next.get_FieldEx(mFields[c]);
            if (!r) continue;
            ResultColumn& column = mColumns[c];
            switch (mTypes[c].Take(SourceType(bare, *r, mFields[c]), r->get_MaxLength())) {
                case CommonColumnType::kKept: break;
                case CommonColumnType::kTaken: {
                    String const name = column.name;
                    column = ColumnOf(*r);
                    column.name = name;
                    break;
                }
                case CommonColumnType::kWidened:
                    column.type = mTypes[c].get_Type();
                    column.maxLength = mTypes[c].get_MaxLength();
                    column.enumType = nullptr;
                    break;
            }
        }
    }
    std::vector<ResultColumn> const& get_Columns() const { return mColumns; }

private:
    std::vector<std::uint16_t> mFields;
    std::vector<ResultColumn> mColumns;
    std::vector<CommonColumnType> mTypes;
};

// An operand of a UNION whose rows are this few is copied once it has run
// and its cursor let go: a branch of one row holds a cursor, a table and
// its fields, many times the bytes of its row, and a chain of thousands of
// branches held them all. A larger operand's cursor waits to be read: its
// rows outweigh it, and a copy would double them.
constexpr RecID kCopiedOperandRows = 64;

std::unique_ptr<SqlEnvironment> OperandEnvironment(SqlEnvironment& env) {
    std::unique_ptr<SqlEnvironment> own = OwnEnvironment(env);
    own->mCursorLocation = env.mCursorLocation;
    own->mCursorDirection = env.mCursorDirection;
    own->mNested = true;
    return own;
}

// Whether the operand may be prepared and run in the environment its like
// share: a SELECT of values alone (no FROM, no INTO) names no table in its
// environment, and its run reads nothing there but the settings every
// operand's has alike; what its values use (goods, a routine, an enclosing
// query's row) reaches the statement's environment through the parent as
// from an environment of its own. A branch's own environment was most of
// the room a chain of thousands of one-value branches held.
bool SharesEnvironment(Node_QueryExpr* query) {
    auto* select = ExactCast<Node_QuerySelect>(query);
    return select && !select->get_TableExpr() && !select->get_Into();
}

// The kind of a column's value in a branch of values, as a run of such
// branches read as one VALUES may hold it: numbers of one type, texts
// (of a limit or none), dates, times, or a bare NULL beside any. 0 where
// the value is no such (an enumeration, money, an array, ..., or a NULL an
// expression answers, which its own branch would type): that branch runs
// on its own.
enum ERowKind : std::uint32_t { kNotRowKind = 0, kRowNull = 1, kRowText = 2 };
std::uint32_t RowKind(I_ENode& node) {
    std::uint32_t const type = TableOnENodes::SourceType(node);
    switch (type) {
        case kTypeEmpty: return node.get_IsOfNoType() ? kRowNull : kNotRowKind;
        case kTypeString:
        case kTypeText: return kRowText;
        case kTypeLLong:
        case kTypeULLong:
        case kTypeDouble:
        case kTypeDate:
        case kTypeDateTime:
        case kTypeTime: return type;
        default: return kNotRowKind;
    }
}

// The kinds of the branch's values (each column's) into `kinds`, left
// empty where it is not a branch of values one of a run may be; `values`
// the room the walk uses.
void RowKinds(Node_QueryExpr* query, std::vector<I_ENode*>& values, std::vector<std::uint32_t>& kinds) {
    kinds.clear();
    auto* select = ExactCast<Node_QuerySelect>(query);
    if (!select || !select->RowOfValues(values)) return;
    for (I_ENode* value : values) {
        std::uint32_t const kind = RowKind(*value);
        if (kind == kNotRowKind) {
            kinds.clear();
            return;
        }
        kinds.push_back(kind);
    }
}

// Whether a branch of the kinds `next` may join a run of the kinds `run`,
// which then takes each column's kind where it had a NULL's alone. Values
// of one kind in a column are read into the run's column as they stand,
// as each branch's own cursor would give them.
bool JoinsRun(std::vector<std::uint32_t>& run, std::vector<std::uint32_t> const& next) {
    if (next.size() != run.size()) return false;
    for (std::size_t c = 0; c < run.size(); ++c)
        if (run[c] != next[c] && run[c] != kRowNull && next[c] != kRowNull) return false;
    for (std::size_t c = 0; c < run.size(); ++c)
        if (run[c] == kRowNull) run[c] = next[c];
    return true;
}

}  // namespace

Node_RelationalAlgebra::Node_RelationalAlgebra(EKind kind, smart_ptr<Node_QueryExpr> left,
                                               smart_ptr<Node_QueryExpr> right, bool all)
    : mKind(kind) {
    mOperands.push_back({std::move(left), false});
    mOperands.push_back({std::move(right), all});
}

Node_RelationalAlgebra::Node_RelationalAlgebra(Node_RelationalAlgebra const& other)
    : Node_QueryExpr(other), mKind(other.mKind) {
    mOperands.reserve(other.mOperands.size());
    for (Operand const& o : other.mOperands) mOperands.push_back({CopyNode(o.query.get()), o.all});
}

Node_RelationalAlgebra::~Node_RelationalAlgebra() {
    DropEnvironments();
    try {
        DropResultTable(mResult, mReaders);
    } catch (xException const&) {
    }
}

bool Node_RelationalAlgebra::get_ColumnIsBareNull(std::uint32_t column) const {
    for (Operand const& operand : mOperands)
        if (!operand.query || !operand.query->get_ColumnIsBareNull(column)) return false;
    return !mOperands.empty();
}

void Node_RelationalAlgebra::AppendUnionOperand(smart_ptr<Node_QueryExpr> operand, bool all) {
    if (mKind != kUnion) throw xInternalError(0x99000, "Node_RelationalAlgebra::AppendUnionOperand");
    mOperands.push_back({std::move(operand), all});
}

void Node_RelationalAlgebra::DropEnvironments() {
    for (Operand& o : mOperands) {
        o.cursor = nullptr;
        o.env = nullptr;
    }
    for (std::unique_ptr<SqlEnvironment>& env : mEnvironments) env->mCursor = nullptr;
    mEnvironments.clear();
}

smart_ptr<I_Node> Node_RelationalAlgebra::Clone() { return smart_ptr<I_Node>(new Node_RelationalAlgebra(*this)); }

void Node_RelationalAlgebra::CleanUpSql() {
    for (Operand& o : mOperands)
        if (o.query) o.query->CleanUpSql();
}

// A chain of n operands shows as the n - 1 nodes of two it stands for.
void Node_RelationalAlgebra::DoDump(I_OStream& stream) {
    static char const* const labels[] = {"", "QueryUnion", "QueryExcept", "QueryIntersect"};
    std::size_t const last = mOperands.size() - 1;
    for (std::size_t k = last; k >= 1; --k) {
        if (k < last) {
            print(stream, "Query");
            stream.IndentRight();
        }
        print(stream, labels[mKind]);
        stream.IndentRight();
        if (mOperands[k].all) print(stream, 1, "mAll");
    }
    print(stream, smart_ptr<I_Node>(mOperands.front().query.get()));
    for (std::size_t k = 1; k <= last; ++k) {
        print(stream, smart_ptr<I_Node>(mOperands[k].query.get()));
        stream.IndentLeft();
        if (k < last) stream.IndentLeft();
    }
}

void Node_RelationalAlgebra::DoPreprocessSql(SqlEnvironment& env) {
    DropEnvironments();
    for (Operand& o : mOperands)
        if (!o.query) throw xSyntaxOrAccessSQLError(0x42000);
    SqlEnvironment* shared = nullptr;
    for (Operand& o : mOperands) {
        bool const shares = SharesEnvironment(o.query.get());
        if (!shares || !shared) {
            mEnvironments.push_back(OperandEnvironment(env));
            o.env = mEnvironments.back().get();
            if (shares) shared = o.env;
        } else {
            o.env = shared;
        }
        o.query->PreprocessSql(*o.env);
        // A branch that reads an enclosing query's row makes the whole
        // operation read it: a subquery over it runs again for each row.
        if (o.env->get_QualifiedParamFlag()) env.put_QualifiedParamFlag(1);
    }
}

void Node_RelationalAlgebra::DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    for (Operand& o : mOperands) o.cursor = nullptr;
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xSyntaxOrAccessSQLError(0x42000);
    // The columns may differ from the last run's (a schema change).
    DropResultTable(mResult, mReaders);
    mReaders = env.get_SqlDatabase();
    if (mKind == kUnion) {
        FillUnion(explain, *db);
    } else {
        I_Cursor& left = RunOperand(0, explain);
        I_Cursor& right = RunOperand(1, explain);
        if (right.get_FieldCount() != left.get_FieldCount()) throw xCardinalitySQLError(0x21503);
        FillDifference(left, right, *db);
    }
    for (Operand& o : mOperands) o.cursor = nullptr;
    ShowResult(env, explain, step);
}

std::size_t Node_RelationalAlgebra::RunOfValuesEnd(std::size_t k, std::size_t stop) const {
    std::vector<I_ENode*> values;
    std::vector<std::uint32_t> run, next;
    RowKinds(mOperands[k].query.get(), values, run);
    if (run.empty()) return k + 1;
    std::size_t end = k + 1;
    for (; end < stop && mOperands[end].env == mOperands[k].env; ++end) {
        RowKinds(mOperands[end].query.get(), values, next);
        if (!JoinsRun(run, next)) break;
    }
    return end;
}

I_Cursor& Node_RelationalAlgebra::RunRowsOfValues(std::size_t k, std::size_t end) {
    Operand& o = mOperands[k];
    smart_ptr<CursorOnValues::ExpressionRows> rows(
        new CursorOnValues::ExpressionRows(static_cast<std::uint32_t>(end - k), kOwnItems));
    std::vector<String> aliases;
    for (std::size_t j = k; j < end; ++j)
        rows->AddItem(ExactCast<Node_QuerySelect>(mOperands[j].query.get())->ValuesRow(j == k ? &aliases : nullptr));
    o.cursor = smart_ptr<I_Cursor>(new CursorOnValues(o.env->get_SqlDatabase(), rows, o.env->mText, nullptr));
    Node_QuerySelect::NameColumns(*o.cursor, aliases);
    return *o.cursor;
}

I_Cursor& Node_RelationalAlgebra::RunOperand(std::size_t k, Node_Explain* explain) {
    Operand& o = mOperands[k];
    o.query->ExecuteSql(*o.env, explain);
    // Taken out of the environment, which the next operand may share.
    o.cursor = std::move(o.env->mCursor);
    o.env->mCursor = nullptr;
    if (!o.cursor) throw xCardinalitySQLError(0x21506);
    return *o.cursor;
}

namespace {

// The rows of a UNION's operands copied while it runs them, each copied
// operand's after the one before in one list of cells, and for each of its
// columns whether it holds reals; the others' rows wait in their cursors.
// A list of rows and a row's list for each one-row branch took several
// times the room of its value. The copies are taken in the operands' order.
class CopiedRows {
public:
    CopiedRows(std::size_t operands, std::uint16_t width) : mRows(operands, kNotCopied), mWidth(width) {}

    // Copies the cursor's rows as the k-th operand's.
    void Copy(std::size_t k, I_Cursor& cursor) {
        for (std::uint16_t i = 1; i <= mWidth; ++i) {
            I_FieldEx* f = cursor.get_FieldEx(i);
            mReal.push_back(f && NumberRows::IsRealType(f->get_Type()));
        }
        std::uint32_t rows = 0;
        for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord(), ++rows) AppendRowCells(cursor, mCells);
        mRows[k] = rows;
    }
    bool get_Copied(std::size_t k) const { return mRows[k] != kNotCopied; }
    // The k-th operand's rows, appended as numbers, their copies let go.
    void AppendTo(std::size_t k, NumberRows& rows) {
        for (std::uint32_t r = 0; r < mRows[k]; ++r)
            for (std::uint16_t i = 0; i < mWidth; ++i) {
                rows.AppendCell(mCells[mNextCell].get(), mReal[mNextReal + i]);
                mCells[mNextCell++] = nullptr;
            }
        mNextReal += mWidth;
    }
    // The k-th operand's rows, handed over.
    std::vector<Cells> Take(std::size_t k) {
        std::vector<Cells> rows(mRows[k]);
        for (Cells& cells : rows)
            for (std::uint16_t i = 0; i < mWidth; ++i) cells.push_back(std::move(mCells[mNextCell++]));
        mNextReal += mWidth;
        return rows;
    }

private:
    static constexpr std::uint32_t kNotCopied = ~std::uint32_t{0};
    std::vector<std::uint32_t> mRows;  // for each operand, its rows copied, or kNotCopied
    std::uint16_t mWidth;
    Cells mCells;
    std::vector<bool> mReal;
    std::size_t mNextCell = 0, mNextReal = 0;
};

}  // namespace

void Node_RelationalAlgebra::FillUnion(Node_Explain* explain, I_DatabaseEx& db) {
    std::size_t const operands = mOperands.size();
    // The rows up to the last UNION without ALL are kept each once, the
    // rows after it all: ((Q1 UNION Q2) UNION ALL Q3) is the distinct rows
    // of Q1 and Q2, then every row of Q3.
    std::size_t distinctOperands = 0;  // the operands up to the last UNION without ALL
    for (std::size_t k = 1; k < operands; ++k)
        if (!mOperands[k].all) distinctOperands = k + 1;
    // Each operand runs, tells its columns and, when its rows are few,
    // hands them over and lets its cursor go before the next one runs: the
    // result's columns, and whether its rows are all numbers, are known
    // only once every operand has run. A run of branches of values alike
    // runs as one VALUES of their rows, one table for them all where each
    // made a table and its fields for its row (on either side of the last
    // UNION without ALL, not across it); a plan shown runs each.
    std::vector<std::size_t> ends(operands, 0);  // for each first of operands run as one, the end of them
    std::optional<UnionColumns> columns;
    std::optional<CopiedRows> copies;
    std::optional<ColumnCollations> collations;
    bool numbers = true;
    std::uint16_t width = 0;
    std::vector<Node_QueryExpr*> queries;
    queries.reserve(operands);
    for (Operand& o : mOperands) queries.push_back(o.query.get());
    for (std::size_t k = 0; k < operands; k = ends[k]) {
        ends[k] = explain ? k + 1 : RunOfValuesEnd(k, k < distinctOperands ? distinctOperands : operands);
        I_Cursor& cursor = ends[k] > k + 1 ? RunRowsOfValues(k, ends[k]) : RunOperand(k, explain);
        if (k == 0) width = cursor.get_FieldCount();
        std::vector<bool> const bare = BareNullColumns(queries.data() + k, ends[k] - k, width);
        if (k == 0) {
            columns.emplace(cursor, bare);
            copies.emplace(operands, width);
            collations.emplace(width);
        } else {
            if (cursor.get_FieldCount() != width) throw xCardinalitySQLError(0x21503);
            columns->Widen(cursor, bare);
        }
        collations->Take(queries.data() + k, ends[k] - k, cursor);
        numbers = numbers && NumberRows::Fits(cursor);
        if (cursor.get_RecordCount() > kCopiedOperandRows) continue;
        copies->Copy(k, cursor);
        mOperands[k].cursor = nullptr;
    }
    std::vector<ResultColumn> resultColumns = columns->get_Columns();
    collations->ApplyTo(resultColumns);
    mResult = CreateResultTable(db, resultColumns);
    if (numbers) {
        // Rows of numbers: compared by their cells' words, not by text keys.
        NumberRows rows(width);
        std::size_t distinctRows = 0;
        for (std::size_t k = 0; k < operands; k = ends[k]) {
            if (copies->get_Copied(k)) {
                copies->AppendTo(k, rows);
            } else {
                rows.Read(*mOperands[k].cursor);
                mOperands[k].cursor = nullptr;
            }
            if (ends[k] == distinctOperands) distinctRows = rows.get_Count();
        }
        for (std::size_t i : rows.FirstOfEach(distinctRows)) rows.AddRowTo(*mResult, i);
        for (std::size_t i = distinctRows; i < rows.get_Count(); ++i) rows.AddRowTo(*mResult, i);
        return;
    }
    std::unordered_map<std::string, bool> seen;
    for (std::size_t k = 0; k < operands; k = ends[k]) {
        std::vector<Cells> side = copies->get_Copied(k) ? copies->Take(k) : ReadCells(*mOperands[k].cursor);
        mOperands[k].cursor = nullptr;
        for (Cells const& cells : side)
            if (k >= distinctOperands || seen.emplace(RowKey(cells, *collations), true).second)
                AddRow(*mResult, cells);
    }
}

void Node_RelationalAlgebra::FillDifference(I_Cursor& left, I_Cursor& right, I_DatabaseEx& db) {
    bool const all = mOperands[1].all;
    bool const except = mKind == kExcept;
    ColumnCollations collations(left.get_FieldCount());
    Node_QueryExpr* const queries[] = {mOperands[0].query.get(), mOperands[1].query.get()};
    collations.Take(queries, 1, left);
    collations.Take(queries + 1, 1, right);
    std::vector<ResultColumn> columns = ResultColumnsOf(left);
    collations.ApplyTo(columns);
    mResult = CreateResultTable(db, columns, MaterialStorageFor(left));
    if (NumberRows::Fits(left) && NumberRows::Fits(right)) {
        // Rows of numbers: compared by their cells' words, not by text keys.
        NumberRows rows(left.get_FieldCount());
        rows.Read(left);
        std::size_t const lefts = rows.get_Count();
        rows.Read(right);
        // Counts of the right rows by their group, the left rows kept by them.
        std::vector<std::size_t> const group = rows.Groups();
        std::size_t const count = rows.get_Count();
        std::vector<long long> inRight(count, 0);
        std::vector<bool> seen(count, false);
        for (std::size_t i = lefts; i < count; ++i) ++inRight[group[i]];
        for (std::size_t i = 0; i < lefts; ++i) {
            long long& matches = inRight[group[i]];
            bool keep;
            if (all) {
                keep = except ? matches == 0 : matches > 0;
                if (matches > 0) --matches;
            } else {
                keep = (except ? matches == 0 : matches > 0) && !seen[group[i]];
                if (keep) seen[group[i]] = true;
            }
            if (keep) rows.AddRowTo(*mResult, i);
        }
        return;
    }
    std::vector<Cells> const l = ReadCells(left);
    std::vector<std::string> const leftKeys = RowKeys(l, collations);
    std::unordered_map<std::string, long long> counts;
    for (auto const& key : RowKeys(ReadCells(right), collations)) ++counts[key];
    std::unordered_map<std::string, bool> seen;
    for (std::size_t i = 0; i < l.size(); ++i) {
        auto it = counts.find(leftKeys[i]);
        long long const inRight = it == counts.end() ? 0 : it->second;
        bool keep;
        if (all) {
            // Each left row spends one of its matches on the right.
            keep = except ? inRight == 0 : inRight > 0;
            if (inRight > 0) --it->second;
        } else {
            keep = (except ? inRight == 0 : inRight > 0) && !seen[leftKeys[i]];
            if (keep) seen[leftKeys[i]] = true;
        }
        if (keep) AddRow(*mResult, l[i]);
    }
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
