/*
 * Walks a link that joins a table to itself and presents the records it reaches as a cursor.
 * Preparation settles the link first, by name or from an equality of two fields, because the root
 * condition is resolved against the link's table. Execution then takes one of two routes: plain
 * record ids become a selection over that table, while a request for pseudo columns builds (start,
 * found) pairs and copies their rows into a result table. The walk, the table and the prepared
 * expressions pass from preparation to execution through members, so the two must run in that
 * order.
 */
#include "sql/query/node_query_recursive.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "links/i_link_on_values.h"
#include "links/link2ex_imp.h"
#include "links/link_factory.h"
#include "planner/joins/join_explain_step.h"
#include "planner/joins/recursive_join_tables.h"
#include "planner/plan/i_node_explain.h"
#include "planner/planning/i_query.h"
#include "sql/cursor.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/sql_environment.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/scan_query.h"
#include "tables/derived/table_indirect.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/node_registry.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// Gives a clone its own elements, which matters because preparation works on the pseudo columns in
// place. No list stays no list, and the capacity is at least 1 even for an empty one.
smart_ptr<SelectList> CopyPseudoColumns(SelectList* source) {
    if (!source) return nullptr;
    smart_ptr<SelectList> copy(new SelectList(source->get_Count() > 1 ? source->get_Count() : 1, kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) copy->AddItem(CopyNode(source->get_ItemAt(i).get()));
    return copy;
}

// A link of the schema over the two fields: the ObjectPtr's, or a link on
// values of one field pair, either way round.
smart_ptr<I_Link> ExistingLink(I_FieldEx* a, I_FieldEx* b) {
    // Each field is tried once as the pointer with the other as the record id. The pointer's link
    // counts only when its first table is the one the id belongs to; a pointer to some other table
    // does not fit the condition.
    for (I_FieldEx* ptr : {a, b}) {
        I_FieldEx* id = ptr == a ? b : a;
        if (ptr->get_Type() == kTypeObjectPtr && id->get_Type() == kTypeRecID) {
            auto* link = static_cast<I_Link*>(ptr->QueryInterface(I_Link::kIID));
            if (link && link->get_Table(1) == id->get_TableEx()) return smart_ptr<I_Link>(link);
        }
    }
    // Next come the links on values of the table. One with two or more field pairs is passed over,
    // since the condition names a single pair and such a link would ask for more than the
    // statement does.
    I_TableEx* table = a->get_TableEx();
    for (std::uint16_t i = 1, n = table ? table->get_LinkCount() : 0; i <= n; ++i) {
        smart_ptr<I_Link> link = table->get_Link(i);
        if (!link || link->get_Kind() != kLink_OnValues) continue;
        auto* values = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
        if (!values || values->get_FieldCount() != 1) continue;
        I_FieldEx* key = values->get_PrimaryKeyField(1);
        I_FieldEx* ptr = values->get_ForeignKeyField(1);
        // A link found here keeps its own key and pointer roles, so the order in which the
        // condition names the fields has no effect on the direction of the walk.
        if ((key == a && ptr == b) || (key == b && ptr == a)) return link;
    }
    return nullptr;
}

using JoinSearch = smart_ptr<ArraySet> (Link2Ex_Imp::*)(RecID, std::uint32_t, bool, bool, ArraySet*) const;

}  // namespace

// The link comes from either linkName or condition; when a condition is given, PrepareLink looks
// at it alone and does not search by name.
Node_QueryRecursive::Node_QueryRecursive(EZRecursiveKind kind, smart_ptr<I_ENode> root, smart_ptr<I_ENode> level,
                                         bool onLevel, String linkName, smart_ptr<ENode_Pred> condition,
                                         bool withRoot, smart_ptr<SelectList> pseudoColumns)
    : mKind(kind),
      mRoot(std::move(root)),
      mLevel(std::move(level)),
      mOnLevel(onLevel),
      mLinkName(std::move(linkName)),
      mCondition(std::move(condition)),
      mWithRoot(withRoot),
      mPseudoColumns(std::move(pseudoColumns)) {}

// Only what the statement says is copied. The link, the walk, the table and the prepared
// expressions stay empty, so the copy needs its own preparation before it runs.
Node_QueryRecursive::Node_QueryRecursive(Node_QueryRecursive const& other)
    : Node_QueryExpr(other),
      mKind(other.mKind),
      mRoot(CopyChild(other.mRoot.get())),
      mLevel(CopyChild(other.mLevel.get())),
      mOnLevel(other.mOnLevel),
      mLinkName(other.mLinkName),
      mCondition(CopyNode(other.mCondition.get())),
      mWithRoot(other.mWithRoot),
      mPseudoColumns(CopyPseudoColumns(other.mPseudoColumns.get())) {}

