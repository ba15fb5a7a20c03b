#include "sql/query/node_join_spec.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "database/i_database_ex.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/enode_type_def.h"
#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/field_nodes/enode_pointed_field.h"
#include "fields/blob/blob_bytes.h"
#include "fields/i_field_ex.h"
#include "expressions/constants/enode_enum.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "links/i_link_on_values.h"
#include "database/i_database.h"
#include "links/link_factory.h"
#include "planner/joins/join_expression_keys.h"
#include "planner/joins/join_keys_kept.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "planner/predicates/enode_pred_typed.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_in.h"
#include "planner/predicates/enode_pred_test.h"
#include "expressions/node_builders.h"
#include "sql/nodes/predicate_factories.h"
#include "sql/name_resolution.h"
#include "sql/enode_const_bind.h"
#include "sql/query/copy_node.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "storage/tables/join_name_probes.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/strings/i_collator.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

using FieldPairs = std::vector<std::pair<ENode_Field*, ENode_Field*>>;

[[noreturn]] void RefuseCondition() { throw xZSQL_Semantic(0x55000); }

TableOrAlias* TableAt(SqlEnvironment& env, std::uint32_t position) {
    auto const& tables = env.get_Tables();
    if (!tables || position == 0 || position > tables->get_Count()) return nullptr;
    return tables->get_ItemAt(position).get();
}

I_TableEx* TableOf(SqlEnvironment& env, std::uint32_t position) {
    TableOrAlias* t = TableAt(env, position);
    return t ? t->get_Table() : nullptr;
}

String VisibleName(SqlEnvironment& env, std::uint32_t position) {
    TableOrAlias* t = TableAt(env, position);
    return t ? t->get_VisibleName() : String();
}

// Whether the database tells names apart by case.
bool IdentsCaseSensitive(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    return db && db->get_IdentsCaseSensitive();
}

bool SameName(String const& a, String const& b, bool caseSensitive) {
    return caseSensitive ? a == b : a.caseCompare(b) == 0;
}

// The earlier tables whose value a column name reads when a later join
// shares it again, `first` being the first table written that has it; the
// earlier tables are the positions `lo` to `hi`. The value is read from
// the first table, in the order the joins were made, of those the name's
// USING and NATURAL joins tie to `first` (a nested join joined from the
// other side puts the table written first after them): a right join that
// shared the name since made its own side the one read, as a select list
// reads it; a full join added its side (the value is then the first of
// them with a row). The walk over the tables after the first goes on from
// where the last step over the name left it, where one is carried.
std::vector<std::uint32_t> SidesReadOf(SqlEnvironment& env, std::uint32_t lo, std::uint32_t hi, std::uint32_t first,
                                       String const& name, SharedReadings* carried) {
    bool const caseSensitive = IdentsCaseSensitive(env);
    auto isEarlier = [&](std::uint32_t with) { return with >= lo && with <= hi; };
    if (!isEarlier(first)) return {first};
    // Each join shares the name with a table made before it.
    std::uint32_t root = first;
    for (std::uint32_t hops = lo; hops <= hi; ++hops) {
        TableOrAlias* entry = TableAt(env, root);
        TableOrAlias::SharedColumn const* shared = entry ? entry->FindSharedColumn(name, caseSensitive, isEarlier) : nullptr;
        if (!shared || shared->with >= root) break;
        root = shared->with;
    }
    SharedReadings::Reading fresh;
    SharedReadings::Reading* walk = &fresh;
    if (carried) {
        SharedReadings::Reading& kept = carried->Of(name, root);
        // A walk past these tables (a nested join's, made before) serves
        // no step over fewer of them.
        if (kept.upTo <= hi) walk = &kept;
    }
    if (walk->upTo == 0) {
        walk->upTo = root;
        walk->sharing.assign(1, 1);
        walk->reads.assign(1, root);
    }
    for (std::uint32_t p = walk->upTo + 1; p <= hi; ++p) {
        TableOrAlias* entry = TableAt(env, p);
        TableOrAlias::SharedColumn const* shared =
            entry ? entry->FindSharedColumn(name, caseSensitive, [&](std::uint32_t with) {
                return with >= root && with < p && walk->sharing[with - root] != 0;
            })
                  : nullptr;
        // A table of a parenthesised join that reads the name beside the
        // one it compares (no step inside sharing it) gives no value to a
        // later join: that compares the first of them, as SQLite does.
        bool const joins = shared && shared->joinable;
        walk->sharing.push_back(joins ? 1 : 0);
        if (joins) TableOrAlias::FollowSharedReading(shared->reading, p, walk->reads);
    }
    walk->upTo = std::max(walk->upTo, hi);
    return walk->reads;
}

// The table at the position shares the name with an earlier one: a walk
// carried past it is walked again.
void Share(SqlEnvironment& env, SharedReadings* carried, std::uint32_t position, TableOrAlias::SharedColumn column) {
    TableOrAlias* entry = TableAt(env, position);
    if (!entry) return;
    if (carried) carried->Forget(column.name, position);
    entry->AddSharedColumn(std::move(column));
}

// Whether the table at the position has a stored column of the name.
bool HasColumn(SqlEnvironment& env, std::uint32_t position, String const& name) {
    I_TableEx* t = TableOf(env, position);
    bool const caseSensitive = IdentsCaseSensitive(env);
    for (std::uint16_t i = 1, n = t ? t->get_FieldCount() : 0; i <= n; ++i) {
        I_FieldEx* f = t->get_FieldEx(i);
        if (f && !f->get_IsMethod() && SameName(f->get_Name(), name, caseSensitive)) return true;
    }
    return false;
}

// A join in parentheses joined by USING or NATURAL over a name that more of
// its tables than `first` (the first written with it) have, no step inside
// sharing it among them (CROSS JOINs or ON joins inside): those tables share
// it with the earlier side as the written join reads it (as SQLite does):
// an inner or left join the earlier side's value, a right join the last of
// them, a full join the first with a row of the earlier side and them all.
// Under a right or full one a later join over the name compares the first
// of them, not what the name reads (SQLite's COALESCE of the earlier side
// and that table): they join no later step. A join in parentheses of its
// own inside them shares the name among its own tables, which count as
// the others (SQLite reads that join's tables one by one); where a step of
// the nested join itself shares it, the name is ambiguous (0x80501, as
// SQLite finds it).
void ShareUnsharedInside(SqlEnvironment& env, std::span<std::uint32_t const> nested, std::uint32_t first,
                         String const& name, std::uint32_t with, TableOrAlias::ESharedReading reading,
                         SharedReadings* carried) {
    bool const caseSensitive = IdentsCaseSensitive(env);
    // The nested join's own steps join from its first table on.
    std::uint32_t const level = nested.empty() ? 0 : *std::min_element(nested.begin(), nested.end());
    // The tables with the column, each labelled by the first of those the
    // steps inside tie it to.
    std::vector<std::uint32_t> having, label;
    for (std::uint32_t p : nested)
        if (HasColumn(env, p, name)) {
            having.push_back(p);
            label.push_back(p);
        }
    auto relabel = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t& l : label)
            if (l == from) l = to;
    };
    bool sharedInside = false;
    for (std::size_t i = 0; i < having.size(); ++i)
        if (TableOrAlias* entry = TableAt(env, having[i]))
            for (TableOrAlias::SharedColumn const& column : entry->get_SharedColumns()) {
                auto const other = std::find(having.begin(), having.end(), column.with);
                if (other == having.end() || !SameName(column.name, name, caseSensitive)) continue;
                sharedInside = sharedInside || column.scope == level;
                relabel(label[i], label[static_cast<std::size_t>(other - having.begin())]);
            }
    std::uint32_t const tiedToFirst = [&] {
        for (std::size_t i = 0; i < having.size(); ++i)
            if (having[i] == first) return label[i];
        return first;
    }();
    std::vector<std::uint32_t> unshared;
    for (std::size_t i = 0; i < having.size(); ++i)
        if (label[i] != tiedToFirst && TableAt(env, having[i])) unshared.push_back(having[i]);
    if (unshared.empty()) return;
    if (sharedInside) throw xFieldError(0x80501, name);
    bool const joinable = reading == TableOrAlias::ESharedReading::kEarlier;
    for (std::uint32_t p : unshared) Share(env, carried, p, {name, with, reading, joinable, level});
}

