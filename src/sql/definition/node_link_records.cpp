/*
 * Turns the two record lists of a LINK or UNLINK statement into pairs of record ids and applies
 * them to one link object. Preparation finds both tables and the link, by its name or as the
 * single link between them, and notes whether the statement names the tables in the link's order.
 * Execution runs both lists, works out the pairs and then applies them, so PreprocessSql has to
 * come before ExecuteSql. Each list keeps the ids of its last run, which the pairing reads by
 * position from 1. A failure while pairs are applied takes back the earlier ones and goes on to
 * the caller.
 */
#include "sql/definition/node_link_records.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/i_cursor.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/i_value.h"

namespace orx::zsql {

namespace {

// A record id is a number from 1 to 2^32 - 1; anything else names no
// record of the table (as the link itself would answer for 0).
RecID RecordOf(I_Value const* value, String const& table) {
    // NULL and a missing value become 0 here, so the one range test refuses them too; only the
    // message tells them apart. The test is made on the long long before the cast: 4294967295 is
    // accepted, 4294967296 is refused.
    long long const id = value && !value->get_IsNull() ? value->get_LLong() : 0;
    if (id < 1 || id > 0xFFFFFFFFLL)
        throw xTableError(0x70504, value && !value->get_IsNull() ? String() << id : String("NULL"), table);
    return static_cast<RecID>(id);
}

// The lookup runs with gWarningsMode at 0. An unknown name is thrown as 0x70503 rather than handed
// back as null, so callers use the result untested.
I_TableEx* FindTable(SqlEnvironment& env, String const& name) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xDBError(0x51505);
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    smart_ptr<I_TableEx> table = db->get_Table(name);
    if (!table) throw xTableError(0x70503, name);
    return table.get();
}

}  // namespace

// ---- the record lists

Node_Link_ListOfRecords::Node_Link_ListOfRecords(Node_Link_ListOfRecords const& other)
    : SqlNode(other),
      mValues(CopyExprs(other.mValues.get())),
      mSubquery(other.mSubquery ? CopyNode(other.mSubquery.get()) : nullptr),
      mTableName(other.mTableName) {}

// The environment lets go of its cursor first. Members are destroyed in reverse order of
// declaration, so the environment goes before the subquery it was made for.
Node_Link_ListOfRecords::~Node_Link_ListOfRecords() {
    if (mQueryEnv) mQueryEnv->mCursor = nullptr;
}

// The copy has the written list and the table name, but neither the environment nor the records. A
// clone with a subquery must be preprocessed before it runs, or ExecuteSql refuses it with
// 0x42000.
smart_ptr<I_Node> Node_Link_ListOfRecords::Clone() { return smart_ptr<I_Node>(new Node_Link_ListOfRecords(*this)); }

void Node_Link_ListOfRecords::Dump(I_OStream& stream) {
    print(stream, "Link_ListOfRecords");
    stream.IndentRight();
    stream.IndentRight();
    if (!mValues && mSubquery) print(stream, smart_ptr<I_Node>(mSubquery.get()));
    stream.IndentLeft();
    stream.IndentLeft();
}

// A list is either values or a subquery; having both is an internal error. The subquery is
// prepared in an environment of its own, values in that of the statement.
void Node_Link_ListOfRecords::PreprocessSql(SqlEnvironment& env) {
    if (mSubquery && mValues && mValues->get_Count() != 0)
        throw xInternalError(0x99513, String("ZSQL_Node_Link"), String("PreprocessSql"), String("Link records"));
    if (mSubquery) {
        // A repeated preparation replaces the environment, so the old one drops its cursor first,
        // as in the destructor.
        if (mQueryEnv) mQueryEnv->mCursor = nullptr;
        mQueryEnv = OwnEnvironment(env);
        mQueryEnv->put_Trigger(env.get_Trigger());
        mSubquery->PreprocessSql(*mQueryEnv);
        return;
    }
    for (std::uint32_t i = 1; mValues && i <= mValues->get_Count(); ++i) {
        smart_ptr<I_ENode>& value = mValues->get_ItemAt(i);
        // LAST stands where the factory found no table to take it from.
        if (!value) throw xZSQL_Semantic(0x55000, String("LAST in UNLINK RECORDS"));
        // The reference into the array makes the prepared node take the place of the written one,
        // which is what ExecuteSql evaluates.
        value = PreparedNode(value, env);
    }
}

