// Rules of the statements share: the dialect's own statements below the
// extension dispatch (links, PRINT, utilities, database and server
// statements, MAIL, notification channels, REPORT).

zext_links
    : zext_convertRDBLink
    | zext_copy_links
    ;

zext_print_expr
    : "print"^ expr
    ;

zext_utilities
    : zext_diagnose
    | zext_compact
    | zext_defragment
    | zext_repair
    | zext_reindex
    ;

zext_database
    : zext_database_create
    | zext_database_drop
    | zext_database_use
    | zext_database_backup
    | zext_database_clone
    ;

zext_zserver
    : zext_zsrv_admin
    | zext_zsrv_events
    ;

// The parts come in one fixed order; the required values are known by
// their places, the optional parts by their marker nodes.
zext_mail
    : "__mail"^
      "__from"! character_string_literal_or_var
      "__to"! character_string_literal_or_var
      "__subject"! character_string_literal_or_var
      "__body"! character_string_literal_or_var
      ( "__attach" zext_attach_list )?
      "__smtp"! character_string_literal_or_var
      "__port"! uint_or_var
      ( "__timeout" uint_or_var )?
      ( "__user" character_string_literal_or_var "__password"! character_string_literal_or_var )?
      ( "__ssl" truth_value_or_var )?
    ;

zext_channels
    : "subscribe"^ "channel"! expr
    | "unsubscribe"^ "channel"! expr
    | "notify"^ "channel"! expr "with"! expr
    ;

zext_report
    : "report" zext_project_name DOT! zext_report_name
      "from" data_source
      "using" data_source_query
      zext_report_output
    ;

// The output of a rendered report, shared by REPORT and FOR REPORT: the
// format, the page range and the encoding, each optional, in this order.
zext_report_output
    : ( "as"! ( "html" | "jpg" | "pdf" ) )?
      ( "pages" uint_or_var "to"! uint_or_var )?
      ( "encode" "base64" )?
    ;
