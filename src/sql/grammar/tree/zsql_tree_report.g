// Tree rule of REPORT (the node is in sql/reports/node_report.h): a flat
// run from the "report" word, its parts in the parser's order.

zext_report returns [SqlNodeRef r]
{ std::string project; std::string report; ENodeRef source; ENodeRef query; ENodeRef first; ENodeRef last;
  EZReportFormat format = kReportPdf; bool base64 = false; }
    : "report" project=identifier_text report=identifier_text
      "from" source=character_string_literal_or_var "using" query=character_string_literal_or_var
      report_output[format, first, last, base64]
      { r = make_report(String::fromUtf8(project), String::fromUtf8(report), source, query, format, first, last,
                        base64); }
    ;

// The output of a rendered report, shared with FOR REPORT: the format, the
// page range and the encoding, each optional, in this order.
report_output [EZReportFormat& format, ENodeRef& first, ENodeRef& last, bool& base64]
    : ( "pdf" { format = kReportPdf; } | "html" { format = kReportHtml; } | "jpg" { format = kReportJpg; } )?
      ( "pages" first=uint_or_var last=uint_or_var )?
      ( "encode" "base64" { base64 = true; } )?
    ;
