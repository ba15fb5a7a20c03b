/*
 * Diagnoses the statement's database, or the tables, fields or links it names, and returns the
 * findings as one text cell in one row, with a copy in a report file when there is a path for it.
 * Preparation comes first: PreprocessSqlCommon settles the report path and the derived nodes look
 * up their names, so a wrong name fails before anything is diagnosed. CreateResult then collects
 * the text of its targets in a fresh mReport and ends with WriteResult, which writes the file and
 * fills the row. The names are looked up again at run time, since objects may have gone in
 * between.
 */
#include "sql/admin/node_diagnose.h"

#include <filesystem>
#include <fstream>

#include "database/database_imp.h"
#include "database/i_database.h"
#include "database/diagnose/table_diagnose.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/process/client_context.h"
#include "links/i_link.h"
#include "sql/admin/explain_step.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/streams/i_location.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// The name is fixed, so a later report in the same folder replaces the earlier one.
char const* const kReportFileName = "Diagnose_report.txt";

// Throws 0x51504 with an empty name when the environment has no database, so callers use the
// result unchecked.
I_Database* BaseOf(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    auto* face = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    if (!face) throw xDBError(0x51504, String());
    return face;
}

// Gives an empty text for a stream that is not a String_Stream; the CreateResult methods here make
// mReport as one for this reason.
String String_Of(I_OStream& stream) {
    auto* text = dynamic_cast<String_Stream*>(&stream);
    return text ? text->get_String() : String();
}

}  // namespace

Node_Diagnose::Node_Diagnose(EVerboseLevel level, String folder) : mLevel(level), mFolder(std::move(folder)) {}

// The report and its path are not copied: a clone has to be prepared itself before it knows where
// its file goes.
Node_Diagnose::Node_Diagnose(Node_Diagnose const& other)
    : Node_Show(other), mLevel(other.mLevel), mFolder(other.mFolder) {}

void Node_Diagnose::PreprocessSqlCommon(SqlEnvironment& env) {
    I_Database* db = BaseOf(env);
    // A statement may be prepared again; without this, an old path would survive when the database
    // now has no disk path.
    mReportPath.clear();
    if (mFolder.isEmpty()) {
        // With no folder given, the report goes beside the database: one at /data/shop gets
        // /data/Diagnose_report.txt. A database without a disk path leaves mReportPath empty, and
        // the report is then only the result row.
        smart_ptr<I_Location> location = db->get_Location();
        auto* disk = location ? dynamic_cast<I_Disk_Location*>(location.get()) : nullptr;
        if (disk && !disk->get_Path().isEmpty()) {
            std::filesystem::path const file(disk->get_Path().toUtf8());
            mReportPath = (file.parent_path() / kReportFileName).string();
        }
        return;
    }
    std::string const folder = mFolder.toUtf8();
    // A zero byte would end the path early for the operating system, which would then open another
    // path than the one checked here.
    if (folder.find('\0') != std::string::npos) throw xZSQL_Semantic(0x55502, String("report folder: ") << mFolder);
    // The check goes by whole path parts: "reports/../x" is refused, while a folder called "a..b"
    // passes.
    for (auto const& part : std::filesystem::path(folder))
        if (part == "..") throw xZSQL_Semantic(0x55502, String("report folder with \"..\": ") << mFolder);
    // A host server's clients write only where the server keeps the database.
    if (GetCurrentClientHandler()) throw xFeatureError(0xA000, String("DIAGNOSE report folder under a host server"));
    // A relative folder stays relative, so the file stream takes it from the process's working
    // directory. The folder is not created here; if it does not exist, opening the file in
    // WriteResult throws 0x59506.
    mReportPath = (std::filesystem::path(folder) / kReportFileName).string();
}

