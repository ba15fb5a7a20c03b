// Rules of the transaction modes of SET TRANSACTION: each mode leaves the
// one keyword node that tells it apart; READ, ISOLATION and LEVEL are
// dropped.

transaction_mode
    : transaction_access_mode
    | isolation_level
    ;

transaction_access_mode
    : "read"! ( "only" | "write" )
    ;

isolation_level
    : "isolation"! "level"! level_of_isolation
    ;

level_of_isolation
    : "read"! ( "uncommitted" | "committed" )
    | "repeatable" "read"!
    | "serializable"
    ;
