// Rules of the statements share: the query expression and the result forms
// that may follow a query statement (FOR XML, FOR JSON, FOR REPORT).

// An ORDER not followed by BY is left to the enclosing construct. Queries
// nest in queries: deep nesting ends in a recognition error.
query_expression
    { NestingGuard nesting(*this); }
    : query_core
      ( { LA(2) == LITERAL_by }? order_by_clause )?
      ( zext_select_limit )?
      { ## = #(#[QUERY_EXPRESSION, "QUERY_EXPRESSION"], ##); }
    ;

// Only a CDATA marked by WITH or USE lets another FOR clause follow; a bare
// CDATA, like no CDATA, must end the statement.
zext_for_xml
    { bool marked = false; }
    : "for"! "xml" ( "auto" | "raw" ) ( COMMA! )? ( "element" | "elements" )?
      (   ( ( "with" | "use" ) "cdata" )=> ( "with"! | "use"! ) "cdata" { marked = true; }
      |   { LA(2) != LITERAL_for }? "cdata"
      )?
      {
          if (!marked && LA(1) == LITERAL_for)
              throw antlr::NoViableAltException(LT(1), getFilename());
      }
    ;

zext_for_json
    : "for"! "json"
    ;

zext_for_report
    : "for"! "report" zext_project_name DOT! zext_report_name zext_report_output
    ;
