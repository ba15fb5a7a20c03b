// REPORT project.report FROM source USING query [AS PDF | HTML | JPG]
// [PAGES first TO last] [ENCODE BASE64]: a report of a project of the
// reports product a host installed (sql/reports/reports_product.h), made
// over the two texts and rendered into one record of one column. Without
// a product it is refused with xFeatureError 0xA000 "ZReport is not
// available" when prepared.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "sql/reports/report_rendering.h"
#include "sql/sql_node.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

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
    smart_ptr<I_ZProject> mProject;
    smart_ptr<I_ZReport> mReport;
};

smart_ptr<SqlNode> make_report(String projectName, String reportName, smart_ptr<I_ENode> dataSource,
                               smart_ptr<I_ENode> query, EZReportFormat format, smart_ptr<I_ENode> firstPage,
                               smart_ptr<I_ENode> lastPage, bool encodeBase64);

}  // namespace orx::zsql
