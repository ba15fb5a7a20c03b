// Tree rule: column references. One COLUMN_REFERENCE tree becomes one
// unresolved field reference (names only: which table and field it means
// is settled when the statement is prepared).
//   f                      COLUMN_REFERENCE(f)
//   t.f                    COLUMN_REFERENCE(t, f)
//   f->g->*                COLUMN_REFERENCE(f, "->", g, "->", "*")
//   t.f->g                 COLUMN_REFERENCE(t, f, g)     (no "->" nodes)
//   new.f, old.f           COLUMN_REFERENCE("new" | "old", f)
// Inside a trigger, t.f where t is the REFERENCING alias of the new or old
// row is that row's field (the new row first when both aliases agree).
// A delimited name is a name like any other.

column_reference returns [ENodeRef r]
{
    smart_ptr<ArrayOfPtrs<String*>> chain(new ArrayOfPtrs<String*>(10, kOwnItems));
    int stars = 0;
    bool isNew = false;
    bool named = false;
    std::string first;
    std::string second;
    std::string step;
}
    : #(COLUMN_REFERENCE
        ( ( "new" { isNew = true; } | "old" ) second=identifier_text
          { r = make_field_trigger(String::fromUtf8(second), isNew); }
        | first=identifier_text
          ( { r = make_field(String::fromUtf8(first)); }
          | ( ARROW
              ( DOUBLE_ASTERISK { stars = 2; }
              | ASTERISK { stars = 1; }
              | step=identifier_text { chain->AddItem(new String(String::fromUtf8(step))); }
              )
            )+
            { r = make_field_pointed(String::fromUtf8(first), chain, stars); }
          | second=identifier_text
            ( ASTERISK { stars = 1; }
            | DOUBLE_ASTERISK { stars = 2; }
            | step=identifier_text { chain->AddItem(new String(String::fromUtf8(step))); named = true; }
            )*
            { r = QualifiedField(first, second, chain, stars, named, InTrigger, NewAlias, OldAlias); }
          )
        )
      )
    ;

// The UTF-8 text of a name node.
identifier_text returns [std::string s]
    : i:IDENTIFIER { s = i->getText(); }
    | d:DELIMITED { s = d->getText(); }
    ;