// The ObjectPtr field's link when the other field is the RecID of the table
// it points to; a RecID of another table pairs nothing.
I_Link* ObjectPtrLink(I_FieldEx* ptr, I_FieldEx* id) {
    if (!ptr || !id || ptr->get_Type() != kTypeObjectPtr || id->get_Type() != kTypeRecID) return nullptr;
    auto* link = static_cast<I_Link*>(ptr->QueryInterface(I_Link::kIID));
    if (!link || link->get_Table(1) != id->get_TableEx()) return nullptr;
    return link;
}

// A single-pair link on values of the schema over the two fields, either
// way round.
I_Link* LinkOnValuesOf(I_FieldEx* a, I_FieldEx* b) {
    I_TableEx* table = a ? a->get_TableEx() : nullptr;
    for (std::uint16_t i = 1, n = table ? table->get_LinkCount() : 0; i <= n; ++i) {
        smart_ptr<I_Link> link = table->get_Link(i);
        if (!link || link->get_Kind() != kLink_OnValues) continue;
        auto* values = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
        if (!values || values->get_FieldCount() != 1) continue;
        I_FieldEx* key = values->get_PrimaryKeyField(1);
        I_FieldEx* ptr = values->get_ForeignKeyField(1);
        if ((key == a && ptr == b) || (key == b && ptr == a)) return link.get();
    }
    return nullptr;
}

// The way a link of a table with itself is followed from the left side,
// whose field (or, for a link named, nothing) says which end it is.
ERecursionDirection DirectionFrom(I_Link& link, I_FieldEx* leftField) {
    if (link.get_Kind() == kLink_ObjectPtr)
        return static_cast<I_FieldEx*>(link.QueryInterface(I_FieldEx::kIID)) == leftField ? kFromChildToParent
                                                                                          : kFromParentToChild;
    if (auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID)))
        return values->get_FieldCount() >= 1 && values->get_ForeignKeyField(1) == leftField ? kFromChildToParent
                                                                                           : kFromParentToChild;
    return kFromParentToChild;
}

char const* DumpText(EJoinType type) {
    switch (type) {
        case kJoin_LeftOuter: return "Left Outer Join";
        case kJoin_RightOuter: return "Right Outer Join";
        case kJoin_FullOuter: return "Full Outer Join";
        case kJoin_Inner: return "Inner Join";
        case kJoin_Cross: return "Cross Join";
        default: return "Unknown ?!?!?";
    }
}

I_FieldEx* HomeField(ENode_Field* node) { return node->get_HomeField() ? node->get_HomeField() : node->get_Field(); }

}  // namespace

// ---- condition helpers

smart_ptr<I_ENode> ColumnEquality(SqlEnvironment& env, std::uint32_t left, std::uint32_t right, String const& column) {
    smart_ptr<ENodeList> a(new ENodeList(1, kOwnItems));
    smart_ptr<ENodeList> b(new ENodeList(1, kOwnItems));
    a->AddItem(smart_ptr<I_ENode>(make_field(VisibleName(env, left), column).get()));
    b->AddItem(smart_ptr<I_ENode>(make_field(VisibleName(env, right), column).get()));
    return make_enode_pred_cmp(a, b, kPredEqual);
}

namespace {

// The value a column name reads in the tables: one table's column, or the
// first with a row of those a full join shares it among (COALESCE over
// them, each named by its table), as the select list reads it.
smart_ptr<I_ENode> SharedColumnValue(SqlEnvironment& env, std::vector<std::uint32_t> const& reads,
                                     String const& column) {
    if (reads.size() == 1) return smart_ptr<I_ENode>(make_field(VisibleName(env, reads.front()), column).get());
    smart_ptr<ArgumentList> sides(new ArgumentList(static_cast<std::uint32_t>(reads.size()), kOwnItems));
    for (std::uint32_t p : reads) sides->AddItem(smart_ptr<I_ENode>(make_field(VisibleName(env, p), column).get()));
    return smart_ptr<I_ENode>(new ENode_Func_Coalesce(sides));
}

// A USING column's equality: the value the name reads in the earlier
// tables = the value it reads in the joined ones (the joined table, or
// those of a join in parentheses a full join inside shares it among).
smart_ptr<I_ENode> SharedColumnEquality(SqlEnvironment& env, std::vector<std::uint32_t> const& reads,
                                        std::vector<std::uint32_t> const& joined, String const& column) {
    if (reads.size() == 1 && joined.size() == 1) return ColumnEquality(env, reads.front(), joined.front(), column);
    smart_ptr<ENodeList> a(new ENodeList(1, kOwnItems));
    smart_ptr<ENodeList> b(new ENodeList(1, kOwnItems));
    a->AddItem(SharedColumnValue(env, reads, column));
    b->AddItem(SharedColumnValue(env, joined, column));
    return make_enode_pred_cmp(a, b, kPredEqual);
}

}  // namespace

void SplitConjuncts(smart_ptr<I_ENode> const& condition, Conditions& out) {
    if (!condition) return;
    if (dynamic_cast<ENode_Pred_And*>(condition.get())) {
        for (std::uint32_t i = 1; i <= condition->get_ChildCount(); ++i) SplitConjuncts(condition->get_Child(i), out);
        return;
    }
    out.push_back(condition);
}

smart_ptr<I_ENode> AndOf(Conditions const& conditions) {
    if (conditions.empty()) return nullptr;
    if (conditions.size() == 1) return conditions.front();
    smart_ptr<ArgumentList> all(new ArgumentList(static_cast<std::uint32_t>(conditions.size()), kOwnItems));
    for (auto const& c : conditions) all->AddItem(c);
    return make_enode_pred_and(all);
}

smart_ptr<I_ENode> MergeConditions(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    if (!a) return b;
    if (!b) return a;
    Conditions both;
    SplitConjuncts(a, both);
    SplitConjuncts(b, both);
    return AndOf(both);
}

