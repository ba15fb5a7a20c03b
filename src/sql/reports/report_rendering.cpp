#include "sql/reports/report_rendering.h"

#include <string>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "sql/admin/node_server_admin.h"
#include "sql/cursor.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/reports/project_manager.h"
#include "sql/sql_environment.h"
#include "zshared/strings/base64.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"
#include "zshared/values/storage_type.h"

namespace orx::zsql {

namespace {

// Rendered data above this many bytes are kept in a table on disk.
constexpr std::uint32_t kLargestReportInMemory = 0xA00000;

std::int32_t PageOf(smart_ptr<I_ENode> const& page) { return page ? page->long_val(0) : 0; }

// The rendered buffer, released by the report that owns it once stored (or
// when storing it fails).
class RenderedData {
public:
    RenderedData(I_ZReport& report, EZReportFormat format, std::int32_t first, std::int32_t last) : mReport(report) {
        std::uint32_t output = 0;
        switch (format) {
            case kReportHtml: output = kReportOutputHtml; break;
            case kReportPdf: output = kReportOutputPdf; break;
            case kReportJpg: output = kReportOutputJpg; break;
        }
        if (output) report.RenderReport(&mData, &mSize, output, first, last);
        if (!mData) mSize = 0;
    }
    ~RenderedData() {
        if (mData) mReport.FreeReportData(mData);
    }
    RenderedData(RenderedData const&) = delete;
    RenderedData& operator=(RenderedData const&) = delete;

    std::uint8_t const* get_Data() const { return mData; }
    std::uint32_t get_Size() const { return mSize; }

private:
    I_ZReport& mReport;
    std::uint8_t* mData = nullptr;
    std::uint32_t mSize = 0;
};

smart_ptr<I_PropertyContainer> SegmentOf256() {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_SegmentSize(256));
    return smart_ptr<I_PropertyContainer>(props.get());
}

// Drops a result table no cursor took.
void DropUnowned(I_Database& db, smart_ptr<I_TableEx> table) {
    try {
        if (db.get_IsOpen()) db.DropTable(table);
    } catch (xException const&) {
        // The error that stopped the statement is the one to report.
    }
}

}  // namespace

smart_ptr<I_ZProject> PreprocessSqlForReports(String const& projectName, EZReportFormat format) {
    if (!LoadZProjectDll()) throw xFeatureError(0xA000, "ZReport is not available");
    if (format >= 3) throw xFeatureError(0xA000, "Report format is not available");
    if (I_ClientHandler* handler = GetCurrentClientHandler()) {
        if (!handler->IsProjectOpen(projectName)) {
            // The name becomes a file of the server's: it must not climb out
            // of the server's folder.
            CheckServerName(projectName, "REPORT");
            String file = projectName;
            file << ".zsp";
            handler->OpenProjectFile(file);
        }
    }
    smart_ptr<I_ZProject> project = ProjectManager::get_ProjectManager().get_Project(projectName);
    if (!project) throw xReportError(0x95507, projectName);
    return project;
}

void ExecuteSqlForReports(SqlEnvironment& env, Node_Explain* explain, smart_ptr<I_ZReport> report,
                          String const& projectName, String const& reportName, EZReportFormat format,
                          smart_ptr<I_ENode> const& firstPage, smart_ptr<I_ENode> const& lastPage,
                          bool encodeBase64) {
    if (!report) throw xReportError(0x95501, reportName, projectName);
    std::int32_t const first = PageOf(firstPage);
    std::int32_t const last = PageOf(lastPage);
    RenderedData rendered(*report, format, first, last);

    I_DatabaseEx* dbEx = env.get_Database();
    auto* db = dbEx ? static_cast<I_Database*>(dbEx->QueryInterface(I_Database::kIID)) : nullptr;
    if (!db) throw xDBError(0x51504, String());
    EStorageType const storage = rendered.get_Size() <= kLargestReportInMemory ? kStorage_RAM : kStorage_Disk;
    smart_ptr<I_TableEx> table = db->CreateTable(String(), kTableKindInternalTemporary, storage);
    try {
        bool const asText = encodeBase64 || format == kReportHtml;
        smart_ptr<I_FieldEx> field = table->CreateField(String("Report_Result"), asText ? kTypeText : kTypeBLOB,
                                                        kFieldNullable, SegmentOf256());
        table->SetBlank(kValueAccessNew);
        if (rendered.get_Size() != 0) {
            auto const* bytes = rendered.get_Data();
            if (encodeBase64) {
                smart_ptr<I_Value> value = field->get_Value(kValueAccessNew);
                value->put_String(String::fromUtf8(DataToBase64(bytes, rendered.get_Size())));
            } else if (asText) {
                smart_ptr<I_Value> value = field->get_Value(kValueAccessNew);
                value->put_String(String::fromUtf8(
                    std::string(reinterpret_cast<char const*>(bytes), rendered.get_Size())));
            } else {
                auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kIID));
                if (!blob) throw xInternalError(0x99000, "report BLOB column without its face");
                blob->WriteData(reinterpret_cast<char const*>(bytes), rendered.get_Size());
            }
        }
        table->AddRecord();
        auto* cursor = new Cursor(env.get_SqlDatabase(), table, env.mCursorLocation, env.mLockType,
                                  env.mCursorDirection, env.mText, explain);
        env.mCursor = smart_ptr<I_Cursor>(cursor);
        cursor->put_OwnsTable(table);
    } catch (...) {
        DropUnowned(*db, table);
        throw;
    }
}

String ReportQueryText(String const& statement) {
    std::string const text = statement.toUtf8();
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    std::uint32_t afterLast = 0;  // just after the token before the current one
    bool lastWasFor = false;
    std::uint32_t afterBeforeFor = 0;
    for (;;) {
        antlr::RefToken t = lexer.nextToken();
        if (t->getType() == tok::EOF_) break;
        ZToken const* z = AsZToken(t);
        if (!z) break;
        if (lastWasFor && t->getType() == tok::LITERAL_report) {
            if (afterBeforeFor > 1) return String(statement.c_str(), static_cast<int>(afterBeforeFor - 1));
            return String();
        }
        lastWasFor = t->getType() == tok::LITERAL_for;
        afterBeforeFor = afterLast;
        afterLast = z->getAfterLastChar();
    }
    return String();
}

}  // namespace orx::zsql
