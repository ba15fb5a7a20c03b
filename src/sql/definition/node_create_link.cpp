/*
 * Creates and drops links by statement, and offers the link lookups that other statements share.
 * Preparation finds the tables and links and makes the refusals; execution acts on what the node
 * then holds and marks the schema as changed. The found objects are state between the two steps:
 * execution moves the found link out of the node, so a later run does not meet a link that is
 * already gone. Replacing a link depends on a fixed order: make the new one, drop the old one,
 * then give the new one the name.
 */
#include "sql/definition/node_create_link.h"

#include <optional>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "links/binary_link_imp.h"
#include "links/i_link_on_values.h"
#include "schema/i_constraint.h"
#include "sql/definition/node_alter_table.h"
#include "sql/sql_environment.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/system/property_container.h"

namespace orx::zsql {

namespace {

smart_ptr<I_TableEx> FindTable(I_DatabaseEx& db, String const& name) {
    // A missing table is an ordinary answer here, so the warnings mode is set to 0 for the length
    // of the lookup. An empty name gives null without asking the database.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return name.isEmpty() ? nullptr : db.get_Table(name);
}

I_Database& PublicSide(I_DatabaseEx& db) { return *static_cast<I_Database*>(db.QueryInterface(I_Database::kIID)); }

I_DatabaseEx& DatabaseOf(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xDBError(0x51505);
    return *db;
}

bool IsBinary(I_Link const& link) { return link.get_Kind() == kLink_Binary || link.get_Kind() == kLink_Binary2; }

}  // namespace

smart_ptr<I_Link> FindLink(SqlEnvironment& env, String const& name) {
    I_DatabaseEx* db = env.get_Database();
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return db ? db->get_Link(name) : nullptr;
}

bool IsLinkOfAColumnOrConstraint(I_Link& link) {
    if (link.get_Kind() == kLink_ObjectPtr) return true;
    if (link.get_Kind() != kLink_OnValues) return false;
    // The constraint may belong to either table of the link, so both are searched; sides and
    // constraints count from 1. A table without the constraint interface leaves the pointer null
    // and the inner loop does not run.
    for (std::uint32_t side = 1; side <= 2; ++side) {
        I_TableEx* table = link.get_Table(side);
        auto* constraints =
            table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)) : nullptr;
        for (std::uint16_t k = 1; constraints && k <= constraints->get_ConstraintCount(); ++k) {
            smart_ptr<I_Constraint> c = constraints->get_Constraint(k);
            if (c && c->get_DependOnLink(&link)) return true;
        }
    }
    return false;
}

// ---- CREATE BINARY LINK

Node_CreateBinaryLink::Node_CreateBinaryLink(String name, bool orReplace, bool withOrder, bool ifNotExists,
                                             ETmpLocation tmp, bool ram, bool system, String firstTable,
                                             String secondTable, std::uint16_t firstType, std::uint16_t secondType,
                                             EOnDeletion onDelete, String owner)
    : mName(std::move(name)),
      mFirstTable(std::move(firstTable)),
      mSecondTable(std::move(secondTable)),
      mFirstType(firstType),
      mSecondType(secondType),
      mOnDelete(onDelete),
      mOwner(std::move(owner)),
      mOrReplace(orReplace),
      mWithOrder(withOrder),
      mIfNotExists(ifNotExists),
      mTmp(tmp),
      mRam(ram),
      mSystem(system) {}

Node_CreateBinaryLink::Node_CreateBinaryLink(Node_CreateBinaryLink const& other)
    : SqlNode(other),
      mName(other.mName),
      mFirstTable(other.mFirstTable),
      mSecondTable(other.mSecondTable),
      mFirstType(other.mFirstType),
      mSecondType(other.mSecondType),
      mOnDelete(other.mOnDelete),
      mOwner(other.mOwner),
      mOrReplace(other.mOrReplace),
      mWithOrder(other.mWithOrder),
      mIfNotExists(other.mIfNotExists),
      mTmp(other.mTmp),
      mRam(other.mRam),
      mSystem(other.mSystem) {}

smart_ptr<I_Node> Node_CreateBinaryLink::Clone() { return smart_ptr<I_Node>(new Node_CreateBinaryLink(*this)); }

