/*
 * Carries out the COPY LINKS statements: preparation finds the named links and runs the kernel's
 * checks on them, and execution hands those same links to a mover chosen by the statement and the
 * kinds of the links. The links found stay in the node between the two steps, so execution needs a
 * preparation first and throws 0x81502 without one. Each mover runs inside a change scope, which
 * decides whether its changes stay.
 */
#include "sql/definition/node_copy_links.h"

#include "database/i_database.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "links/link_conversion.h"
#include "sql/definition/node_create_link.h"
#include "sql/sql_environment.h"
#include "tables/changes/change_log.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

namespace {

smart_ptr<I_Link> Named(SqlEnvironment& env, String const& name) {
    smart_ptr<I_Link> link = FindLink(env, name);
    if (!link) throw xLinkError(0x81502, name);
    return link;
}

bool IsBinary(std::uint32_t kind) { return kind == kLink_Binary || kind == kLink_Binary2; }

// A copy is all or nothing: one that fails part way (a record of the
// middle table refused, a pair a target refuses) takes back every pair and
// record it made before.
template <class F>
void Whole(I_Link& link, F&& copy) {
    // The scope is opened on the database of the filled link's first table. Keep is reached only
    // when copy returns; an exception leaves through the scope's destructor with nothing kept.
    I_TableEx* table = link.get_Table(1);
    StChangeScope scope(table ? table->get_DatabaseEx() : nullptr);
    copy();
    scope.Keep();
}

}  // namespace

// ---- one link into another

smart_ptr<I_Node> Node_Convert_Link::Clone() { return smart_ptr<I_Node>(new Node_Convert_Link(*this)); }

void Node_Convert_Link::Dump(I_OStream& stream) {
    print(stream, "Node_Convert_Link");
    stream.IndentRight();
    print(stream, mSourceName);
    print(stream, mTargetName);
    stream.IndentLeft();
}

void Node_Convert_Link::PreprocessSql(SqlEnvironment& env) {
    mSource = Named(env, mSourceName);
    mTarget = Named(env, mTargetName);
    ConvertLink_Checks(mSource, mTarget);
}

void Node_Convert_Link::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    // A clone takes over the names alone, so its links are null until it is prepared itself.
    if (!mSource || !mTarget) throw xLinkError(0x81502, mSourceName);
    std::uint32_t const target = mTarget->get_Kind(), source = mSource->get_Kind();
    Whole(*mTarget, [&] {
        // The target's kind decides first, and the source's kind matters only for a target on
        // values. An ObjectPtr source, for example, goes to Convert_LinkOnRecIDsData_To_RDB there,
        // but to Convert_LinkData_To_BinaryLink when the target is binary.
        if (target == kLink_OnValues && source == kLink_OnValues)
            Convert_RDBData_To_RDB(mSource, mTarget);
        else if (target == kLink_OnValues && (IsBinary(source) || source == kLink_ObjectPtr))
            Convert_LinkOnRecIDsData_To_RDB(mSource, mTarget);
        else if (IsBinary(target))
            Convert_LinkData_To_BinaryLink(mSource, mTarget);
        else if (target == kLink_ObjectPtr)
            Convert_LinkData_To_ObjectPtr(mSource, mTarget);
    });
}

// ---- three links

void Node_ThreeLinks::PreprocessSql(SqlEnvironment& env) {
    // The links are filled in the order 0, 1, 2 and a missing name throws, which is why the
    // ExecuteSql methods of both statements test only the third link.
    for (int i = 0; i < 3; ++i) mLinks[i] = Named(env, mNames[i]);
    Check();
}

void Node_ThreeLinks::DumpNames(I_OStream& stream, char const* title) {
    print(stream, title);
    stream.IndentRight();
    for (String const& name : mNames) print(stream, name);
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_Concat_Links::Clone() { return smart_ptr<I_Node>(new Node_Concat_Links(*this)); }

void Node_Concat_Links::Check() { ConvertLinks_To_MM_Checks(mLinks[0], mLinks[1], mLinks[2]); }

void Node_Concat_Links::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    if (!mLinks[2]) throw xLinkError(0x81502, mNames[2]);
    Whole(*mLinks[2], [&] { Convert_LinksData_To_MM(mLinks[0], mLinks[1], mLinks[2]); });
}

smart_ptr<I_Node> Node_Split_Link::Clone() { return smart_ptr<I_Node>(new Node_Split_Link(*this)); }

void Node_Split_Link::Check() { ConvertLink_Split_Checks(mLinks[0], mLinks[1], mLinks[2]); }

void Node_Split_Link::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    if (!mLinks[2]) throw xLinkError(0x81502, mNames[2]);
    Whole(*mLinks[1], [&] { Convert_LinksData_Split_From_SingleLink(mLinks[0], mLinks[1], mLinks[2]); });
}

}  // namespace orx::zsql