Node_QueryRecursive::~Node_QueryRecursive() = default;

smart_ptr<I_Node> Node_QueryRecursive::Clone() { return smart_ptr<I_Node>(new Node_QueryRecursive(*this)); }

// A missing root or level prints a mark in its place, so the items after it keep their positions;
// a missing condition prints nothing.
void Node_QueryRecursive::DoDump(I_OStream& stream) {
    print(stream, "Recursive query");
    stream.IndentRight();
    print(stream, static_cast<int>(mKind));
    if (mRoot)
        print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mRoot.get())));
    else
        print(stream, "NUL");
    if (mLevel)
        print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mLevel.get())));
    else
        print(stream, "NUL");
    print(stream, mOnLevel ? 1 : 0);
    print(stream, mLinkName);
    if (mCondition) print(stream, smart_ptr<I_Node>(mCondition.get()));
    print(stream, mWithRoot ? 1 : 0);
    for (std::uint32_t i = 1; mPseudoColumns && i <= mPseudoColumns->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mPseudoColumns->get_ItemAt(i).get()));
    stream.IndentLeft();
}

// Sets mLink, mWalk and mTable together, or throws. mTable is assigned last, once the link is
// known to join one table to itself.
void Node_QueryRecursive::PrepareLink(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xLinkError(0x81502, mLinkName);
    // Dropped first, so that a condition refused below does not leave the link of an earlier
    // preparation behind.
    mLink = nullptr;
    if (!mCondition) {
        mLink = db->get_Link(mLinkName);
        if (!mLink) throw xLinkError(0x81502, mLinkName);
    } else {
        // Only an equality can be expressed as a link on values, so any other predicate is refused
        // before its operands are looked at.
        if (mCondition->get_PredType() != kPredEqual) throw xFeatureError(0xA000, "Not \"equal\" predicate");
        if (mCondition->get_ChildCount() != 2) throw xZSQL_Semantic(0x55000);
        auto* left = dynamic_cast<ENode_Field_Desc*>(mCondition->get_Child(1).get());
        auto* right = dynamic_cast<ENode_Field_Desc*>(mCondition->get_Child(2).get());
        if (!left || !right) throw xZSQL_Semantic(0x55000);
        // Both fields must be written with their table: T.Boss = T.ID passes, while Boss = ID is
        // refused for its empty table name. Whether t.Boss = T.ID names one table depends on the
        // database's case rule.
        String const tableName = left->get_TableName();
        bool const caseSensitive = db->get_IdentsCaseSensitive();
        bool const sameTable = caseSensitive ? tableName == right->get_TableName()
                                             : tableName.caseCompare(right->get_TableName()) == 0;
        if (tableName.isEmpty() || !sameTable) throw xFeatureError(0xA000, "Not recursive condition");
        smart_ptr<I_TableEx> table = db->get_Table(tableName);
        if (!table) throw xTableError(0x70503, tableName);
        I_FieldEx* a = table->get_Field(left->get_FieldName());
        if (!a) throw xDBError(0x51500, left->get_FieldName());
        I_FieldEx* b = table->get_Field(right->get_FieldName());
        if (!b) throw xDBError(0x51500, right->get_FieldName());
        mLink = ExistingLink(a, b);
        if (!mLink) {
            // The statement's own link: the right field holds the keys the left one points to.
            std::int32_t const id = db->GetNextLinkID(true);
            // Here the order in the condition counts: T.Boss = T.ID makes b, the ID, the key and
            // a, the Boss, the pointer. Written the other way round, the new link would have the
            // roles swapped, and with them up and down.
            mLink = CreateLinkOnValues(db, id, ChooseUniqueTmpLinkName(db, -id), b, a, kOnDelete_Restrict,
                                       kOnUpdate_Restrict, false, true);
        }
    }
    // The test order below matters: a null link leaves first null, which ends the test before
    // get_Table(2) is called on it. A link between two different tables, or one whose class does
    // not offer the walks, ends in the same error.
    I_TableEx* first = mLink ? mLink->get_Table(1) : nullptr;
    mWalk = dynamic_cast<Link2Ex_Imp*>(mLink.get());
    if (!first || first != mLink->get_Table(2) || !mWalk) throw xLinkError(0x81539, mLinkName);
    mTable = smart_ptr<I_TableEx>(first);
}