void Node_CreateBinaryLink::Dump(I_OStream& stream) {
    print(stream, "Create_Link");
    stream.IndentRight();
    print(stream, mName);
    print(stream, "on tables");
    stream.IndentRight();
    print(stream, mOrReplace ? 1 : 0);
    print(stream, mIfNotExists ? 1 : 0);
    print(stream, mFirstTable);
    print(stream, mSecondTable);
    print(stream, mFirstType, "LinkType for 1 link");
    print(stream, mSecondType, "LinkType for 2 link");
    print(stream, static_cast<int>(mOnDelete), "Ref action");
    print(stream, mOwner);
    stream.IndentLeft();
    stream.IndentLeft();
}

// The owner, or else the ONE side of a one-to-many link, goes left.
void Node_CreateBinaryLink::PlaceTables(I_DatabaseEx& db) {
    // Work starts from the types as written, never from the last placement. Without an owner, 0 TO
    // 1 on (a, b) puts b left with type 1 and a right with type 0, while 1 TO 0, 0 TO 0 and 1 TO 1
    // keep the written order.
    mLeftType = mFirstType;
    mRightType = mSecondType;
    if (mOwner.isEmpty()) {
        if (mFirstType == mSecondType || mFirstType == 1) {
            mLeft = FindTable(db, mFirstTable);
            mRight = FindTable(db, mSecondTable);
        } else {
            mLeft = FindTable(db, mSecondTable);
            mRight = FindTable(db, mFirstTable);
            mLeftType = 1;
            mRightType = 0;
        }
    } else {
        // An owner overrides the rule that ONE goes left: 1 TO 0 on (a, b) with owner b gives b
        // left with type 0 and a right with type 1. The types must be swapped along with the
        // tables, or each side would carry the other's type.
        mLeft = FindTable(db, mOwner);
        smart_ptr<I_TableEx> a = FindTable(db, mFirstTable);
        smart_ptr<I_TableEx> b = FindTable(db, mSecondTable);
        // The tables found are compared, not the names. For a link of a table to itself both tests
        // would hold, and the first keeps the types as written. An owner that is neither of the
        // two tables is refused with 0x70502.
        if (mLeft.get() == a.get()) {
            mRight = b;
        } else if (mLeft.get() == b.get()) {
            mRight = a;
            std::swap(mLeftType, mRightType);
        } else {
            throw xTableError(0x70502, mOwner);
        }
    }
    if (!mLeft) throw xTableError(0x70503, mFirstTable);
    if (!mRight) throw xTableError(0x70503, mSecondTable);
}

void Node_CreateBinaryLink::PreprocessSql(SqlEnvironment& env) {
    // A second preparation must not see the link that an earlier one found.
    mExisting = nullptr;
    if (mSystem && (mTmp != kTmpLocationNone || mRam)) throw xLinkError(0x81537, mName, String("SYSTEM TEMPORARY"));
    // A side is ONE (1) or MANY (0); no other kind of side exists.
    for (std::uint16_t type : {mFirstType, mSecondType})
        if (type > 1) throw xZSQL_Semantic(0x55000, String("Link type ") << static_cast<int>(type));
    I_DatabaseEx& db = DatabaseOf(env);
    PlaceTables(db);
    // A plain CREATE does no lookup, so mExisting stays null and the name goes through the
    // uniqueness check below. With OR REPLACE or IF NOT EXISTS a found link skips the name checks,
    // since its name is in use already and is meant to be.
    if (mOrReplace || mIfNotExists) mExisting = FindLink(env, mName);
    // IF NOT EXISTS accepts a link of any kind under the name; OR REPLACE alone accepts only a
    // binary one.
    if (mExisting && !(mIfNotExists || IsBinary(*mExisting))) throw xLinkError(0x81501, mName);
    if (!mExisting) {
        if (!isWellFormedName(mName, false)) throw xLinkError(0x81507, mName);
        CheckLinkNameIsUnique(&db, mName);
    }
    // Nothing will be made, so the remaining refusals do not apply: the statement succeeds even on
    // a read-only database when the link is there.
    if (mIfNotExists && mExisting) return;
    // What the link factory would refuse, refused before OR REPLACE drops.
    if (mWithOrder && mLeftType == 1 && mRightType == 1) throw xLinkError(0x81540, mName);
    // A temporary link is let through on a read-only database.
    if (db.get_IsReadOnly() && mTmp == kTmpLocationNone) throw xDBError(0x51503);
}