std::vector<std::uint32_t> TablesRead(I_ENode* condition) {
    std::vector<std::uint32_t> found;
    std::vector<I_ENode*> pending{condition};
    while (!pending.empty()) {
        I_ENode* n = pending.back();
        pending.pop_back();
        if (!n) continue;
        std::uint32_t index = 0;
        bool leaf = false;
        if (auto* field = dynamic_cast<ENode_Field*>(n)) {
            index = field->get_JoinColumnIndex();
            leaf = true;
        } else if (auto* pointed = dynamic_cast<ENode_Pointed_Field*>(n)) {
            index = pointed->get_JoinColumnIndex();
            leaf = true;
        }
        if (index != 0 && std::find(found.begin(), found.end(), index) == found.end()) found.push_back(index);
        if (leaf) continue;
        // A CASE's parts too: "CASE WHEN t1.c < 'B' THEN 1 END >= t0.a" reads t1.
        ForEachOperand(n, [&pending](I_ENode* operand) { pending.push_back(operand); });
        // The operands IN and the IS tests hold outside their arguments: the
        // tested value of "x.k IN (1, 3)" is a read of x, not of no table.
        if (auto* in = dynamic_cast<ENode_Pred_In*>(n)) pending.push_back(in->get_Tested().get());
        if (auto* test = dynamic_cast<ENode_Pred_Test*>(n)) {
            pending.push_back(test->get_Left().get());
            pending.push_back(test->get_Right().get());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

ENode_Field* AsKeyField(I_ENode* node) {
    auto* field = dynamic_cast<ENode_Field*>(node);
    return field && field->get_Field() && !IsBlobOrPicture(*field->get_Field()) ? field : nullptr;
}

bool IsEqualityOfFields(I_ENode* condition, ENode_Field** a, ENode_Field** b) {
    auto* pred = dynamic_cast<ENode_Pred*>(condition);
    if (!pred || pred->get_PredType() != kPredEqual || pred->get_ChildCount() != 2) return false;
    ENode_Field* const fa = AsKeyField(pred->get_Child(1).get());
    ENode_Field* const fb = AsKeyField(pred->get_Child(2).get());
    if (!fa || !fb) return false;
    if (fa->get_JoinColumnIndex() == 0 || fb->get_JoinColumnIndex() == 0 ||
        fa->get_JoinColumnIndex() == fb->get_JoinColumnIndex())
        return false;
    *a = fa;
    *b = fb;
    return true;
}

bool LinkMeetsTheEqualPairs(ENode_Field const& a, ENode_Field const& b) {
    // An enumeration reads as its number, but the link turns the other
    // field's value into the enumeration: an identifier's number of another
    // type, a number checked against the type (a number past its
    // identifiers is refused). Only a field of the same type meets the
    // numbers the equality takes as equal.
    smart_ptr<I_Type_Enumerated> const ea = EnumerationOf(a);
    smart_ptr<I_Type_Enumerated> const eb = EnumerationOf(b);
    if (ea || eb) return ea == eb;
    auto converted = [](std::uint32_t kind) {
        switch (kind) {
            case I_ENode::kInt: case I_ENode::kDouble: case I_ENode::kString: case I_ENode::kMoney:
            case I_ENode::kDate: case I_ENode::kTime: case I_ENode::kDateTime: return true;
            default: return false;
        }
    };
    auto number = [](std::uint32_t kind) { return kind == I_ENode::kInt || kind == I_ENode::kDouble; };
    std::uint32_t const ka = a.get_ResultType(), kb = b.get_ResultType();
    // Kinds no comparison reads together (a variant beside any field, an
    // array beside a number or a text): no pair is equal, where the link
    // would meet the values it converts.
    if (ka != I_ENode::kNull && kb != I_ENode::kNull && CmpType(ka, kb) == 0) return false;
    // Texts of fields of different collations compare by neither (code
    // units), where the link would search one field's index by its own.
    if (ka == I_ENode::kString && kb == I_ENode::kString) {
        I_Collator* const ca = const_cast<ENode_Field&>(a).DefineUsedCollator();
        I_Collator* const cb = const_cast<ENode_Field&>(b).DefineUsedCollator();
        if ((ca == nullptr) != (cb == nullptr) || (ca && !ca->get_IsEqual(cb))) return false;
    }
    if (ka == kb || !converted(ka) || !converted(kb)) return true;
    // An integer beside a real is searched at the real's value and tested
    // again where it could be met at another (ComparesExactly).
    return number(ka) && number(kb);
}

bool IsFieldEquality(I_ENode* condition, ENode_Field** a, ENode_Field** b) {
    ENode_Field* fa = nullptr;
    ENode_Field* fb = nullptr;
    if (!IsEqualityOfFields(condition, &fa, &fb) || !LinkMeetsTheEqualPairs(*fa, *fb)) return false;
    *a = fa;
    *b = fb;
    return true;
}

namespace {

// COALESCE(x.f, y.g, ...) = r.h: each argument a plain field of another
// table `isSide` takes, r a table `isKey` takes; the arguments and the key.
template <class IsSide, class IsKey>
bool IsCoalesceEquality(I_ENode* condition, IsSide isSide, IsKey isKey, std::vector<ENode_Field*>& sides,
                        ENode_Field*& key) {
    auto* pred = dynamic_cast<ENode_Pred*>(condition);
    if (!pred || pred->get_PredType() != kPredEqual || pred->get_ChildCount() != 2) return false;
    auto plain = AsKeyField;
    for (std::uint32_t at : {1u, 2u}) {
        auto* coalesce = dynamic_cast<ENode_Func_Coalesce*>(pred->get_Child(at).get());
        ENode_Field* other = plain(pred->get_Child(3 - at).get());
        if (!coalesce || !other || !isKey(other->get_JoinColumnIndex())) continue;
        sides.clear();
        for (std::uint32_t i = 1; i <= coalesce->get_ChildCount(); ++i) {
            ENode_Field* side = plain(coalesce->get_Child(i).get());
            std::uint32_t const table = side ? side->get_JoinColumnIndex() : 0;
            bool const repeated = side && std::any_of(sides.begin(), sides.end(), [&](ENode_Field* f) {
                return f->get_JoinColumnIndex() == table;
            });
            if (!side || !isSide(table) || !LinkMeetsTheEqualPairs(*side, *other) || repeated) {
                sides.clear();
                break;
            }
            sides.push_back(side);
        }
        if (sides.size() < 2) continue;
        key = other;
        return true;
    }
    return false;
}

// The plain fields of a key: a field alone, or each argument of a COALESCE
// of plain fields of distinct tables that `isTable` takes; none otherwise.
template <class IsTable>
std::vector<ENode_Field*> KeyFields(I_ENode* node, IsTable isTable) {
    auto plain = [&](I_ENode* n) -> ENode_Field* {
        ENode_Field* const field = AsKeyField(n);
        return field && isTable(field->get_JoinColumnIndex()) ? field : nullptr;
    };
    if (ENode_Field* field = plain(node)) return {field};
    auto* coalesce = dynamic_cast<ENode_Func_Coalesce*>(node);
    std::vector<ENode_Field*> fields;
    for (std::uint32_t i = 1; coalesce && i <= coalesce->get_ChildCount(); ++i) {
        ENode_Field* field = plain(coalesce->get_Child(i).get());
        if (!field || std::any_of(fields.begin(), fields.end(), [&](ENode_Field* f) {
                return f->get_JoinColumnIndex() == field->get_JoinColumnIndex();
            }))
            return {};
        fields.push_back(field);
    }
    return fields;
}

// x = COALESCE(r.h, s.h, ...), x a plain field or a COALESCE of them of
// tables `isSide` takes, the COALESCE's arguments (two or more) of tables
// `isKey` takes: the two lists of fields.
template <class IsSide, class IsKey>
bool IsCoalescedKeysEquality(I_ENode* condition, IsSide isSide, IsKey isKey, std::vector<ENode_Field*>& sides,
                             std::vector<ENode_Field*>& keys) {
    auto* pred = dynamic_cast<ENode_Pred*>(condition);
    if (!pred || pred->get_PredType() != kPredEqual || pred->get_ChildCount() != 2) return false;
    for (std::uint32_t at : {1u, 2u}) {
        sides = KeyFields(pred->get_Child(at).get(), isSide);
        keys = KeyFields(pred->get_Child(3 - at).get(), isKey);
        bool const linked = std::all_of(sides.begin(), sides.end(), [&](ENode_Field* side) {
            return std::all_of(keys.begin(), keys.end(),
                               [&](ENode_Field* k) { return LinkMeetsTheEqualPairs(*side, *k); });
        });
        if (!sides.empty() && keys.size() >= 2 && linked) return true;
    }
    sides.clear();
    keys.clear();
    return false;
}

// The link over the equalities (each a field of the left table and one of
// the right table, in that order) and the way it is followed from the left.
std::pair<smart_ptr<I_Link>, ERecursionDirection> LinkOver(SqlEnvironment& env, FieldPairs const& pairs) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) RefuseCondition();
    if (pairs.size() == 1) {
        I_FieldEx* a = HomeField(pairs.front().first);
        I_FieldEx* b = HomeField(pairs.front().second);
        I_Link* link = ObjectPtrLink(a, b);
        if (!link) link = ObjectPtrLink(b, a);
        if (!link) link = LinkOnValuesOf(a, b);
        if (link) return {smart_ptr<I_Link>(link), DirectionFrom(*link, a)};
    }
    // A temporary link on values, the statement's alone: the right side
    // holds the keys, so the left side's records follow it as pointers.
    std::vector<I_FieldEx*> keys, ptrs;
    for (auto const& [a, b] : pairs) {
        ptrs.push_back(HomeField(a));
        keys.push_back(HomeField(b));
    }
    std::int32_t const id = db->GetNextLinkID(true);
    String const name = ChooseUniqueTmpLinkName(db, -id);
    smart_ptr<I_Link> link =
        keys.size() == 1 ? CreateLinkOnValues(db, id, name, keys.front(), ptrs.front(), kOnDelete_Restrict,
                                              kOnUpdate_Restrict, false, true)
                         : CreateLinkOnValues_N(db, id, name, keys, ptrs, kOnDelete_Restrict, kOnUpdate_Restrict,
                                                false, true);
    return {link, kFromChildToParent};
}

// The key of an equality of a value over earlier tables and one over
// the joined tables, or false (defined below).
bool KeyOfEquality(I_ENode* part, EarlierTables const& earlier, std::vector<std::uint32_t> const& joined,
                   Node_JoinSpec::ValueKey& key, bool overOneSide = false);

}  // namespace

// ---- the node

Node_JoinSpec::Node_JoinSpec(EJoinType type, EForm form) : mType(type), mWrittenType(type), mForm(form) {}

Node_JoinSpec::Node_JoinSpec(Node_JoinSpec const& other)
    : Node_TableRef(other),
      mType(other.mType),
      mWrittenType(other.mWrittenType),
      mForm(other.mForm),
      mCondition(CopyChild(other.mCondition.get())),
      mLinkName(other.mLinkName),
      mDirection(other.mDirection),
      mColumns(other.mColumns),
      mGroupType(other.mGroupType),
      mGroupSize(other.mGroupSize),
      mGroupApart(other.mGroupApart),
      mLaterOn(CopyChild(other.mLaterOn.get())) {}

Node_JoinSpec::~Node_JoinSpec() = default;

smart_ptr<I_Node> Node_JoinSpec::Clone() { return smart_ptr<I_Node>(new Node_JoinSpec(*this)); }

void Node_JoinSpec::Dump(I_OStream& stream) {
    print(stream, "Node_JoinSpec");
    stream.IndentRight();
    String text("mType = ");
    text << DumpText(mType);
    print(stream, text);
    if (!mLinkName.isEmpty()) {
        String link("LinkName = ");
        link << mLinkName;
        print(stream, link);
        if (mDirection != 0) print(stream, mDirection > 0 ? "ParentDirection" : "ChildDirection");
    }
    if (mForm == kUsing || mForm == kNatural) {
        String columns(mForm == kUsing ? "USING" : "NATURAL");
        for (String const& c : mColumns) columns << " " << c;
        print(stream, columns);
    }
    if (mCondition) print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mCondition.get())));
    stream.IndentLeft();
}

