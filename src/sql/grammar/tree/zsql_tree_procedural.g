// Tree rules of procedural SQL: blocks and their statements, DECLARE,
// assignments, the control statements, CALL, and CREATE and DROP of
// procedures and functions. Every statement list becomes a block; the
// block it stands in is passed down, so that each block knows its upper
// one. The forms not built yet are refused by name.

// A BEGIN ... END block: an outermost one here, a nested one through
// statement_in_cs.
compound_statement returns [SqlNodeRef r]
{ BlockRef b; }
    : b=begin_end_block[nullptr] { r = SqlNodeRef(b.get()); }
    ;

begin_end_block [Node_Block* upper] returns [BlockRef r]
{ r = make_node_block(upper, true); smart_ptr<Node_EcxeptionWhen> handler; }
    : #("begin" statements_into[r]
        ( handler=exception_statement[r] { r->put_ExceptionWhen(handler); } )?
      )
    ;

// EXCEPTION (WHEN code ... THEN statements)* [WHEN OTHERS THEN statements]:
// each WHEN list with its statements, a list of the block.
exception_statement [BlockRef block] returns [smart_ptr<Node_EcxeptionWhen> r]
{ r = make_exception_when(); smart_ptr<ErrorCodeName_List> codes; BlockRef list; }
    : #("exception"
        ( "when" { codes = make_error_code_list(); }
          ( c:EXCEPTION_ERRORCODE { codes->Add(String::fromUtf8(c->getText())); } )+
          list=statement_list[block.get()] { r->AddWhen(codes); r->AddThen(SqlNodeRef(list.get())); }
        )*
        ( "others" list=statement_list[block.get()] { r->put_Others(SqlNodeRef(list.get())); } )?
      )
    ;

// The statements of one list, appended to the block.
statements_into [BlockRef block]
{ SqlNodeRef s; }
    : ( s=statement_in_cs[block] { block->AddStatement(s); } )*
    ;

// A branch or a loop body: a list that is no BEGIN ... END block.
statement_list [Node_Block* upper] returns [BlockRef r]
{ r = make_node_block(upper, false); }
    : statements_into[r]
    ;

// DECLARE appends one node a name to the block itself and answers none.
statement_in_cs [BlockRef block] returns [SqlNodeRef r]
{ BlockRef nested; std::string label; std::string closing; }
    : #(COLON label=identifier_text
        ( r=control_statement[block]
        | nested=begin_end_block[block.get()] { r = SqlNodeRef(nested.get()); }
        )
        ( closing=identifier_text )?
      )
      { put_StatementLabel(r, String::fromUtf8(label), String::fromUtf8(closing)); }
    | r=control_statement[block]
    | variable_declaration[block]
    | r=declare_cursor
    | r=declare_condition
    | r=raising_error
    | nested=begin_end_block[block.get()] { r = SqlNodeRef(nested.get()); }
    | r=routine_statement
    ;

variable_declaration [BlockRef block]
{ TypeDefRef type; ENodeRef value; std::string name; }
    : #(DECLARE_VARIABLE type=data_type ( value=default_clause )?
        #(VARIABLE_NAME_LIST
          ( name=identifier_text
            { block->AddStatement(make_variable_declaration(String::fromUtf8(name), type, value)); }
          )+
        )
      )
    ;

// A cursor over a query, or over the variable that holds the query's text.
declare_cursor returns [SqlNodeRef r]
{ std::string name; std::string variable; SqlNodeRef query; }
    : #(DECLARE_CURSOR name=identifier_text
        ( query=direct_select_statement_multiple_rows
          { r = make_cursor_def(String::fromUtf8(name), query); }
        | variable=identifier_text
          { r = make_cursor_def(String::fromUtf8(name), String::fromUtf8(variable)); }
        )
      )
    ;

// A name for an error code, as written.
declare_condition returns [SqlNodeRef r]
{ std::string name; }
    : #("declare" name=identifier_text c:EXCEPTION_ERRORCODE)
      { r = make_condition_def(String::fromUtf8(name), String::fromUtf8(c->getText())); }
    ;

