/*
 * Turns the elements of a select list into columns of a result table and finds columns among them
 * by name or by value. PreprocessSql has to run first: it gives an expression its resolved value
 * and a star its list of tables, and the other methods read these. AppendFieldsTo then adds the
 * columns, and the two Find methods count them in the same order. Each Find method raises the
 * offset by the element's full column count, found or not, so a caller walking the list can add a
 * 1-based answer to the offset it had before that element.
 */
#include "sql/nodes/select_list_elem.h"

#include <utility>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/i_node.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/sql_environment.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/table_indirect.h"
#include "zshared/containers/node_registry.h"

namespace orx::zsql {

namespace {

bool SameName(String const& a, String const& b, bool caseSensitive) {
    return caseSensitive ? a == b : a.caseCompare(b) == 0;
}

// The field a prepared value reads when it is nothing but a field reference.
I_FieldEx* PlainField(I_ENode* value) {
    // The cast of a null value gives null, so callers may pass one. A field read through a
    // trigger's referencing name also answers null and is then handled as a computed value.
    auto* field = dynamic_cast<ENode_Field*>(value);
    if (!field || field->get_TriggerReferencing() != kTriggerRefNone) return nullptr;
    return field->get_Field();
}

String Numbered(char const* stem, std::uint32_t position) {
    String name(stem);
    name << static_cast<unsigned int>(position);
    return name;
}

}  // namespace

// ---- the base

void SelectList_Elem::AppendFieldsTo(Table_Indirect&, SqlEnvironment&) {}

// An element that doesn't override this has no columns, so the offset stays as it was.
std::uint32_t SelectList_Elem::FindInternalColumnIndex(String const&, String const&, bool, std::uint32_t&,
                                                       bool*) const {
    return 0;
}

std::uint32_t SelectList_Elem::FindInternalColumnOfValue(I_ENode*, String const&, bool, std::uint32_t&) const {
    return 0;
}

// ---- an expression

SelectList_Elem_Expr::SelectList_Elem_Expr(smart_ptr<I_ENode> value, String alias)
    : mSource(value), mValue(std::move(value)), mAlias(std::move(alias)), mUserAlias(!mAlias.isEmpty()) {}

// Copies the written value, not the prepared one, so the copy has to be prepared in its own
// environment. A name that AppendFieldsTo derived is dropped, as it belonged to the original's
// place in its list; only a written alias is kept.
SelectList_Elem_Expr::SelectList_Elem_Expr(SelectList_Elem_Expr const& other)
    : SelectList_Elem(other),
      mSource(CopyChild(other.mSource.get())),
      mAlias(other.mUserAlias ? other.mAlias : String()),
      mUserAlias(other.mUserAlias) {
    mValue = mSource;
}

smart_ptr<I_Node> SelectList_Elem_Expr::Clone() { return smart_ptr<I_Node>(new SelectList_Elem_Expr(*this)); }

// The value, then " AS alias" when it has one.
void SelectList_Elem_Expr::Dump(I_OStream& stream) {
    if (mValue) print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mValue.get())));
    // After AppendFieldsTo a derived name stands in mAlias too, and is then printed like a written
    // one.
    if (!mAlias.isEmpty()) {
        print(stream, " AS ");
        print(stream, mAlias);
    }
}

// Starts from mSource each time, so preparing twice, perhaps over different tables, never works on
// an already resolved tree.
void SelectList_Elem_Expr::PreprocessSql(SqlEnvironment& env) {
    if (!mSource) return;
    smart_ptr<I_ENode> fresh;
    {
        // The registry scope covers the copying alone and has ended before Preprocess runs.
        StNodeRegistry scope;
        fresh = CopyChild(mSource.get());
    }
    smart_ptr<I_ENode> prepared = fresh->Preprocess(&env);
    // Preprocess may answer null; the fresh copy is then the value.
    mValue = prepared ? prepared : fresh;
}

bool SelectList_Elem_Expr::get_IsAggregative() const { return mValue && mValue->get_IsAggregative(); }

// Tests mUserAlias rather than mAlias, because AppendFieldsTo leaves derived names in mAlias and a
// later call at another position must work the name out again.
String SelectList_Elem_Expr::ColumnName(std::uint32_t position) const {
    if (mUserAlias) return mAlias;
    if (I_FieldEx* field = PlainField(mValue.get())) return field->get_Name();
    // A column name a full join shares reads the first side with a row
    // (COALESCE over the sides): still that column, named as it.
    if (dynamic_cast<ENode_Field_Desc*>(mSource.get()))
        if (auto* sides = dynamic_cast<ENode_Func_Coalesce*>(mValue.get()); sides && sides->get_ChildCount() != 0)
            if (I_FieldEx* field = PlainField(sides->get_Child(1).get())) return field->get_Name();
    // A computed value without an alias in third place becomes No_name3.
    return Numbered("No_name", position);
}

