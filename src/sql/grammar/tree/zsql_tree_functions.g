// Tree rules: built-in function calls. A call by name (FUNC) is looked up
// by make_func, in the built-in functions first and then in the base
// database's; the keyword forms (POSITION, the lengths, SUBSTRING,
// UPPER, LOWER, TRIM) are operator nodes of a fixed kind; BIT_AND, BIT_OR
// and BIT_XOR are the scalar functions with two arguments and aggregates
// with one. Arguments are built left to right before the node is made.

// An argument: an expression, or a "null" node for NULL.
call_arg returns [ENodeRef r]
    : r=expr[SelectListRef(), XNodeRef()]
    | "null" { r = make_enode_null(); }
    ;

// FUNC(name, argument ...); a delimited name is no function name.
zephrine_func returns [ENodeRef r]
{ ExprListRef args = make_enode_list(); ENodeRef a; }
    : #(FUNC name:IDENTIFIER ( a=call_arg { args->AddItem(smart_ptr<I_ENode>(a)); } )* )
      { r = AsENode(smart_ptr<I_ENode>(make_func(name->getText().c_str(), args, get_BaseDatabase()).get())); }
    ;

numeric_value_function returns [ENodeRef r]
{ ENodeRef a; ENodeRef b; }
    : #("position" a=call_arg b=call_arg) { r = MakeOperator(kENode_Locate, a, b); }
    | #("char_length" a=call_arg) { r = MakeOperator(kENode_Length, a); }
    | #("chararacter_length" a=call_arg) { r = MakeOperator(kENode_Length, a); }
    | #("octet_length" a=call_arg) { r = MakeOperator(kENode_OctetLength, a); }
    | #("bit_length" a=call_arg) { r = MakeOperator(kENode_BitLength, a); }
    | #("bit_and" a=call_arg b=call_arg) { r = ScalarCall("bit_and", a, b, get_BaseDatabase()); }
    | #("bit_or" a=call_arg b=call_arg) { r = ScalarCall("bit_or", a, b, get_BaseDatabase()); }
    | #("bit_xor" a=call_arg b=call_arg) { r = ScalarCall("bit_xor", a, b, get_BaseDatabase()); }
    | #(BIT_AND_AGGR a=call_arg) { r = MakeAggregate(kAgrBitAnd, a); }
    | #(BIT_OR_AGGR a=call_arg) { r = MakeAggregate(kAgrBitOr, a); }
    | #(BIT_XOR_AGGR a=call_arg) { r = MakeAggregate(kAgrBitXor, a); }
    ;

string_value_function returns [ENodeRef r]
{ ENodeRef s; ENodeRef p; ENodeRef n; ENodeRef c; std::uint32_t kind = kENode_Trim; }
    : #("substring" s=call_arg p=call_arg ( n=call_arg )? ) { r = MakeOperator(kENode_SubStr, s, p, n); }
    | #("upper" s=call_arg) { r = MakeOperator(kENode_Upper, s); }
    | #("lower" s=call_arg) { r = MakeOperator(kENode_Lower, s); }
    | #("trim" ( kind=trim_specification )? #(TRIM_ARGS s=call_arg ( c=call_arg )? ) )
      { r = MakeOperator(kind, s, c); }
    ;

trim_specification returns [std::uint32_t kind = kENode_Trim]
    : "both" { kind = kENode_Trim; }
    | "leading" { kind = kENode_LTrim; }
    | "trailing" { kind = kENode_RTrim; }
    ;

// The current date and time, taken when the node is evaluated.
current_timestamp_value_function returns [ENodeRef r]
    : "current_timestamp" { r = make_enode_current_timestamp(); }
    ;
