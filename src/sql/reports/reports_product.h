// The reports product: a separate component that renders reports of report
// projects. The system ships none; a host that has one installs it here
// (InstallReportsProduct), much as a host server puts its client handler
// into the client context. REPORT and SELECT ... FOR REPORT reach it only
// through these interfaces: a project by name, a report made from a project
// over a cursor or over two texts, and a buffer of rendered bytes the report
// owns until it is released.
#pragma once

#include <cstdint>

#include "expressions/environment.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/system/i_unknown.h"

namespace orx::zsql {

class I_Cursor;

// The output kinds a report renders to.
enum EZReportOutput : std::uint32_t { kReportOutputPdf = 3, kReportOutputHtml = 4, kReportOutputJpg = 101 };

class I_ZReport : public I_Unknown {
public:
    // Renders the pages (0 when not given) in the output kind into a buffer
    // the report owns: its address and its size in bytes, 0 for nothing.
    virtual void RenderReport(std::uint8_t** data, std::uint32_t* size, std::uint32_t output, std::int32_t firstPage,
                              std::int32_t lastPage) = 0;
    // Releases a buffer RenderReport gave.
    virtual void FreeReportData(std::uint8_t* data) = 0;
};

class I_ZProject : public I_Unknown {
public:
    // The named report over a data source and a query given as texts, with
    // the statement's bound values (may be empty); null when the project
    // has no such report.
    virtual smart_ptr<I_ZReport> CreateReport(String const& report, String const* dataSource, String const* query,
                                              Environment::ValueList const* values) = 0;
    // The named report over a result cursor (its get_Query is the query's
    // text); null when the project has no such report.
    virtual smart_ptr<I_ZReport> MakeReportForCursor(String const& report, smart_ptr<I_Cursor> cursor) = 0;
};

// The product itself, as a host installs it: its projects by name.
class I_ZReportsProduct : public I_Unknown {
public:
    // The project of that name (as the host names it), or null.
    virtual smart_ptr<I_ZProject> get_Project(String const& name) = 0;
    // Lets the projects go (only the temporary ones when told).
    virtual void DestroyProjects(bool /*onlyTemporary*/) {}
};

// Installs a product for the whole process (null takes it away again); the
// project manager (sql/reports/project_manager.h) reaches it.
void InstallReportsProduct(smart_ptr<I_ZReportsProduct> product);

}  // namespace orx::zsql

namespace orx {

// Whether the reports product is there to use.
bool LoadZProjectDll();

}  // namespace orx