void SelectList_Elem_Expr::AppendFieldsTo(Table_Indirect& result, SqlEnvironment&) {
    // The column about to be added: a result that already holds four fields gives position 5.
    std::uint32_t const position = result.get_FieldCount() + 1u;
    String const name = ColumnName(position);
    if (I_FieldEx* field = PlainField(mValue.get())) {
        // The join column index goes along with the field, since the field alone can't tell the
        // two sides of a self-join apart.
        result.AppendField(field, name, mValue->get_JoinColumnIndex());
    } else if (!result.AppendField(mValue, name)) {
        throw xFeatureError(0xA000, "Select-list value of no column type");
    }
    // Lets get_Alias answer the final name. mUserAlias stays false, so lookups still treat the
    // column as one without a written alias.
    if (!mUserAlias) mAlias = name;
}

std::uint32_t SelectList_Elem_Expr::FindInternalColumnIndex(String const& table, String const& name,
                                                            bool caseSensitive, std::uint32_t& offset,
                                                            bool* viaAlias) const {
    // Counted before any return, so that the columns of later elements keep their right numbers
    // after a miss.
    ++offset;
    // A written alias replaces the field's own name: for a AS b, the name b finds the column,
    // while a and t.b don't.
    if (mUserAlias) {
        if (table.isEmpty() && SameName(mAlias, name, caseSensitive)) {
            if (viaAlias) *viaAlias = true;
            return 1;
        }
        return 0;
    }
    auto* field = dynamic_cast<ENode_Field*>(mValue.get());
    // PlainField is tested before get_Field()->get_Name(), which keeps a field node without a
    // field from being dereferenced.
    if (!field || !PlainField(field) || !SameName(field->get_Field()->get_Name(), name, caseSensitive)) return 0;
    if (!table.isEmpty()) {
        // The table name as written in the query comes first, and the field's shown table name
        // stands in when none was written. If both are empty, the column name alone decides.
        ENode_Field_Desc const* written = field->get_Description().get();
        String const shown = written && !written->get_TableName().isEmpty() ? written->get_TableName()
                                                                            : field->get_ShownTableName();
        if (!shown.isEmpty() && !SameName(shown, table, caseSensitive)) return 0;
    }
    return 1;
}

std::uint32_t SelectList_Elem_Expr::FindInternalColumnOfValue(I_ENode* value, String const& name, bool caseSensitive,
                                                              std::uint32_t& offset) const {
    ++offset;
    // Both the field and its join position must agree, so a.id doesn't match b.id when a and b are
    // the same table joined twice. The first comparison fails for a null mValue, before its index
    // is read.
    if (I_FieldEx* field = PlainField(value))
        return PlainField(mValue.get()) == field && mValue->get_JoinColumnIndex() == value->get_JoinColumnIndex() ? 1 : 0;
    // The value is no plain field here, so the written forms are compared. For a shared column id
    // of a full join, an element written as id matches, but one written as t.id doesn't, as it
    // names a side.
    auto const* written = dynamic_cast<ENode_Field_Desc const*>(mSource.get());
    bool const same = written && written->get_TableName().isEmpty() && !written->get_IsPointedFldName() &&
                      SameName(written->get_FieldName(), name, caseSensitive);
    return same ? 1 : 0;
}

smart_ptr<SelectList_Elem_Expr> make_selectlist_elem_expr(smart_ptr<I_ENode> value, String const& alias) {
    return smart_ptr<SelectList_Elem_Expr>(new SelectList_Elem_Expr(std::move(value), alias));
}

// ---- stars

std::vector<I_FieldEx*> StarColumns(I_TableEx& table, bool withRecordIds, bool calculated) {
    // AppendFieldsTo and both Find methods of the stars go through this one list; if they picked
    // fields separately, the column numbers could drift from the columns really added.
    std::vector<I_FieldEx*> fields;
    if (withRecordIds) {
        if (I_FieldEx* f = table.get_Field(String("RecID"))) fields.push_back(f);
        if (I_FieldEx* f = table.get_Field(String("OID"))) fields.push_back(f);
    }
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
        I_FieldEx* f = table.get_FieldEx(i);
        if (!f) continue;
        // Calculated fields are left out only when both flags are off; with record ids wanted,
        // `calculated` makes no difference.
        if (!withRecordIds && !calculated && f->get_IsMethod()) continue;
        fields.push_back(f);
    }
    return fields;
}