// Takes the text out of mReport and releases the stream before anything can throw. The file comes
// before the row, so a file that cannot be opened fails the statement with no row made.
void Node_Diagnose::WriteResult() {
    String const text = mReport ? String_Of(*mReport) : String();
    mReport = nullptr;
    if (!mReportPath.empty()) {
        // Binary mode keeps the line ends as the report has them, and trunc drops the content of
        // an earlier report.
        std::ofstream file(mReportPath, std::ios::binary | std::ios::trunc);
        if (!file) throw xOSFileError(0x59506, String::fromUtf8(mReportPath), String("write"));
        std::string const bytes = text.toUtf8();
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) throw xOSFileError(0x59506, String::fromUtf8(mReportPath), String("write"));
    }
    // The column has to exist before the row begins, and the cell is filled between BeginRow and
    // EndRow.
    I_Value* cell = AddTextColumn("fld_Text", 128);
    BeginRow();
    cell->put_String(text);
    EndRow();
}

// ---- DIAGNOSE DATABASE

smart_ptr<I_Node> Node_DiagnoseDatabase::Clone() { return smart_ptr<I_Node>(new Node_DiagnoseDatabase(*this)); }

void Node_DiagnoseDatabase::DoDump(I_OStream& stream) { print(stream, "Diagnose_Database"); }

void Node_DiagnoseDatabase::DoPreprocessSql(SqlEnvironment& env) { PreprocessSqlCommon(env); }

void Node_DiagnoseDatabase::CreateResult(SqlEnvironment& env, Node_Explain* explain) {
    I_Database* db = BaseOf(env);
    mReport = smart_ptr<I_OStream>(new String_Stream);
    StExplainStep step(explain, "Database", db->get_Name(), "Diagnose");
    // Only a Database_imp can add its inner steps to the explain node; for another kind the step
    // above stands alone. Neither call's outcome is tested, so findings reach the user through the
    // report text.
    if (auto* imp = dynamic_cast<Database_imp*>(db))
        imp->DiagnoseWithExplain(mReport, mLevel, explain);
    else
        db->Diagnose(mReport, mLevel);
    step.Done();
    WriteResult();
}

// ---- DIAGNOSE TABLE

Node_DiagnoseTable::Node_DiagnoseTable(std::vector<String> tables, EVerboseLevel level, String folder)
    : Node_Diagnose(level, std::move(folder)), mTables(std::move(tables)) {}

smart_ptr<I_Node> Node_DiagnoseTable::Clone() { return smart_ptr<I_Node>(new Node_DiagnoseTable(*this)); }

void Node_DiagnoseTable::DoDump(I_OStream& stream) {
    print(stream, "DiagnoseTable");
    stream.IndentRight();
    for (String const& name : mTables) print(stream, name);
    stream.IndentLeft();
}

void Node_DiagnoseTable::DoPreprocessSql(SqlEnvironment& env) {
    PreprocessSqlCommon(env);
    I_Database* db = BaseOf(env);
    // Warnings are muted for the lookups, as a missing table is reported by the exception below.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    for (String const& name : mTables)
        if (!db->get_Table(name)) throw xTableError(0x70503, name);
}

void Node_DiagnoseTable::CreateResult(SqlEnvironment& env, Node_Explain* explain) {
    I_Database* db = BaseOf(env);
    mReport = smart_ptr<I_OStream>(new String_Stream);
    // A table named twice is diagnosed twice, and the texts follow each other in the one report.
    for (String const& name : mTables) {
        smart_ptr<I_TableEx> table;
        {
            // The inner scope ends the muting before the diagnosis, which runs under the normal
            // warnings mode.
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            table = db->get_Table(name);
        }
        // Dropped since the statement was prepared.
        if (!table) throw xTableError(0x70503, name);
        StExplainStep step(explain, "Table", name, "Diagnose");
        DiagnoseTable(*table, mReport, mLevel, explain);
        step.Done();
    }
    WriteResult();
}

// ---- DIAGNOSE FIELD

Node_DiagnoseField::Node_DiagnoseField(std::vector<std::pair<String, String>> fields, EVerboseLevel level,
                                       String folder)
    : Node_Diagnose(level, std::move(folder)), mFields(std::move(fields)) {}

smart_ptr<I_Node> Node_DiagnoseField::Clone() { return smart_ptr<I_Node>(new Node_DiagnoseField(*this)); }

void Node_DiagnoseField::DoDump(I_OStream& stream) {
    print(stream, "DiagnoseField");
    stream.IndentRight();
    // The appending works on a copy of the table name, since the pair is const; table Person and
    // field Name print as Person.Name.
    for (auto const& [table, field] : mFields) print(stream, String(table) << "." << field);
    stream.IndentLeft();
}

