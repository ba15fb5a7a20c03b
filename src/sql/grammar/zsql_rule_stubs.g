// Stand-ins for rules not written yet. Each real rule replaces its stand-in
// here: the build refuses a rule defined twice or used and not defined.

// The statement dispatch: until it exists a statement is "select" and one
// name or literal.
sql_statement
    : "select" ( IDENTIFIER | DELIMITED | UINT | STRING_LITERAL )
    ;
