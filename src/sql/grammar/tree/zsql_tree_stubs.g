// Stand-ins for tree rules not written yet. Each real rule replaces its
// stand-in here (the build refuses a rule defined twice or used and not
// defined). A stand-in takes the roots its rule starts at, so that the
// rules around it dispatch as they will, and refuses the form with
// xFeatureError 0xA000 naming it. Who writes which rule is kept in the
// team's coordination notes.

// ---- the statements: each takes its root node and refuses the statement
// it begins. Roots that are the first word of a flat run (DROP, ALTER and
// the database and server words) are named by their leading words.

// Until the definition grammar builds its own roots, its stand-ins leave a
// flat run that begins with CREATE (CREATE TABLE, CREATE DATABASE, CREATE
// EVENT ...): named by its leading words.
create_statement_words returns [SqlNodeRef r]
    : w:"create" { RefuseStatementWords(#w); }
    ;
