#include "sql/nodes/select_list_elem.h"

#include <utility>

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/i_node.h"
#include "kernel/exceptions.h"

namespace orx::zsql {

// ---- the base

void SelectList_Elem::AppendFieldsTo(Table_Indirect&, SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }

std::uint32_t SelectList_Elem::FindInternalColumnIndex(String const&, String const&, bool, std::uint32_t&,
                                                       bool*) const {
    return 0;
}

// ---- an expression

SelectList_Elem_Expr::SelectList_Elem_Expr(smart_ptr<I_ENode> value, String alias)
    : mValue(std::move(value)), mAlias(std::move(alias)), mUserAlias(!mAlias.isEmpty()) {}

SelectList_Elem_Expr::SelectList_Elem_Expr(SelectList_Elem_Expr const& other)
    : SelectList_Elem(other), mValue(CopyChild(other.mValue.get())), mAlias(other.mAlias), mUserAlias(other.mUserAlias) {}

smart_ptr<I_Node> SelectList_Elem_Expr::Clone() { return smart_ptr<I_Node>(new SelectList_Elem_Expr(*this)); }

// The value, then " AS alias" when it has one.
void SelectList_Elem_Expr::Dump(I_OStream& stream) {
    if (mValue) print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mValue.get())));
    if (!mAlias.isEmpty()) {
        print(stream, " AS ");
        print(stream, mAlias);
    }
}

void SelectList_Elem_Expr::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
bool SelectList_Elem_Expr::get_IsAggregative() const { return false; }
void SelectList_Elem_Expr::AppendFieldsTo(Table_Indirect&, SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
std::uint32_t SelectList_Elem_Expr::FindInternalColumnIndex(String const&, String const&, bool, std::uint32_t&,
                                                            bool*) const {
    return 0;
}

smart_ptr<SelectList_Elem_Expr> make_selectlist_elem_expr(smart_ptr<I_ENode> value, String const& alias) {
    return smart_ptr<SelectList_Elem_Expr>(new SelectList_Elem_Expr(std::move(value), alias));
}

// ---- stars

smart_ptr<I_Node> SelectList_Elem_Star::Clone() { return smart_ptr<I_Node>(new SelectList_Elem_Star(*this)); }
void SelectList_Elem_Star::Dump(I_OStream& stream) { print(stream, "*"); }
void SelectList_Elem_Star::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
void SelectList_Elem_Star::AppendFieldsTo(Table_Indirect&, SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
std::uint32_t SelectList_Elem_Star::FindInternalColumnIndex(String const&, String const&, bool, std::uint32_t&,
                                                            bool*) const {
    return 0;
}

smart_ptr<I_Node> SelectList_Elem_DoubleStar::Clone() {
    return smart_ptr<I_Node>(new SelectList_Elem_DoubleStar(*this));
}
void SelectList_Elem_DoubleStar::Dump(I_OStream& stream) { print(stream, "**"); }

smart_ptr<I_Node> SelectList_Elem_TableStar::Clone() { return smart_ptr<I_Node>(new SelectList_Elem_TableStar(*this)); }
void SelectList_Elem_TableStar::Dump(I_OStream& stream) {
    String text = mTableName;
    text << ".*";
    print(stream, text);
}
void SelectList_Elem_TableStar::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }

smart_ptr<I_Node> SelectList_Elem_TableDoubleStar::Clone() {
    return smart_ptr<I_Node>(new SelectList_Elem_TableDoubleStar(*this));
}
void SelectList_Elem_TableDoubleStar::Dump(I_OStream& stream) {
    String text = mTableName;
    text << ".**";
    print(stream, text);
}

}  // namespace orx::zsql