void Node_JoinSpec::Reset() {
    mLeft = mRight = 0;
    mStepLink = nullptr;
    mStepType = mType;
    mRecursion = kFromParentToChild;
    mLeftFilter = mRightFilter = nullptr;
    mRestoreLeft = mRestoreRight = false;
    mAfterJoin.clear();
    mStepCondition.clear();
    mStepConditionMayWait = false;
    mGroupCondition.clear();
    mBuiltApart = false;
    mGroupFirst = 0;
    mLeftKey = nullptr;
    mAlternates.clear();
    mRightKey = nullptr;
    mRightSides.clear();
    mKeyValues[0] = mKeyValues[1] = nullptr;
    mKeyPositions[0] = mKeyPositions[1] = 0;
    mKeyRowPositions.clear();
    mKeyEarlierPositions.clear();
    mKeyAlternatives.clear();
    mKeyReading = 0;
    mKeyCollator = nullptr;
    mKeyRunValues.clear();
    mKeyedPart = nullptr;
    mMetByKeys = false;
    mKeptKeys = nullptr;
    mTurnedFrom = 0;
}

JoinKeysKept* Node_JoinSpec::KeptKeys() const {
    if (!mKeyValues[0] || !mKeyValues[1]) return nullptr;
    if (!mKeptKeys) mKeptKeys = std::make_unique<JoinKeysKept>();
    return mKeptKeys.get();
}

std::vector<std::uint32_t> Node_JoinSpec::get_GroupPositions() const {
    std::vector<std::uint32_t> positions{mGroupFirst};
    positions.insert(positions.end(), mGroupTables.begin(), mGroupTables.end());
    return positions;
}

void Node_JoinSpec::Resolve(SqlEnvironment& env, std::uint32_t right, EarlierTables const& earlier, bool first,
                            SharedReadings* readings) {
    Reset();
    mReadings = readings;
    mRight = right;
    if (earlier.empty()) throw xCardinalitySQLError(0x21504);
    if (mGroupSize != 0 && mGroupApart) {
        ResolveApart(env, earlier);
        return;
    }
    if (mType == kJoin_Cross) {
        if (mForm == kOnLink) throw xZSQL_Semantic(0x55502, "...CROSS JOIN ... ON lnk_name");
        if (mForm == kOnCondition) throw xZSQL_Semantic(0x55502, "...CROSS JOIN ... ON join_condition");
        if (mForm == kUsing || mForm == kNatural) RefuseCondition();
        mLeft = earlier.back();
        if (mLaterOn) KeyByLaterOn(env, earlier);
        return;
    }
    switch (mForm) {
        case kOnCondition: ResolveOnCondition(env, earlier, first, mCondition); break;
        case kOnLink: ResolveLinkName(env, earlier); break;
        case kUsing: ResolveColumns(env, earlier, mColumns, first); break;
        case kNatural: {
            // The names the joined table shares with a table before it.
            std::vector<String> common;
            I_TableEx* table = TableOf(env, right);
            for (std::uint16_t i = 1, n = table ? table->get_FieldCount() : 0; i <= n; ++i) {
                I_FieldEx* f = table->get_FieldEx(i);
                if (f && !f->get_IsMethod() && HasEarlier(env, earlier, f->get_Name())) common.push_back(f->get_Name());
            }
            // No column in common: every row with every row, as the standard
            // has it (an outer step keeps its rows without partner).
            if (common.empty()) {
                mStepType = kJoin_Cross;
                mLeft = earlier.back();
                return;
            }
            ResolveColumns(env, earlier, std::move(common), first);
            break;
        }
        default: ResolveSchemaLink(env, earlier); break;
    }
}

Conditions Node_JoinSpec::PreparedParts(SqlEnvironment& env, smart_ptr<I_ENode> const& written) {
    smart_ptr<I_ENode> condition;
    {
        StNodeRegistry scope;
        condition = CopyChild(written.get());
    }
    if (!condition) RefuseCondition();
    if (condition->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42510);
    if (smart_ptr<I_ENode> replacement = condition->Preprocess(&env)) condition = replacement;
    Conditions parts;
    SplitConjuncts(condition, parts);
    return parts;
}

