// SHOW EVENTS: one row per event of the database's table of events, with
// the moment it is due next (null when disabled or due no more). Without a
// name the statement's database is listed with a column of the host's
// database each event belongs to ("fld_db_name", null for none); FROM a
// database lists that database's events without it.
#pragma once

#include "sql/show/node_show.h"

namespace orx::zsql {

class Node_EventsShowDef : public Node_Show {
public:
    Node_EventsShowDef() : mAllEvents(true) {}
    explicit Node_EventsShowDef(String databaseName) : mAllEvents(false), mDatabaseName(std::move(databaseName)) {}
    Node_EventsShowDef(Node_EventsShowDef const& other);
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    bool mAllEvents;
    String mDatabaseName;
};

smart_ptr<Node_QueryExpr> make_events_show_all();
smart_ptr<Node_QueryExpr> make_events_show(String const& databaseName);

}  // namespace orx::zsql
