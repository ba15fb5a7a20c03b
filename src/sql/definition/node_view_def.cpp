#include "sql/definition/node_view_def.h"

#include <memory>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "kernel/process/process_settings.h"
#include "sql/cursor.h"
#include "sql/procedural/statement_text.h"
#include "sql/query/copy_node.h"
#include "sql/query/view_expansion.h"
#include "sql/query/view_query.h"
#include "schema/i_consumer.h"
#include "schema/i_goods.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

I_Database* KernelFace(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    auto* face = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    if (!face) throw xDBError(0x51505);
    return face;
}

smart_ptr<I_View> QuietView(I_Database& db, String const& name) {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return db.get_View(name);
}

// The view forgets what its query read: the next query it is given, or
// parses, tells it anew.
void ForgetWhatItReads(I_View& view) {
    auto* consumer = static_cast<I_Consumer*>(view.QueryInterface(I_Consumer::kIID));
    if (!consumer) return;
    for (EObjectKind kind : {kObjectKind_Table, kObjectKind_View, kObjectKind_StoredProcedure, kObjectKind_Sequence,
                             kObjectKind_Type, kObjectKind_Field})
        consumer->RemoveAllGoods(kind);
}

}  // namespace

// ---- CREATE and ALTER VIEW

Node_ViewDef::Node_ViewDef(String const& name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query,
                           bool orReplace, bool temporary, bool ifNotExists)
    : mName(name),
      mColumns(std::move(columns)),
      mQuery(std::move(query)),
      mOrReplace(orReplace),
      mIfNotExists(ifNotExists),
      mTemporary(temporary) {}

Node_ViewDef::Node_ViewDef(String const& name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query)
    : mName(name), mColumns(std::move(columns)), mQuery(std::move(query)), mAlter(true), mOrReplace(true) {}

Node_ViewDef::Node_ViewDef(Node_ViewDef const& other)
    : SqlNode(other),
      mName(other.mName),
      mColumns(CopyNode(other.mColumns.get())),
      mQuery(CopyNode(other.mQuery.get())),
      mAlter(other.mAlter),
      mOrReplace(other.mOrReplace),
      mIfNotExists(other.mIfNotExists),
      mTemporary(other.mTemporary),
        mText(other.mText),
      mPrepared(other.mPrepared) {}

Node_ViewDef::~Node_ViewDef() = default;

smart_ptr<I_Node> Node_ViewDef::Clone() { return smart_ptr<I_Node>(new Node_ViewDef(*this)); }

void Node_ViewDef::Dump(I_OStream& stream) {
    print(stream, "View");
    stream.IndentRight();
    print(stream, mText);
    printIf(stream, mIfNotExists, String("IfNotExists"));
    printIf(stream, mOrReplace, String("on replace"));
    printIf(stream, mTemporary, String("temporary"));
    print(stream, mName);
    if (mColumns) print(stream, smart_ptr<I_Node>(mColumns.get()));
    if (mQuery) {
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mQuery.get()));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

void Node_ViewDef::PreprocessSql(SqlEnvironment& env) {
    if (GetLazySQLCompilationSetting()) return;
    PreprocessSqlEx(env);
    mPrepared = true;
}