void Node_JoinSpec::ResolveApart(SqlEnvironment& env, EarlierTables const& earlier) {
    mBuiltApart = true;
    mGroupFirst = mRight;
    std::vector<std::uint32_t> const group = get_GroupPositions();
    auto among = [](std::vector<std::uint32_t> const& list, std::uint32_t p) {
        return std::find(list.begin(), list.end(), p) != list.end();
    };
    Conditions parts;
    if (mForm == kOnLink) {
        // ON a link's name: the first table of the group at one of its
        // ends, the nearest earlier table at the other.
        for (std::uint32_t p : group) {
            mRight = p;
            try {
                ResolveLinkName(env, earlier);
                return;
            } catch (xLinkError const&) {
                if (p == group.back()) throw;
            }
        }
    } else if (mForm == kOnCondition) {
        parts = PreparedParts(env, mCondition);
    } else if (mForm == kUsing || mForm == kNatural) {
        // The nested join's column of a name is its first table's (as
        // written) that has it, or the one a right join inside made read;
        // the earlier one the same.
        std::vector<std::uint32_t> const& written = mGroupWritten.size() == group.size() ? mGroupWritten : group;
        bool const caseSensitive = IdentsCaseSensitive(env);
        auto firstWith = [&](auto const& tables, String const& name) -> std::uint32_t {
            for (std::uint32_t p : tables)
                if (HasColumn(env, p, name)) return p;
            return 0;
        };
        std::vector<String> columns = mColumns;
        if (mForm == kNatural) {
            columns.clear();
            for (std::uint32_t p : written) {
                I_TableEx* t = TableOf(env, p);
                for (std::uint16_t i = 1, n = t ? t->get_FieldCount() : 0; i <= n; ++i) {
                    I_FieldEx* f = t->get_FieldEx(i);
                    if (!f || f->get_IsMethod() || firstWith(written, f->get_Name()) != p ||
                        !HasEarlier(env, earlier, f->get_Name()))
                        continue;
                    columns.push_back(f->get_Name());
                }
            }
        }
        using Reading = TableOrAlias::ESharedReading;
        Reading const reading = mGroupType == kJoin_RightOuter  ? Reading::kThis
                                : mGroupType == kJoin_FullOuter ? Reading::kEither
                                                                : Reading::kEarlier;
        auto const groupEnds = std::minmax_element(group.begin(), group.end());
        for (String const& name : columns) {
            std::uint32_t left = firstWith(earlier, name);
            std::uint32_t const firstInside = firstWith(written, name);
            if (left == 0 || firstInside == 0) throw xFieldError(0x8050B, name);
            // The nested join's own steps (resolved before this one) tell
            // which of its tables the name reads: a right join inside its
            // right table's; after a full join inside, the first of its
            // sides with a row (the key is then a COALESCE over them, each
            // searched over its own link).
            std::vector<std::uint32_t> const inside =
                SidesReadOf(env, *groupEnds.first, *groupEnds.second, firstInside, name, mReadings);
            std::uint32_t const right = inside.front();
            std::vector<std::uint32_t> const reads =
                SidesReadOf(env, earlier.get_First(), earlier.get_Last(), left, name, mReadings);
            parts.push_back(SharedColumnEquality(env, reads, inside, name));
            // The table read shares the name with the earlier side by this
            // join's reading, its last sharing, so the readings inside give
            // way to it; every other table inside that shares the name (the
            // first of them, and those a chain of right joins passed through)
            // takes the earlier side's value as its last sharing, so that the
            // name still chains through every table that has it and no step
            // inside makes another table the one read. Where a full join
            // inside shares it, a right or full join outside reads the
            // group's value: the tables after the first read keep the
            // sharing inside.
            bool const keepsInside = inside.size() > 1 && reading != Reading::kEarlier;
            for (std::uint32_t p : written) {
                TableOrAlias* entry = p == right || (keepsInside && p > right) ? nullptr : TableAt(env, p);
                if (entry && (p == firstInside || entry->FindSharedColumn(name, caseSensitive, [&](std::uint32_t with) {
                                  return among(group, with);
                              })))
                    Share(env, mReadings, p, {name, reads.front(), Reading::kEarlier, true, mScope});
            }
            Share(env, mReadings, right, {name, reads.front(), reading, true, mScope});
            ShareUnsharedInside(env, written, firstInside, name, reads.front(), reading, mReadings);
        }
        if (!parts.empty()) parts = PreparedParts(env, AndOf(parts));
    }
    // The equalities of the first pair of an earlier table and a group
    // table met link the two; every other part judges the pairs of rows.
    // Else a COALESCE of earlier fields equal to a group table's field.
    FieldPairs pairs;
    std::uint32_t linked = 0;
    smart_ptr<I_ENode> coalesced;
    std::vector<ENode_Field*> sides;
    ENode_Field* key = nullptr;
    // Else the value of earlier fields equal to a COALESCE of group fields.
    smart_ptr<I_ENode> keyed;
    std::vector<ENode_Field*> keyedSides, keys;
    for (auto const& part : parts) {
        ENode_Field* a = nullptr;
        ENode_Field* b = nullptr;
        if (IsFieldEquality(part.get(), &a, &b)) {
            if (among(group, a->get_JoinColumnIndex())) std::swap(a, b);
            std::uint32_t const l = a->get_JoinColumnIndex(), r = b->get_JoinColumnIndex();
            if (earlier.Has(l) && among(group, r) && (linked == 0 || (mLeft == l && linked == r))) {
                mLeft = l;
                linked = r;
                pairs.emplace_back(a, b);
                if (ComparesExactly(a, b)) mGroupCondition.push_back(part);
                continue;
            }
        }
        if (!coalesced &&
            IsCoalesceEquality(
                part.get(), [&](std::uint32_t p) { return earlier.Has(p); },
                [&](std::uint32_t p) { return among(group, p); }, sides, key)) {
            coalesced = part;
            continue;
        }
        if (!keyed && IsCoalescedKeysEquality(
                          part.get(), [&](std::uint32_t p) { return earlier.Has(p); },
                          [&](std::uint32_t p) { return among(group, p); }, keyedSides, keys)) {
            keyed = part;
            continue;
        }
        if (!HoldsSubquery(part.get()))
            for (std::uint32_t p : TablesRead(part.get()))
                if (!earlier.Has(p) && !among(group, p)) RefuseCondition();
        mGroupCondition.push_back(part);
    }
    if (pairs.empty() && coalesced) {
        mLeft = sides.front()->get_JoinColumnIndex();
        mRight = key->get_JoinColumnIndex();
        if (std::any_of(sides.begin(), sides.end(), [&](ENode_Field* side) { return ComparesExactly(side, key); }))
            mGroupCondition.push_back(coalesced);
        LinkFromCoalesce(env, sides, key);
        return;
    }
    if (coalesced) mGroupCondition.push_back(coalesced);
    if (pairs.empty() && keyed) {
        mLeft = keyedSides.front()->get_JoinColumnIndex();
        mRight = keys.front()->get_JoinColumnIndex();
        bool exact = false;
        for (ENode_Field* side : keyedSides)
            for (ENode_Field* k : keys) exact = exact || ComparesExactly(side, k);
        if (exact) mGroupCondition.push_back(keyed);
        LinkFromCoalescedKeys(env, keyedSides, keys);
        return;
    }
    if (keyed) mGroupCondition.push_back(keyed);
    if (pairs.empty()) {
        mStepType = kJoin_Cross;
        mLeft = earlier.back();
        // An equality of values over an earlier table and one of the
        // group's keys the group's rows (it still judges each pair).
        KeyByValues(mGroupCondition, earlier, group);
        return;
    }
    mRight = linked;
    LinkFromFields(env, pairs);
}

bool Node_JoinSpec::HasEarlier(SqlEnvironment& env, EarlierTables const& earlier, String const& name) const {
    auto const& tables = env.get_Tables();
    if (mReadings && tables) return mReadings->get_Columns().Has(*tables, name, earlier.get_First(), earlier.get_Last());
    return std::any_of(earlier.begin(), earlier.end(), [&](std::uint32_t p) {
        JoinNameProbes::Note();
        return HasColumn(env, p, name);
    });
}

void Node_JoinSpec::ResolveOnCondition(SqlEnvironment& env, EarlierTables const& earlier, bool first,
                                       smart_ptr<I_ENode> written) {
    Conditions parts = PreparedParts(env, written);

    auto isEarlier = [&](std::uint32_t p) { return earlier.Has(p); };
    // The equalities of a field of the joined table with a field of one
    // table before it (the first such table met) make the link.
    FieldPairs pairs;
    Conditions rightParts, leftParts, mixed;
    // Else a COALESCE of fields of earlier tables equal to a field of the
    // joined one (a USING column a full join shares) links from the first
    // of them with a key (LinkFromCoalesce).
    smart_ptr<I_ENode> coalesced;
    std::vector<ENode_Field*> sides;
    ENode_Field* key = nullptr;
    for (auto const& part : parts) {
        ENode_Field* a = nullptr;
        ENode_Field* b = nullptr;
        if (IsFieldEquality(part.get(), &a, &b)) {
            if (a->get_JoinColumnIndex() == mRight) std::swap(a, b);
            if (b->get_JoinColumnIndex() == mRight && isEarlier(a->get_JoinColumnIndex()) &&
                (mLeft == 0 || mLeft == a->get_JoinColumnIndex())) {
                mLeft = a->get_JoinColumnIndex();
                pairs.emplace_back(a, b);
                // The link matches a key converted into the other field's
                // type (2^53 + 1 meets the real 2^53, 0.5 an integer): an
                // integer against a real is tested again by exact value.
                if (ComparesExactly(a, b)) mixed.push_back(part);
                continue;
            }
        }
        if (!coalesced && mGroupSize == 0 &&
            IsCoalesceEquality(
                part.get(), isEarlier, [&](std::uint32_t p) { return p == mRight; }, sides, key)) {
            coalesced = part;
            continue;
        }
        std::vector<std::uint32_t> read = TablesRead(part.get());
        // A subquery's outer references are not among the fields it shows.
        if (HoldsSubquery(part.get())) {
            mixed.push_back(part);
            continue;
        }
        bool const inGroup = [&] {
            return std::any_of(read.begin(), read.end(), [&](std::uint32_t p) {
                return std::find(mGroupTables.begin(), mGroupTables.end(), p) != mGroupTables.end();
            });
        }();
        bool const laterRead = std::any_of(read.begin(), read.end(), [&](std::uint32_t p) {
            return p != mRight && !isEarlier(p) &&
                   std::find(mGroupTables.begin(), mGroupTables.end(), p) == mGroupTables.end();
        });
        // A table joined later has no row yet when this step runs; the
        // group's condition waits for the group's last table.
        if (laterRead) RefuseCondition();
        if (inGroup) {
            mGroupCondition.push_back(part);
            continue;
        }
        if (read.empty() || (read.size() == 1 && read.front() == mRight))
            rightParts.push_back(part);
        else if (std::none_of(read.begin(), read.end(), [&](std::uint32_t p) { return p == mRight; }))
            leftParts.push_back(part);
        else
            mixed.push_back(part);
    }

    bool const viaCoalesce = coalesced && pairs.empty();
    if (viaCoalesce) {
        mLeft = sides.front()->get_JoinColumnIndex();
        if (std::any_of(sides.begin(), sides.end(), [&](ENode_Field* side) { return ComparesExactly(side, key); }))
            mixed.push_back(coalesced);
    } else if (coalesced) {
        mixed.push_back(coalesced);
    }

    bool const preservesRight = mType == kJoin_RightOuter || mType == kJoin_FullOuter;
    bool const preservesLeft = mType == kJoin_LeftOuter || mType == kJoin_FullOuter;
    bool const outer = preservesLeft || preservesRight;
    if (mGroupSize != 0) {
        // The head of a group: its equalities link its first table, a part
        // on that table alone narrows it, any other waits for the group.
        // An equality that reaches a later table of the group could not
        // link: the group would start from every pair of rows.
        // Such a group is built on its own.
        // So is one keyed by values over earlier tables and over several
        // of the group's (COALESCE(c.k, b.id) = COALESCE(e.id, d.k)).
        std::vector<std::uint32_t> group{mRight};
        group.insert(group.end(), mGroupTables.begin(), mGroupTables.end());
        if (pairs.empty())
            for (auto const& part : mGroupCondition) {
                ENode_Field* a = nullptr;
                ENode_Field* b = nullptr;
                ValueKey key;
                if ((IsFieldEquality(part.get(), &a, &b) &&
                     (isEarlier(a->get_JoinColumnIndex()) || isEarlier(b->get_JoinColumnIndex()))) ||
                    (KeyOfEquality(part.get(), earlier, group, key) && key.rowPositions.size() > 1)) {
                    std::uint32_t const right = mRight;
                    Reset();
                    mRight = right;
                    ResolveApart(env, earlier);
                    return;
                }
            }
        if (pairs.empty()) {
            // The group's condition judges the equality with its last table.
            mStepType = kJoin_Cross;
            mLeft = earlier.back();
            KeyByValues(mixed, earlier);
        } else {
            LinkFromFields(env, pairs);
        }
        mRightFilter = AndOf(rightParts);
        mGroupCondition.insert(mGroupCondition.end(), leftParts.begin(), leftParts.end());
        mGroupCondition.insert(mGroupCondition.end(), mixed.begin(), mixed.end());
        return;
    }
    if (viaCoalesce) {
        LinkFromCoalesce(env, sides, key);
    } else if (pairs.empty()) {
        // No equality of fields to link the two sides: every pair of rows,
        // which the condition then judges, unless an equality of values
        // keys them.
        mStepType = kJoin_Cross;
        mLeft = earlier.back();
        KeyByValues(mixed, earlier);
    } else {
        LinkFromFields(env, pairs);
    }
    // A part on one side narrows that side before the step; a preserved
    // side's records it took out come back without partner, which the
    // outer algorithms of the link do, a cross join not.
    if (!rightParts.empty() && pairs.empty() && preservesRight)
        mixed.insert(mixed.end(), rightParts.begin(), rightParts.end());
    else
        mRightFilter = AndOf(rightParts);
    mRestoreRight = mRightFilter && preservesRight;
    if (!leftParts.empty()) {
        std::vector<std::uint32_t> read = TablesRead(AndOf(leftParts).get());
        // The first step joins two tables: a part on its left one narrows it.
        bool const onFirstTable = first && read.size() == 1 && read.front() == mLeft;
        if (onFirstTable && !(pairs.empty() && preservesLeft)) {
            mLeftFilter = AndOf(leftParts);
            mRestoreLeft = preservesLeft;
        } else {
            mixed.insert(mixed.end(), leftParts.begin(), leftParts.end());
        }
    }
    if (mixed.empty()) return;
    // An inner step's rest filters the join's rows; an outer step's judges
    // the pairs the step makes, the rows it preserves kept. An inner step
    // that pairs every row so far with every record judges its rest as it
    // makes the pairs, where the tables it reads (through a subquery's
    // outer references too) are in by then: its product is never held.
    bool const everyPair = mStepType == kJoin_Cross && !mKeyValues[0] && mKeyAlternatives.empty();
    if (outer) {
        mStepCondition = std::move(mixed);
    } else if (everyPair) {
        mStepCondition = std::move(mixed);
        mStepConditionMayWait = true;
    } else {
        mAfterJoin = std::move(mixed);
    }
}

