/*
 * Runs a SELECT statement around its query expression and, where asked, turns the result into XML
 * text, JSON text or a report. The environment's cursor carries the result between the steps: the
 * query leaves its cursor there, and the text or report step reads it and puts its own result in
 * its place. Preparation refuses mixed output forms and readies the report's project and page
 * expressions, so it has to come before a run. A plain SELECT may also be answered by the query's
 * point search, which skips these steps.
 */
#include "sql/query/node_select.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "expressions/enode.h"
#include "sql/cursor_on_values.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/feature_hooks.h"
#include "sql/query/copy_node.h"
#include "sql/query/node_query_select.h"
#include "sql/query/node_table_ref.h"
#include "sql/sql_environment.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/system/exact_cast.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

// Both pointers start null and are reached through FeatureHook, which is given the feature's name
// along with the pointer.
ForXmlTextFn pForXmlText = nullptr;
ForJsonTextFn pForJsonText = nullptr;

Node_Select::Node_Select(smart_ptr<Node_QueryExpr> query) : mQuery(std::move(query)) {}

// The query and the page expressions are copied as nodes of their own, since preparation changes
// them. The prepared project and the finished report are not taken over, so a clone with FOR
// REPORT must be prepared before it runs.
Node_Select::Node_Select(Node_Select const& other)
    : SqlNode(other),
      mQuery(CopyNode(other.mQuery.get())),
      mXmlMode(other.mXmlMode),
      mForJson(other.mForJson),
      mElements(other.mElements),
      mUseCData(other.mUseCData),
      mForReport(other.mForReport),
      mProjectName(other.mProjectName),
      mReportName(other.mReportName),
      mReportFormat(other.mReportFormat),
      mFirstPage(CopyChild(other.mFirstPage.get())),
      mLastPage(CopyChild(other.mLastPage.get())),
      mEncodeBase64(other.mEncodeBase64),
      mReportQueryText(other.mReportQueryText) {}

Node_Select::~Node_Select() = default;

smart_ptr<I_Node> Node_Select::Clone() { return smart_ptr<I_Node>(new Node_Select(*this)); }

void Node_Select::Dump(I_OStream& stream) {
    print(stream, "Select");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    if (mForReport) {
        print(stream, "ForReport");
        stream.IndentRight();
        print(stream, mProjectName);
        print(stream, mReportName);
        print(stream, static_cast<int>(mReportFormat));
        if (mFirstPage) print(stream, Shown(mFirstPage.get()));
        if (mLastPage) print(stream, Shown(mLastPage.get()));
        printIf(stream, mEncodeBase64, String("EncodeBase64"));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

// Only stores the settings. A clash with FOR XML or FOR JSON is found in PreprocessSql, so it does
// not matter which of them is set first. Either page expression may be null.
void Node_Select::set_ForReport(String projectName, String reportName, EZReportFormat format,
                                smart_ptr<I_ENode> firstPage, smart_ptr<I_ENode> lastPage, bool encodeBase64) {
    mForReport = true;
    mProjectName = std::move(projectName);
    mReportName = std::move(reportName);
    mReportFormat = format;
    mFirstPage = std::move(firstPage);
    mLastPage = std::move(lastPage);
    mEncodeBase64 = encodeBase64;
}

// The three pairs of output forms are refused before anything is prepared. The report's parts come
// next and the query last, so a project that cannot be prepared throws before the query is
// touched.
void Node_Select::PreprocessSql(SqlEnvironment& env) {
    if (mForJson && mXmlMode != kForXmlNone) throw xFeatureError(0xA000, "'FOR JSON' can not be mixed with 'FOR XML'");
    if (mForReport) {
        if (mXmlMode != kForXmlNone) throw xFeatureError(0xA000, "'FOR XML' can not be mixed with 'FOR REPORT'");
        if (mForJson) throw xFeatureError(0xA000, "'FOR JSON' can not be mixed with 'FOR REPORT'");
        PreprocessSqlForReport(env);
    }
    // The returned hook is not used here. Asking for it now lets a refusal by FeatureHook surface
    // at preparation instead of after the query has run.
    if (mXmlMode != kForXmlNone) FeatureHook(pForXmlText, "FOR XML");
    if (mForJson) FeatureHook(pForJsonText, "FOR JSON");
    if (mQuery) mQuery->PreprocessSql(env);
}

// The step's time covers the query and the making of text or report. Its row count is read from
// whichever cursor is in place at the end: a query of 50 rows with FOR JSON is recorded as 1 row.
void Node_Select::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    // A cursor of an earlier run goes before this run makes its own.
    env.mCursor = nullptr;
    if (mQuery) mQuery->ExecuteSql(env, step);
    // Text is made even when the query left no cursor, which yields one NULL record, while a
    // report is made only over an existing cursor. The report step gets the caller's explain node,
    // not this step.
    if (mXmlMode != kForXmlNone || mForJson) MakeTextResult(env);
    else if (mForReport && env.mCursor) ExecuteSqlForReport(env, explain);
    if (step) {
        step->put_EndTime(GetMiliseconds());
        step->put_Action(String("SELECT"));
        step->put_Rows(env.mCursor ? static_cast<std::uint32_t>(env.mCursor->get_RecordCount()) : 0u, true);
    }
}

// Null sends the caller to the general steps. The output forms are declined because their
// conversion happens only in ExecuteSql, and a query that is not a Node_QuerySelect has no point
// search to offer here.
smart_ptr<I_Cursor> Node_Select::RunPointSearch(SqlEnvironment& env) {
    if (mXmlMode != kForXmlNone || mForJson || mForReport) return nullptr;
    auto* select = ExactCast<Node_QuerySelect>(mQuery.get());
    return select ? select->RunPointSearch(env) : nullptr;
}

void Node_Select::CleanUpSql() {
    if (mQuery) mQuery->CleanUpSql();
}

}  // namespace orx::zsql

