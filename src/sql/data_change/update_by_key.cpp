/*
 * Replaces a correlated lookup subquery in an UPDATE with a hash map from integer key to constant.
 * Recognise checks the subquery's shape first and resolves names and fields only for one that
 * passes, giving null at the first mismatch. Load then fills the map from the source table, and
 * ValueForCurrentRecord looks up the key that the target's field holds at that moment. Load must
 * come before the lookups of each run, since the map keeps the source as it was when read.
 */
#include "sql/data_change/update_by_key.h"

#include "database/i_database_ex.h"
#include "expressions/constants/enode_const.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/make_enode_const.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "planner/predicates/enode_pred.h"
#include "sql/name_resolution.h"
#include "sql/nodes/select_list_elem.h"
#include "sql/query/enode_qexpr.h"
#include "sql/query/node_query_select.h"
#include "sql/query/node_select_list.h"
#include "sql/query/node_table_expr.h"
#include "sql/query/node_table_ref.h"
#include "sql/sql_environment.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// Keys compare as the integers they hold: equal values, equal keys.
bool IsIntegerKey(I_FieldEx const* field) {
    std::uint32_t const t = field ? field->get_Type() : 0;
    return t >= kTypeByte && t <= kTypeLLong;
}

// A plain field reference (no pointer chain, no array element).
ENode_Field_Desc* PlainField(I_ENode* node) {
    // An indexed element or a pointer chain would need more than the one field lookup by name that
    // Recognise makes later.
    auto* f = dynamic_cast<ENode_Field_Desc*>(node);
    return f && !f->get_IsPointedFldName() && !f->get_IndexExpression() ? f : nullptr;
}

}  // namespace

std::unique_ptr<UpdateByKey> UpdateByKey::Recognise(SqlEnvironment& env, I_TableEx& target, I_ENode* value) {
    auto* scalar = dynamic_cast<ENode_QExpr*>(value);
    auto* query = scalar ? dynamic_cast<Node_QuerySelect*>(scalar->get_Query()) : nullptr;
    if (!query || !query->get_All() || query->get_Into() || query->get_HasLimit()) return nullptr;
    if (query->get_OrderBy() && query->get_OrderBy()->get_Count() != 0) return nullptr;
    Node_TableExpr* from = query->get_TableExpr();
    if (!from || !from->get_From() || from->get_From()->get_Count() != 1 || from->get_Having() || from->get_FromDistinct())
        return nullptr;
    if (from->get_GroupBy() && from->get_GroupBy()->get_Count() != 0) return nullptr;
    auto* item = dynamic_cast<Node_Table_NonJoin*>(from->get_From()->get_ItemAt(1).get());
    if (!item || item->get_IsDerived()) return nullptr;
    Node_SelectList* list = query->get_SelectList();
    if (!list || list->get_Count() != 1) return nullptr;
    auto* column = dynamic_cast<SelectList_Elem_Expr*>(list->get_Elements()->get_ItemAt(1).get());
    ENode_Field_Desc* shown = column ? PlainField(column->get_Value().get()) : nullptr;
    auto* where = dynamic_cast<ENode_Pred*>(from->get_Where());
    // Only a single equality as the whole condition passes: WHERE s.b = t.a does, while a further
    // AND term makes the top node something else and leaves the subquery in place.
    if (!shown || !where || where->get_PredType() != kPredEqual || where->get_ChildCount() != 2) return nullptr;
    ENode_Field_Desc* left = PlainField(where->get_Child(1).get());
    ENode_Field_Desc* right = PlainField(where->get_Child(2).get());
    if (!left || !right) return nullptr;

    I_DatabaseEx* db = env.get_Database();
    if (!db) return nullptr;
    I_TableEx* source = nullptr;
    I_View* view = nullptr;
    ResolveTableOrViewName(env, item->get_Name(), &source, &view);
    if (!source || view || source == &target) return nullptr;
    // A table the target's links reach: their rules change it record by
    // record while the statement runs, and each record reads it as the
    // records before it left it.
    for (std::uint16_t i = 1; i <= target.get_LinkCount(); ++i)
        if (smart_ptr<I_Link> const link = target.get_Link(i))
            for (std::uint32_t b = 1; b <= link->get_BranchCount(); ++b)
                if (link->get_Table(b) == source) return nullptr;
    bool const caseSensitive = db->get_IdentsCaseSensitive();
    // Names follow the database's own case rule, so that S.b and s.b are one source only where
    // identifiers ignore case.
    auto same = [&](String const& a, String const& b) { return caseSensitive ? a == b : a.caseCompare(b) == 0; };
    String const sourceName = item->get_VisibleName();
    String const targetName = target.get_Name();
    // The source's field is named by the source or by no table; the
    // target's by the target's name, which the source must not have.
    if (same(sourceName, targetName)) return nullptr;
    // A name without a table counts as the source's, the subquery's own table; the target's field
    // must therefore be qualified to be taken as such.
    auto ofSource = [&](ENode_Field_Desc* f) { return f->get_TableName().isEmpty() || same(f->get_TableName(), sourceName); };
    auto ofTarget = [&](ENode_Field_Desc* f) { return same(f->get_TableName(), targetName); };
    // Equality reads the same both ways, so WHERE t.a = s.b is turned to s.b = t.a; from here left
    // is the source's key and right the target's.
    if (ofTarget(left) && ofSource(right)) std::swap(left, right);
    if (!ofSource(left) || !ofTarget(right) || !ofSource(shown)) return nullptr;

    std::unique_ptr<UpdateByKey> made(new UpdateByKey);
    made->mSource = source;
    made->mSourceKey = source->get_Field(left->get_FieldName());
    made->mSourceValue = source->get_Field(shown->get_FieldName());
    made->mTargetKey = target.get_Field(right->get_FieldName());
    // The map is keyed by long long, which is why both keys must be integers; a name that gives no
    // field is turned away here too.
    if (!IsIntegerKey(made->mSourceKey) || !IsIntegerKey(made->mTargetKey) || !made->mSourceValue) return nullptr;
    if (made->mSourceValue->get_IsMethod()) return nullptr;
    std::uint32_t const type = made->mSourceValue->get_Type();
    // Values a constant holds: numbers, booleans, dates and times, texts.
    if (type < kTypeBoolean || type > kTypeVarChar || type == 14) return nullptr;
    made->mNull = smart_ptr<I_ENode>(new ENode_Null);
    return made;
}