void Node_JoinSpec::JoinAlsoBy(smart_ptr<I_ENode> condition) {
    if (mForm == kNothingWritten && mType == kJoin_Cross) {
        mForm = kOnCondition;
        mType = mWrittenType = kJoin_Inner;
        mCondition = std::move(condition);
        return;
    }
    mCondition = mCondition ? AndOf({mCondition, std::move(condition)}) : std::move(condition);
}

void Node_JoinSpec::MoveAfterJoinIntoStep() {
    mStepConditionMayWait = false;
    mStepCondition.insert(mStepCondition.end(), mAfterJoin.begin(), mAfterJoin.end());
    mAfterJoin.clear();
}

void Node_JoinSpec::ResolveColumns(SqlEnvironment& env, EarlierTables const& earlier,
                                   std::vector<String> columns, bool first) {
    // USING (c, ...) is ON l.c = r.c AND ..., l.c the value the name reads
    // in the tables before the joined one (as SQLite reads it): the first
    // that has the column, the side a right join sharing it since made
    // read, or the first with a row of those a full join shares it among.
    I_TableEx* table = TableOf(env, mRight);
    Conditions equalities;
    std::vector<std::uint32_t> lefts, firsts;
    for (String const& name : columns) {
        if (!table || !table->get_Field(name)) throw xFieldError(0x8050B, name);
        // The first table that has it: looked up where the first position
        // is the first in order and lacks it (a name every table has, as
        // RecID, the first has).
        std::uint32_t left = 0;
        I_TableEx* firstTable = TableOf(env, earlier.get_First());
        if (mReadings && env.get_Tables() && earlier.get_InPositions() && !(firstTable && firstTable->get_Field(name)))
            left = mReadings->get_Columns().First(*env.get_Tables(), name, earlier.get_First(), earlier.get_Last());
        for (auto p = earlier.begin(); left == 0 && p != earlier.end(); ++p) {
            JoinNameProbes::Note();
            I_TableEx* other = TableOf(env, *p);
            if (other && other->get_Field(name)) left = *p;
        }
        if (left == 0) throw xFieldError(0x8050B, name);
        std::vector<std::uint32_t> const reads =
            SidesReadOf(env, earlier.get_First(), earlier.get_Last(), left, name, mReadings);
        equalities.push_back(SharedColumnEquality(env, reads, {mRight}, name));
        lefts.push_back(reads.front());
        firsts.push_back(left);
    }
    ResolveOnCondition(env, earlier, first, AndOf(equalities));
    // Unqualified, each column is one column of the two tables: the side
    // that always has a row gives its value.
    using Reading = TableOrAlias::ESharedReading;
    Reading const reading = mType == kJoin_RightOuter  ? Reading::kThis
                            : mType == kJoin_FullOuter ? Reading::kEither
                                                       : Reading::kEarlier;
    for (std::size_t i = 0; i < columns.size(); ++i) Share(env, mReadings, mRight, {columns[i], lefts[i], reading, true, mScope});
    // The earlier tables a join in parentheses written after the joined
    // table (joined from the other side, the kind mirrored): the name reads
    // as the written join has it.
    if (!mJoinsFromTheOtherSide) return;
    Reading const written = mType == kJoin_LeftOuter   ? Reading::kThis
                            : mType == kJoin_FullOuter ? Reading::kEither
                                                       : Reading::kEarlier;
    for (std::size_t i = 0; i < columns.size(); ++i)
        ShareUnsharedInside(env, earlier.get_Order(), firsts[i], columns[i], lefts[i], written, mReadings);
}

void Node_JoinSpec::ResolveLinkName(SqlEnvironment& env, EarlierTables const& earlier) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xLinkError(0x81502, mLinkName);
    smart_ptr<I_Link> link = zsql::ResolveLinkName(env, *db, mLinkName);
    I_TableEx* t1 = link->get_Table(1);
    I_TableEx* t2 = link->get_Table(2);
    if (!t1 || !t2) throw xLinkError(0x81505, String("NULL"), mLinkName);
    I_TableEx* right = TableOf(env, mRight);
    if (right != t1 && right != t2) throw xLinkError(0x81505, right ? right->get_Name() : String(), mLinkName);
    I_TableEx* other = right == t2 ? t1 : t2;
    // The nearest table before it at the link's other end.
    for (auto p = earlier.rbegin(); p != earlier.rend() && mLeft == 0; ++p)
        if (TableOf(env, *p) == other) mLeft = *p;
    if (mLeft == 0) {
        String names;
        for (std::uint32_t p : earlier) names << VisibleName(env, p) << " ";
        throw xLinkError(0x81514, names);
    }
    if (mDirection != 0 && other != right) RefuseCondition();
    mStepLink = link;
    // ParentDirection follows the link from the pointer side to the key side.
    mRecursion = mDirection > 0 ? kFromChildToParent : kFromParentToChild;
}

