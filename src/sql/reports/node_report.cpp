#include "sql/reports/node_report.h"

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "kernel/errors/exceptions.h"
#include "sql/data_change/data_change_frame.h"

namespace orx::zsql {

namespace {

// The reports product is not part of this system.
[[noreturn]] void RefuseReports() { throw xFeatureError(0x0A000, "ZReport is not available"); }

}  // namespace

Node_Report::Node_Report(String projectName, String reportName, smart_ptr<I_ENode> dataSource,
                         smart_ptr<I_ENode> query, EZReportFormat format, smart_ptr<I_ENode> firstPage,
                         smart_ptr<I_ENode> lastPage, bool encodeBase64)
    : mProjectName(std::move(projectName)),
      mReportName(std::move(reportName)),
      mDataSource(std::move(dataSource)),
      mQuery(std::move(query)),
      mFormat(format),
      mFirstPage(std::move(firstPage)),
      mLastPage(std::move(lastPage)),
      mEncodeBase64(encodeBase64) {}

Node_Report::Node_Report(Node_Report const& other)
    : SqlNode(other),
      mProjectName(other.mProjectName),
      mReportName(other.mReportName),
      mDataSource(CopyChild(other.mDataSource.get())),
      mQuery(CopyChild(other.mQuery.get())),
      mFormat(other.mFormat),
      mFirstPage(CopyChild(other.mFirstPage.get())),
      mLastPage(CopyChild(other.mLastPage.get())),
      mEncodeBase64(other.mEncodeBase64) {}

void Node_Report::Dump(I_OStream& stream) {
    print(stream, "Report");
    stream.IndentRight();
    print(stream, mProjectName);
    print(stream, mReportName);
    if (mDataSource) print(stream, Shown(mDataSource.get()));
    if (mQuery) print(stream, Shown(mQuery.get()));
    print(stream, static_cast<int>(mFormat));
    if (mFirstPage) print(stream, Shown(mFirstPage.get()));
    if (mLastPage) print(stream, Shown(mLastPage.get()));
    printIf(stream, mEncodeBase64, String("EncodeBase64"));
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_Report::Clone() { return smart_ptr<I_Node>(new Node_Report(*this)); }

void Node_Report::PreprocessSql(SqlEnvironment& env) {
    // The texts and pages are prepared first, so their own errors (an
    // unknown variable) are reported before the missing product.
    mDataSource = PreparedNode(mDataSource, env);
    mQuery = PreparedNode(mQuery, env);
    mFirstPage = PreparedNode(mFirstPage, env);
    mLastPage = PreparedNode(mLastPage, env);
    RefuseReports();
}

void Node_Report::ExecuteSql(SqlEnvironment&, Node_Explain*) { RefuseReports(); }

smart_ptr<SqlNode> make_report(String projectName, String reportName, smart_ptr<I_ENode> dataSource,
                               smart_ptr<I_ENode> query, EZReportFormat format, smart_ptr<I_ENode> firstPage,
                               smart_ptr<I_ENode> lastPage, bool encodeBase64) {
    return smart_ptr<SqlNode>(new Node_Report(std::move(projectName), std::move(reportName), std::move(dataSource),
                                              std::move(query), format, std::move(firstPage), std::move(lastPage),
                                              encodeBase64));
}

}  // namespace orx::zsql
