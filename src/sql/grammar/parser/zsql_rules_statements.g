// Rules of the statements share: the script rules.

// The whole text, or its first statement ended by ";" when DoAllCommands
// is off.
sql
    : ( sql_list )?
      {
          if (StatementOpen) {
              RecordEnd();
              StatementOpen = false;
          }
          if (!DoAllCommands && !TerminatorSeen)
              throw antlr::NoViableAltException(LT(1), getFilename());
          if (DoAllCommands || !StopParsing) match(antlr::Token::EOF_TYPE);
      }
    ;

sql_list
    : sql_single ( { !StopParsing }? sql_single )*
    ;

sql_single
    { ParamCounter = 0; }
    : { RecordEmpty(LT(1)); }
      SEMICOLON!
      {
          TerminatorSeen = true;
          if (!DoAllCommands) StopParsing = true;
          ## = #[SQL_STATEMENT_EMPTY, "SQL_STATEMENT_EMPTY"];
      }
    | {
          StatementOpen = true;
          TerminatorSeen = false;
          RecordStart(LT(1));
      }
      sql_statement
      ( options { greedy = true; } : SEMICOLON! { TerminatorSeen = true; } )?
      {
          if (TerminatorSeen && StatementOpen) {
              RecordEnd();
              StatementOpen = false;
          }
          ## = #(#[SQL_STATEMENT, "SQL_STATEMENT"], ##);
          if (!DoAllCommands) StopParsing = TerminatorSeen;
      }
    ;
