// A reports product for the tests: its projects know the reports they are
// given, a report renders a known text made of what it was made from (the
// texts, or the query text and the rows of the cursor), and the product
// keeps every call as a line of text.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sql/i_cursor.h"
#include "sql/reports/reports_product.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {

struct ReportLog {
    std::vector<std::string> calls;
    // The rows the last report over a cursor read, and that cursor's query text.
    Rows rows;
    std::string query;
    int buffersOut = 0;  // rendered buffers not released yet
};

class TestReport : public I_ZReport {
    ORX_IMPLEMENT_REFCOUNT
public:
    TestReport(ReportLog& log, std::string made) : mLog(log), mMade(std::move(made)) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }

    // The rendering of a kind: "<kind> pages f-l\n" and what the report was
    // made from; a report made from "" renders nothing; one made from
    // "size N" renders N bytes.
    static std::string Rendering(std::uint32_t output, std::int32_t first, std::int32_t last, std::string const& made) {
        if (made.empty()) return {};
        if (made.rfind("size ", 0) == 0) return std::string(std::stoul(made.substr(5)), 'x');
        std::string const kind = output == kReportOutputPdf ? "PDF" : output == kReportOutputHtml ? "HTML" : "JPG";
        std::string out = kind + " pages " + std::to_string(first) + "-" + std::to_string(last) + "\n" + made;
        // Bytes no text holds, for the binary kinds.
        if (output != kReportOutputHtml) out += std::string("\0\xFF\x80", 3);
        return out;
    }

    void RenderReport(std::uint8_t** data, std::uint32_t* size, std::uint32_t output, std::int32_t first,
                      std::int32_t last) override {
        mLog.calls.push_back("RenderReport " + std::to_string(output) + " " + std::to_string(first) + " " +
                             std::to_string(last));
        std::string const bytes = Rendering(output, first, last, mMade);
        *size = static_cast<std::uint32_t>(bytes.size());
        *data = nullptr;
        if (bytes.empty()) return;
        *data = new std::uint8_t[bytes.size()];
        std::memcpy(*data, bytes.data(), bytes.size());
        ++mLog.buffersOut;
    }
    void FreeReportData(std::uint8_t* data) override {
        mLog.calls.push_back("FreeReportData");
        delete[] data;
        --mLog.buffersOut;
    }

private:
    ReportLog& mLog;
    std::string mMade;
};

class TestProject : public I_ZProject {
    ORX_IMPLEMENT_REFCOUNT
public:
    TestProject(ReportLog& log, std::set<std::string> reports) : mLog(log), mReports(std::move(reports)) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }

    // Made from "ds|query|n values: v1,v2" (a report named "empty" from "",
    // one named "big..." from "size N" with N after "big").
    smart_ptr<I_ZReport> CreateReport(String const& report, String const* dataSource, String const* query,
                                      Environment::ValueList const* values) override {
        std::string const name = report.toUtf8();
        std::string made = (dataSource ? dataSource->toUtf8() : "?") + "|" + (query ? query->toUtf8() : "?") + "|" +
                           std::to_string(values ? values->get_Count() : 0) + " values";
        for (std::uint32_t i = 1; values && i <= values->get_Count(); ++i)
            made += (i == 1 ? ": " : ",") + Show(ValueCell(*values->get_ItemAt(i)));
        mLog.calls.push_back("CreateReport " + name + " " + made);
        return Made(name, made);
    }
    // Made from the cursor's query text and its rows, one a line.
    smart_ptr<I_ZReport> MakeReportForCursor(String const& report, smart_ptr<I_Cursor> cursor) override {
        std::string const name = report.toUtf8();
        mLog.query = cursor ? cursor->get_Query().toUtf8() : "(no cursor)";
        mLog.rows.clear();
        mLog.calls.push_back("MakeReportForCursor " + name + " " + mLog.query);
        std::string made = mLog.query;
        if (cursor)
            for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) {
                mLog.rows.push_back(CursorRow(*cursor));
                made += "\n" + Show(mLog.rows.back());
            }
        return Made(name, made);
    }

private:
    smart_ptr<I_ZReport> Made(std::string const& name, std::string made) {
        if (!mReports.count(name)) return nullptr;
        if (name == "empty") made.clear();
        if (name.rfind("big", 0) == 0) made = "size " + name.substr(3);
        return smart_ptr<I_ZReport>(new TestReport(mLog, std::move(made)));
    }
    ReportLog& mLog;
    std::set<std::string> mReports;
};

class TestReportsProduct : public I_ZReportsProduct {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit TestReportsProduct(ReportLog& log) : mLog(log) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }

    void AddProject(std::string const& name, std::set<std::string> reports) {
        mProjects[name] = smart_ptr<I_ZProject>(new TestProject(mLog, std::move(reports)));
    }
    smart_ptr<I_ZProject> get_Project(String const& name) override {
        mLog.calls.push_back("get_Project " + name.toUtf8());
        auto at = mProjects.find(name.toUtf8());
        return at == mProjects.end() ? nullptr : at->second;
    }

private:
    ReportLog& mLog;
    std::map<std::string, smart_ptr<I_ZProject>> mProjects;
};

// Installs a test product for the scope, and takes it away after.
class ReportsProductScope {
public:
    explicit ReportsProductScope(ReportLog& log) : mProduct(new TestReportsProduct(log)) {
        InstallReportsProduct(smart_ptr<I_ZReportsProduct>(mProduct.get()));
    }
    ~ReportsProductScope() { InstallReportsProduct(nullptr); }
    ReportsProductScope(ReportsProductScope const&) = delete;
    ReportsProductScope& operator=(ReportsProductScope const&) = delete;
    TestReportsProduct& operator*() const { return *mProduct; }
    TestReportsProduct* operator->() const { return mProduct.get(); }

private:
    smart_ptr<TestReportsProduct> mProduct;
};

}  // namespace orx::zsql::test
