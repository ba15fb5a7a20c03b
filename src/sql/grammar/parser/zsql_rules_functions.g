// Rules of the expression share: calls of built-in and database functions.
// A call by name gives FUNC(name, arguments...); the standard forms with
// words of their own (POSITION, the lengths, SUBSTRING, UPPER, LOWER, TRIM,
// BIT_AND/OR/XOR) give a tree rooted at their keyword. Which names exist
// and how many arguments they take is decided when the tree is built.

numeric_value_function
    : position_expression
    | length_expression
    | bit_functions
    ;

position_expression : "position"^ LEFT_PAREN! call_arg "in"! call_arg RIGHT_PAREN! ;

length_expression
    : char_length_expression
    | octet_length_expression
    | bit_length_expression
    ;

char_length_expression : ( "char_length"^ | "chararacter_length"^ ) LEFT_PAREN! call_arg RIGHT_PAREN! ;

octet_length_expression : "octet_length"^ LEFT_PAREN! call_arg RIGHT_PAREN! ;

bit_length_expression : "bit_length"^ LEFT_PAREN! call_arg RIGHT_PAREN! ;

// Two arguments: the scalar function; one: the aggregate, whose node takes
// the aggregate's type.
bit_functions
    : ( "bit_and"^ | "bit_or"^ | "bit_xor"^ ) LEFT_PAREN! call_arg
      ( RIGHT_PAREN! { MakeBitAggregate(currentAST.root); }
      | COMMA! call_arg RIGHT_PAREN!
      )
    ;

string_value_function : character_value_function ;

character_value_function
    : fold
    | character_substring_function
    | trim_function
    ;

fold : ( "upper"^ | "lower"^ ) LEFT_PAREN! call_arg RIGHT_PAREN! ;

character_substring_function
    : "substring"^ LEFT_PAREN! call_arg "from"! start_position ( "for"! string_length )? RIGHT_PAREN!
    ;

start_position : call_arg ;

string_length : call_arg ;

trim_function : "trim"^ LEFT_PAREN! ( trim_specification )? trim_operands RIGHT_PAREN! ;

trim_specification : "leading" | "trailing" | "both" ;

// TRIM_ARGS(string, characters): the string first, although the
// characters are written before FROM.
trim_operands
    : call_arg ( "from"! call_arg )?
      {
          antlr::RefAST first = ##;
          antlr::RefAST second = first->getNextSibling();
          if (second) first->setNextSibling(antlr::nullAST);
          ## = second ? #(#[TRIM_ARGS, "TRIM_ARGS"], second, first) : #(#[TRIM_ARGS, "TRIM_ARGS"], first);
      }
    ;

// A reserved word naming a built-in function becomes an identifier node,
// its text as written.
zephrine_func
    : ( identifier | "left" | "log" | "right" | "not" | "replace" | "insert" | "repeat" | "truncate" )
      LEFT_PAREN! ( call_arg ( COMMA! call_arg )* )? RIGHT_PAREN!
      {
          antlr::RefAST name = ##;
          if (name->getType() != IDENTIFIER && name->getType() != DELIMITED) name->setType(IDENTIFIER);
          ## = #(#[FUNC, "FUNC"], ##);
      }
    ;

// The precision is checked and dropped. A "(" after the keyword begins
// the precision, also where the keyword is a value.
current_timestamp_value_function
    : "current_timestamp"
      ( options { greedy = true; } : LEFT_PAREN! timestamp_precision! RIGHT_PAREN! )?
    ;