// The query runs once in an environment of its own, as a statement that
// reads the view will run it.
void Node_ViewDef::PreprocessSqlEx(SqlEnvironment& env) {
    if (I_DatabaseEx* db = env.get_Database()) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        if (db->get_Table(mName)) throw xDBError(0x51508, mName);
    }
    if (!mQuery) return;
    if (!mStoredQuery) mStoredQuery = CopyNode(mQuery.get());
    std::unique_ptr<SqlEnvironment> own = OwnEnvironment(env);
    smart_ptr<Node_QueryExpr> query = CopyNode(mQuery.get());
    // The view counts as expanded: a new text that reads the old view
    // through any chain would make it read itself, and the depth a read
    // will reach is checked now.
    StViewExpansion defining(env.get_Database(), mName);
    query->PreprocessSql(*own);
    mUsed = own->get_Goods() ? own->get_Goods() : smart_ptr<Environment::GoodsList>(new Environment::GoodsList(1, kNotOwnItems));
    query->ExecuteSql(*own, nullptr);
    smart_ptr<I_TableEx> rows = own->mCursor ? own->mCursor->get_Table() : nullptr;
    own->mCursor = nullptr;
    if (!rows) return;
    std::uint16_t const count = rows->get_FieldCount();
    if (mColumns && mColumns->get_Count() > 0) {
        if (mColumns->get_Count() > count) throw xViewError(0x88504, mName);
        if (mColumns->get_Count() < count) throw xViewError(0x88505, mName);
        return;
    }
    for (std::uint16_t i = 1; i <= count; ++i)
        for (std::uint16_t j = i + 1; j <= count; ++j)
            if (rows->get_FieldEx(i)->get_Name().caseCompare(rows->get_FieldEx(j)->get_Name()) == 0)
                throw xViewError(0x88507, mName, rows->get_FieldEx(i)->get_Name());
}

void Node_ViewDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_Database* db = KernelFace(env);
    mText = TrimmedText(env.mText);
    // A view that CREATE would refuse for its name is refused before OR
    // REPLACE or ALTER drops the old one.
    if (!isWellFormedName(mName, false)) throw xViewError(0x88503, mName);
    smart_ptr<I_View> old;
    if (mOrReplace || mIfNotExists) {
        old = QuietView(*db, mName);
        if (!old && mAlter) throw xViewError(0x88501, mName);
        if (old && !old->get_IsTemporary() && db->get_IsOpen() && db->get_IsReadOnly()) throw xDBError(0x51503);
        if (old && mIfNotExists) return;
        // ALTER changes the text of the view in place: it stays the view it
        // was, temporary or not, with its triggers and properties.
        if (old && mAlter) {
            // A ROLLBACK in place gives the view its text back; its query
            // is parsed from it at the next use, as after a reopen.
            StSchemaUndo undo(env.get_Database());
            String const before = old->get_Text();
            // What was compiled from the old query goes first.
            old->put_Query(nullptr);
            old->put_Text(mText);
            Keep(*old);
            undo.Made([old, before] {
                old->put_Text(before);
                old->put_Query(nullptr);
                ForgetWhatItReads(*old);
            });
            env.MarkSchemaChanged();
            return;
        }
        if (old) db->DropView(old);
    }
    // A ROLLBACK lets go in place of the view made (not of one replaced).
    StSchemaUndo undo(env.get_Database());
    try {
        smart_ptr<I_View> made = db->CreateView(mName, mText, nullptr, nullptr, mTemporary);
        if (made) {
            Keep(*made);
            undo.Made([db, made] {
                if (QuietView(*db, made->get_Name()) == made) db->DropView(made);
            });
        }
    } catch (...) {
        // The old view comes back as it was.
        if (old) {
            try {
                db->CreateView(old->get_Name(), old->get_Text(), nullptr, nullptr, old->get_IsTemporary());
            } catch (...) {
            }
        }
        throw;
    }
    env.MarkSchemaChanged();
}

// The parsed query and the column names go to the view, and, when the
// statement was prepared, the view consumes what the query read in place of
// what it read before (its triggers stay).
void Node_ViewDef::Keep(I_View& view) {
    if (mStoredQuery) view.put_Query(smart_ptr<I_Node>(CopyNode(mStoredQuery.get()).get()));
    view.put_ColumnNameList(mColumns ? smart_ptr<I_Node>(CopyNode(mColumns.get()).get()) : nullptr);
    if (!mUsed) return;
    auto* consumer = static_cast<I_Consumer*>(view.QueryInterface(I_Consumer::kIID));
    if (!consumer) return;
    ForgetWhatItReads(view);
    for (std::uint32_t i = 1; mUsed && i <= mUsed->get_Count(); ++i)
        if (I_Goods* goods = mUsed->get_ItemAt(i); goods && goods != view.QueryInterface(I_Goods::kIID))
            consumer->AddGoods(goods);
}