void Node_JoinSpec::ResolveSchemaLink(SqlEnvironment& env, EarlierTables const& earlier) {
    I_TableEx* right = TableOf(env, mRight);
    std::uint32_t found = 0;
    for (auto p = earlier.rbegin(); p != earlier.rend(); ++p) {
        I_TableEx* left = TableOf(env, *p);
        for (std::uint16_t i = 1, n = left ? left->get_LinkCount() : 0; i <= n; ++i) {
            smart_ptr<I_Link> link = left->get_Link(i);
            if (!link || !link->get_IsBetween(left, right)) continue;
            if (found && mLeft != *p) continue;  // the nearest table with a link wins
            ++found;
            mStepLink = link;
            mLeft = *p;
        }
        if (found) break;
    }
    if (found > 1) throw xLinkError(0x81515);
    if (found == 0) {
        String names = earlier.empty() ? String() : VisibleName(env, earlier.back());
        names << ", " << VisibleName(env, mRight);
        throw xLinkError(0x81514, names);
    }
}

Conditions Node_JoinSpec::ResolveDerived(SqlEnvironment& env, std::uint32_t left, std::uint32_t right,
                                         Conditions const& equalities) {
    Reset();
    mLeft = left;
    mRight = right;
    if (equalities.empty()) {
        ResolveSchemaLink(env, EarlierTables(left));
        return {};
    }
    FieldPairs pairs;
    Conditions judged;
    for (auto const& e : equalities) {
        ENode_Field* a = nullptr;
        ENode_Field* b = nullptr;
        if (!IsEqualityOfFields(e.get(), &a, &b)) RefuseCondition();
        if (!LinkMeetsTheEqualPairs(*a, *b)) {
            judged.push_back(e);
            continue;
        }
        if (a->get_JoinColumnIndex() != left) std::swap(a, b);
        pairs.emplace_back(a, b);
        if (ComparesExactly(a, b)) judged.push_back(e);
    }
    if (pairs.empty()) {
        // No link meets the pairs these fields take as equal: the values
        // key the step as the equality reads them, and it judges the pairs.
        mStepType = kJoin_Cross;
        KeyByValues(judged, EarlierTables(left));
        return judged;
    }
    LinkFromFields(env, pairs);
    return judged;
}

namespace {

// A value one run of the join holds still: a bound parameter (its value
// read from the bindings of the run), a variable's value, or a column of
// the outer query's current record (a subquery's outer reference).
bool IsRunValue(I_ENode* node) {
    if (dynamic_cast<ENode_Const_Bind*>(node)) return true;
    return node->is_indirect() && (node->is_const() || !node->is_fieldDependent());
}

// Whether the value is computed from the fields of the tables at
// `positions` and constants alone (a CAST's type among them), and with
// runValues the values of IsRunValue.
bool ReadsOnlyItsTables(I_ENode* node, std::vector<std::uint32_t> const& positions, bool runValues) {
    if (!node) return false;
    if (auto* field = dynamic_cast<ENode_Field*>(node))
        return std::find(positions.begin(), positions.end(), field->get_JoinColumnIndex()) != positions.end();
    if (node->is_indirect() || dynamic_cast<ENode_Const_Bind*>(node)) return runValues && IsRunValue(node);
    // A CASE's parts are no children of it: ForEachOperand reaches them.
    bool operands = false, only = true;
    ForEachOperand(node, [&](I_ENode* operand) {
        operands = true;
        only = only && ReadsOnlyItsTables(operand, positions, runValues);
    });
    if (!operands)
        return dynamic_cast<ENode_Int*>(node) || dynamic_cast<ENode_UInt*>(node) ||
               dynamic_cast<ENode_Double*>(node) || dynamic_cast<ENode_Null*>(node) ||
               dynamic_cast<ENode_Str*>(node) || dynamic_cast<ENode_TypeDef*>(node);
    return only;
}

// The run values under the node (the walk does not enter them).
void RunValuesUnder(I_ENode* node, std::vector<I_ENode*>& found) {
    if (!node) return;
    if (IsRunValue(node)) {
        found.push_back(node);
        return;
    }
    ForEachOperand(node, [&found](I_ENode* operand) { RunValuesUnder(operand, found); });
}

// A copy of a key value bound to the same fields, whose run values are the
// statement's own nodes: a copy of a placeholder has no bindings, one of a
// variable or an outer column holds the value it had when copied, where
// each run of the join must key by that run's value. Null where a node
// of the value copied one of them all the same.
smart_ptr<I_ENode> KeyValueCopy(I_ENode& side, std::vector<smart_ptr<I_ENode>>& runValues) {
    // A run value alone (ON a.k = b.k OR a.k = ?) is the statement's own node.
    if (IsRunValue(&side)) {
        runValues.emplace_back(&side);
        return smart_ptr<I_ENode>(&side);
    }
    std::vector<I_ENode*> shared;
    RunValuesUnder(&side, shared);
    for (I_ENode* value : shared) runValues.emplace_back(value);
    StNodeRegistry scope;
    for (I_ENode* value : shared) Get_Node_Registry().Register(value, value);
    smart_ptr<I_ENode> copy = side.CloneORX();
    std::vector<I_ENode*> copied;
    RunValuesUnder(copy.get(), copied);
    for (I_ENode* value : copied)
        if (std::find(shared.begin(), shared.end(), value) == shared.end()) return nullptr;
    return copy;
}

}  // namespace

bool Node_JoinSpec::ValuesKeyAStep(I_ENode* a, std::uint32_t aTable, I_ENode* b, std::uint32_t bTable,
                                   bool runValues) {
    return ValuesKeyAStep(a, aTable, b, std::vector<std::uint32_t>{bTable}, runValues);
}

bool Node_JoinSpec::ValuesKeyAStep(I_ENode* a, std::uint32_t aTable, I_ENode* b,
                                   std::vector<std::uint32_t> const& bTables, bool runValues) {
    return ValuesKeyAStep(a, std::vector<std::uint32_t>{aTable}, b, bTables, runValues);
}

bool Node_JoinSpec::ValuesKeyAStep(I_ENode* a, std::vector<std::uint32_t> const& aTables, I_ENode* b,
                                   std::vector<std::uint32_t> const& bTables, bool runValues) {
    return a && b && !aTables.empty() && !bTables.empty() && JoinExpressionKeys::ReadingOf(*a, *b) != 0 &&
           ReadsOnlyItsTables(a, aTables, runValues) && ReadsOnlyItsTables(b, bTables, runValues);
}

ENode_Pred* Node_JoinSpec::KeyableEquality(I_ENode* part) {
    auto* equality = dynamic_cast<ENode_Pred*>(part);
    if (!equality || equality->get_PredType() != kPredEqual || equality->get_ChildCount() != 2 || HoldsSubquery(part))
        return nullptr;
    return equality;
}

void Node_JoinSpec::KeyByValues(Conditions const& parts, EarlierTables const& earlier) {
    KeyByValues(parts, earlier, {mRight});
}

namespace {

// The key of an equality of a value over earlier tables (one, or several
// of the rows so far) and one over the joined tables (several where joined
// holds a group's), or false. overOneSide: a term of a disjunction, whose
// equality may read one side alone, the other a value no table gives (a
// bound parameter, a constant: a.k = ? keys every joined record under the
// parameter's value, b.x = ? every row so far): the term then pairs the
// rows it holds for with every record, or the records it holds for with
// every row, through the keys.
bool KeyOfEquality(I_ENode* part, EarlierTables const& earlier, std::vector<std::uint32_t> const& joined,
                   Node_JoinSpec::ValueKey& key, bool overOneSide) {
    auto isJoined = [&](std::uint32_t p) { return std::find(joined.begin(), joined.end(), p) != joined.end(); };
    ENode_Pred* const equality = Node_JoinSpec::KeyableEquality(part);
    if (!equality) return false;
    smart_ptr<I_ENode> sides[2] = {equality->get_Child(1), equality->get_Child(2)};
    std::vector<std::uint32_t> reads[2] = {TablesRead(sides[0].get()), TablesRead(sides[1].get())};
    if (reads[0].empty() && reads[1].empty()) return false;
    if ((reads[0].empty() || reads[1].empty()) && (!overOneSide || joined.size() != 1 || earlier.empty()))
        return false;
    if (reads[0].empty() ? !isJoined(reads[1].front()) : isJoined(reads[0].front())) {
        std::swap(sides[0], sides[1]);
        std::swap(reads[0], reads[1]);
    }
    // The side no table gives reads as over the nearest earlier table, or
    // over the joined one.
    if (reads[0].empty()) reads[0] = {earlier.back()};
    if (reads[1].empty()) reads[1] = {joined.front()};
    // The joined side may read several tables of a group built on its
    // own (COALESCE(c.k, b.k, 3)): its value is computed once a row of
    // the group. The earlier side may read several tables of the rows so
    // far (COALESCE(c.k, b.id) after b LEFT JOIN c): its value is computed
    // once a row so far.
    if (reads[1].size() != 1 && joined.size() < 2) return false;
    std::uint32_t const from = reads[0].front(), to = reads[1].front();
    auto isEarlier = [&](std::uint32_t p) { return earlier.Has(p); };
    if (!std::all_of(reads[1].begin(), reads[1].end(), isJoined) ||
        !std::all_of(reads[0].begin(), reads[0].end(), isEarlier))
        return false;
    if (!Node_JoinSpec::ValuesKeyAStep(sides[0].get(), reads[0], sides[1].get(), reads[1], true)) return false;
    std::vector<smart_ptr<I_ENode>> runValues;
    smart_ptr<I_ENode> copies[2] = {KeyValueCopy(*sides[0], runValues), KeyValueCopy(*sides[1], runValues)};
    if (!copies[0] || !copies[1]) return false;
    key.values[0] = copies[0];
    key.values[1] = copies[1];
    key.runValues = std::move(runValues);
    key.reading = JoinExpressionKeys::ReadingOf(*sides[0], *sides[1]);
    key.collator = equality->get_Collator();
    key.positions[0] = from;
    key.positions[1] = to;
    key.rowPositions = reads[1].size() > 1 ? reads[1] : std::vector<std::uint32_t>{};
    key.earlierPositions = reads[0].size() > 1 ? reads[0] : std::vector<std::uint32_t>{};
    return true;
}

}  // namespace

