// Field references: resolution of names, chains, trigger rows and lists.
//
// Errors of resolution:
//   no field, link, parameter or variable of an unqualified name   xDBError 0x51500 (name)
//   qualified: no such table or field and no parameter of "t.f"      xDBError 0x51500 ("t.f")
//   an unqualified name in two tables in scope (unless a USING or
//   NATURAL join made it one column of them)                          xFieldError 0x80501 (name)
//   a name that is a field of one table and a link of another        xMethodError 0x90510 (name, table)
//   OLD or NEW outside a trigger body                                xFeatureError 0xA000
//   OLD or NEW in a statement trigger, OLD on insert, NEW on delete  xTriggerError 0x91507
//   a chain name neither field nor link / both                       0x51500 / 0x90510
//   a step to no table, a target not in the last table               xFieldError 0x8050B (name)
//   a step field that is neither ObjectPtr nor a link's pointer      xLinkError 0x81502 ("->")
//   an element index on a field that is no array                     xFieldError 0x8050A
// A failure leaves the reference unresolved.
#include "expressions/field_nodes/enode_field_desc.h"

#include <algorithm>
#include <string>

#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "expressions/dump_helpers.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/functions/func_factory.h"
#include "expressions/environment.h"
#include "expressions/expression_depth.h"
#include "expressions/node_builders.h"
#include "expressions/parameter_def.h"
#include "fields/i_fld_array.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "links/i_link_on_values.h"
#include "kernel/objects/i_trigger.h"
#include "storage/tables/join_name_probes.h"
#include "storage/tables/table_or_alias.h"
#include "tables/i_table_ex.h"
#include "tables/table_helpers.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/node_registry.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/strings/type_names.h"