namespace {

// Shared by preparation and run, so both give the same errors: 0x70503 for the table, 0x8050B for
// the field.
I_FieldEx* FindField(I_Database& db, String const& tableName, String const& fieldName) {
    smart_ptr<I_TableEx> table;
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        table = db.get_Table(tableName);
    }
    if (!table) throw xTableError(0x70503, tableName);
    I_FieldEx* field = table->get_Field(fieldName);
    if (!field) throw xFieldError(0x8050B, fieldName);
    return field;
}

}  // namespace

void Node_DiagnoseField::DoPreprocessSql(SqlEnvironment& env) {
    PreprocessSqlCommon(env);
    I_Database* db = BaseOf(env);
    for (auto const& [table, field] : mFields) FindField(*db, table, field);
}

void Node_DiagnoseField::CreateResult(SqlEnvironment& env, Node_Explain* explain) {
    I_Database* db = BaseOf(env);
    mReport = smart_ptr<I_OStream>(new String_Stream);
    for (auto const& [table, name] : mFields) {
        I_FieldEx* field = FindField(*db, table, name);
        StExplainStep step(explain, "Field", field->get_Name(), "Diagnose");
        field->DiagnoseWithExplain(mReport, mLevel, explain);
        step.Done();
    }
    WriteResult();
}

// ---- DIAGNOSE LINK

Node_DiagnoseLink::Node_DiagnoseLink(std::vector<String> links, EVerboseLevel level, String folder)
    : Node_Diagnose(level, std::move(folder)), mLinks(std::move(links)) {}

smart_ptr<I_Node> Node_DiagnoseLink::Clone() { return smart_ptr<I_Node>(new Node_DiagnoseLink(*this)); }

void Node_DiagnoseLink::DoDump(I_OStream& stream) {
    print(stream, "DiagnoseLink");
    stream.IndentRight();
    for (String const& name : mLinks) print(stream, name);
    stream.IndentLeft();
}

void Node_DiagnoseLink::DoPreprocessSql(SqlEnvironment& env) {
    PreprocessSqlCommon(env);
    I_Database* db = BaseOf(env);
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    for (String const& name : mLinks)
        if (!db->get_Link(name)) throw xLinkError(0x81502, name);
}

void Node_DiagnoseLink::CreateResult(SqlEnvironment& env, Node_Explain* explain) {
    I_Database* db = BaseOf(env);
    mReport = smart_ptr<I_OStream>(new String_Stream);
    for (String const& name : mLinks) {
        smart_ptr<I_Link> link;
        {
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            link = db->get_Link(name);
        }
        if (!link) throw xLinkError(0x81502, name);
        StExplainStep step(explain, "Link", name, "Diagnose");
        // A link's Diagnose takes no explain node, so the step around it is all that is added
        // here.
        link->Diagnose(mReport, mLevel);
        step.Done();
    }
    WriteResult();
}

// ---- factories

smart_ptr<Node_Diagnose> make_diagnose(EVerboseLevel level, String const& folder) {
    return smart_ptr<Node_Diagnose>(new Node_DiagnoseDatabase(level, folder));
}

smart_ptr<Node_Diagnose> make_diagnose(std::vector<String> const& tables, EVerboseLevel level, String const& folder) {
    return smart_ptr<Node_Diagnose>(new Node_DiagnoseTable(tables, level, folder));
}

smart_ptr<Node_Diagnose> make_diagnose(std::vector<std::pair<String, String>> const& fields, EVerboseLevel level,
                                       String const& folder) {
    return smart_ptr<Node_Diagnose>(new Node_DiagnoseField(fields, level, folder));
}

// Has its own name because links come as the same vector of strings as tables, and an overload
// could not tell them apart.
smart_ptr<Node_Diagnose> make_diagnose_links(std::vector<String> const& links, EVerboseLevel level,
                                             String const& folder) {
    return smart_ptr<Node_Diagnose>(new Node_DiagnoseLink(links, level, folder));
}

}  // namespace orx::zsql
