// Rules of the statements share: the transaction statements and the
// BEGIN ... END block with its statement list and its EXCEPTION section.

set_transaction_statement
    : "set"^ "transaction"! transaction_mode ( COMMA! transaction_mode )*
    ;

// The name is taken only where it cannot be the start of the next
// statement: an identifier followed by the end of the statement.
begin_transaction_statement
    : "begin"! ( "transaction"! | "tran"! )
      ( ( identifier )=> identifier )?
      { ## = #(#[BEGIN_TRAN, "BEGIN_TRAN"], ##); }
    ;

commit_statement
    : "commit" ( "work"! )?
    ;

rollback_statement
    : "rollback" ( "work"! )?
    ;

// Blocks nest in blocks: deep nesting ends in a recognition error.
compound_statement
    { NestingGuard nesting(*this); }
    : "begin"^ statement_list ( exception_statement )? "end"!
    ;

statement_list
    : ( statement_in_cs )*
    ;

// A WHEN followed by an error code or a condition name is a handler; any
// other WHEN is the OTHERS handler, after which only END may come.
exception_statement
    : "exception"^
      ( { LA(2) == IDENTIFIER || LA(2) == UINT || LA(2) == NUM_FLOAT || LA(2) == SQLSTATE }? exception_part )*
      ( "when"! "others" "then"! statement_list )?
    ;