namespace orx {
namespace {

// Misses of name searches are expected here: they write nothing to the
// warnings log (the calling thread's copy of the mode).
class StQuietSearch {
public:
    // Only a named local has an effect: the mode stays at 0 for as long as the object lives, so
    // each search declares one before its first lookup and keeps it to the end of the scope.
    StQuietSearch() : mChanger(gWarningsMode, static_cast<unsigned short>(0)) {}

private:
    StValueChanger2<GTLS_Var<unsigned short>> mChanger;
};

// A deep copy, so that a cloned reference shares no string with its source. No chain gives no
// chain.
smart_ptr<ENode_Field_Desc::NameChain> CopyChain(ENode_Field_Desc::NameChain const* source) {
    if (!source) return nullptr;
    smart_ptr<ENode_Field_Desc::NameChain> copy(new ENode_Field_Desc::NameChain(source->get_Count(), kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) {
        String const* s = source->get_ItemAt(i);
        // A null entry is copied as null, not dropped, because names are found by their position
        // and a shorter copy would shift the later ones.
        copy->AddItem(s ? new String(*s) : nullptr);
    }
    return copy;
}

// Positions start at 1. A null entry reads as the empty name, so callers need no null test of
// their own.
String NameAt(ENode_Field_Desc::NameChain const& chain, std::uint32_t i) {
    String const* s = chain.get_ItemAt(i);
    return s ? *s : String();
}

// Without an environment or a database, names compare without regard to case.
bool CaseSensitive(Environment* env) { return env && env->get_Database() && env->get_Database()->get_IdentsCaseSensitive(); }

}  // namespace

// ---- construction ----------------------------------------------------------------------

ENode_Field_Desc::ENode_Field_Desc(std::uint32_t position)
    : ENode_Field(nullptr, nullptr, kTriggerRefNone), mColumnPosition(position) {}

ENode_Field_Desc::ENode_Field_Desc(String const& name)
    : ENode_Field(nullptr, nullptr, kTriggerRefNone), mFieldName(name) {}

ENode_Field_Desc::ENode_Field_Desc(String const& table, String const& name)
    : ENode_Field(nullptr, nullptr, kTriggerRefNone), mTableName(table), mFieldName(name) {
    // The member belongs to the base class, so it is set here and not in the initializer list.
    mShownTableName = table;
}

// With asteriskKind 0 the last name of the chain is the target field. With any other value every
// name of the chain is a step and there is no target. For a->b->c, `name` is a and the chain holds
// b and c.
ENode_Field_Desc::ENode_Field_Desc(String const& name, smart_ptr<NameChain> chain, int asteriskKind)
    : ENode_Field(nullptr, nullptr, kTriggerRefNone),
      mFieldName(name),
      mChain(std::move(chain)),
      mAsteriskKind(asteriskKind) {}

ENode_Field_Desc::ENode_Field_Desc(String const& table, String const& name, smart_ptr<NameChain> chain,
                                   int asteriskKind)
    : ENode_Field(nullptr, nullptr, kTriggerRefNone),
      mTableName(table),
      mFieldName(name),
      mChain(std::move(chain)),
      mAsteriskKind(asteriskKind) {
    mShownTableName = table;
}

ENode_Field_Desc::ENode_Field_Desc(String const& name, ETriggerReferencing referencing)
    : ENode_Field(nullptr, nullptr, referencing), mFieldName(name) {}

ENode_Field_Desc::ENode_Field_Desc(String const& name, smart_ptr<I_ENode> index)
    : ENode_Field(nullptr, nullptr, kTriggerRefNone), mFieldName(name), mIndex(std::move(index)) {}

// The index expression is cloned, not shared, as preparing it can replace it. mIndexPrepared
// travels with it, so that PreprocessLite on the copy does not prepare an already prepared tree
// again.
ENode_Field_Desc::ENode_Field_Desc(ENode_Field_Desc const& other)
    : ENode_Field(other),
      mTableName(other.mTableName),
      mFieldName(other.mFieldName),
      mChain(CopyChain(other.mChain.get())),
      mColumnPosition(other.mColumnPosition),
      mOldOnDelete(other.mOldOnDelete),
      mAsteriskKind(other.mAsteriskKind),
      mIndexPrepared(other.mIndexPrepared) {
    mIndex = CopyChild(other.mIndex.get());
}

ENode_Field_Desc::~ENode_Field_Desc() = default;

smart_ptr<I_TableEx> ENode_Field_Desc::get_BaseTable() const { return nullptr; }

// Both names change together: mTableName steers the search in Collect, and mShownTableName must
// not keep the earlier table.
void ENode_Field_Desc::put_TableName(String const& name) {
    mTableName = name;
    mShownTableName = name;
}

// ---- collecting the candidates ------------------------------------------------------------

I_FieldEx* ENode_Field_Desc::SearchField(Environment* env, std::uint32_t& tableIndex, std::vector<Placed>* either) {
    // OLD and NEW ignore the tables in scope. Position 0 means "not in the table list", which
    // FromField relies on when it looks for the table's entry.
    if (mTriggerReferencing == kTriggerRefNew || mTriggerReferencing == kTriggerRefOld) {
        tableIndex = 0;
        return SearchTriggerField(env);
    }
    StQuietSearch quiet;
    std::vector<Placed> found;
    smart_ptr<Environment::TableList> const& tables = env ? env->get_Tables() : nullptr;
    // Positions start at 1 and rise, so `found` is sorted by tableIndex. The binary search below
    // depends on that order.
    for (std::uint32_t i = 1, n = tables ? tables->get_Count() : 0; i <= n; ++i) {
        TableOrAlias const* entry = tables->get_ItemAt(i).get();
        I_TableEx* table = entry ? entry->get_Table() : nullptr;
        if (I_FieldEx* field = table ? table->get_Field(mFieldName) : nullptr) found.push_back({field, i});
    }
    // A miss is no error here: Collect still has links, parameters and the clock names to try.
    if (found.empty()) return nullptr;
    // Each later table must share the column with one before it; the
    // reading of each join says which side's value the name reads.
    bool const caseSensitive = CaseSensitive(env);
    // `reads` holds the fields that supply the value, in order of preference. For a name found in
    // tables 1, 2 and 3 it starts with table 1; then table 2 must share the column with 1, and
    // table 3 with 1 or 2.
    std::vector<Placed> reads{found.front()};
    for (std::size_t k = 1; k < found.size(); ++k) {
        TableOrAlias const* entry = tables->get_ItemAt(found[k].tableIndex).get();
        TableOrAlias::SharedColumn const* shared =
            entry->FindSharedColumn(mFieldName, caseSensitive, [&](std::uint32_t with) {
                // The tables found rise by position: one search, where a
                // walk from the first made a chain of n of them cost n²/2.
                JoinNameProbes::Note();
                // The search stops before the table being tested, so it can match only an earlier
                // one. With tables found at 1, 3 and 4 and k = 2, a `with` of 3 is accepted, 2
                // lands on 3 and is refused, and 4 reaches `before` and is refused.
                auto const before = found.begin() + static_cast<std::ptrdiff_t>(k);
                auto const at = std::lower_bound(found.begin(), before, with,
                                                 [](Placed const& p, std::uint32_t position) { return p.tableIndex < position; });
                return at != before && at->tableIndex == with;
            });
        // One table that does not share the column is enough to make the name ambiguous, even if
        // the tables before it were all joined on it.
        if (!shared) throw xFieldError(0x80501, mFieldName);
        TableOrAlias::FollowSharedReading(shared->reading, found[k], reads);
    }
    // A caller that passes `either` gets the further sides and must combine them. One that does
    // not can use a single field only, so several sides are refused as ambiguous.
    if (either) either->assign(reads.begin() + 1, reads.end());
    else if (reads.size() > 1) throw xFieldError(0x80501, mFieldName);
    // The answer comes from `reads` and not from `found`, because following a join's reading can
    // change which side supplies the value.
    tableIndex = reads.front().tableIndex;
    return reads.front().field;
}

// Finds the column of the row OLD or NEW stands for. Besides answering the field it marks this
// reference (mOldOnDelete) and tells the trigger which column it depends on. An unknown name
// answers null and leaves the refusal to Collect.
I_FieldEx* ENode_Field_Desc::SearchTriggerField(Environment* env) {
    I_Trigger* trigger = env ? env->get_Trigger() : nullptr;
    if (!trigger) throw xFeatureError(kErrFeatureNotSupported, "NEW or OLD referencing outside trigger body");
    if (!trigger->get_ForEachRow())
        throw xTriggerError(0x91507, trigger->get_Name(), String("NEW or OLD"), String("for each statement"));
    std::uint16_t events = trigger->get_TriggerEvents();
    // The events are a set of bits, and one unsuitable event is enough to refuse. In a trigger for
    // both insert and delete, OLD fails here and NEW fails at the delete test, so neither can be
    // used.
    if ((events & kTriggerInsert) && mTriggerReferencing == kTriggerRefOld)
        throw xTriggerError(0x91507, trigger->get_Name(), String("OLD"), String("on insert"));
    if (events & kTriggerDelete) {
        if (mTriggerReferencing == kTriggerRefNew)
            throw xTriggerError(0x91507, trigger->get_Name(), String("NEW"), String("on delete"));
        // Only OLD gets this far, since NEW was refused just above and SearchField calls this
        // method for no other kind of reference.
        mOldOnDelete = true;
    }
    I_TableEx* table = nullptr;
    switch (trigger->get_TriggeringObjectType()) {
        case kTriggering_View:
            // The trigger's own material table goes first; the view's is asked only when there is
            // none. If both are null, the field is simply not found.
            table = trigger->get_MaterialTable();
            if (!table)
                if (I_View* view = trigger->get_TriggeringView()) table = view->get_MaterialView();
            break;
        case kTriggering_Table: table = trigger->get_TriggeringTable(); break;
        default: break;
    }
    StQuietSearch quiet;
    I_FieldEx* field = table ? table->get_Field(mFieldName) : nullptr;
    // Methods are left out of the registration, which goes by column index.
    if (field && !field->get_IsMethod()) trigger->RegisterDependedField(field->get_ColumnIndex(), mTriggerReferencing);
    return field;
}

// The first table in list order that has a link of this name decides. A miss answers null, as in
// SearchField.
smart_ptr<I_Link> ENode_Field_Desc::SearchLink(Environment* env) const {
    StQuietSearch quiet;
    smart_ptr<Environment::TableList> const& tables = env ? env->get_Tables() : nullptr;
    for (std::uint32_t i = 1, n = tables ? tables->get_Count() : 0; i <= n; ++i) {
        TableOrAlias const* entry = tables->get_ItemAt(i).get();
        I_TableEx* table = entry ? entry->get_Table() : nullptr;
        if (smart_ptr<I_Link> link = table ? table->get_Link(mFieldName) : nullptr) return link;
    }
    return nullptr;
}

// A query without FROM that names an enclosing query's table reads that
// query's current record, not the stored table's (whose current record is
// no row of the enclosing query).
bool ENode_Field_Desc::Correlated(Environment* env, Candidates& c) const {
    // Collect asks this only when no table is in scope. On success c.mParameter is set and the
    // other candidates stay empty.
    if (!env || !env->get_QualifiedParams()) return false;
    String qualified;
    qualified << mTableName << "." << mFieldName;
    c.mParameter = Get_Param(env->get_QualifiedParams(), qualified, CaseSensitive(env));
    if (!c.mParameter) return false;
    // The flag is raised only after a hit, so a failed lookup leaves the environment as it was.
    env->put_QualifiedParamFlag(1);
    return true;
}

// The last resort of Collect for an unqualified name. Null means the name is not a clock name
// either, and Collect then throws.
smart_ptr<I_ENode> ENode_Field_Desc::ClockValue(Environment* env) const {
    // A chain needs a table to start from and an index needs an array; a date or time offers
    // neither.
    if (get_IsPointedFldName() || mIndex) return nullptr;
    char const* const names[] = {"current_date", "current_time"};
    for (char const* name : names) {
        if (mFieldName.caseCompare(String(name)) != 0) continue;
        smart_ptr<I_ENode> node(make_func(name, smart_ptr<ArgumentList>(new ArgumentList(1, kOwnItems)), env ? env->get_Database() : nullptr).get());
        // Preprocess may answer a node to use in place of the original, or null to keep the
        // original. The callers in this code follow the same convention for index expressions and
        // for the coalesce of a full join.
        if (smart_ptr<I_ENode> replacement = node->Preprocess(env)) node = replacement;
        return node;
    }
    return nullptr;
}

// On return exactly one of mField, mLink and mParameter is set; anything else has thrown.
// Preprocess and StepsOf depend on this. An unqualified name tries fields and links, then
// parameters, then the clock names; a qualified one tries the field of its table, then the
// parameter "t.f".
ENode_Field_Desc::Candidates ENode_Field_Desc::Collect(Environment* env) {
    Candidates c;
    if (mTableName.isEmpty()) {
        c.mField = SearchField(env, c.mTableIndex, &c.mEither);
        // The link is searched even when a field was found, as only the two results together can
        // show an ambiguity. They are compared as objects, so a field that is itself the link
        // passes.
        c.mLink = SearchLink(env);
        // An ObjectPtr field is its own link: one object is no ambiguity.
        if (c.mField && c.mLink && static_cast<I_Unknown*>(c.mLink.get()) != c.mField &&
            c.mField->QueryInterface(I_Link::kIID) != c.mLink.get()) {
            I_TableEx* table = c.mField->get_TableEx();
            throw xMethodError(0x90510, mFieldName, table ? table->get_Name() : String());
        }
    } else {
        StQuietSearch quiet;
        smart_ptr<I_TableEx> table;
        smart_ptr<Environment::TableList> const& tables = env ? env->get_Tables() : nullptr;
        if (tables && tables->get_Count() > 0) {
            // With tables in scope the qualifier is sought among them alone, never among the
            // stored tables. In a subquery over b, the name a.x finds no table here and goes on to
            // the qualified parameters below.
            table = FindTableEx(*tables, mTableName, c.mTableIndex);
        } else if (Correlated(env, c)) {
            return c;
        } else if (I_DatabaseEx* db = env && env->get_NamesStoredTables() ? env->get_Database() : nullptr) {
            // Reached only with no table in scope, no matching outer parameter and an environment
            // that allows stored tables to be named. c.mTableIndex stays 0, as there is no list to
            // have a position in.
            std::vector<smart_ptr<I_TableEx>> all;
            for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i)
                if (smart_ptr<I_TableEx> t = db->get_TableEx(i)) all.push_back(t);
            table = FindTableEx(all, mTableName);
        }
        // A qualified name is looked up as a field only, so mLink stays empty on this path.
        if (table) c.mField = table->get_Field(mFieldName);
    }
    if (c.mField || c.mLink) {
        // When both are set they are the same object. The field is kept, and FindLinkOfField gets
        // the link back from it if a chain needs one.
        if (c.mField) c.mLink = nullptr;
        return c;
    }
    if (mTableName.isEmpty()) {
        c.mParameter = Get_Param(env, mFieldName);
        if (!c.mParameter) c.mParameter = ClockValue(env);
        if (!c.mParameter) throw xDBError(0x51500, mFieldName);
    } else {
        String qualified;
        qualified << mTableName << "." << mFieldName;
        c.mParameter = env ? Get_Param(env->get_QualifiedParams(), qualified, CaseSensitive(env)) : nullptr;
        if (!c.mParameter) throw xDBError(0x51500, qualified);
        env->put_QualifiedParamFlag(1);
    }
    return c;
}

// ---- results -----------------------------------------------------------------------------------

smart_ptr<I_ENode> ENode_Field_Desc::Preprocess(Environment* env) {
    Candidates c = Collect(env);
    if (c.mParameter) return c.mParameter;
    if (c.mField && !c.mEither.empty() && !get_IsPointedFldName()) {
        // The column a full join shares: the value of the first side with a
        // row. Each side is named by its table, so that the tree prepared
        // again reads the same sides.
        std::vector<Placed> placed{{c.mField, c.mTableIndex}};
        // The order matters: the coalesce takes the first side that has a value, so c.mField must
        // stay in front.
        placed.insert(placed.end(), c.mEither.begin(), c.mEither.end());
        smart_ptr<ArgumentList> sides(new ArgumentList(static_cast<std::uint32_t>(placed.size()), kOwnItems));
        for (Placed const& p : placed) {
            // A copy is renamed for each side, so this reference keeps its unqualified name.
            smart_ptr<ENode_Field_Desc> side(new ENode_Field_Desc(*this));
            side->put_TableName(env->get_Tables()->get_ItemAt(p.tableIndex)->get_VisibleName());
            sides->AddItem(side->FromField(env, p.field, p.tableIndex));
        }
        // For a full join of a and b sharing id, the sides are a.id and b.id. A row found only in
        // b has null for a.id and so reads b.id.
        smart_ptr<I_ENode> coalesce(new ENode_Func_Coalesce(sides));
        if (smart_ptr<I_ENode> replacement = coalesce->Preprocess(env)) coalesce = replacement;
        return coalesce;
    }
    if (c.mField) return FromField(env, c.mField, c.mTableIndex);
    // With the parameter and the field ruled out, Collect guarantees that the link is set.
    return FromLink(c.mLink, c.mTableIndex);
}

// With a chain the field is only the starting point and the answer is the chain's target.
// Otherwise a field node is made and given what this reference knows: position, table name as
// written and rollup index.
smart_ptr<I_ENode> ENode_Field_Desc::FromField(Environment* env, I_FieldEx* field, std::uint32_t tableIndex) {
    if (get_IsPointedFldName()) return TargetOfChain(BuildChain(FindLinkOfField(field)), tableIndex);
    smart_ptr<ENode_Field> node = Factory(this, field, mTriggerReferencing);
    smart_ptr<Environment::TableList> const& tables = env ? env->get_Tables() : nullptr;
    TableOrAlias const* entry = tables && tableIndex >= 1 && tableIndex <= tables->get_Count()
                                    ? tables->get_ItemAt(tableIndex).get()
                                    : nullptr;
    if (entry && entry->get_IsColumnOfNoType(field)) node->put_OfNoType();
    node->put_JoinColumnIndex(tableIndex);
    node->put_ShownTableName(mTableName);
    node->put_RollupIndex(mRollupIndex);
    return smart_ptr<I_ENode>(node.get());
}

smart_ptr<I_ENode> ENode_Field_Desc::FromLink(smart_ptr<I_Link> link, std::uint32_t tableIndex) {
    if (get_IsPointedFldName()) return TargetOfChain(BuildChain(link), tableIndex);
    return make_enode_link(link);
}

// The first link that matches is answered, and never null: a field that leads nowhere throws.
smart_ptr<I_Link> FindLinkOfField(I_FieldEx* field) {
    if (!field) throw xLinkError(0x81502, "->");
    // An ObjectPtr field that does not offer the link interface is not refused yet; it goes on to
    // the search through its table's links.
    if (field->get_Type() == kTypeObjectPtr)
        if (auto* link = static_cast<I_Link*>(field->QueryInterface(I_Link::kIID))) return link;
    I_TableEx* table = field->get_TableEx();
    for (std::uint16_t i = 1, n = table ? table->get_LinkCount() : 0; i <= n; ++i) {
        smart_ptr<I_Link> link = table->get_Link(i);
        auto* onValues = link ? static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
        // Only the first foreign key field stands for the link. Of a link on the pair (x, y), a
        // chain can pass through x but not through y.
        if (onValues && onValues->get_FieldCount() >= 1 && onValues->get_ForeignKeyField(1) == field) return link;
    }
    throw xLinkError(0x81502, "->");
}

// Answers the links to follow, first name included. For a->b->c these are the links of a and b,
// while c is left to TargetOfChain. The first name counts towards the depth limit too.
smart_ptr<PointedSteps> ENode_Field_Desc::BuildChain(smart_ptr<I_Link> first) {
    std::uint32_t names = mChain ? mChain->get_Count() : 0;
    // Chains are bounded like every tree: one step per level.
    if (names + 1 > kMaxExpressionDepth) throw xMethodError(kErrExpressionTooDeep, "->", std::to_string(kMaxExpressionDepth).c_str());
    smart_ptr<PointedSteps> steps(new PointedSteps(10, kOwnItems));
    // Table 1 of a link is the one in which the next name of the chain is searched.
    I_TableEx* current = first ? first->get_Table(1) : nullptr;
    steps->AddItem(smart_ptr<PointedOperation>(new PointedOperation(first)));
    // With the chain b, c and no asterisk, names is 2 and count is 1, so only b becomes a step.
    // With an asterisk kind, count equals names and the last name is a step as well.
    std::uint32_t count = mAsteriskKind == 0 && names > 0 ? names - 1 : names;
    StQuietSearch quiet;
    for (std::uint32_t i = 1; i <= count; ++i) {
        String name = NameAt(*mChain, i);
        // The table is tested only when another name needs it. A last step that leads to no table
        // is not refused in this loop; TargetOfChain refuses it for a named target.
        if (!current) throw xFieldError(0x8050B, name);
        I_FieldEx* field = current->get_Field(name);
        smart_ptr<I_Link> link = current->get_Link(name);
        if (!field && !link) throw xDBError(0x51500, name);
        if (field && link && field->QueryInterface(I_Link::kIID) != link.get())
            throw xMethodError(0x90510, name, current->get_Name());
        // A plain column becomes a step through the link it is the key of. If it has none,
        // FindLinkOfField throws.
        if (field) link = FindLinkOfField(field);
        current = link->get_Table(1);
        steps->AddItem(smart_ptr<PointedOperation>(new PointedOperation(link)));
    }
    return steps;
}

// Turns the steps into a pointed field for the last name of the chain. An asterisk form always
// ends in the error here, with "*" as the name.
smart_ptr<I_ENode> ENode_Field_Desc::TargetOfChain(smart_ptr<PointedSteps> steps, std::uint32_t tableIndex) {
    std::uint32_t names = mChain ? mChain->get_Count() : 0;
    // The asterisk forms have no target field; the select list expands them.
    String target = mAsteriskKind == 0 && names > 0 ? NameAt(*mChain, names) : String("*");
    PointedOperation* last = steps->get_ItemAt(steps->get_Count()).get();
    I_TableEx* table = last && last->get_Link() ? last->get_Link()->get_Table(1) : nullptr;
    StQuietSearch quiet;
    I_FieldEx* field = table && mAsteriskKind == 0 ? table->get_Field(target) : nullptr;
    if (!field) throw xFieldError(0x8050B, target);
    smart_ptr<ENode_Pointed_Field> node(new ENode_Pointed_Field(Factory(this, field, mTriggerReferencing), steps));
    // The position is that of the table the chain starts from, since the target's table is reached
    // through links and not through the table list.
    node->put_JoinColumnIndex(tableIndex);
    return smart_ptr<I_ENode>(node.get());
}

// Parameters must be ruled out before the call, as PreprocessPointedAsterisk does; there would be
// no link to start from.
smart_ptr<PointedSteps> ENode_Field_Desc::StepsOf(Candidates const& c) {
    if (c.mField) return BuildChain(FindLinkOfField(c.mField));
    return BuildChain(c.mLink);
}

smart_ptr<PointedSteps> ENode_Field_Desc::PreprocessPointedAsterisk(Environment* env) {
    // Cleared first, so that a failing Collect does not leave the position of an earlier
    // preparation. The new value is what PreprocessPointedFld later gives to its nodes, so this
    // method has to run before it.
    mJoinColumnIndex = 0;
    Candidates c = Collect(env);
    mJoinColumnIndex = c.mTableIndex;
    // A parameter or variable has no table to start the steps from.
    if (c.mParameter) throw xFieldError(0x8050B, mFieldName);
    return StepsOf(c);
}

smart_ptr<I_ENode> ENode_Field_Desc::PreprocessPointedFld(smart_ptr<PointedSteps> steps, I_FieldEx* field) {
    smart_ptr<ENode_Pointed_Field> node(new ENode_Pointed_Field(Factory(this, field, mTriggerReferencing), steps));
    node->put_JoinColumnIndex(mJoinColumnIndex);
    return smart_ptr<I_ENode>(node.get());
}

// Only the field name is searched, and only in the given table. The qualifier is passed on for
// display and is not checked against that table.
smart_ptr<ENode_Field> ENode_Field_Desc::PreprocessLite(Environment* env, I_TableEx* table) {
    StQuietSearch quiet;
    I_FieldEx* field = table ? table->get_Field(mFieldName) : nullptr;
    if (!field) throw xDBError(0x51500, mFieldName);
    smart_ptr<ENode_Field> node = Factory(this, field, mTriggerReferencing);
    node->put_ShownTableName(mTableName);
    if (mIndex && !mIndexPrepared) {
        if (!field->QueryInterface(I_FldArray::kIID))
            throw xFieldError(0x8050A, mFieldName, TypeCode2String(field->get_Type(), "en_US"));
        // The prepared tree replaces the original, which is why the flag guards against a second
        // run. It is set last, so a preparation that throws can be tried again.
        if (smart_ptr<I_ENode> replacement = mIndex->Preprocess(env)) mIndex = replacement;
        mIndexPrepared = true;
    }
    return node;
}

void ENode_Field_Desc::Dump(I_OStream& stream) {
    // An empty field name marks a reference made from a column position, so the number is printed
    // instead.
    if (mFieldName.isEmpty()) {
        print(stream, static_cast<int>(mColumnPosition));
        return;
    }
    String line;
    if (!mTableName.isEmpty()) line << mTableName << ".";
    line << mFieldName;
    for (std::uint32_t i = 1, n = mChain ? mChain->get_Count() : 0; i <= n; ++i) line << "->" << NameAt(*mChain, i);
    if (mRollupIndex != 0) line << " mRollupIndex = " << mRollupIndex;
    print(stream, line);
    if (mTriggerReferencing == kTriggerRefOld) print(stream, "TriggerReferencing - OLD");
    if (mTriggerReferencing == kTriggerRefNew) print(stream, "TriggerReferencing - NEW");
}

// ---- field lists ---------------------------------------------------------------------------------

smart_ptr<FieldPlainList> Preprocess_ArrayOfFieldDesc(Environment* env, smart_ptr<FieldDescList> items,
                                                      I_TableEx* table) {
    std::uint32_t n = items ? items->get_Count() : 0;
    // A missing or empty list answers an empty list, not null, and the capacity is kept at 1 or
    // more.
    smart_ptr<FieldPlainList> fields(new FieldPlainList(n > 0 ? n : 1, kOwnItems));
    for (std::uint32_t i = 1; i <= n; ++i) {
        smart_ptr<ENode_Field> item = items->get_ItemAt(i);
        if (!item) continue;
        // A list prepared before holds field nodes: they resolve again from
        // the references they were made from.
        if (item->get_Description()) item = smart_ptr<ENode_Field>(item->get_Description().get());
        smart_ptr<ENode_Field> node;
        if (table) {
            node = item->PreprocessLite(env, table);
        } else {
            smart_ptr<I_ENode> resolved = item->Preprocess(env);
            // The cast gives null for a node that is no field. An unresolved reference would pass
            // it, because ENode_Field_Desc derives from ENode_Field, so the check below tests for
            // that type separately.
            node = dynamic_cast<ENode_Field*>(resolved.get());
        }
        // Such a list holds one field per item: a variable, a link or a
        // pointed field has none to list.
        if (!node || dynamic_cast<ENode_Field_Desc*>(node.get()))
            throw xFeatureError(kErrFeatureNotSupported, "Field list item that is not a field");
        // The caller's list is changed item by item. If a later item throws, the earlier ones are
        // already replaced; a new run still works, as it goes back to their descriptions.
        Replace_ENodeField_Item(node, i, items, fields);
    }
    return fields;
}

}  // namespace orx