// Clears what an earlier preparation left, then lets PrepareLink set mTable before any name is
// resolved, since the root condition finds its fields through the table added to the environment.
void Node_QueryRecursive::DoPreprocessSql(SqlEnvironment& env) {
    mWalk = nullptr;
    mTable = nullptr;
    mRootCondition = nullptr;
    PrepareLink(env);
    // Names in the root condition are the link table's.
    env.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable, String())));
    {
        StNodeRegistry scope;
        // Preprocessing may replace nodes, so it works on copies; mRoot and mLevel stay as parsed
        // for the next preparation and for Clone.
        mPreparedRoot = CopyChild(mRoot.get());
        mPreparedLevel = CopyChild(mLevel.get());
    }
    if (!mPreparedRoot) throw xZSQL_Semantic(0x55000);
    // A null return means the node stays; otherwise the replacement takes over. The predicate test
    // comes afterwards, so that it judges the node that will really be used.
    if (smart_ptr<I_ENode> replacement = mPreparedRoot->Preprocess(&env)) mPreparedRoot = replacement;
    // This decides how the root is read: a predicate such as ID < 10 selects a set of starts,
    // whereas any other expression, such as 5, is evaluated at execution as one record id.
    if (auto* condition = dynamic_cast<ENode_Pred*>(mPreparedRoot.get())) mRootCondition = smart_ptr<ENode_Pred>(condition);
    if (mPreparedLevel)
        if (smart_ptr<I_ENode> replacement = mPreparedLevel->Preprocess(&env)) mPreparedLevel = replacement;
    for (std::uint32_t i = 1; mPseudoColumns && i <= mPseudoColumns->get_Count(); ++i)
        if (SelectList_Elem* column = mPseudoColumns->get_ItemAt(i).get()) column->PreprocessSql(env);
}

// Evaluates the root condition over the link's table. The return is never null: no query or no
// result gives an empty set, which FindPairs relies on when it dereferences it.
smart_ptr<Set> Node_QueryRecursive::StartRecords() const {
    smart_ptr<I_Query> query = MakeQuery(mTable, smart_ptr<I_ENode>(mRootCondition.get()));
    smart_ptr<BitSet> found = query ? query->Execute(nullptr) : nullptr;
    return found ? smart_ptr<Set>(found.get()) : smart_ptr<Set>(new ArraySet());
}

// Serves the route without pseudo columns. A root condition passes the whole start set to the
// link's walk in one call, otherwise the root's value is the single start. The walk may return a
// record more than once; the caller removes the repeats.
smart_ptr<ArraySet> Node_QueryRecursive::FindRecords(std::uint32_t level) const {
    if (mRootCondition) {
        smart_ptr<Set> starts = StartRecords();
        switch (mKind) {
            case kRecursiveAncestors: return mWalk->FindAncestors(starts, level, mOnLevel, mWithRoot);
            case kRecursiveBrothers: return mWalk->FindBrothers(starts, level, mOnLevel, mWithRoot);
            default: return mWalk->FindDescendants(starts, level, mOnLevel, mWithRoot);
        }
    }
    // Evaluated here and not in preparation, so each execution reads the root's present value.
    RecID const start = static_cast<RecID>(mPreparedRoot->llong_val(0));
    switch (mKind) {
        case kRecursiveAncestors: return mWalk->FindAncestors(start, level, mOnLevel, mWithRoot);
        case kRecursiveBrothers: return mWalk->FindBrothers(start, level, mOnLevel, mWithRoot);
        default: return mWalk->FindDescendants(start, level, mOnLevel, mWithRoot);
    }
}

