/*
 * Carries out an ALTER LINK statement by handing one link to a list of actions, which rename it or
 * change its delete and update rules. Preparation looks the link up by name and stores it in the
 * actions; the run then works through that stored pointer, so preparation has to come first. Each
 * run of an action is followed by a flush, and the schema is marked as changed at the end.
 */
#include "sql/definition/node_alter_link.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "sql/definition/node_create_link.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

// The action list is copied node by node, but the copied actions hold no link, so a clone must be
// prepared before it can run.
Node_AlterLink::Node_AlterLink(Node_AlterLink const& other)
    : SqlNode(other), mName(other.mName), mActions(CopyNodeList(other.mActions.get())) {}

smart_ptr<I_Node> Node_AlterLink::Clone() { return smart_ptr<I_Node>(new Node_AlterLink(*this)); }

void Node_AlterLink::Dump(I_OStream& stream) {
    print(stream, "Alter_Link");
    stream.IndentRight();
    print(stream, mName);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
        Node_AlterLinkAction* a = mActions->get_ItemAt(i).get();
        if (a)
            a->Dump(stream);
        else
            print(stream, "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n");
    }
    stream.IndentLeft();
}

void Node_AlterLink::PreprocessSql(SqlEnvironment& env) {
    if (!env.get_Database()) throw xDBError(0x51505);
    smart_ptr<I_Link> link = FindLink(env, mName);
    if (!link) throw xLinkError(0x81502, mName);
    // Items count from 1, and a null list ends the loop at once.
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
        Node_AlterLinkAction* a = mActions->get_ItemAt(i).get();
        if (!a) continue;
        // The link goes in before the action's own preparation. The run does not search by mName
        // again, so an action that follows a rename still reaches the same link.
        a->put_Link(link);
        a->PreprocessSql(env);
    }
}

void Node_AlterLink::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xDBError(0x51505);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
        Node_AlterLinkAction* a = mActions->get_ItemAt(i).get();
        if (!a) continue;
        a->ExecuteSql(env, explain);
        if (auto* base = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID))) base->Flush();
    }
    env.MarkSchemaChanged();
}

// ---- RENAME

smart_ptr<I_Node> Node_RenameLink::Clone() { return smart_ptr<I_Node>(new Node_RenameLink(*this)); }

void Node_RenameLink::Dump(I_OStream& stream) {
    print(stream, "Rename_Link");
    stream.IndentRight();
    print(stream, mNewName);
    stream.IndentLeft();
}

void Node_RenameLink::PreprocessSql(SqlEnvironment& env) {
    if (!isWellFormedName(mNewName, false)) throw xLinkError(0x81507, mNewName);
    CheckLinkNameIsUnique(env.get_Database(), mNewName);
}

void Node_RenameLink::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // The link is null until the owning statement has been prepared.
    if (!mLink) throw xLinkError(0x81502, mNewName);
    mLink->put_LinkName(mNewName);
    env.MarkSchemaChanged();
}

// ---- ON DELETE / ON UPDATE

Node_Link_Ref_Action::Node_Link_Ref_Action(Node_Link_Ref_Action const& other)
    : Node_AlterLinkAction(other), mSpec(other.mSpec ? CopyNode(other.mSpec.get()) : nullptr) {}

smart_ptr<I_Node> Node_Link_Ref_Action::Clone() { return smart_ptr<I_Node>(new Node_Link_Ref_Action(*this)); }

void Node_Link_Ref_Action::Dump(I_OStream& stream) {
    print(stream, "Link_Reference_Action");
    stream.IndentRight();
    if (mSpec && mSpec->mOnUpdateGiven) printIf(stream, static_cast<int>(mSpec->mOnUpdate), String("OnUpdate"));
    if (mSpec && mSpec->mOnDeleteGiven) printIf(stream, static_cast<int>(mSpec->mOnDelete), String("OnDelete"));
    stream.IndentLeft();
}

void Node_Link_Ref_Action::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mLink || !mSpec) return;
    // Read before either rule is written, because the handler below needs the earlier value.
    EOnUpdate const before = mLink->get_OnUpdate();
    if (mSpec->mOnUpdateGiven) mLink->put_OnUpdate(mSpec->mOnUpdate);
    if (mSpec->mOnDeleteGiven) {
        try {
            mLink->put_OnDelete(mSpec->mOnDelete);
        } catch (...) {
            // ON UPDATE was written first, so a refused ON DELETE would leave it changed. It goes
            // back only if this action set it, and the refusal then travels on to the caller.
            if (mSpec->mOnUpdateGiven) mLink->put_OnUpdate(before);
            throw;
        }
    }
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
