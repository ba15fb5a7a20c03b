/*
 * Runs a REPORT statement in two stages. PreprocessSql resolves the project and prepares the
 * expressions; ExecuteSql then evaluates the data source and query texts, creates the report from
 * the project and passes it with format and page range to ExecuteSqlForReports. mProject links the
 * two stages, so ExecuteSql refuses to run while it is unset. A node made by Clone has to go
 * through PreprocessSql itself before it can run.
 */
#include "sql/reports/node_report.h"

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/sql_environment.h"
#include "sql/data_change/data_change_frame.h"

namespace orx::zsql {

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

// CopyChild gives the copy expressions of its own, so preparing one node, which replaces its
// expression pointers, does not replace those of the other. mProject and mReport are not taken
// over.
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

// Absent expressions leave no line in the dump, and the format appears as its number.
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
    // The product and the project come before the expressions, so a missing
    // product is reported whatever they hold.
    mReport = nullptr;
    mProject = PreprocessSqlForReports(mProjectName, mFormat);
    mDataSource = PreparedNode(mDataSource, env);
    mQuery = PreparedNode(mQuery, env);
    mFirstPage = PreparedNode(mFirstPage, env);
    mLastPage = PreparedNode(mLastPage, env);
}

namespace {

// The expression's text for record 0; empty without one or for NULL.
String TextOf(smart_ptr<I_ENode> const& node) {
    if (!node) return String();
    // The returned string is owned here and freed on return. A null pointer means SQL NULL, so
    // NULL, an empty text and an absent expression all look alike to CreateReport.
    std::unique_ptr<String> text = node->str_val(0, -1);
    return text ? *text : String();
}

}  // namespace

void Node_Report::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    // Without explain, step stays null and the timing and row count are skipped.
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    if (!mProject) throw xInternalError(0x99000, "REPORT run before it was prepared");
    String const source = TextOf(mDataSource);
    String const query = TextOf(mQuery);
    // The texts are evaluated anew on each run, so one prepared node can run again with other
    // values. mReport holds the latest report until the next run replaces it or PreprocessSql
    // clears it.
    mReport = mProject->CreateReport(mReportName, &source, &query, env.get_Values().get());
    ExecuteSqlForReports(env, explain, mReport, mProjectName, mReportName, mFormat, mFirstPage, mLastPage,
                         mEncodeBase64);
    // Reached only when nothing above threw: a failed run leaves its step with a start time but no
    // end time, action or row count from here.
    if (step) {
        step->put_EndTime(GetMiliseconds());
        step->put_Action(String("REPORT"));
        // The row count comes from the cursor found in env after the run, and is 0 when there is
        // none.
        step->put_Rows(env.mCursor ? static_cast<std::uint32_t>(env.mCursor->get_RecordCount()) : 0u, true);
    }
}

smart_ptr<SqlNode> make_report(String projectName, String reportName, smart_ptr<I_ENode> dataSource,
                               smart_ptr<I_ENode> query, EZReportFormat format, smart_ptr<I_ENode> firstPage,
                               smart_ptr<I_ENode> lastPage, bool encodeBase64) {
    return smart_ptr<SqlNode>(new Node_Report(std::move(projectName), std::move(reportName), std::move(dataSource),
                                              std::move(query), format, std::move(firstPage), std::move(lastPage),
                                              encodeBase64));
}

}  // namespace orx::zsql
