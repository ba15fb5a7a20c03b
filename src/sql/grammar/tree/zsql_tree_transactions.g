// Tree rules of the transaction statements: BEGIN TRANSACTION with its
// optional name, SET TRANSACTION with its modes, COMMIT and ROLLBACK.

begin_transaction_statement returns [SqlNodeRef r]
{ std::string name; }
    : #(BEGIN_TRAN ( name=identifier_text )? )
      { r = SqlNodeRef(make_transaction_start(String::fromUtf8(name)).get()); }
    ;

// The node is made first; each mode is written into it as it is read, so
// a later mode of a kind overrides an earlier one.
set_transaction_statement returns [SqlNodeRef r]
{ smart_ptr<Node_Transaction> node = make_node_transaction(); }
    : #("set" ( transaction_mode[node] )+ )
      { r = SqlNodeRef(node.get()); }
    ;

transaction_mode [smart_ptr<Node_Transaction> node]
    : transaction_access_mode[node]
    | isolation_level[node]
    ;

transaction_access_mode [smart_ptr<Node_Transaction> node]
    : "write" { node->put_AccessMode(true); }
    | "only" { node->put_AccessMode(false); }
    ;

isolation_level [smart_ptr<Node_Transaction> node]
    : "uncommitted" { node->put_IsolationLevel(kIsolation_ReadUncommitted); }
    | "committed" { node->put_IsolationLevel(kIsolation_ReadCommitted); }
    | "repeatable" { node->put_IsolationLevel(kIsolation_RepeatableRead); }
    | "serializable" { node->put_IsolationLevel(kIsolation_Serializable); }
    ;

// Children of the statement's node, if any, are not looked at.
commit_statement returns [SqlNodeRef r]
    : "commit" { r = SqlNodeRef(make_node_commit().get()); }
    ;

rollback_statement returns [SqlNodeRef r]
    : "rollback" { r = SqlNodeRef(make_node_rollback().get()); }
    ;
