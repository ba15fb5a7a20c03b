// The two steps REPORT and SELECT ... FOR REPORT share: finding the report
// project when the statement is prepared, and rendering a report made from
// it into the statement's result, one record of one column
// "Report_Result", when it runs.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "sql/reports/reports_product.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class Node_Explain;
}

namespace orx::zsql {

class SqlEnvironment;

// The rendering formats, as AS names them (no AS clause: PDF).
enum EZReportFormat : std::uint32_t { kReportJpg = 0, kReportPdf = 1, kReportHtml = 2 };

// The project of that name from the installed product. Refused with
// xFeatureError 0xA000 when no product is installed or the format is not
// one of the three, xReportError 0x95507 when the product has no such
// project. Under a host server a project it has not open is first asked to
// be opened from its file, the name with ".zsp".
smart_ptr<I_ZProject> PreprocessSqlForReports(String const& projectName, EZReportFormat format);

// Renders the report (xReportError 0x95501 when there is none) and makes
// the environment's result cursor over the rendered record: a Text column
// for HTML and for any format ENCODE BASE64 gives (the bytes as Base64),
// a BLOB column for PDF and JPG; NULL when nothing was rendered.
void ExecuteSqlForReports(SqlEnvironment& env, Node_Explain* explain, smart_ptr<I_ZReport> report,
                          String const& projectName, String const& reportName, EZReportFormat format,
                          smart_ptr<I_ENode> const& firstPage, smart_ptr<I_ENode> const& lastPage,
                          bool encodeBase64);

// The statement text before the first FOR REPORT pair of keywords; empty
// when there is none.
String ReportQueryText(String const& statement);

}  // namespace orx::zsql
