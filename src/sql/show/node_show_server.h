// The listings of the host database server: SHOW LOGS and SHOW LOG (the
// server's log files and one chunk of one; empty, with their columns,
// without a host server or without the right to administer it), SHOW
// CONNECTIONS (the server's client records, only for a client that may
// administer the server: 0xA000 without a host server, xConnectionError
// 0x82519 without the right), SHOW CHANNELS (the notification channels the
// process's centre knows, each with whether the caller is subscribed) and
// SHOW USERS (the users
// kept in the table "sysuser" of the statement's database, found at
// preparation: 0x70503 without it, 0x8050B without its fields; no
// password is ever listed), SHOW GRANTS (the privileges of the tables
// "sysprivilege" and "sysuser").
#pragma once

#include "expressions/constants/enode_const.h"
#include "links/i_link.h"
#include "sql/show/node_show.h"

namespace orx {
class ENode_Const;
class I_FieldEx;
class I_Link;
}

namespace orx::zsql {

// Writes a moment given in milliseconds since 1970-01-01 00:00 UTC into a
// date-time value as the local date and time to the second; the value is
// left as it was when the calendar cannot show it.
void PutDateTimeValue(I_Value* value, std::uint64_t milliseconds);

class Node_Show_Logs : public Node_Show {
public:
    Node_Show_Logs() = default;
    Node_Show_Logs(Node_Show_Logs const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_Show_Log : public Node_Show {
public:
    Node_Show_Log(String logName, std::uint32_t chunkSize, std::uint64_t offset, bool fromEnd)
        : mLogName(std::move(logName)), mChunkSize(chunkSize), mOffset(offset), mFromEnd(fromEnd) {}
    Node_Show_Log(Node_Show_Log const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mLogName;
    std::uint64_t mChunkSize;
    std::uint64_t mOffset;
    bool mFromEnd;
};

class Node_Show_Connections : public Node_Show {
public:
    Node_Show_Connections() = default;
    Node_Show_Connections(Node_Show_Connections const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_Show_Channels : public Node_Show {
public:
    Node_Show_Channels() = default;
    Node_Show_Channels(Node_Show_Channels const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_Show_Users : public Node_Show {
public:
    Node_Show_Users() = default;
    // A copy finds its table again when prepared.
    Node_Show_Users(Node_Show_Users const& other) : Node_Show(other) {}
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<I_TableEx> mUsers;
    I_FieldEx* mName = nullptr;
    I_FieldEx* mIsAdmin = nullptr;
};


// SHOW GRANTS [FOR|OF user]: the privileges kept in the table
// "sysprivilege" of the statement's database, each linked to its user of
// "sysuser" by the link "Lnk_sysprivilege_sysuser"; all of them, or the
// named user's. Found at preparation: 0x70503, 0x8050B, 0x81502 for a
// missing table, field or link.
class Node_Show_User_Privileges : public Node_Show {
public:
    explicit Node_Show_User_Privileges(smart_ptr<ENode_Const> user) : mUser(std::move(user)) {}
    Node_Show_User_Privileges(Node_Show_User_Privileges const& other);
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    void ReleaseTables();

    smart_ptr<ENode_Const> mUser;  // null: every user
    String mUserName;
    smart_ptr<I_TableEx> mUsers;
    smart_ptr<I_TableEx> mPrivileges;
    I_FieldEx* mName = nullptr;
    I_FieldEx* mFlag = nullptr;
    I_FieldEx* mOption = nullptr;
    I_FieldEx* mObjectType = nullptr;
    I_FieldEx* mObjectName = nullptr;
    smart_ptr<I_Link> mToUser;
};

}  // namespace orx::zsql
