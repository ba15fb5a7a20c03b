// Rules of the statements share: literals. Each literal becomes one new
// node whose type says what constant it is and whose text is the token
// text the tree builder reads the value from; the grammar never looks into
// that text. Keywords, signs and the strings of a typed literal leave no
// node of their own.

literal
    : general_literal
    | signed_numeric_literal
    ;

unsigned_literal
    : general_literal
    | unsigned_numeric_literal
    ;

general_literal
    : character_string_literal
    | hex_string_literal
    | datetime_literal
    | type_init_literals
    ;

unsigned_numeric_literal
    : u:UINT! { ## = #[CONST_UINT, u->getText()]; }
    | f:NUM_FLOAT! { ## = #[CONST_DOUBLE, f->getText()]; }
    | h:NUM_HEX! { ## = #[NUM_HEX, h->getText()]; }
    ;

// "+" leaves no node; "-" picks the negative type and the text stays the
// unsigned number's. There is no negative hex number.
signed_numeric_literal
    : ( PLUS! )? unsigned_numeric_literal
    | MINUS!
      ( u:UINT! { ## = #[CONST_NEG_UINT, u->getText()]; }
      | f:NUM_FLOAT! { ## = #[CONST_NEG_DOUBLE, f->getText()]; }
      )
    ;

signed_integer_literal
    : ( PLUS! )? u:UINT! { ## = #[CONST_UINT, u->getText()]; }
    | MINUS! n:UINT! { ## = #[CONST_NEG_UINT, n->getText()]; }
    ;

// Adjacent strings are one literal, joined with nothing between them; a
// string is taken only where the token after it may follow a string
// literal, so a string that cannot stand there fails here, at the string.
character_string_literal
    { std::string text; }
    : ( options { greedy = true; } :
        { IsStringLiteralFollower(LA(2)) }? s:STRING_LITERAL! { text += s->getText(); } )+
      { ## = #[CONST_STR, text]; }
    ;

// X'..' and, joined to it, the string literal that may follow it.
hex_string_literal
    { std::string text; }
    : h:STRING_LITERAL_HEX! { text = h->getText(); }
      ( options { generateAmbigWarnings = false; } :
        { LA(1) == STRING_LITERAL && IsHexStringFollower(LA(2)) }?
        c:character_string_literal! { text += #c->getText(); }
      | { IsHexStringFollower(LA(1)) }?
      )
      { ## = #[CONST_STR_HEX, text]; }
    ;

datetime_literal
    : date_literal
    | time_literal
    | date_time_literal
    | timestamp_literal
    ;
date_literal : "date"! s:STRING_LITERAL! { ## = #[CONST_DATE, s->getText()]; } ;
time_literal : "time"! s:STRING_LITERAL! { ## = #[CONST_TIME, s->getText()]; } ;
date_time_literal : "datetime"! s:STRING_LITERAL! { ## = #[CONST_DATETIME, s->getText()]; } ;
timestamp_literal : "timestamp"! s:STRING_LITERAL! { ## = #[CONST_TIMESTAMP, s->getText()]; } ;

character_string_literal_or_var
    : character_string_literal
    | variable_name
    ;

// The number keeps its own UINT node here (not CONST_UINT).
uint_or_var
    : UINT
    | variable_name
    ;

// Names the dialect writes as strings.
locale_name : character_string_literal ;
log_name : character_string_literal ;
path_name : character_string_literal ;

// A type keyword and one string (two adjacent strings are not joined here):
// the string's text tagged with the node type of the constant's type.
type_init_literals
    : exact_numeric_init_literal
    | real_init_literal
    | blob_init_literal
    ;

exact_numeric_init_literal
    { int type = 0; }
    : ( "bit"! { type = CONST_BOOLEAN; }
      | "tinyint"! { type = CONST_INT_BYTE; }
      | "smallint"! { type = CONST_INT_SHORT; }
      | "mediumint"! { type = CONST_INT_MEDIUM; }
      | "integer"! { type = CONST_INT_LONG; }
      | "int"! { type = CONST_INT_LONG; }
      | "bigint"! { type = CONST_INT_LLONG; }
      | "boolean"! { type = CONST_BOOLEAN; }
      | "byte"! { type = CONST_INT_BYTE; }
      | "uchar"! { type = CONST_INT_BYTE; }
      | "short"! { type = CONST_INT_SHORT; }
      | "ushort"! { type = CONST_INT_USHORT; }
      | "medium"! { type = CONST_INT_MEDIUM; }
      | "umedium"! { type = CONST_INT_UMEDIUM; }
      | "long"! { type = CONST_INT_LONG; }
      | "ulong"! { type = CONST_INT_ULONG; }
      | "llong"! { type = CONST_INT_LLONG; }
      | "ullong"! { type = CONST_INT_ULLONG; }
      )
      s:STRING_LITERAL! { ## = #[type, s->getText()]; }
    ;

real_init_literal
    { int type = 0; }
    : ( "float"! { type = CONST_FLOAT; }
      | "double"! { type = CONST_DOUBLE; }
      | "money"! { type = CONST_MONEY; }
      )
      s:STRING_LITERAL! { ## = #[type, s->getText()]; }
    ;

blob_init_literal
    { int type = 0; }
    : ( "fixedbinary"! { type = CONST_BINARY_FIXED; }
      | "varbinary"! { type = CONST_BINARY_VAR; }
      | "blob"! { type = CONST_BLOB; }
      | "picture"! { type = CONST_BLOB_PICTURE; }
      | "tinytext"! { type = CONST_BLOB_TEXT; }
      | "text"! { type = CONST_BLOB_TEXT; }
      | "mediumtext"! { type = CONST_BLOB_TEXT; }
      | "longtext"! { type = CONST_BLOB_TEXT; }
      )
      s:STRING_LITERAL! { ## = #[type, s->getText()]; }
    ;