// RAISE [code [, message]]: the code as written, a variable's name or empty.
raising_error returns [SqlNodeRef r]
{ ENodeRef message; String code; }
    : #(RAISE_ERROR
        ( c:EXCEPTION_ERRORCODE { code = String::fromUtf8(c->getText()); } )?
        ( message=expr[SelectListRef(), XNodeRef()] )?
      )
      { r = make_raise_error(code, smart_ptr<I_ENode>(message.get())); }
    ;

routine_statement returns [SqlNodeRef r]
{ std::string name; VariableListRef names; std::uint32_t direction = 0; std::int32_t offset = -1; }
    : #("open" name=identifier_text) { r = make_cursor_open(String::fromUtf8(name)); }
    | #("close" name=identifier_text) { r = make_cursor_close(String::fromUtf8(name)); }
    | #("fetch" ( direction=fetch_direction[offset] )? name=identifier_text names=variable_name_list)
      { r = make_cursor_fetch(String::fromUtf8(name), direction, offset, names); }
    | #("execute" name=identifier_text ( #("using" names=variable_name_list) )?)
      { r = make_node_exec(String::fromUtf8(name), names); }
    | r=sql_statement_std
    ;

// NEXT 1, PRIOR 2, FIRST 3, LAST 4, ABSOLUTE n 5, RELATIVE n 6, FORWARD 7,
// BACKWARD 8; n is written for ABSOLUTE and RELATIVE only.
fetch_direction [std::int32_t& offset] returns [std::uint32_t d = 0]
    : "next" { d = 1; }
    | "prior" { d = 2; }
    | "first" { d = 3; }
    | "last" { d = 4; }
    | "absolute" a:UINT { d = 5; offset = FetchOffset(a->getText()); }
    | "relative" b:UINT { d = 6; offset = FetchOffset(b->getText()); }
    | "forward" { d = 7; }
    | "backward" { d = 8; }
    ;

control_statement [BlockRef block] returns [SqlNodeRef r]
{ ENodeRef value; ENodeRef operand; PredRef c; BlockRef list; std::string label; smart_ptr<Node_If> node; }
    : "return" ( value=expr[SelectListRef(), XNodeRef()] )? { r = make_return_statement(value); }
    | #("if" { node = make_node_if(); }
        c=search_condition list=statement_list[block.get()]
        { node->AddIf(smart_ptr<I_ENode>(c.get())); node->AddThen(SqlNodeRef(list.get())); }
        ( "elseif" c=search_condition list=statement_list[block.get()]
          { node->AddIf(smart_ptr<I_ENode>(c.get())); node->AddThen(SqlNodeRef(list.get())); }
        )*
        ( "else" list=statement_list[block.get()]
          { node->AddIf(make_else_condition()); node->AddThen(SqlNodeRef(list.get())); }
        )?
      )
      { r = SqlNodeRef(node.get()); }
    // CASE is an IF: the searched form takes each WHEN condition, the
    // simple form compares its operand with each WHEN value.
    | #(CASE_SIMPLE { node = make_node_if(); } operand=expr[SelectListRef(), XNodeRef()]
        ( "when" value=expr[SelectListRef(), XNodeRef()] list=statement_list[block.get()]
          { node->AddIf(make_case_condition(operand, value)); node->AddThen(SqlNodeRef(list.get())); }
        )+
        ( "else" list=statement_list[block.get()]
          { node->AddIf(make_else_condition()); node->AddThen(SqlNodeRef(list.get())); }
        )?
      )
      { r = SqlNodeRef(node.get()); }
    | #(CASE_SEARCHED { node = make_node_if(); }
        ( "when" c=search_condition list=statement_list[block.get()]
          { node->AddIf(smart_ptr<I_ENode>(c.get())); node->AddThen(SqlNodeRef(list.get())); }
        )+
        ( "else" list=statement_list[block.get()]
          { node->AddIf(make_else_condition()); node->AddThen(SqlNodeRef(list.get())); }
        )?
      )
      { r = SqlNodeRef(node.get()); }
    | #("while" c=search_condition list=statement_list[block.get()])
      { r = make_node_while(c, SqlNodeRef(list.get())); }
    | #("repeat" list=statement_list[block.get()] c=search_condition)
      { r = make_node_repeat(SqlNodeRef(list.get()), c); }
    | #("loop" list=statement_list[block.get()])
      { r = make_node_loop(SqlNodeRef(list.get())); }
    | #("iterate" ( label=identifier_text )?) { r = make_node_iterate(String::fromUtf8(label)); }
    | #("leave" ( label=identifier_text )?) { r = make_node_leave(String::fromUtf8(label)); }
    ;

