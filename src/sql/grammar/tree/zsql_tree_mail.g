// Tree rules of MAIL (the node is in sql/mail/node_mail.h): under the
// "__mail" root, the required parts by their places, the optional ones
// after their marker words.

zext_mail returns [SqlNodeRef r]
{ ENodeRef from; ENodeRef to; ENodeRef subject; ENodeRef body; ENodeRef smtp; ENodeRef port; ENodeRef user;
  ENodeRef password; ENodeRef timeout; smart_ptr<I_ENode> ssl;
  smart_ptr<MailExprs> files(new MailExprs(4, kOwnItems)); smart_ptr<MailExprs> names(new MailExprs(4, kOwnItems)); }
    : #("__mail" from=character_string_literal_or_var to=character_string_literal_or_var
      subject=character_string_literal_or_var body=character_string_literal_or_var
      ( "__attach" attach_list[files, names] )?
      smtp=character_string_literal_or_var port=uint_or_var
      ( "__timeout" timeout=uint_or_var )?
      ( "__user" user=character_string_literal_or_var password=character_string_literal_or_var )?
      ( "__ssl" ssl=truth_value_or_var )?
      )
      { r = make_mail(from, to, subject, body, files, names, smtp, port, user, password, ssl, timeout); }
    ;

// Each attachment with its name, in pairs.
attach_list [smart_ptr<MailExprs> files, smart_ptr<MailExprs> names]
{ ENodeRef file; ENodeRef name; }
    : #(ATTACH_LIST ( file=character_string_literal_or_var name=character_string_literal_or_var
                      { files->AddItem(smart_ptr<I_ENode>(file.get())); names->AddItem(smart_ptr<I_ENode>(name.get())); } )+ )
    ;