// Serves the route with pseudo columns. It walks from one start at a time, because each found
// record has to stay paired with the start that led to it, and the walk adds to levels as it goes.
// Entry n of levels and of leaves belongs to pair n.
smart_ptr<I_TableEx> Node_QueryRecursive::FindPairs(std::uint32_t level, ArraySet* levels, ArraySet* leaves) const {
    JoinSearch const search = mKind == kRecursiveAncestors  ? &Link2Ex_Imp::FindAncestors_Alg_As_JoinArray
                              : mKind == kRecursiveBrothers ? &Link2Ex_Imp::FindBrothers_Alg_As_JoinArray
                                                            : &Link2Ex_Imp::FindDescendants_Alg_As_JoinArray;
    smart_ptr<ArraySet> pairs;
    // The first part becomes the list and later ones are appended behind it. The list is flat,
    // start then found: start 1 reaching 2 and 3 gives 1, 2, 1, 3. Sorting it or removing repeats
    // would break the pairs.
    auto add = [&](RecID start) {
        smart_ptr<ArraySet> part = (mWalk->*search)(start, level, mOnLevel, mWithRoot, levels);
        if (!pairs)
            pairs = part;
        else if (part)
            pairs->AppendItems(part->begin(), part->get_Count(), false);
    };
    if (mRootCondition) {
        smart_ptr<Set> starts = StartRecords();
        ForEachInSet(*starts, add);
    } else {
        add(static_cast<RecID>(mPreparedRoot->llong_val(0)));
    }
    if (!pairs) pairs = smart_ptr<ArraySet>(new ArraySet());
    // A leaf has no record below it over the link.
    for (RecID i = 2; leaves && i <= pairs->get_Count(); i += 2) {
        // Found records stand at even positions: for 7, 9, 7, 12 the loop tests 9 at i = 2 and 12
        // at i = 4, which fills entries 1 and 2 of leaves. A walk of one level is enough, as a
        // single record below already rules out a leaf.
        smart_ptr<ArraySet> below = mWalk->FindDescendants_Alg(pairs->get_ItemAt(i), 1, true, false);
        leaves->Append(below && below->get_Count() > 0 ? 0 : 1);
    }
    return BuildJoin2Table(mWalk, pairs);
}

