// Tree rules: the recursive query, rooted at its direction keyword: the
// start (a record id, a variable or a condition), the level clause when
// written ("on" or "to", then the level or "last"), the link's name or the
// equality that stands for it, "root" or "roots", then "column" or
// "columns" with each pseudo column ("level", "is_leaf") and its alias.

zext_recursive_tbl_result returns [QueryExprRef r]
    : #("descendants" r=zext_recursive_walk[kRecursiveDescendants])
    | #("ascendants" r=zext_recursive_walk[kRecursiveAncestors])
    | #("ancestors" r=zext_recursive_walk[kRecursiveAncestors])
    | #("brothers" r=zext_recursive_walk[kRecursiveBrothers])
    ;

zext_recursive_walk [EZRecursiveKind kind] returns [QueryExprRef r]
{
    smart_ptr<I_ENode> start;
    smart_ptr<I_ENode> depth;
    bool onLevel = false;
    PredRef condition;
    std::string link;
    bool withRoot = false;
    SelectListRef pseudo;
    std::string alias;
}
    : start=zext_root_object
      ( ( "on" { onLevel = true; } | "to" )
        ( "last" { depth = make_enode_int(4294967295LL); }
        | depth=zext_recursive_level
        )
      )?
      ( condition=search_condition
      | link=identifier_text
      )
      ( ( "root" | "roots" ) { withRoot = true; } )?
      ( ( "column" | "columns" ) { pseudo = make_selectlist_elemlist(); }
        ( ( "level" { alias.clear(); } ( alias=identifier_text )?
            { pseudo->AddItem(make_selectlist_elem_expr(make_enode_int(kRecursiveLevelColumn), String::fromUtf8(alias))); }
          | "is_leaf" { alias.clear(); } ( alias=identifier_text )?
            { pseudo->AddItem(make_selectlist_elem_expr(make_enode_int(kRecursiveIsLeafColumn), String::fromUtf8(alias))); }
          )
        )+
      )?
      { RefuseLeftover(_t); }
      {
          if (condition)
              r = make_query_recursive_result(kind, start, depth, onLevel, condition, withRoot, pseudo);
          else
              r = make_query_recursive_result(kind, start, depth, onLevel, String::fromUtf8(link), withRoot, pseudo);
      }
    ;

// A record id (an unsigned 32-bit number), a variable by its name, or a condition.
zext_root_object returns [smart_ptr<I_ENode> r]
{ std::string name; PredRef condition; }
    : u:UINT { r = make_enode_int(static_cast<long long>(CheckedNumber(u->getText(), "Record id"))); }
    | name=identifier_text { r = smart_ptr<I_ENode>(make_field(String::fromUtf8(name)).get()); }
    | condition=search_condition { r = smart_ptr<I_ENode>(condition.get()); }
    ;

zext_recursive_level returns [smart_ptr<I_ENode> r]
{ std::string name; }
    : u:UINT { r = make_enode_int(static_cast<long long>(CheckedNumber(u->getText(), "LEVEL"))); }
    | name=identifier_text { r = smart_ptr<I_ENode>(make_field(String::fromUtf8(name)).get()); }
    ;
