// Tree rules: a statement that starts with named queries (WITH). The
// parser leaves, under "with", for each named query its name, its column
// list when written and its query, then the main query with its result
// forms; each named query is the body's enclosing node, so a later one
// reads the earlier ones.

with_common_table_expression returns [SqlNodeRef r]
    : #("with" r=common_table_expression { RefuseLeftover(_t); })
    ;

common_table_expression returns [SqlNodeRef r]
{ std::string name; ColumnNamesRef columns; QueryExprRef query; SqlNodeRef body; }
    : name=identifier_text
      ( columns=column_name_list )?
      query=query_expression
      ( body=common_table_expression
      | body=direct_select_statement_multiple_rows
      )
      {
          if (!columns) columns = make_columnname_list();
          r = make_query_with(String::fromUtf8(name), columns, query, body);
      }
    ;