// Works out the level limit and the pseudo columns wanted, builds the result by one of the two
// routes and puts a cursor over it into the environment.
void Node_QueryRecursive::DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    std::uint32_t level = kRecursiveNoLimit;
    if (mPreparedLevel) {
        // A level of 3 is used as 3, while 0 becomes 0xFFFFFFFF, the mark for no limit. The
        // conversion to 32 unsigned bits gives -1 that same value.
        level = static_cast<std::uint32_t>(mPreparedLevel->llong_val(0));
        if (level == 0) level = kRecursiveNoLimit;
    }
    bool wantsLevel = false, wantsLeaf = false;
    String levelName, leafName;
    // The list says only which columns are wanted and under what alias; LEVEL precedes IS_LEAF in
    // the result whatever their order here. Naming one twice still gives one column, with the
    // later alias. An element of any other value is an internal error.
    for (std::uint32_t i = 1; mPseudoColumns && i <= mPseudoColumns->get_Count(); ++i) {
        auto* column = dynamic_cast<SelectList_Elem_Expr*>(mPseudoColumns->get_ItemAt(i).get());
        long long const which = column && column->get_Value() ? column->get_Value()->llong_val(0) : 0;
        if (which == kRecursiveLevelColumn) {
            wantsLevel = true;
            levelName = column->get_Alias();
        } else if (which == kRecursiveIsLeafColumn) {
            wantsLeaf = true;
            leafName = column->get_Alias();
        } else {
            throw xInternalError(0x99000, "DoExecuteSql");
        }
    }

    smart_ptr<Table_Indirect> result;
    smart_ptr<I_TableEx> pairs;
    smart_ptr<I_TableEx> material;  // the rows with their pseudo columns
    if (!wantsLevel && !wantsLeaf) {
        smart_ptr<ArraySet> found = FindRecords(level);
        result = smart_ptr<Table_Indirect>(new Table_Indirect(mTable, String(), 0, 4));
        for (char const* id : {"RecID", "OID"})
            if (I_FieldEx* field = mTable->get_Field(String(id))) result->AppendField(field, field->get_Name());
        result->AppendAllOriginalFields();
        // Each record once, in record order (a walk upwards lists a record
        // reached on two levels twice).
        smart_ptr<ArraySet> records(new ArraySet(found ? found->get_Count() : 0));
        // Include does both jobs: a walk that found 5, 2, 5 leaves 2, 5 as the selection.
        for (RecID i = 1; found && i <= found->get_Count(); ++i) records->Include(found->get_ItemAt(i));
        result->get_Storage()->SetSelection(records);
    } else {
        // The walk numbers every pair's level; the column shows them when asked.
        smart_ptr<ArraySet> levels(new ArraySet(10));
        smart_ptr<ArraySet> leaves(wantsLeaf ? new ArraySet(10) : nullptr);
        pairs = FindPairs(level, levels.get(), leaves.get());
        if (!pairs) throw xTableError(0x70503, mLinkName);
        // The pairs' rows (the found records' fields) with their level and leaf mark, in pair order.
        smart_ptr<Table_Indirect> found(new Table_Indirect(pairs, String(), 0, 5));
        // The 2 takes the fields from the second record of each pair, the found one; the start
        // record is not shown.
        for (std::uint16_t i = 1; i <= pairs->get_FieldCount(); ++i)
            if (I_FieldEx* field = pairs->get_FieldEx(i)) found->AppendField(field, field->get_Name(), 2);
        I_DatabaseEx* db = env.get_Database();
        if (!db) throw xTableError(0x70503, mLinkName);
        material = CreateResultTable(*db, *found);
        // Counted before the pseudo columns are added, so own is both the number of fields to copy
        // and the offset behind which the added ones lie.
        std::uint16_t const own = material->get_FieldCount();
        std::vector<ResultColumn> extra;
        // The order of these two lines must match the writes at the end of the row loop, which
        // address the columns by position alone.
        if (wantsLevel) extra.push_back({levelName, kTypeLong, 0});
        if (wantsLeaf) extra.push_back({leafName, kTypeLong, 0});
        AddResultColumns(*material, extra);
        // row is the pair's number, counted from 1, and picks the entry from levels and leaves. It
        // must advance for each row read, and the rows must come in pair order, or the marks would
        // land on the wrong records.
        RecID row = 0;
        for (bool on = found->FirstRecord(); on; on = found->NextRecord()) {
            ++row;
            material->SetBlank(kValueAccessNew);
            for (std::uint16_t i = 1; i <= own; ++i) {
                smart_ptr<I_Value> from = found->get_FieldEx(i)->get_Value();
                smart_ptr<I_Value> to = material->get_FieldEx(i)->get_Value(kValueAccessNew);
                // A field without a value object on either side is skipped and keeps what SetBlank
                // gave it.
                if (!from || !to) continue;
                // Null is carried over first, as it has no content to convert. Equal types are
                // assigned directly, and differing ones go through their text form.
                if (from->get_IsNull())
                    to->put_IsNull(true);
                else if (from->get_Type() == to->get_Type())
                    to->Assign(*from);
                else
                    to->put_String(from->get_String());
            }
            std::uint16_t next = own;
            // next starts at own and is raised before use: with 6 own fields LEVEL is field 7 and
            // IS_LEAF field 8, or field 7 when it is asked for alone.
            if (wantsLevel) material->get_FieldEx(++next)->get_Value(kValueAccessNew)->put_LLong(levels->get_ItemAt(row));
            if (wantsLeaf) material->get_FieldEx(++next)->get_Value(kValueAccessNew)->put_LLong(leaves->get_ItemAt(row));
            material->AddRecord();
        }
        // The rows are copied by now; the result reads from material and no longer from the join.
        found = nullptr;
        result = smart_ptr<Table_Indirect>(new Table_Indirect(material, String(), 0, 4));
        result->AppendAllOriginalFields();
        result->put_Where(nullptr);
    }
    env.mCursor = smart_ptr<I_Cursor>(new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(result.get()),
                                                 env.mCursorLocation, env.mLockType, env.mCursorDirection, env.mText));
    // The result table belongs to this one execution, so the cursor takes it over. On the other
    // route material is null and the link's own table must not be handed over.
    if (material) env.mCursor->put_OwnsTable(material);
    mCursor = env.mCursor.get();
    if (step) {
        step->put_EndTime(GetMiliseconds());
        step->put_Action(String("Select RECURSIVE"));
        step->put_Rows(static_cast<std::uint32_t>(env.mCursor->get_RecordCount()), true);
    }
}

// Leaves the condition null, which is what makes PrepareLink search by name.
smart_ptr<Node_QueryExpr> make_query_recursive_result(EZRecursiveKind kind, smart_ptr<I_ENode> root,
                                                      smart_ptr<I_ENode> level, bool onLevel, String const& linkName,
                                                      bool withRoot, smart_ptr<SelectList> pseudoColumns) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryRecursive(kind, std::move(root), std::move(level), onLevel, linkName,
                                                             nullptr, withRoot, std::move(pseudoColumns)));
}

// Given a condition, PrepareLink takes the link from its two fields, reusing one that exists or
// making a temporary one.
smart_ptr<Node_QueryExpr> make_query_recursive_result(EZRecursiveKind kind, smart_ptr<I_ENode> root,
                                                      smart_ptr<I_ENode> level, bool onLevel,
                                                      smart_ptr<ENode_Pred> condition, bool withRoot,
                                                      smart_ptr<SelectList> pseudoColumns) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryRecursive(kind, std::move(root), std::move(level), onLevel,
                                                             String(), std::move(condition), withRoot,
                                                             std::move(pseudoColumns)));
}

}  // namespace orx::zsql
