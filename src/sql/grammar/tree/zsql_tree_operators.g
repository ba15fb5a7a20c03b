// Tree rules: operator expressions. One operator node per operator, made
// through make_enode with its ENode_Type request; operands are read left
// before right, so a tree folded left-deep by the grammar is built
// bottom-up: 1 + 2 * 3 is Plus(1, Mult(2, 3)). A "::" cast (PG_CAST after
// an operand) belongs to that operand: x::int * 2 is Mult(Cast(x), 2).

// A chain of one operator (1 + 1 + ...) is as deep as it is long, and the
// walk recurses once a level: the depth is counted on the way down, so a
// tree deeper than expressions may be is refused (0x54001) before it
// reaches its leaves.
mExpr [SelectListRef sl, XNodeRef xn] returns [ENodeRef r]
{ ENodeRef a; ENodeRef b; orx::StExpressionWalk depth("expression"); }
    // A minus straight over a number's digits is that negative number:
    // -9223372036854775808 is an integer although its digits are not, and
    // -1.5 a constant a list of constants can hold rather than an
    // operation read again for each row.
    : #(um:UNARY_MINUS a=primary_with_cast[sl, xn])
      {
          antlr::RefAST digits = um->getFirstChild();
          int const kind = digits && !digits->getNextSibling() ? digits->getType() : 0;
          if (kind == CONST_UINT)
              r = NegatedInteger(digits->getText());
          else if (kind == CONST_DOUBLE)
              r = NegatedReal(digits->getText());
          else
              r = MakeOperator(kENode_Neg, a);
      }
    | #(SHIFT_LEFT a=mExpr[sl, xn] b=mExpr[sl, xn]) { r = MakeOperator(kENode_ShiftLeft, a, b); }
    | #(SHIFT_RIGHT a=mExpr[sl, xn] b=mExpr[sl, xn]) { r = MakeOperator(kENode_ShiftRight, a, b); }
    | #(PLUS a=mExpr[sl, xn] b=mExpr[sl, xn]) { r = MakeOperator(kENode_Plus, a, b); }
    | #(MINUS a=mExpr[sl, xn] b=mExpr[sl, xn]) { r = MakeOperator(kENode_Minus, a, b); }
    | #(CONCAT_OP a=mExpr[sl, xn] b=mExpr[sl, xn]) { r = MakeOperator(kENode_Concat, a, b); }
    | #(ASTERISK a=mExpr[sl, xn] b=mExpr[sl, xn]) { r = MakeOperator(kENode_Mult, a, b); }
    | #(SOLIDUS a=mExpr[sl, xn] b=mExpr[sl, xn]) { r = MakeOperator(kENode_Div, a, b); }
    | #(PERCENT a=mExpr[sl, xn] b=mExpr[sl, xn]) { r = MakeOperator(kENode_Mod, a, b); }
    | r=primary_with_cast[sl, xn]
    ;

primary_with_cast [SelectListRef sl, XNodeRef xn] returns [ENodeRef r]
{ TypeDefRef type; }
    : r=primary[sl, xn]
      ( #(PG_CAST type=cast_target) { r = CastOf(r, type); } )?
    ;

// An XML call adds to the select list and answers no node.
primary [SelectListRef sl, XNodeRef xn] returns [ENodeRef r]
    : xml_value_function[sl, xn]
    | r=zephrine_func
    | r=string_value_function
    | r=numeric_value_function
    | r=value_expression_primary
    ;