namespace orx::zsql {

// Lists the FROM tables with their aliases for the XML and JSON hooks. The result is null, not an
// empty list, when the query is no Node_QuerySelect or has no FROM, so a hook must accept null.
smart_ptr<TableOrAliasList> Node_Select::TableReferences() const {
    auto* select = dynamic_cast<Node_QuerySelect*>(mQuery.get());
    Node_TableExpr* expression = select ? select->get_TableExpr() : nullptr;
    TableRefList* from = expression ? expression->get_From() : nullptr;
    if (!from) return nullptr;
    smart_ptr<TableOrAliasList> tables(new TableOrAliasList(from->get_Count(), kOwnItems));
    for (std::uint32_t i = 1; i <= from->get_Count(); ++i) {
        // Items of another kind, or without a table, are skipped. The list can therefore be
        // shorter than FROM, and positions need not match: if the second of three items is
        // skipped, the third becomes entry 2.
        auto* ref = dynamic_cast<Node_Table_NonJoin*>(from->get_ItemAt(i).get());
        if (ref && ref->get_Table()) tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(ref->get_Table(), ref->get_Alias())));
    }
    return tables;
}

void Node_Select::PreprocessSqlForReport(SqlEnvironment& env) {
    // A report of an earlier run is let go before its project is replaced. The page expressions
    // are overwritten by their prepared forms, so preparing again starts from those.
    mReport = nullptr;
    mFirstPage = PreparedNode(mFirstPage, env);
    mLastPage = PreparedNode(mLastPage, env);
    mProject = PreprocessSqlForReports(mProjectName, mReportFormat);
    BuildQueryTextForReport(env.mText);
}

// The product makes the report over the query's own cursor, told the
// query's text; the rendered report then takes the cursor's place.
void Node_Select::ExecuteSqlForReport(SqlEnvironment& env, Node_Explain* explain) {
    // PreprocessSqlForReport sets the project and the copy constructor does not, so this also
    // stops a clone that was never prepared.
    if (!mProject) throw xInternalError(0x99000, "FOR REPORT run before it was prepared");
    // The text has to be on the cursor before the report is made over it. A cursor of another
    // class than Cursor goes on without it.
    if (auto* cursor = dynamic_cast<Cursor*>(env.mCursor.get())) cursor->put_Query(mReportQueryText);
    mReport = mProject->MakeReportForCursor(mReportName, env.mCursor);
    ExecuteSqlForReports(env, explain, mReport, mProjectName, mReportName, mReportFormat, mFirstPage, mLastPage,
                         mEncodeBase64);
}

// The text of the result in the one text field of one record, left NULL
// for an empty text.
void Node_Select::MakeTextResult(SqlEnvironment& env) {
    // Without a cursor or table no hook is called, the text stays empty and the record's field
    // stays NULL.
    smart_ptr<I_TableEx> table = env.mCursor ? env.mCursor->get_Table() : nullptr;
    String text;
    if (table) {
        text = mForJson ? FeatureHook(pForJsonText, "FOR JSON")(TableReferences(), table)
                        : FeatureHook(pForXmlText, "FOR XML")(TableReferences(), table, mXmlMode, mElements, mUseCData);
    }
    using Rows = CursorOnValues::ValueRows;
    smart_ptr<Rows> rows(new Rows(1, kOwnItems));
    smart_ptr<TableOnValues::Row> row(new TableOnValues::Row(1, kOwnItems));
    smart_ptr<I_Value> value = internal::CreateValue(kTypeText, internal::kValueNullable);
    if (!text.isEmpty()) value->put_String(text);
    row->AddItem(value);
    rows->AddItem(row);
    smart_ptr<CursorOnValues::ColumnNames> names(new CursorOnValues::ColumnNames(1, kOwnItems));
    names->AddItem(new String(mForJson ? "JSON_Result" : "XML_Result"));
    // Replaced last, because the assignment releases the environment's hold on the query's cursor,
    // which the text was made from.
    env.mCursor = smart_ptr<I_Cursor>(new CursorOnValues(env.get_SqlDatabase(), rows, env.mText, names));
}

}  // namespace orx::zsql
