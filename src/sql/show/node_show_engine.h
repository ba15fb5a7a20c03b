// The listings of the engine rather than of a database's schema: SHOW
// VARIABLES (every user variable the process has seen, with the calling
// client's value as text, empty for NULL), SHOW ZKEYWORDS (the dialect's
// keywords in lower case, sorted, read from the tree builder's token
// names, where a keyword is the name in double quotes), SHOW ZERRORS and
// SHOW STATUS.
#pragma once

#include "sql/show/node_show.h"

namespace orx::zsql {

class Node_Show_Variables : public Node_Show {
public:
    Node_Show_Variables() = default;
    Node_Show_Variables(Node_Show_Variables const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

// The table is the tree builder's static vocabulary: the node does not own it.
class Node_Show_Keywords : public Node_Show {
public:
    Node_Show_Keywords(unsigned int count, char const* const* names) : mCount(count), mNames(names) {}
    Node_Show_Keywords(Node_Show_Keywords const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    unsigned int mCount;
    char const* const* mNames;
};

// SHOW ZERRORS: every error code of the kernel's and of the SQL layer's
// maps (the first entry of each, no error, left out) with its code in
// hexadecimal, the name of the exception class that reports it
// ("fld_ErrorName") and its message in the caller's language, NULL when the
// language has none.
class Node_Show_ZErrors : public Node_Show {
public:
    Node_Show_ZErrors() = default;
    Node_Show_ZErrors(Node_Show_ZErrors const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

// SHOW STATUS [FOR object]: one row per activity counter of the object,
// with its name, value and level: the engine (no object), the server, a
// database (named or the statement's), a table, link or index of the
// statement's database, or a field. Each run finds its object again.
enum EZObjectType : std::uint32_t {
    kStatusDatabase = 0, kStatusEngine = 1, kStatusField = 2, kStatusLink = 3, kStatusIndex = 4, kStatusServer = 5,
    kStatusTable = 6
};

class Node_Show_Statistics : public Node_Show {
public:
    Node_Show_Statistics(EZObjectType kind, String name) : mKind(kind), mName(std::move(name)) {}
    // A field of a table.
    Node_Show_Statistics(EZObjectType kind, String table, String field)
        : mKind(kind), mName(std::move(table)), mFieldName(std::move(field)) {}
    Node_Show_Statistics(Node_Show_Statistics const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    EZObjectType mKind;
    String mName;       // the object's (the field's table); empty for the engine, the server, the statement's database
    String mFieldName;  // the field form only
};

}  // namespace orx::zsql