void Node_JoinSpec::KeyByValues(Conditions const& parts, EarlierTables const& earlier,
                                std::vector<std::uint32_t> const& joined) {
    auto take = [&](ValueKey& key) {
        for (int i = 0; i < 2; ++i) {
            mKeyValues[i] = key.values[i];
            mKeyPositions[i] = key.positions[i];
        }
        mKeyRunValues = std::move(key.runValues);
        mKeyReading = key.reading;
        mKeyCollator = key.collator;
        mKeyRowPositions = key.rowPositions;
        mKeyEarlierPositions = key.earlierPositions;
        mLeft = key.positions[0];
    };
    mKeyedPart = nullptr;
    for (auto const& part : parts) {
        ValueKey key;
        if (!KeyOfEquality(part.get(), earlier, joined, key)) continue;
        take(key);
        if (mKeyReading == kReadInt || mKeyReading == kReadDateTime) mKeyedPart = part;
        return;
    }
    // A disjunction each of whose terms holds such an equality (a.k = b.id
    // OR a.k = c.id, ON a.k = b.k OR a.s = b.s): the joined rows are keyed
    // by each, a row so far meeting every row one of them pairs it with,
    // once; the disjunction judges each pair. A value one run holds still
    // keys the first term alone, so none does.
    for (auto const& part : parts) {
        if (!dynamic_cast<ENode_Pred_Or*>(part.get()) || HoldsSubquery(part.get())) continue;
        std::vector<ValueKey> keys;
        bool all = part->get_ChildCount() >= 2;
        for (std::uint32_t t = 1; all && t <= part->get_ChildCount(); ++t) {
            Conditions conjuncts;
            SplitConjuncts(part->get_Child(t), conjuncts);
            ValueKey key;
            bool found = false;
            for (auto const& conjunct : conjuncts)
                if (KeyOfEquality(conjunct.get(), earlier, joined, key, true)) {
                    found = true;
                    break;
                }
            all = found;
            if (found) keys.push_back(std::move(key));
        }
        if (!all) continue;
        take(keys.front());
        mKeyAlternatives.assign(std::make_move_iterator(keys.begin() + 1), std::make_move_iterator(keys.end()));
        return;
    }
}

std::uint32_t Node_JoinSpec::ReadingOfThisRun(ValueKey const& key) {
    if (key.runValues.empty() || !key.values[0] || !key.values[1]) return key.reading;
    for (auto const& value : key.runValues)
        if (auto* bound = dynamic_cast<ENode_Const_Bind*>(value.get())) bound->PrepareBindingValue();
    std::uint32_t const reading = JoinExpressionKeys::ReadingOf(*key.values[0], *key.values[1]);
    return reading == key.reading ? reading : 0;
}

std::uint32_t Node_JoinSpec::KeyReadingOfThisRun() const {
    if (mKeyRunValues.empty() || !mKeyValues[0] || !mKeyValues[1]) return mKeyReading;
    // A placeholder takes its type from the value bound when it is read.
    for (auto const& value : mKeyRunValues)
        if (auto* bound = dynamic_cast<ENode_Const_Bind*>(value.get())) bound->PrepareBindingValue();
    std::uint32_t const reading = JoinExpressionKeys::ReadingOf(*mKeyValues[0], *mKeyValues[1]);
    return reading == mKeyReading ? reading : 0;
}

void Node_JoinSpec::KeyByLaterOn(SqlEnvironment& env, EarlierTables const& earlier) {
    Conditions parts;
    try {
        parts = PreparedParts(env, mLaterOn);
    } catch (xException const&) {
        return;  // the later step that holds the ON reports it
    }
    // The later step judges the whole ON again: the pairs left out here
    // are ones it would refuse.
    auto fieldPairs = [&](std::uint32_t right, std::uint32_t& left) {
        FieldPairs pairs;
        for (auto const& part : parts) {
            ENode_Field* a = nullptr;
            ENode_Field* b = nullptr;
            if (!IsFieldEquality(part.get(), &a, &b)) continue;
            if (a->get_JoinColumnIndex() == right) std::swap(a, b);
            std::uint32_t const from = a->get_JoinColumnIndex();
            if (b->get_JoinColumnIndex() != right || !earlier.Has(from) || (left != 0 && left != from)) continue;
            left = from;
            pairs.emplace_back(a, b);
        }
        return pairs;
    };
    std::uint32_t left = 0;
    FieldPairs pairs = fieldPairs(mRight, left);
    if (pairs.empty()) KeyByValues(parts, earlier);
    if (pairs.empty() && !mKeyValues[0] && !mStayOnFirst) {
        // Equalities that meet only a later table of the nested join: the
        // step joins that table to the rows before it instead, and the
        // first table comes after it by its own step, turned round.
        // Node_Table_Join checks that the steps can run so, else resolves
        // this one again as it was written.
        std::uint32_t const first = mRight;
        std::vector<std::uint32_t> later;
        for (auto const& part : parts)
            for (std::uint32_t p : TablesRead(part.get()))
                if (p > first && !earlier.Has(p) && std::find(later.begin(), later.end(), p) == later.end())
                    later.push_back(p);
        std::sort(later.begin(), later.end());
        for (std::uint32_t p : later) {
            left = 0;
            pairs = fieldPairs(p, left);
            mRight = p;
            if (pairs.empty()) KeyByValues(parts, earlier);
            if (!pairs.empty() || mKeyValues[0]) {
                mTurnedFrom = first;
                break;
            }
            mRight = first;
        }
        if (!mTurnedFrom) mLeft = earlier.back();
    }
    if (pairs.empty()) return;
    mLeft = left;
    mStepType = kJoin_Inner;
    LinkFromFields(env, pairs);
}

void Node_JoinSpec::LinkFromFields(SqlEnvironment& env, FieldPairs const& pairs) {
    std::tie(mStepLink, mRecursion) = LinkOver(env, pairs);
}

void Node_JoinSpec::LinkFromCoalesce(SqlEnvironment& env, std::vector<ENode_Field*> const& sides, ENode_Field* key) {
    LinkFromFields(env, {{sides.front(), key}});
    mLeftKey = HomeField(sides.front());
    for (std::size_t i = 1; i < sides.size(); ++i) {
        auto [link, recursion] = LinkOver(env, {{sides[i], key}});
        mAlternates.push_back({sides[i]->get_JoinColumnIndex(), link, recursion, HomeField(sides[i])});
    }
}

void Node_JoinSpec::LinkFromCoalescedKeys(SqlEnvironment& env, std::vector<ENode_Field*> const& sides,
                                          std::vector<ENode_Field*> const& keys) {
    LinkFromCoalesce(env, sides, keys.front());
    mRightKey = HomeField(keys.front());
    for (std::size_t j = 1; j < keys.size(); ++j) {
        auto [link, recursion] = LinkOver(env, {{sides.front(), keys[j]}});
        RightSide right{keys[j]->get_JoinColumnIndex(), HomeField(keys[j]), link, recursion, {}};
        for (std::size_t i = 1; i < sides.size(); ++i) {
            auto [from, direction] = LinkOver(env, {{sides[i], keys[j]}});
            right.alternates.push_back({sides[i]->get_JoinColumnIndex(), from, direction, HomeField(sides[i])});
        }
        mRightSides.push_back(std::move(right));
    }
}

}  // namespace orx::zsql
