// Tree rules: the KEYVALUE statements (INSERT, UPDATE, UPSERT, DELETE and
// GET of pairs), CREATE and DROP KEYVALUE, CREATE and DROP SEQUENCE. Each
// reads its whole tree: a node it does not know is refused.

zext_keyvalue_action returns [SqlNodeRef r]
{ KeyValueActionParts p; p.keys = make_enode_list(); std::string store; std::string owner; }
    : #("keyvalue" store=identifier_text { p.store = store; }
        ( "table" owner=identifier_text { p.owner = KeyValueActionParts::kTable; p.ownerName = owner; }
        | "link" owner=identifier_text { p.owner = KeyValueActionParts::kLink; p.ownerName = owner; }
        )?
        ( ( "insert" { p.action = KeyValueActionParts::kInsert; }
          | "update" { p.action = KeyValueActionParts::kUpdate; }
          | "upsert" { p.action = KeyValueActionParts::kUpsert; }
          )
          { p.values = make_enode_list(); }
          zext_keyvalue_list[p.keys, p.values]
          ( #(KV_LIST_KV { p.records = make_node_link_listofrecords(); } zext_link_list_of_records[p.records] )
          | u:UINT { p.record = CheckedNumber(u->getText(), "FOR RECORD"); p.forRecord = true; }
          )?
        | "delete" { p.action = KeyValueActionParts::kDelete; }
          ( "like" { p.like = true; } | "rlike" { p.rlike = true; } )?
          zext_key_list[p.keys]
        | "get" { p.action = KeyValueActionParts::kGet; }
          ( "like" { p.like = true; } | "rlike" { p.rlike = true; } )?
          zext_key_list[p.keys]
          ( zext_select_limit[p.limit, p.offset] )?
        )
        { RefuseLeftover(_t); }
      )
      { r = MakeKeyValueAction(p); }
    ;

// The pairs: a key's node, then its value's, for each pair.
zext_keyvalue_list [ExprListRef keys, ExprListRef values]
{ ENodeRef k; ENodeRef v; }
    : ( k=zext_key v=zext_value { keys->AddItem(k); values->AddItem(v); } )+
    ;

zext_key_list [ExprListRef keys]
{ ENodeRef k; }
    : "all"
    | ( k=zext_key { keys->AddItem(k); } )+
    ;

// A name is a variable, read when the statement is prepared; a string
// keeps its bytes as written.
zext_key returns [ENodeRef r]
{ std::string name; }
    : b:BINDING { r = make_enode_binding(LeadingNumber(b->getText())); }
    | s:CONST_STR { r = make_enode_str_utf8(s->getText().c_str()); }
    | name=identifier_text { r = AsENode(smart_ptr<I_ENode>(make_field(String::fromUtf8(name)).get())); }
    ;

zext_value returns [ENodeRef r]
{ std::string name; }
    : r=literal
    | "null" { r = make_enode_null(); }
    | b:BINDING { r = make_enode_binding(LeadingNumber(b->getText())); }
    | name=identifier_text { r = AsENode(smart_ptr<I_ENode>(make_field(String::fromUtf8(name)).get())); }
    ;

zext_keyvalue_definition returns [SqlNodeRef r]
{
    bool orReplace = false; bool temporary = false; bool ram = false; bool compressed = false;
    bool ifNotExists = false; std::string name; std::string owner; int form = 0;
    smart_ptr<KeyStructure> parts;
}
    : #(CREATE_KEYVALUE
        ( "replace" { orReplace = true; } )?
        ( "temporary" { temporary = true; } )?
        ( "ram" { ram = true; } )?
        ( "compressed" { compressed = true; } )?
        ( "exists" { ifNotExists = true; } )?
        name=identifier_text
        ( "table" owner=identifier_text { form = 1; }
        | "link" owner=identifier_text { form = 2; }
        | "tables" { form = 3; }
        | "key" parts=zext_key_parts { form = 4; }
        )?
        { RefuseLeftover(_t); }
      )
      {
          String const n = String::fromUtf8(name);
          String const o = String::fromUtf8(owner);
          switch (form) {
              case 1: r = make_keyvaluedef_for_table(n, orReplace, temporary, ram, compressed, ifNotExists, o); break;
              case 2: r = make_keyvaluedef_for_link(n, orReplace, temporary, ram, compressed, ifNotExists, o); break;
              case 3: r = make_keyvaluedef_for_tables(n, orReplace, temporary, ram, compressed, ifNotExists); break;
              case 4: r = make_keyvaluedef_with_key(n, orReplace, temporary, ram, compressed, ifNotExists, parts); break;
              default: r = make_keyvaluedef(n, orReplace, temporary, ram, compressed, ifNotExists); break;
          }
      }
    ;

// The type code of each part is the type of its type-value node.
zext_key_parts returns [smart_ptr<KeyStructure> r]
{ r = smart_ptr<KeyStructure>(new KeyStructure(10, kNotOwnItems)); }
    : ( #(PREDEFINED_TYPE t:. ( . )* ) { r->AddItem(static_cast<std::uint32_t>(t->getType())); } )+
    ;

zext_drop_keyvalue_statement returns [SqlNodeRef r]
{ bool ifExists = false; std::string name; std::string owner; int form = 0; }
    : #(DROP_KEYVALUE
        ( "exists" { ifExists = true; } )?
        name=identifier_text
        ( "link" owner=identifier_text { form = 2; } | "table" owner=identifier_text { form = 1; } )?
        { RefuseLeftover(_t); }
      )
      {
          String const n = String::fromUtf8(name);
          String const o = String::fromUtf8(owner);
          if (form == 1) r = make_keyvalue_drop_for_table(n, ifExists, o);
          else if (form == 2) r = make_keyvalue_drop_for_link(n, ifExists, o);
          else r = make_keyvalue_drop(n, ifExists);
      }
    ;

// Clauses left out reach the node as null; it takes the defaults.
sequence_definition returns [SqlNodeRef r]
{ bool temporary = false; bool cycle = false; bool autoDrop = false; std::string name; ENodeRef inc; ENodeRef mn;
  ENodeRef mx; ENodeRef st; }
    : #(CREATE_SEQUENCE
        ( "temporary" { temporary = true; } )?
        name=identifier_text
        ( "increment" inc=sequence_number["INCREMENT"] )?
        ( "minvalue" mn=sequence_number["MINVALUE"] )?
        ( "maxvalue" mx=sequence_number["MAXVALUE"] )?
        ( "start" st=sequence_number["START"] )?
        ( "cycle" { cycle = true; } | "no" "cycle" )?
        ( "auto" { autoDrop = true; } )?
        { RefuseLeftover(_t); }
      )
      {
          r = make_sequence_def(String::fromUtf8(name), temporary, smart_ptr<I_ENode>(inc.get()),
                                smart_ptr<I_ENode>(mn.get()), smart_ptr<I_ENode>(mx.get()),
                                smart_ptr<I_ENode>(st.get()), cycle, autoDrop);
      }
    ;

sequence_number [char const* clause] returns [ENodeRef r]
    : u:CONST_UINT { r = make_enode_int(SequenceNumber(u->getText(), false, clause)); }
    | n:CONST_NEG_UINT { r = make_enode_int(SequenceNumber(n->getText(), true, clause)); }
    ;

drop_sequence_statement returns [SqlNodeRef r]
{ std::string name; }
    : #(DROP_SEQUENCE name=identifier_text { RefuseLeftover(_t); })
      { r = make_sequence_drop(String::fromUtf8(name)); }
    ;