// target = value, or a list of variables = a query.
assign_statement returns [SqlNodeRef r]
{ ENodeRef target; ENodeRef value; VariableListRef names; SqlNodeRef query; }
    : target=column_reference
      ( "null" | value=expr[SelectListRef(), XNodeRef()] )
      { r = make_assign_statement(smart_ptr<I_ENode>(target.get()), smart_ptr<I_ENode>(value.get())); }
    | names=variable_name_list query=direct_select_statement_multiple_rows
      { r = make_assign_cursor(names, query); }
    ;

call_statement returns [SqlNodeRef r]
{ std::string name; ENodeRef a; smart_ptr<ArgumentArray> args(new ArgumentArray(10, kOwnItems)); }
    : #("call" name=identifier_text ( a=call_arg { args->AddItem(smart_ptr<I_ENode>(a.get())); } )* )
      { r = make_call_statement(String::fromUtf8(name), args); }
    ;

procedure_definition returns [SqlNodeRef r]
{ bool replace = false; std::string name; smart_ptr<ParameterDefList> params; BlockRef body; }
    : #(CREATE_PROCEDURE ( "replace" { replace = true; } )? name=identifier_text
        params=sql_parameter_declaration_list body=begin_end_block[nullptr])
      { r = make_proc_def(String::fromUtf8(name), replace, params, body); }
    ;

sql_parameter_declaration_list returns [smart_ptr<ParameterDefList> r]
{ r = make_parameter_list(); smart_ptr<ENode_ParameterDef> p; }
    : ( p=sql_proc_parameter_declaration { r->AddItem(p); } )*
    ;

sql_proc_parameter_declaration returns [smart_ptr<ENode_ParameterDef> r]
{ std::uint32_t direction = 0; std::string name; TypeDefRef type; ENodeRef value; }
    : ( "in" { direction = 1; } | "out" { direction = 2; } | "inout" { direction = 3; } )?
      name=identifier_text type=data_type ( value=default_option )?
      { r = make_enode_parameterdef(String::fromUtf8(name), type, direction, value); }
    ;

function_definition returns [SqlNodeRef r]
{ bool replace = false; std::string name; smart_ptr<ParameterDefList> params; TypeDefRef type; BlockRef body;
  std::optional<StFunctionNameLent> lent; }
    : #(CREATE_FUNC ( "replace" { replace = true; } )? name=identifier_text
        params=sql_func_parameter_declaration_list "returns" type=data_type
        { lent.emplace(get_BaseDatabase(), String::fromUtf8(name), type); }
        body=begin_end_block[nullptr])
      { r = make_func_def(String::fromUtf8(name), replace, params, body, type); }
    ;

sql_func_parameter_declaration_list returns [smart_ptr<ParameterDefList> r]
{ r = make_parameter_list(); smart_ptr<ENode_ParameterDef> p; }
    : ( p=sql_func_parameter_declaration { r->AddItem(p); } )*
    ;

sql_func_parameter_declaration returns [smart_ptr<ENode_ParameterDef> r]
{ std::string name; TypeDefRef type; ENodeRef value; }
    : name=identifier_text type=data_type ( value=default_option )?
      { r = make_enode_parameterdef(String::fromUtf8(name), type, 0, value); }
    ;

drop_procedure_statement returns [SqlNodeRef r]
{ bool exists = false; std::string name; }
    : #(DROP_PROCEDURE ( "exists" { exists = true; } )? name=identifier_text)
      { r = make_procedure_drop(String::fromUtf8(name), exists); }
    ;

drop_function_statement returns [SqlNodeRef r]
{ bool exists = false; std::string name; }
    : #(DROP_FUNCTION ( "exists" { exists = true; } )? name=identifier_text)
      { r = make_func_drop(String::fromUtf8(name), exists); }
    ;

zext_print_expr returns [SqlNodeRef r]
{ ENodeRef value; }
    : #("print" value=expr[SelectListRef(), XNodeRef()]) { r = make_print_expr(smart_ptr<I_ENode>(value.get())); }
    ;