// Moves the source table's current record through all its records, reading key and value from the
// fields' buffers.
void UpdateByKey::Load() {
    // Entries left from an earlier run would make each key read again look like a duplicate.
    mEntries.clear();
    smart_ptr<BitSet> all = mSource->SelectAllRecords();
    if (!all) return;
    all->ForEach([&](RecID r) {
        if (!mSource->put_RecID(r)) return;
        smart_ptr<I_Value> key = mSourceKey->get_Value();
        // A NULL key equals nothing, so its record can match no target record and is left out.
        if (!key || key->get_IsNull()) return;
        auto [at, added] = mEntries.try_emplace(key->get_LLong());
        // A repeated key is only marked here, as it is an error only if a target record asks for
        // it. With source keys 5, 5 and 7, a target key 7 gets its value, 9 gets NULL and 5
        // throws.
        if (!added) {
            at->second.several = true;
            return;
        }
        // The constant is built on a clone because the field's own value changes with the next
        // record. A NULL value still makes an entry, so a second record with that key is noticed.
        smart_ptr<I_Value> v = mSourceValue->get_Value();
        at->second.value = v && !v->get_IsNull() ? make_enode_const(smart_ptr<I_Value const>(v->Clone(true).get()))
                                                 : mNull;
    });
}

// The caller must have the target's record read into its fields, as the key is taken from the
// field's buffer.
smart_ptr<I_ENode> UpdateByKey::ValueForCurrentRecord() const {
    smart_ptr<I_Value> key = mTargetKey->get_Value();
    if (!key || key->get_IsNull()) return mNull;
    auto at = mEntries.find(key->get_LLong());
    if (at == mEntries.end()) return mNull;
    if (at->second.several) throw xCardinalitySQLError(0x21000);
    return at->second.value;
}

}  // namespace orx::zsql