void Node_Link_ListOfRecords::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    // Each run starts from an empty list; without this a second execution would add its ids to
    // those of the first.
    mRecords.clear();
    if (mSubquery) {
        if (!mQueryEnv) throw xSyntaxOrAccessSQLError(0x42000);
        // The parent is set at each run, since the environment of the execution need not be the
        // one given at preparation.
        mQueryEnv->put_Parent(&env);
        mSubquery->ExecuteSql(*mQueryEnv, explain);
        smart_ptr<I_Cursor> cursor = mSubquery->get_Cursor();
        if (!cursor) return;
        // The column count is read from the cursor, so a subquery of two columns is refused only
        // here, after it has run but before any link is changed.
        if (cursor->get_FieldCount() != 1) throw xCardinalitySQLError(0x21503);
        I_FieldEx* column = cursor->get_FieldEx(1);
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) {
            // A NULL field is passed on as a null pointer, which RecordOf refuses: a NULL row
            // stops the statement and is not skipped.
            smart_ptr<I_Value> v = column->get_IsNull() ? nullptr : column->get_Value();
            mRecords.push_back(RecordOf(v.get(), mTableName));
        }
        mQueryEnv->mCursor = nullptr;
        return;
    }
    for (std::uint32_t i = 1; mValues && i <= mValues->get_Count(); ++i) {
        smart_ptr<I_Value> v = mValues->get_ItemAt(i)->toValue();
        mRecords.push_back(RecordOf(v.get(), mTableName));
    }
}

RecID Node_Link_ListOfRecords::get_RecordForPosition(std::uint32_t position) const {
    // Position 0 is refused as well, since it would wrap around in the subtraction below. Position
    // 1 reads mRecords[0].
    if (position == 0 || position > mRecords.size()) throw xCardinalitySQLError(0x21502);
    return mRecords[position - 1];
}

// ---- LINK / UNLINK RECORDS

Node_LinkRecords::Node_LinkRecords(String linkName, String firstTable, smart_ptr<Node_Link_ListOfRecords> first,
                                   String secondTable, smart_ptr<Node_Link_ListOfRecords> second, bool each,
                                   bool link, bool ifExists)
    : mLinkName(std::move(linkName)),
      mFirstTable(std::move(firstTable)),
      mSecondTable(std::move(secondTable)),
      mFirst(std::move(first)),
      mSecond(std::move(second)),
      mEach(each),
      mLink(link),
      mIfExists(ifExists) {
    // The lists learn their tables here so that a refused id can name its table. The copy
    // constructor needs no such step, as a copied list brings the name along.
    if (mFirst) mFirst->put_TableName(mFirstTable);
    if (mSecond) mSecond->put_TableName(mSecondTable);
}

// The link object is not copied, so a clone has to go through PreprocessSql, which also sets the
// direction anew; ExecuteSql without it ends in 0x81502.
Node_LinkRecords::Node_LinkRecords(Node_LinkRecords const& other)
    : SqlNode(other),
      mLinkName(other.mLinkName),
      mFirstTable(other.mFirstTable),
      mSecondTable(other.mSecondTable),
      mFirst(other.mFirst ? CopyNode(other.mFirst.get()) : nullptr),
      mSecond(other.mSecond ? CopyNode(other.mSecond.get()) : nullptr),
      mEach(other.mEach),
      mLink(other.mLink),
      mIfExists(other.mIfExists),
      mSameDirection(other.mSameDirection) {}

smart_ptr<I_Node> Node_LinkRecords::Clone() { return smart_ptr<I_Node>(new Node_LinkRecords(*this)); }

