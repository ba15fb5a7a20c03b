// Tree rules: the script and the statement dispatch. The parser makes a
// chain of SQL_STATEMENT (over the statement's root and the siblings of a
// flat statement) and SQL_STATEMENT_EMPTY nodes, one per statement in text
// order; each statement's root node picks the rule that builds it. A
// dispatch rule consumes nothing itself and answers the chosen rule's
// node.

// One item per statement; a root of another type ends the script there
// (none: an empty list). A statement that builds no node keeps its place
// with an empty statement, so that each node goes with its own text.
sql returns [SqlNodeListRef r]
{ r = NewStatementList(); SqlNodeRef s; WalkedStatements = 0; }
    : ( { ++WalkedStatements; } s=sql_list { AppendStatement(*r, s); } )*
    ;

// Every top-level statement starts outside a trigger. A statement rule
// reads its whole run: a node it leaves is refused, never dropped unseen.
sql_list returns [SqlNodeRef r]
    : #(SQL_STATEMENT { InTrigger = false; } r=sql_statement { RefuseLeftover(_t); })
    | SQL_STATEMENT_EMPTY r=empty_rule
    ;

empty_rule returns [SqlNodeRef r]
    : { r = SqlNodeRef(make_empty_expr().get()); }
    ;

sql_statement returns [SqlNodeRef r]
    : r=sql_statement_std
    | r=compound_statement
    ;

// A statement of a procedure body: no BEGIN ... END block.
sql_statement_std returns [SqlNodeRef r]
    : r=sql_schema_statement
    | r=sql_data_statement
    | r=sql_transaction_statement
    | r=zephrine_extensions
    ;

sql_schema_statement returns [SqlNodeRef r]
    : r=sql_schema_definition_statement
    | r=sql_schema_manipulation_statement
    ;

sql_schema_definition_statement returns [SqlNodeRef r]
    : r=create_index
    | r=zext_create_binary_link
    | r=domain_definition
    | r=function_definition
    | r=zext_keyvalue_definition
    | r=procedure_definition
    | r=schema_definition
    | r=sequence_definition
    | r=table_definition
    | r=trigger_definition
    | r=user_defined_type_definition
    | r=view_definition
    | r=create_user_statement
    | r=privilege_def
    | r=create_statement_words
    ;

sql_schema_manipulation_statement returns [SqlNodeRef r]
    : r=alter_domain
    | r=zext_alter_link_statement
    | r=alter_schema_statement
    | r=alter_trigger_statement
    | r=alter_type_statement
    | r=alter_view_statement
    | r=drop_domain_statement
    | r=drop_function_statement
    | r=drop_index
    | r=zext_drop_keyvalue_statement
    | r=zext_drop_link
    | r=drop_procedure_statement
    | r=drop_schema_statement
    | r=drop_sequence_statement
    | r=drop_trigger_statement
    | r=drop_data_type_statement
    | r=drop_view_statement
    | r=delete_user_statement
    | r=drop_table_statement
    | r=alter_table_statement
    | r=revoke_privilege_statement
    ;

sql_data_statement returns [SqlNodeRef r]
    : r=direct_select_statement_multiple_rows
    | r=with_common_table_expression
    | r=sql_data_change_statement
    ;

sql_data_change_statement returns [SqlNodeRef r]
    : r=insert_statement
    | r=delete_statement_searched
    | r=update_statement_searched
    | r=merge_statement
    | r=call_statement
    | r=assign_statement
    | r=zext_truncate_statement
    | r=zext_set_property
    | r=zext_link_records
    | r=zext_unlink_records
    | r=zext_keyvalue_action
    ;

sql_transaction_statement returns [SqlNodeRef r]
    : r=begin_transaction_statement
    | r=set_transaction_statement
    | r=commit_statement
    | r=rollback_statement
    ;

zephrine_extensions returns [SqlNodeRef r]
    : r=zext_database
    | r=zext_links
    | r=zext_print_expr
    | r=zext_zserver
    | r=zext_utilities
    | r=zext_mail
    | r=zext_channels
    | r=zext_report
    ;

// ---- SELECT: the query with its ORDER BY and LIMIT, then its result
// forms as siblings, each at most once and in the order FOR XML, FOR JSON,
// FOR REPORT (the parser's order); every one written is read, so that none
// is dropped unseen.
direct_select_statement_multiple_rows returns [SqlNodeRef r]
{ QueryExprRef q; SelectStatementRef s; }
    : { IsCallStatement(_t) }? #(QUERY_EXPRESSION r=call_statement)
    | q=query_expression
      { s = make_select(q); r = s; }
      ( zext_for_xml[s] )?
      ( zext_for_json[s] )?
      // A REPORT statement after the query in a block is no result form of it.
      ( { !IsReportStatement(_t) }? zext_for_report[s] )?
    ;

// QUERY_EXPRESSION(body, ORDER BY?, LIMIT?): ORDER BY and LIMIT are set on
// the body's node only when written (see KeepOwnOrder for a body in
// parentheses that has its own).
query_expression returns [QueryExprRef r]
{ OrderByListRef order; std::uint32_t limit = Node_QueryExpr::kNoLimit; std::uint32_t offset = 0; }
    : #(QUERY_EXPRESSION r=q_expr
        ( order=order_by_clause { KeepOwnOrder(*r); r->SetOrderBy(order); } )?
        ( zext_select_limit[limit, offset] { KeepOwnLimit(*r); r->SetLimit(limit, offset); } )?
        { RefuseLeftover(_t); }
      )
    ;

// LIMIT n; LIMIT m, n (m rows skipped first); LIMIT n OFFSET m.
zext_select_limit [std::uint32_t& limit, std::uint32_t& offset]
{ std::uint32_t first = 0; }
    : #("limit" a:UINT { first = CheckedNumber(a->getText(), "LIMIT"); limit = first; }
        ( b:UINT { offset = first; limit = CheckedNumber(b->getText(), "LIMIT"); }
        | "offset" c:UINT { offset = CheckedNumber(c->getText(), "OFFSET"); }
        )?
      )
    ;

// "xml" then RAW or AUTO, ELEMENT(S)?, CDATA?: set together once read.
zext_for_xml [SelectStatementRef s]
{ FOR_XML_MODE mode = kForXmlNone; bool elements = false; bool cdata = false; }
    : "xml"
      ( "raw" { mode = kForXmlRaw; } | "auto" { mode = kForXmlAuto; } )
      ( ( "element" | "elements" ) { elements = true; } )?
      ( "cdata" { cdata = true; } )?
      {
          s->put_XmlMode(mode);
          s->put_Elements(elements);
          s->put_UseCData(cdata);
      }
    ;

zext_for_json [SelectStatementRef s]
    : "json" { s->put_ForJson(true); }
    ;

// FOR REPORT project.report and the report's output (sql/reports).
zext_for_report [SelectStatementRef s]
{ std::string project; std::string report; ENodeRef first; ENodeRef last; EZReportFormat format = kReportPdf;
  bool base64 = false; }
    : "report" project=identifier_text report=identifier_text
      report_output[format, first, last, base64]
      { s->set_ForReport(String::fromUtf8(project), String::fromUtf8(report), format, first, last, base64); }
    ;