void Node_CreateBinaryLink::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // When both OR REPLACE and IF NOT EXISTS are written, IF NOT EXISTS wins and the old link
    // stays.
    if (mExisting && mIfNotExists) return;
    I_DatabaseEx& db = DatabaseOf(env);
    // A node that holds no tables, such as a fresh clone, places them now; a prepared one keeps
    // its placement.
    if (!mLeft || !mRight) PlaceTables(db);
    smart_ptr<PropertyContainer> props = new PropertyContainer;
    props->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(mLeft.get())));
    props->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(mRight.get())));
    props->Add(new Prop_Simple(String("LeftType"), static_cast<long long>(mLeftType)));
    props->Add(new Prop_Simple(String("RightType"), static_cast<long long>(mRightType)));
    props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(mOnDelete)));
    props->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(mRam ? kStorage_RAM : kStorage_Default)));
    props->Add(new Prop_Simple(String("StorageKind"),
                               static_cast<long long>(mSystem ? kLinkStorage_System : kLinkStorage_User)));
    I_Database& base = PublicSide(db);
    bool const temporary = mTmp != kTmpLocationNone;
    ELinkKind const kind = mWithOrder ? kLink_Binary2 : kLink_Binary;
    // The reference moves from the node to a local one, so the node does not hold on to a link
    // that is about to be dropped.
    smart_ptr<I_Link> old = mExisting;
    mExisting = nullptr;
    // The replacement stands under a name of its own before the old link goes.
    String const madeName = old ? ChooseUniqueLinkName(&db, 1) : mName;
    smart_ptr<I_Link> made =
        base.CreateLink(madeName, kind, smart_ptr<I_PropertyContainer const>(props.get()), temporary, true);
    // This test must stand before the drop: without a new link the old one has to remain.
    if (!made) throw xTableError(0x70503, mFirstTable);
    if (old) {
        // The name is free only after the drop, so the new link takes it last. For OR REPLACE of a
        // link x, the new link is made under a chosen unique name, x is dropped, and the new link
        // is renamed to x.
        base.DropLink(old);
        made->put_LinkName(mName);
    }
    env.MarkSchemaChanged();
}

// ---- DROP LINK

smart_ptr<I_Node> Node_DropLink::Clone() { return smart_ptr<I_Node>(new Node_DropLink(*this)); }

void Node_DropLink::Dump(I_OStream& stream) {
    print(stream, "Drop_Link");
    stream.IndentRight();
    print(stream, mName);
    printIf(stream, mIfExists ? 1 : 0, String("IfExists"));
    stream.IndentLeft();
}

void Node_DropLink::PreprocessSql(SqlEnvironment& env) {
    // Called only for its throw. FindLink gives null when there is no database, and IF EXISTS
    // would then pass over that error in silence.
    DatabaseOf(env);
    mLink = FindLink(env, mName);
    if (!mLink) {
        if (mIfExists) return;
        throw xLinkError(0x81502, mName);
    }
    if (IsLinkOfAColumnOrConstraint(*mLink))
        throw xFeatureError(0xA000, String("DROP LINK of the link of a column or a foreign key: ") << mName);
}

void Node_DropLink::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // Taking the link out of the node makes a repeated execution without a new preparation end as
    // for a missing link: quietly with IF EXISTS, otherwise with 0x81502.
    smart_ptr<I_Link> link = mLink;
    mLink = nullptr;
    if (!link) {
        if (mIfExists) return;
        throw xLinkError(0x81502, mName);
    }
    I_DatabaseEx& db = DatabaseOf(env);
    // A ROLLBACK undoes in place the drop of a foreign key over several
    // columns; of any other link it reads the database anew.
    StSchemaUndo undo(&db);
    // The note is taken while the link still stands, because the undo step is built from it. The
    // step is registered only after DropLink has returned, so a refused drop leaves nothing to
    // make again.
    std::optional<DroppedForeignKey> const dropped = NoteDroppedForeignKey(*link);
    PublicSide(db).DropLink(link);
    if (dropped) undo.Made(MakeForeignKeyAgainStep(&db, *dropped));
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
