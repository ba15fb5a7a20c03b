// Node_Select: the statement node of a SELECT. It runs its query
// expression and hands the result on as the statement's cursor, or, for
// FOR XML and FOR JSON, one record of one text column ("XML_Result",
// "JSON_Result") holding the result as XML or JSON text, made by the text
// writers of the features (sql/feature_hooks.h); for FOR REPORT, the report
// the reports product renders over the result (sql/reports).
#pragma once

#include <cstdint>

#include "sql/feature_hooks.h"
#include "sql/query/node_query_expr.h"
#include "sql/reports/report_rendering.h"
#include "sql/sql_node.h"

namespace orx::zsql {

// 0 no FOR XML, 1 RAW, 2 AUTO.
enum FOR_XML_MODE : std::uint32_t { kForXmlNone = 0, kForXmlRaw = 1, kForXmlAuto = 2 };

class Node_Select : public SqlNode {
public:
    explicit Node_Select(smart_ptr<Node_QueryExpr> query);
    Node_Select(Node_Select const& other);
    ~Node_Select() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

    Node_QueryExpr* get_Query() const { return mQuery.get(); }
    // A run of a plain SELECT that the point search of its kept result
    // answers (Node_QuerySelect::RunPointSearch): the cursor, or null where
    // the run takes the general steps, nothing of it done.
    smart_ptr<I_Cursor> RunPointSearch(SqlEnvironment& env);

    // Set by the result-clause rules of the tree builder.
    void put_XmlMode(FOR_XML_MODE mode) { mXmlMode = mode; }
    FOR_XML_MODE get_XmlMode() const { return mXmlMode; }
    void put_ForJson(bool on) { mForJson = on; }
    bool get_ForJson() const { return mForJson; }
    void put_Elements(bool on) { mElements = on; }
    bool get_Elements() const { return mElements; }
    void put_UseCData(bool on) { mUseCData = on; }
    bool get_UseCData() const { return mUseCData; }
    void set_ForReport(String projectName, String reportName, EZReportFormat format, smart_ptr<I_ENode> firstPage,
                       smart_ptr<I_ENode> lastPage, bool encodeBase64);
    bool get_ForReport() const { return mForReport; }
    // The statement text before its FOR REPORT clause, kept as the text of
    // the cursor the report is made over.
    void BuildQueryTextForReport(String const& statement) { mReportQueryText = ReportQueryText(statement); }

private:
    smart_ptr<TableOrAliasList> TableReferences() const;
    void MakeTextResult(SqlEnvironment& env);
    void PreprocessSqlForReport(SqlEnvironment& env);
    void ExecuteSqlForReport(SqlEnvironment& env, Node_Explain* explain);

    smart_ptr<Node_QueryExpr> mQuery;
    FOR_XML_MODE mXmlMode = kForXmlNone;
    bool mForJson = false;
    bool mElements = false;
    bool mUseCData = false;
    bool mForReport = false;
    String mProjectName;
    String mReportName;
    EZReportFormat mReportFormat = kReportPdf;
    smart_ptr<I_ENode> mFirstPage;
    smart_ptr<I_ENode> mLastPage;
    bool mEncodeBase64 = false;
    smart_ptr<I_ZProject> mProject;
    smart_ptr<I_ZReport> mReport;
    String mReportQueryText;
};

}  // namespace orx::zsql
