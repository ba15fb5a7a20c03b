// Rules of the statements on users and their rights: GRANT, REVOKE,
// CREATE USER and DROP USER. GRANT and REVOKE keep their keyword as the
// root with flat children (privileges, object kind, object name, grantees);
// the users of CREATE USER follow one another under USER_CREATE, a
// password or ADMIN belonging to the name before it.

privilege_def
    : "grant"^ privileges "to"! grantee_list
    ;

revoke_privilege_statement
    : "revoke"^ privileges "from"! grantee_list
    ;

privileges
    : object_privileges "on"! ( object_type )? object_name
    ;

// ALL stands alone; PRIVILEGES may follow either form.
object_privileges
    : ( "all" | privilege_list ) ( "privileges"! )?
    ;

privilege_list
    : privilege ( COMMA! privilege )*
    ;

privilege
    : "none" | "read" | "insert" | "delete" | "update" | "alter"
    ;

object_type
    : "database" | "project"
    ;

// name.* : every object is named with its star, which leaves no node.
object_name
    : identifier DOT! ASTERISK!
    ;

grantee_list
    : character_string_literal ( COMMA! character_string_literal )*
    ;

create_user_statement
    : "create"! "user"! user_def ( COMMA! user_def )*
      { ## = #(#[USER_CREATE, "USER_CREATE"], ##); }
    ;

// A WITH after the user is its option only when ADMIN follows: WITH may
// begin the next statement.
user_def
    : user_identifier ( "identified"! "by"! ( "password"! )? character_string_literal )?
      ( ( "with" "admin" )=> with_option )?
    ;

with_option
    : "with"! "admin" "option"!
    ;

drop_user_statement
    : "drop"! "user"! user_identifier ( COMMA! user_identifier )*
      { ## = #(#[USER_DROP, "USER_DROP"], ##); }
    ;
