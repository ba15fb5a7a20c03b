// DIAGNOSE DATABASE | TABLE t, ... | FIELD t.f, ... | LINK l, ...
// [ [VERBOSE] level ] [ 'folder' ]: the objects' own checks write their
// report at the level (0 none to 4 very high); the report goes to the file
// "Diagnose_report.txt" in the folder (beside the database when none is
// given) and comes back as a one-row result of one Text column "fld_Text".
// A problem found is no error: the report tells it.
//
// Each run writes a report of its own: the file is written afresh, so the
// result is this run's report alone. The folder is a disk path without ".."
// parts; under a host server only the database's own folder is written.
#pragma once

#include <utility>
#include <vector>

#include "database/i_diagnose_reporter.h"
#include "sql/show/node_show.h"

namespace orx::zsql {

class Node_Diagnose : public Node_Show {
public:
    Node_Diagnose(EVerboseLevel level, String folder);
    Node_Diagnose(Node_Diagnose const& other);

protected:
    // The report file's path (empty for a database in memory without a folder).
    void PreprocessSqlCommon(SqlEnvironment& env);
    // The report as the result's one row, and into the report file.
    void WriteResult();

    EVerboseLevel mLevel;
    String mFolder;  // empty: beside the database
    std::string mReportPath;
    smart_ptr<I_OStream> mReport;  // the run's report text
};

class Node_DiagnoseDatabase : public Node_Diagnose {
public:
    using Node_Diagnose::Node_Diagnose;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_DiagnoseTable : public Node_Diagnose {
public:
    Node_DiagnoseTable(std::vector<String> tables, EVerboseLevel level, String folder);
    Node_DiagnoseTable(Node_DiagnoseTable const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    std::vector<String> mTables;
};

// The fields as (table, field) names.
class Node_DiagnoseField : public Node_Diagnose {
public:
    Node_DiagnoseField(std::vector<std::pair<String, String>> fields, EVerboseLevel level, String folder);
    Node_DiagnoseField(Node_DiagnoseField const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    std::vector<std::pair<String, String>> mFields;
};

class Node_DiagnoseLink : public Node_Diagnose {
public:
    Node_DiagnoseLink(std::vector<String> links, EVerboseLevel level, String folder);
    Node_DiagnoseLink(Node_DiagnoseLink const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    std::vector<String> mLinks;
};

smart_ptr<Node_Diagnose> make_diagnose(EVerboseLevel level, String const& folder);
smart_ptr<Node_Diagnose> make_diagnose(std::vector<String> const& tables, EVerboseLevel level, String const& folder);
smart_ptr<Node_Diagnose> make_diagnose(std::vector<std::pair<String, String>> const& fields, EVerboseLevel level,
                                       String const& folder);
smart_ptr<Node_Diagnose> make_diagnose_links(std::vector<String> const& links, EVerboseLevel level,
                                             String const& folder);

}  // namespace orx::zsql
