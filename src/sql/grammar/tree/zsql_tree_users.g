// Tree rules of GRANT, REVOKE, CREATE USER and DROP USER (the nodes are in
// sql/admin/node_users.h).

privilege_def returns [SqlNodeRef r]
{ std::uint32_t mask = 0; EZGranteeObjectType kind = kGranteeDatabase; std::string object;
  std::vector<String> users; }
    : #("grant" mask=object_privileges kind=object_kind object=identifier_text users=grantee_list)
      { r = SqlNodeRef(make_grant(mask, kind, String::fromUtf8(object), std::move(users)).get()); }
    ;

revoke_privilege_statement returns [SqlNodeRef r]
{ std::uint32_t mask = 0; EZGranteeObjectType kind = kGranteeDatabase; std::string object;
  std::vector<String> users; }
    : #("revoke" mask=object_privileges kind=object_kind object=identifier_text users=grantee_list)
      { r = SqlNodeRef(make_revoke(mask, kind, String::fromUtf8(object), std::move(users)).get()); }
    ;

// ALL is every bit; in a list NONE empties what came before it.
object_privileges returns [std::uint32_t mask = 0]
    : "all" { mask = kPrivilegeAll; }
    | ( "read" { mask |= kPrivilegeRead; }
      | "insert" { mask |= kPrivilegeInsert; }
      | "update" { mask |= kPrivilegeUpdate; }
      | "delete" { mask |= kPrivilegeDelete; }
      | "alter" { mask |= kPrivilegeAlterSchema; }
      | "none" { mask = 0; }
      )+
    ;

// No word is a database.
object_kind returns [EZGranteeObjectType kind = kGranteeDatabase]
    : "database"
    | "project" { kind = kGranteeProject; }
    | /* nothing */
    ;

grantee_list returns [std::vector<String> users]
    : ( s:CONST_STR { users.push_back(String::fromUtf8(s->getText())); } )+
    ;

create_user_statement returns [SqlNodeRef r]
{ std::vector<UserDefinition> users; }
    : #(USER_CREATE ( user_def[users] )+)
      { r = SqlNodeRef(make_user_create(std::move(users)).get()); }
    ;

user_def [std::vector<UserDefinition>& users]
{ UserDefinition u; std::string name; }
    : name=identifier_text { u.name = String::fromUtf8(name); }
      ( p:CONST_STR { u.password = String::fromUtf8(p->getText()); u.hasPassword = true; } )?
      ( "admin" { u.administrator = true; } )?
      { users.push_back(std::move(u)); }
    ;

delete_user_statement returns [SqlNodeRef r]
{ std::vector<String> names; std::string name; }
    : #(USER_DROP ( name=identifier_text { names.push_back(String::fromUtf8(name)); } )+)
      { r = SqlNodeRef(make_user_drop(std::move(names)).get()); }
    ;