void Node_LinkRecords::Dump(I_OStream& stream) {
    print(stream, "LinkRecords");
    stream.IndentRight();
    stream.IndentRight();
    print(stream, mLinkName);
    print(stream, mFirstTable);
    print(stream, mSecondTable);
    if (mFirst) mFirst->Dump(stream);
    if (mSecond) mSecond->Dump(stream);
    print(stream, mEach ? 1 : 0);
    print(stream, mLink ? 1 : 0);
    print(stream, mIfExists ? 1 : 0);
    stream.IndentLeft();
    stream.IndentLeft();
}

// A written name decides alone: the link must exist and join these two tables. No other link is
// tried in its place.
void Node_LinkRecords::PreprocessWithLinkName(I_TableEx* t1, I_TableEx* t2) {
    I_DatabaseEx* db = t1->get_DatabaseEx();
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    mLinkObject = db ? db->get_Link(mLinkName) : nullptr;
    if (!mLinkObject) throw xLinkError(0x81502, mLinkName);
    if (!mLinkObject->get_IsBetween(t1, t2))
        throw xLinkError(0x81505, mLinkObject->get_Table(1) == t1 ? mSecondTable : mFirstTable, mLinkName);
}

void Node_LinkRecords::PreprocessWithOutLinkName(I_TableEx* t1, I_TableEx* t2) {
    // Cleared first because the loop takes a link already set as a first match; one left from an
    // earlier preparation would make a single match look ambiguous.
    mLinkObject = nullptr;
    for (std::uint16_t i = 1; i <= t1->get_LinkCount(); ++i) {
        smart_ptr<I_Link> link = t1->get_Link(i);
        if (!link || !link->get_IsBetween(t1, t2)) continue;
        // A second link between the same tables makes the statement ambiguous, so it is refused
        // rather than settled by the order of the links.
        if (mLinkObject) throw xLinkError(0x81515);
        mLinkObject = link;
    }
    if (!mLinkObject) throw xLinkError(0x81514, String(mFirstTable) << " " << mSecondTable);
}

void Node_LinkRecords::PreprocessSql(SqlEnvironment& env) {
    if (mFirst) mFirst->PreprocessSql(env);
    if (mSecond) mSecond->PreprocessSql(env);
    I_TableEx* t1 = FindTable(env, mFirstTable);
    I_TableEx* t2 = FindTable(env, mSecondTable);
    if (!mLinkName.isEmpty())
        PreprocessWithLinkName(t1, t2);
    else
        PreprocessWithOutLinkName(t1, t2);
    // For a link from A to B, a statement naming A first gives true and one naming B first gives
    // false. A link from a table to itself gives true.
    mSameDirection = mLinkObject->get_Table(1) == t1;
}

std::vector<Node_LinkRecords::Pair> Node_LinkRecords::Pairs() const {
    std::vector<Pair> pairs;
    Node_Link_ListOfRecords const& first = *mFirst;
    Node_Link_ListOfRecords const& second = *mSecond;
    // Pairs are kept in the link's order, whatever the statement's. With a link from A to B,
    // record 7 of B with record 3 of A becomes (3, 7).
    auto pairOf = [this](RecID statementFirst, RecID statementSecond) {
        return mSameDirection ? Pair(statementFirst, statementSecond) : Pair(statementSecond, statementFirst);
    };
    // UNLINK with no second list: each listed record from all it is linked to.
    if (!mLink && second.get_IsEmpty()) {
        if (first.get_RecordCount() == 0) throw xCardinalitySQLError(0x21501);
        I_TableEx* listed = mLinkObject->get_Table(mSameDirection ? 1 : 2);
        I_TableEx* other = mLinkObject->get_Table(mSameDirection ? 2 : 1);
        ERecursionDirection const direction = mSameDirection ? kFromParentToChild : kFromChildToParent;
        for (std::uint32_t i = 1; i <= first.get_RecordCount(); ++i) {
            RecID const r = first.get_RecordForPosition(i);
            // A record linked to nothing adds no pair and is no error, so the result may be empty
            // and the affected count 0.
            smart_ptr<ArraySet> linked = mLinkObject->FindLinked(r, listed, other, direction);
            for (std::uint32_t k = 1; linked && k <= linked->get_Count(); ++k)
                pairs.push_back(pairOf(r, linked->get_ItemAt(k)));
        }
        return pairs;
    }
    std::uint32_t const n1 = first.get_RecordCount(), n2 = second.get_RecordCount();
    // A second subquery that gave no rows also ends here: it was written, so get_IsEmpty is false
    // and UNLINK does not widen to all linked records.
    if (n1 == 0 || n2 == 0) throw xCardinalitySQLError(0x21501);
    if (mEach) {
        // The first list is the outer loop: 1, 2 with 5, 6 gives 1-5, 1-6, 2-5, 2-6.
        for (std::uint32_t i = 1; i <= n1; ++i)
            for (std::uint32_t j = 1; j <= n2; ++j)
                pairs.push_back(pairOf(first.get_RecordForPosition(i), second.get_RecordForPosition(j)));
        return pairs;
    }
    if (n1 != n2) throw xCardinalitySQLError(0x21502);
    for (std::uint32_t i = 1; i <= n1; ++i)
        pairs.push_back(pairOf(first.get_RecordForPosition(i), second.get_RecordForPosition(i)));
    return pairs;
}