// The copy constructor doesn't take mTables over, so a clone has no columns until it is prepared.
smart_ptr<I_Node> SelectList_Elem_Star::Clone() { return smart_ptr<I_Node>(new SelectList_Elem_Star(*this)); }
void SelectList_Elem_Star::Dump(I_OStream& stream) { print(stream, "*"); }

void SelectList_Elem_Star::PreprocessSql(SqlEnvironment& env) {
    mTables.clear();
    auto const& tables = env.get_Tables();
    std::uint32_t const n = tables ? tables->get_Count() : 0;
    // The environment's order counts only if it has one entry for each table; otherwise the FROM
    // order holds. With two tables and the order 2, 1, the second table's columns come first, yet
    // each table keeps its own list position i, which field references are matched against.
    bool const reordered = env.mStarOrder.size() == n;
    for (std::uint32_t k = 1; k <= n; ++k) {
        std::uint32_t const i = reordered ? env.mStarOrder[k - 1] : k;
        if (TableOrAlias* t = tables->get_ItemAt(i).get()) mTables.emplace_back(t->get_Table(), i);
    }
}

void SelectList_Elem_Star::AppendFieldsTo(Table_Indirect& result, SqlEnvironment&) {
    for (auto const& [table, position] : mTables)
        for (I_FieldEx* f : StarColumns(*table, get_WithRecordIds(), mDerivedSource))
            result.AppendField(f, f->get_Name(), position);
}

std::uint32_t SelectList_Elem_Star::FindInternalColumnIndex(String const&, String const& name, bool caseSensitive,
                                                            std::uint32_t& offset, bool*) const {
    // Counting goes on after the first match, since the offset needs the whole width. With tables
    // of 3 and 2 columns and a match on the second table's first column, found is 4 and the offset
    // grows by 5.
    std::uint32_t found = 0, own = 0;
    for (auto const& entry : mTables)
        for (I_FieldEx* f : StarColumns(*entry.first, get_WithRecordIds(), mDerivedSource)) {
            ++own;
            if (!found && SameName(f->get_Name(), name, caseSensitive)) found = own;
        }
    offset += own;
    return found;
}

std::uint32_t SelectList_Elem_Star::FindInternalColumnOfValue(I_ENode* value, String const&, bool,
                                                              std::uint32_t& offset) const {
    // When the value is no plain field nothing can match, but the columns are still counted. The
    // test of field also guards the read of value, which may be null.
    I_FieldEx* field = PlainField(value);
    std::uint32_t found = 0, own = 0;
    for (auto const& [table, position] : mTables)
        for (I_FieldEx* f : StarColumns(*table, get_WithRecordIds(), mDerivedSource)) {
            ++own;
            if (!found && field && f == field && position == value->get_JoinColumnIndex()) found = own;
        }
    offset += own;
    return found;
}

smart_ptr<I_Node> SelectList_Elem_DoubleStar::Clone() {
    return smart_ptr<I_Node>(new SelectList_Elem_DoubleStar(*this));
}
void SelectList_Elem_DoubleStar::Dump(I_OStream& stream) { print(stream, "**"); }

smart_ptr<I_Node> SelectList_Elem_TableStar::Clone() { return smart_ptr<I_Node>(new SelectList_Elem_TableStar(*this)); }
void SelectList_Elem_TableStar::Dump(I_OStream& stream) {
    // Works on a copy, because << appends to the string itself and would change mTableName.
    String text = mTableName;
    text << ".*";
    print(stream, text);
}

// Leaves exactly one table in mTables, so the inherited column methods serve t.* unchanged.
// Without a database, names are compared without regard to case.
void SelectList_Elem_TableStar::PreprocessSql(SqlEnvironment& env) {
    mTables.clear();
    I_DatabaseEx* db = env.get_Database();
    bool const caseSensitive = db && db->get_IdentsCaseSensitive();
    if (auto const& tables = env.get_Tables())
        for (std::uint32_t i = 1; i <= tables->get_Count(); ++i) {
            TableOrAlias* t = tables->get_ItemAt(i).get();
            if (t && SameName(t->get_VisibleName(), mTableName, caseSensitive)) {
                // Stores the place in the whole FROM list, not 1: for the second table the entry
                // is 2, the index its field references carry. The first item of that name wins.
                mTables.emplace_back(t->get_Table(), i);
                return;
            }
        }
    // Also reached when the environment has no table list at all.
    throw xTableError(0x70503, mTableName);
}

smart_ptr<I_Node> SelectList_Elem_TableDoubleStar::Clone() {
    return smart_ptr<I_Node>(new SelectList_Elem_TableDoubleStar(*this));
}
void SelectList_Elem_TableDoubleStar::Dump(I_OStream& stream) {
    String text = mTableName;
    text << ".**";
    print(stream, text);
}

}  // namespace orx::zsql