// ---- DROP VIEW

Node_ViewDrop::Node_ViewDrop(Node_ViewDrop const& other)
    : SqlNode(other), mNames(CopyNode(other.mNames.get())), mBehavior(other.mBehavior), mIfExists(other.mIfExists) {}

smart_ptr<I_Node> Node_ViewDrop::Clone() { return smart_ptr<I_Node>(new Node_ViewDrop(*this)); }

void Node_ViewDrop::Dump(I_OStream& stream) {
    print(stream, "DropView");
    stream.IndentRight();
    printIf(stream, mIfExists, String("if exists"));
    print(stream, static_cast<int>(mBehavior));
    if (mNames) print(stream, smart_ptr<I_Node>(mNames.get()));
    stream.IndentLeft();
}

void Node_ViewDrop::PreprocessSql(SqlEnvironment&) {}

namespace {

// A view or trigger that has not been prepared since the database opened
// (or since what it read changed) does not know what it reads yet:
// preparing it tells. One that fails to prepare reads nothing that could go.
void LearnWhatViewsRead(SqlEnvironment& env, I_Database& db) {
    for (std::uint32_t i = 1; i <= db.get_ViewCount(); ++i) {
        smart_ptr<I_View> view = db.get_View(i);
        auto* consumer = view ? static_cast<I_Consumer*>(view->QueryInterface(I_Consumer::kIID)) : nullptr;
        if (!consumer || consumer->get_GoodsCount() > 0) continue;
        try {
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            PrepareView(env, *view);
        } catch (xException const&) {
        }
    }
    for (std::uint32_t i = 1; i <= db.get_TriggerCount(); ++i) {
        smart_ptr<I_Trigger> trigger = db.get_Trigger(i);
        auto* consumer = trigger ? static_cast<I_Consumer*>(trigger->QueryInterface(I_Consumer::kIID)) : nullptr;
        if (!consumer || consumer->get_GoodsCount() > 0) continue;
        try {
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            trigger->Prepare();
        } catch (xException const&) {
        }
    }
}

// The view, trigger or procedure that reads the view, or null (its own
// triggers go with it).
I_Consumer* ReaderOf(I_View& view) {
    auto* goods = static_cast<I_Goods*>(view.QueryInterface(I_Goods::kIID));
    for (std::uint32_t i = 1; goods && i <= goods->get_ConsumerCount(); ++i) {
        I_Consumer* consumer = goods->get_Consumer(i);
        EObjectKind const kind = consumer ? consumer->get_ObjectKind() : kObjectKind_Table;
        if (kind == kObjectKind_Trigger)
            if (auto* trigger = static_cast<I_Trigger*>(consumer->QueryInterface(I_Trigger::kIID));
                trigger && trigger->get_TriggeringView() == &view)
                continue;
        if (kind == kObjectKind_View || kind == kObjectKind_Trigger || kind == kObjectKind_StoredProcedure) return consumer;
    }
    return nullptr;
}

}  // namespace

void Node_ViewDrop::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_Database* db = KernelFace(env);
    bool learnt = false;
    for (std::uint32_t i = 1; mNames && i <= mNames->get_Count(); ++i) {
        String const& name = *mNames->get_Name(i);
        if (smart_ptr<I_View> view = QuietView(*db, name)) {
            if (mBehavior == kDropRestrict) {
                if (!learnt) LearnWhatViewsRead(env, *db);
                learnt = true;
                if (I_Consumer* reader = ReaderOf(*view))
                    throw xConstraintError(0x23001, String("view '") << name << "' is read by " << reader->DescribeSelf());
            }
            db->DropView(view);
            env.MarkSchemaChanged();
        } else if (!mIfExists) {
            throw xViewError(0x88501, name);
        }
    }
}

}  // namespace orx::zsql