std::uint32_t Node_LinkRecords::Apply(std::vector<Pair> const& pairs) {
    I_Link& link = *mLinkObject;
    // What was done, to be taken back: the pair, and for a LINK through a
    // pointer (an ObjectPtr field, a link on values) the record the second
    // side pointed to before, which the new pair replaced.
    struct Done {
        Pair pair;
        RecID previous;
    };
    bool const pointerKind = link.get_Kind() == kLink_ObjectPtr || link.get_Kind() == kLink_OnValues;
    std::vector<Done> done;
    // Room for all pairs is taken before the first change, so noting a finished pair below does
    // not have to allocate.
    done.reserve(pairs.size());
    try {
        for (Pair const& p : pairs) {
            RecID pair[2] = {p.first, p.second};
            // One test serves both forms: LINK skips a pair already linked, UNLINK one that is not
            // linked. Skipped pairs stay out of done, so they are neither counted nor taken back.
            if (mIfExists && link.get_IsLinked(pair) == mLink) continue;
            RecID previous = 0;
            if (mLink) {
                if (pointerKind) {
                    // This has to be read before LinkRecords, which replaces the pointer. 0 stands
                    // for no earlier target, as record ids start at 1.
                    smart_ptr<ArraySet> before =
                        link.FindLinked(p.second, link.get_Table(2), link.get_Table(1), kFromChildToParent);
                    if (before && before->get_Count() != 0) previous = before->get_ItemAt(1);
                }
                link.LinkRecords(pair);
            } else {
                link.UnlinkRecords(pair);
            }
            done.push_back({p, previous});
        }
    } catch (...) {
        // Undoing runs backwards because a later pair may have replaced an earlier one. If 5
        // pointed to 9 and the statement linked 1-5, then 2-5, going back restores 1-5 first and
        // then 9-5.
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            RecID pair[2] = {it->pair.first, it->pair.second};
            try {
                if (mLink) {
                    link.UnlinkRecords(pair);
                    if (it->previous) {
                        RecID before[2] = {it->previous, it->pair.second};
                        link.LinkRecords(before);
                    }
                } else {
                    link.LinkRecords(pair);
                }
            } catch (xException const&) {
                // Taking back a pair the link made a moment ago fails only
                // when storage fails; the first error is the one to report.
            }
        }
        throw;
    }
    return static_cast<std::uint32_t>(done.size());
}

void Node_LinkRecords::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mLinkObject) throw xLinkError(0x81502, mLinkName);
    mLinkObject->CheckUsable();
    mFirst->ExecuteSql(env, explain);
    mSecond->ExecuteSql(env, explain);
    // All pairs are known before Apply makes its first change, so a bad id or unequal lists leave
    // the link untouched. The affected count is set only when Apply returns.
    std::vector<Pair> const pairs = Pairs();
    env.mAffectedCount = Apply(pairs);
}

}  // namespace orx::zsql
