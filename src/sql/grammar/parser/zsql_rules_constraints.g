// Rules of the expression share that the constraint definitions use: a
// constraint's name, and the deferral clauses of a domain constraint, which
// are kept in the tree and have no effect.

constraint_name_definition
    : "constraint"^ constraint_name
    ;

// Each clause at most once, in either order.
constraint_charachteristics
    : constraint_check_time
      ( ( "not" )? "deferrable"
      | { IsDomainConstraintFollow(LA(1)) }?
      )
    | ( "not" )? "deferrable"
      ( constraint_check_time
      | { IsDomainConstraintFollow(LA(1)) }?
      )
    ;

constraint_check_time
    : "initially" ( "deferred" | "immediate" )
    ;
