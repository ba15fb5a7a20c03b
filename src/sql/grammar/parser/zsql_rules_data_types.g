// Rules of the statements share: data types. A type is one small tree,
// the type tree the tree builder reads into a type definition:
//   PREDEFINED_TYPE(type-value node, then MAX_LENGTH, or PRECISION and
//     SCALE, or PRECISION and ZONE, each where the family has it)
//     the type-value node's type is the field type code, its text
//     "TypeValue": it is read by its place, never matched as a token;
//   ARRAY_TYPE(element type, UINT ...)   T ARRAY [n], T [n] [m]
//   element type, "multiset"             T MULTISET, T (n) MULTISET (no root)
//   ROW_TYPE(name, type, name, type ...)
//   UDF_TYPE_NAME([schema,] name)
// Numbers stay digit texts; the tree builder converts and judges them. A
// collection's element type is one token (a type word with its defaults or
// a name): the token after it says ARRAY, "[" or MULTISET.

data_type
    : ( options { generateAmbigWarnings = false; } :
        { IsCollectionSecond(LA(2)) }? collection_type
      | simple_type
        // An element type written with its parameters (VARCHAR (5),
        // DECIMAL (9, 2)) is more than one token: its MULTISET is taken
        // here, so the caller sees the flat list of a one-token element and
        // refuses it alike. Any other next token is left to the caller (an
        // optional subrule would refuse one outside the type's followers).
        // No syntactic predicate parses a type, so the action always runs.
        {
            if (LA(1) == LITERAL_multiset) {
                astFactory->addASTChild(currentAST, astFactory->create(LT(1)));
                match(LITERAL_multiset);
            }
        }
      )
    ;

simple_type
    : path_resolved_user_defined_type_name
    | row_type
    | predefined_type
    ;

collection_type
    : ( options { generateAmbigWarnings = false; } :
        { LA(2) == LITERAL_multiset }? multiset_type
      | array_type
      )
    ;

predefined_type
    : character_string_type
    | datetime_type
    | blob_type
    | objectptr_type
    | numeric_type
    ;

