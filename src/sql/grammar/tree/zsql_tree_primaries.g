// Tree rules: value expression primaries: constants, bind parameters, the
// user and value keywords, truth values, column references, parenthesised
// expressions, subscripts, and by delegation aggregates, CASE, IF, CAST and
// array constructors. A subscript after a primary (ARRAY_BOUNDS) is read in
// the same call, so that it applies to that primary: a[i] is the element
// node over the reference of a and the node of i.

value_expression_primary returns [ENodeRef r]
    : r=value_expression_primary_body
      ( r=array_element_reference[r]
      | r=field_reference[r]
      )?
    ;

value_expression_primary_body returns [ENodeRef r]
{ TruthRef truth; }
    // UNKNOWN as a value is false, as FALSE is.
    : truth=truth_value { r = make_enode_bool(truth->long_val(0) != 0); }
    | r=set_function_specification
    | r=unsigned_value_specification
    | r=collection_value_constructor
    | r=column_reference
    | r=expr[SelectListRef(), XNodeRef()]
    | r=case_expression
    | r=if_expression
    | r=cast_specification
    | r=current_timestamp_value_function
    | r=scalar_subquery
    ;

array_element_reference [ENodeRef base] returns [ENodeRef r]
    : #(ARRAY_BOUNDS r=indirection_elem[base])
    ;

// A slice a[i:j] reads its bounds but has no node (no value of this
// system is a slice): it is refused, rather than left as a missing value
// for whatever holds it.
indirection_elem [ENodeRef base] returns [ENodeRef r]
{ ENodeRef index; ENodeRef low; ENodeRef high; }
    : #(ARRAY_BOUND index=expr[SelectListRef(), XNodeRef()])
      { r = AsENode(make_enode_array_element(base, index)); }
    | #(ARRAY_SLICE ( low=expr[SelectListRef(), XNodeRef()] )? COLON ( high=expr[SelectListRef(), XNodeRef()] )? )
      { RefuseTreeForm("array slice"); }
    ;

// (row).name: no value of this system has named parts to read, so the
// reference is refused rather than taken for the text of the name.
field_reference [ENodeRef base] returns [ENodeRef r]
    : #(f:FIELD_REFERENCE IDENTIFIER) { RefuseTreeForm("field reference"); }
    ;

collection_value_constructor returns [ENodeRef r]
    : r=array_value_constructor
    ;

unsigned_value_specification returns [ENodeRef r]
    : r=general_value_specification
    | r=unsigned_literal
    ;

general_value_specification returns [ENodeRef r]
    : "user" { r = make_enode_user(); }
    | "current_user" { r = make_enode_current_user(); }
    | "session_user" { r = make_enode_session_user(); }
    | "system_user" { r = make_enode_system_user(); }
    | "value" { r = make_enode_value(); }
    | b:BINDING { r = make_enode_binding(LeadingNumber(b->getText())); }
    ;

truth_value returns [TruthRef r]
    : "true" { r = make_enode_truth_value(kTruthTrue); }
    | "false" { r = make_enode_truth_value(kTruthFalse); }
    | "unknown" { r = make_enode_truth_value(kTruthUnknown); }
    ;

// The DEFAULT of a column: NULL or the empty ARRAY[].
implicitly_typed_value_specification returns [ENodeRef r]
    : r=empty_specification
    | r=null_specification
    ;

null_specification returns [ENodeRef r]
    : "null" { r = make_enode_null(); }
    ;

empty_specification returns [ENodeRef r]
    : "array" { r = make_enode_array_value(nullptr); }
    ;
