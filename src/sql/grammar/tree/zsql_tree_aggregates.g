// Tree rules: aggregate functions. The argument trees are walked as they
// stand (a NULL argument, a misplaced node or a missing EXPR_RANGE is a
// recognition error), then the aggregate is made through MakeAggregate.
// The all-values flag is true without a quantifier or with ALL, false for
// DISTINCT. FILTER is not read here: the node after the aggregate ends the
// primary, which refuses it. ORDER BY inside FIRST, LAST and GROUP_CONCAT
// orders the values the call walks.

set_function_specification returns [ENodeRef r]
{ ENodeRef e; ENodeRef e2; bool all = true; std::string separator = ","; std::uint32_t maxLength = 0; OrderByListRef o; }
    : #("count"
        ( ASTERISK EXPR_RANGE { r = MakeAggregate(kAgrCountStar, nullptr, nullptr, false); }
        | ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()] EXPR_RANGE
          { r = MakeAggregate(kAgrCount, e, nullptr, all); }
        ) )
    | #("avg" ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate(kAgrAvg, e, nullptr, all); }
    | #("max" ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate(kAgrMax, e, nullptr, all); }
    | #("min" ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate(kAgrMin, e, nullptr, all); }
    | #("sum" ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate(kAgrSum, e, nullptr, all); }
    | #("std" ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate(kAgrStdDev, e, nullptr, all); }
    | #("stddev" ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate(kAgrStdDev, e, nullptr, all); }
    | #("stddev_pop" ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate("STDDEV_POP", e, all); }
    | #("corr" e=expr[SelectListRef(), XNodeRef()] e2=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate(kAgrCorr, e, e2, false); }
    | #("covar" e=expr[SelectListRef(), XNodeRef()] e2=expr[SelectListRef(), XNodeRef()] EXPR_RANGE)
      { r = MakeAggregate(kAgrCovar, e, e2, false); }
    | #("first" e=expr[SelectListRef(), XNodeRef()] ( o=order_by_clause )? )
      { r = MakeFirstLast(kAgrFirst, e, o); }
    | #("last" e=expr[SelectListRef(), XNodeRef()] ( o=order_by_clause )? )
      { r = MakeFirstLast(kAgrLast, e, o); }
    | #("group_concat" ( all=set_quantifier )? e=expr[SelectListRef(), XNodeRef()]
        ( o=order_by_clause )?
        ( s:CONST_STR { separator = s->getText(); } )?
        ( n:UINT { maxLength = static_cast<std::uint32_t>(std::strtoul(n->getText().c_str(), nullptr, 10)); } )? )
      { r = MakeGroupConcat(e, all, separator, o); (void)maxLength; }
    | xml_aggregate
    ;

set_quantifier returns [bool all = true]
    : "all" { all = true; }
    | "distinct" { all = false; }
    ;

// The grammar leaves "xmlagg" without its value, so the walk finds none
// and refuses the call there.
xml_aggregate
    : #("xmlagg" xml_value_expression[SelectListRef(), XNodeRef()])
    ;