path_resolved_user_defined_type_name
    : user_defined_type_name { ## = #(#[UDF_TYPE_NAME, "UDF_TYPE_NAME"], ##); }
    ;

// A row nests its fields' types: deep nesting ends in a recognition error.
row_type
    : "row"! row_type_body { ## = #(#[ROW_TYPE, "ROW_TYPE"], ##); }
    ;

row_type_body
    { NestingGuard nesting(*this); }
    : LEFT_PAREN! field_definition ( COMMA! field_definition )* RIGHT_PAREN!
    ;

field_definition : field_name data_type ;

array_type
    : simple_type
      ( "array"! ( options { greedy = true; } : LEFT_BRACKET! UINT RIGHT_BRACKET! )?
      | ( options { greedy = true; } : LEFT_BRACKET! UINT RIGHT_BRACKET! )+
      )
      { ## = #(#[ARRAY_TYPE, "ARRAY_TYPE"], ##); }
    ;

multiset_type : simple_type "multiset" ;

// CHAR [(n)], CHAR VARYING (n), VARCHAR [(n)], STRING [(n)]: code 19 or 20
// and the length written or the family's default. CHAR (10, 2) ends the
// type at CHAR; VARCHAR (10, 2) fails at ",".
character_string_type
    { int code = 19; std::string length = "1"; }
    : ( "character"! | "char"! )
      ( "varying"! LEFT_PAREN! v:UINT! RIGHT_PAREN! { code = 20; length = v->getText(); }
      | ( LEFT_PAREN UINT RIGHT_PAREN )=> LEFT_PAREN! n:UINT! RIGHT_PAREN! { length = n->getText(); }
      | /* the default length */
      )
      { ## = TypeTree(code, MAX_LENGTH, length); }
    | ( "varchar"! { code = 20; length = "2044"; } | "string"! { length = "20"; } )
      ( options { greedy = true; } : LEFT_PAREN! m:UINT! RIGHT_PAREN! { length = m->getText(); } )?
      { ## = TypeTree(code, MAX_LENGTH, length); }
    ;

// DATE; TIME or DATETIME (TIMESTAMP) with an optional precision (p) and
// WITH TIME ZONE. A precision that is not "(" UINT ")" ends the type.
datetime_type
    { int code = 18; std::string precision; bool zone = false; }
    : "date"! { ## = TypeTree(16); }
    | ( "datetime"! | "timestamp"! | "time"! { code = 17; } )
      ( ( LEFT_PAREN UINT RIGHT_PAREN )=> LEFT_PAREN! p:UINT! RIGHT_PAREN! { precision = p->getText(); }
      | /* no precision */
      )
      ( { LA(1) == LITERAL_with && LA(2) == LITERAL_time }? "with"! "time"! "zone"! { zone = true; }
      | /* no time zone */
      )
      {
          ## = TypeTree(code);
          if (!precision.empty()) ##->addChild(#[PRECISION, precision]);
          if (zone) ##->addChild(#[ZONE, "1"]);
      }
    ;

time_precision : time_fractional_seconds_precision ;
timestamp_precision : time_fractional_seconds_precision ;
time_fractional_seconds_precision : UINT ;

// BLOB, PICTURE and the text words keep their number as the segment size
// (512 when none is written); FIXEDBINARY (20) and VARBINARY (2044) as the
// maximum length.
blob_type
    { int code = 23; std::string length = "512"; }
    : ( "blob"! | "picture"! { code = 25; }
      | ( "tinytext"! | "text"! | "mediumtext"! | "longtext"! ) { code = 24; }
      | "fixedbinary"! { code = 21; length = "20"; }
      | "varbinary"! { code = 22; length = "2044"; }
      )
      ( options { greedy = true; } : LEFT_PAREN! n:UINT! RIGHT_PAREN! { length = n->getText(); } )?
      { ## = TypeTree(code, MAX_LENGTH, length); }
    ;

objectptr_type : "objectptr"! { ## = TypeTree(30); } ;

numeric_type
    : exact_numeric_type
    | approximate_numeric_type
    ;

// The keyword alone (BOOLEAN, BYTE ... VARIANT); BIT with a dropped display
// width; the integer words with a dropped width, UNSIGNED (the unsigned
// code) and ZEROFILL (no effect); NUMERIC, DECIMAL, DEC (15) with (p) or
// (p, s). A parameter list that does not parse whole ends the type at its
// keyword.
exact_numeric_type
    { int code = 0; antlr::RefToken p; antlr::RefToken s; }
    : ( "boolean"! { code = 2; } | "byte"! { code = 3; } | "uchar"! { code = 3; } | "short"! { code = 4; }
      | "ushort"! { code = 5; } | "medium"! { code = 6; } | "umedium"! { code = 7; } | "long"! { code = 8; }
      | "ulong"! { code = 9; } | "llong"! { code = 10; } | "ullong"! { code = 11; } | "money"! { code = 37; }
      | "serial32"! { code = 35; } | "serial64"! { code = 36; } | "variant"! { code = 38; }
      )
      { ## = TypeTree(code); }
    | "bit"!
      ( options { greedy = true; } : LEFT_PAREN! UINT! RIGHT_PAREN! )?
      { ## = TypeTree(2); }
    | ( "tinyint"! { code = 3; } | "smallint"! { code = 4; } | "mediumint"! { code = 6; }
      | "integer"! { code = 8; } | "int"! { code = 8; } | "bigint"! { code = 10; }
      )
      ( options { greedy = true; } : LEFT_PAREN! UINT! RIGHT_PAREN! )?
      ( options { greedy = true; } : "unsigned"! { code = UnsignedCode(code); } )?
      ( options { greedy = true; } : "zerofill"! )?
      { ## = TypeTree(code); }
    | ( "numeric"! | "decimal"! | "dec"! )
      type_parameters[p, s]
      ( options { greedy = true; } : "unsigned"! )?
      ( options { greedy = true; } : "zerofill"! )?
      { ## = NumericTree(15, p, s); }
    ;

// FLOAT (12), DOUBLE [PRECISION] and REAL (13); REAL takes no parameters.
approximate_numeric_type
    { int code = 13; antlr::RefToken p; antlr::RefToken s; }
    : ( "float"! { code = 12; } | "double"! ( options { greedy = true; } : "precision"! )? )
      type_parameters[p, s]
      ( options { greedy = true; } : "unsigned"! )?
      ( options { greedy = true; } : "zerofill"! )?
      { ## = NumericTree(code, p, s); }
    | "real"! { ## = TypeTree(13); }
    ;

// (p) or (p, s), taken only when the whole list parses.
type_parameters [antlr::RefToken& p, antlr::RefToken& s]
    : ( ( LEFT_PAREN precision ( COMMA scale )? RIGHT_PAREN )=>
        LEFT_PAREN! a:UINT! { p = a; } ( COMMA! b:UINT! { s = b; } )? RIGHT_PAREN!
      | /* none */
      )
    ;

precision : UINT ;
scale : UINT ;
count : UINT ;
integer_value : UINT ;
