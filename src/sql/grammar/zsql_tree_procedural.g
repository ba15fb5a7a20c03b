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
{ r = make_node_block(upper, true); }
    : #("begin" statements_into[r]
        ( "exception" { RefuseStatement("EXCEPTION"); } )?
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
{ BlockRef nested; }
    : r=control_statement[block]
    | variable_declaration[block]
    | DECLARE_CURSOR { RefuseStatement("DECLARE CURSOR"); }
    | RAISE_ERROR { RefuseStatement("RAISE"); }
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

routine_statement returns [SqlNodeRef r]
    : "open" { RefuseStatement("OPEN"); }
    | "fetch" { RefuseStatement("FETCH"); }
    | "close" { RefuseStatement("CLOSE"); }
    | "execute" { RefuseStatement("EXECUTE"); }
    | r=sql_statement_std
    ;

control_statement [BlockRef block] returns [SqlNodeRef r]
{ ENodeRef value; PredRef c; BlockRef list; BlockRef list2; std::string label; smart_ptr<Node_If> node; }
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
    | CASE_SIMPLE { RefuseStatement("CASE"); }
    | CASE_SEARCHED { RefuseStatement("CASE"); }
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
{ bool replace = false; std::string name; smart_ptr<ParameterDefList> params; TypeDefRef type; BlockRef body; }
    : #(CREATE_FUNC ( "replace" { replace = true; } )? name=identifier_text
        params=sql_func_parameter_declaration_list "returns" type=data_type body=begin_end_block[nullptr])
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
