// Stand-ins for rules not written yet. Each real rule replaces its stand-in
// here: the build refuses a rule defined twice or used and not defined.
// A stand-in recognises the least of its rule (its first words) so that the
// rules calling it can be written and tested; who writes which rule is kept
// in the team's coordination notes.

// ---- statement dispatch
// Until it exists a statement is a query, a data change or a transaction
// statement picked by its first word.
sql_statement
    : direct_select_statement_multiple_rows
    ;
sql_statement_std
    : direct_select_statement_multiple_rows
    ;
sql_schema_statement : "create" "table" table_name ;
sql_schema_definition_statement : "create" "table" table_name ;
sql_schema_manipulation_statement : "drop" "table" table_name ;
sql_data_statement : direct_select_statement_multiple_rows ;
sql_data_change_statement : insert_statement ;
direct_select_statement_multiple_rows : query_expression ;
with_common_table_expression : "with"^ common_table_expression ;
sql_transaction_statement : commit_statement ;
zephrine_extensions : zext_print_expr ;

// ---- shared clauses
table_name : identifier ;
link_name : identifier ;
keyvalue_name : identifier ;
proc_name : identifier ;
table_alias : identifier ;
search_condition : boolean_value_expression ;
column_reference : identifier ;
expr : expr2 ;
call_arg : expr ;
variable_name_list : variable_name ( COMMA! variable_name )* ;
common_table_expression : expression_name column_name_list "as" cte_query_definition direct_select_statement_multiple_rows ;
zext_select_limit : "limit"^ UINT ;

// ---- what the statements need of the expression and query grammar
dynamic_parameter_specification : QUESTION_MARK | COLON UINT ;
query_core : query_primary ;
query_primary : "select" ( IDENTIFIER | DELIMITED | UINT | STRING_LITERAL ) ;
order_by_clause : "order"^ "by" column_reference ;
truth_value_or_var : "true" | "false" | variable_name ;
null_order : IDENTIFIER ;
expr2 : term ;
term : column_reference | unsigned_literal | dynamic_parameter_specification ;
boolean_value_expression : expr ( EQUALS_OP expr )? ;
subquery : LEFT_PAREN! query_expression RIGHT_PAREN! ;
contextually_typed_table_value_constructor : "values"^ LEFT_PAREN! values_list RIGHT_PAREN! ;

// ---- what the statements need of the definition, privilege, procedure
// and administration grammar
schema_definition : "create" "schema" schema_name ;
drop_schema : "drop" "schema" schema_name ;
alter_schema_statement : "alter" "schema" schema_name ;
table_definition : "create" "table" table_name ;
alter_table_statement : "alter" "table" table_name ;
drop_table_statement : "drop" "table" table_name ;
view_definition : "create" "view" view_name ;
drop_view_statement : "drop" "view" view_name_list ;
alter_view_statement : "alter" "view" view_name ;
domain_definition : "create" "domain" domain_name ;
alter_domain : "alter" "domain" domain_name ;
drop_domain_statement : "drop" "domain" domain_name ;
trigger_definition : "create" "trigger" trigger_name ;
drop_trigger_statement : "drop" "trigger" trigger_name ;
alter_trigger_statement : "alter" "trigger" trigger_name ;
user_defined_type_definition : "create" "type" user_defined_type_name ;
alter_type_statement : "alter" "type" user_defined_type_name ;
drop_data_type_statement : "drop" "type" user_defined_type_name ;
procedure_definition : "create" "procedure" proc_name ;
function_definition : "create" "function" proc_name ;
drop_procedure_statement : "drop" ( "function" | "procedure" ) proc_name ;
sequence_definition : "create" "sequence" secuence_name ;
drop_sequence : "drop" "sequence" secuence_name ;
zext_create_binary_link : "create" "binary" "link" link_name ;
zext_alter_link_statement : "alter" "link" link_name ;
zext_drop_link_statement : "drop" "link" link_name ;
zext_keyvalue_definition : "create" "keyvalue" keyvalue_name ;
zext_drop_keyvalue_statement : "drop" "keyvalue" keyvalue_name ;
create_index : "create" "index" index_name ;
drop_index : "drop" "index" index_name ;
privilege_def : "grant" "all" ;
revoke_privilege_statement : "revoke" "all" ;
create_user_statement : "create" "user" user_identifier ;
drop_user_statement : "drop" "user" user_identifier ;
transaction_mode : "read" ( "only" | "write" ) ;
statement_in_cs : routine_statement SEMICOLON! ;
routine_statement : sql_statement_std ;
exception_part : "when" UINT "then" statement_list ;
zext_zsrv_event_def_do_part : "do" sql_statement ;
zext_convertRDBLink : "convert" "rdblink" table_dot_column ;
zext_copy_links : "copy" "links" link_name ;
zext_diagnose : "diagnose" "database" ;
zext_compact : "compact" "database" ;
zext_defragment : "defragment" "database" ;
zext_repair : "repair" "database" ;
zext_reindex : "reindex" "database" ;
zext_database_create : "create" "database" db_name ;
zext_database_drop : "drop" "database" db_name ;
zext_database_use : "use" "database" db_name ;
zext_database_backup : "backup" "database" ;
zext_database_clone : "clone" "database" ;
zext_zsrv_admin : "register" "database" db_name ;
zext_zsrv_events : "drop" "event" event_name ;
zext_attach_list : character_string_literal_or_var ;
data_source : character_string_literal_or_var ;
data_source_query : character_string_literal_or_var ;
cte_query_definition : query_expression ;
