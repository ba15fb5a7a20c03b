// REPORT project.report FROM source USING query [AS PDF | HTML | JPG]
// [PAGES first TO last] [ENCODE BASE64]: a report rendered by a separate
// reports product. This system has none, so a REPORT that parses and
// prepares is refused with xFeatureError 0xA000 "ZReport is not
// available"; its parts are kept and dumped like any statement's.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "sql/sql_node.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

// The rendering formats, as AS names them (no AS clause: PDF).
enum EZReportFormat : std::uint32_t { kReportJpg = 0, kReportPdf = 1, kReportHtml = 2 };

class Node_Report : public SqlNode {
public:
    Node_Report(String projectName, String reportName, smart_ptr<I_ENode> dataSource, smart_ptr<I_ENode> query,
                EZReportFormat format, smart_ptr<I_ENode> firstPage, smart_ptr<I_ENode> lastPage, bool encodeBase64);
    Node_Report(Node_Report const& other);
    // "Report", then the names, the two texts, the format, the pages and
    // "EncodeBase64" when set.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mProjectName;
    String mReportName;
    smart_ptr<I_ENode> mDataSource;
    smart_ptr<I_ENode> mQuery;
    EZReportFormat mFormat;
    smart_ptr<I_ENode> mFirstPage;
    smart_ptr<I_ENode> mLastPage;
    bool mEncodeBase64;
};

smart_ptr<SqlNode> make_report(String projectName, String reportName, smart_ptr<I_ENode> dataSource,
                               smart_ptr<I_ENode> query, EZReportFormat format, smart_ptr<I_ENode> firstPage,
                               smart_ptr<I_ENode> lastPage, bool encodeBase64);

}  // namespace orx::zsql
