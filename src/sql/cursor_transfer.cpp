// The cursor's import and export: the cursor is the table, so an import
// adds its records through the cursor's own read-only and lock rules.
#include "database/import_result.h"
#include "fields/i_field_ex.h"
#include "zshared/streams/i_location.h"
#include "kernel/logs/logs.h"
#include "sql/cursor.h"
#include "sql/feature_hooks.h"
#include "zshared/system/property_container.h"

namespace orx::zsql {

// Both start null. Import and Export reach the transfer code through these pointers, handing them
// to FeatureHook with the name of the operation, so they have to be set before either can do its
// work.
TransferTableFn pExportTable = nullptr;
TransferTableFn pImportTable = nullptr;

namespace {

// The caller's options with the record limit added; the caller's
// container is left as it was.
smart_ptr<I_PropertyContainer const> WithLimit(smart_ptr<I_PropertyContainer const> const& given,
                                               std::uint32_t maxRecords) {
    // The new container shares the caller's property objects but leaves out a MaxRecordsToImport
    // of the caller's, so that the limit is there once: given 10 in the options and 5 in
    // maxRecords, the import sees just 5. Positions count from 1.
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    if (given)
        for (std::uint32_t i = 1; i <= given->get_Count(); ++i)
            if (smart_ptr<I_Property> p = given->get_PropertyAt(i); p && p->get_Name() != String("MaxRecordsToImport"))
                props->Add(p);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("MaxRecordsToImport"), static_cast<long long>(maxRecords))));
    return smart_ptr<I_PropertyContainer const>(props.get());
}

}  // namespace

std::uint32_t Cursor::Import(std::uint32_t format, smart_ptr<I_Location> location,
                             smart_ptr<I_PropertyContainer const> properties, std::uint32_t maxRecords) {
    return FeatureHook(pImportTable, "Import")(format, smart_ptr<I_TableEx>(this), std::move(location),
                                             WithLimit(properties, maxRecords));
}

smart_ptr<ImportResult> Cursor::Import(std::uint16_t flags, std::uint32_t format, smart_ptr<I_Location> location,
                                       smart_ptr<I_PropertyContainer const> properties, std::uint32_t maxRecords) {
    smart_ptr<ImportResult> result(new ImportResult(flags));
    // The cursor reports into the result's own warnings and outputs while the import runs.
    InitQueryOptions(result->get_Warnings(), nullptr, result->get_Outputs());
    try {
        // Without flags in front, this picks the overload above, which does the import and gives
        // back a count.
        result->put_AsULong(Import(format, std::move(location), std::move(properties), maxRecords));
    } catch (...) {
        // Both ways out reset the options, so that the cursor does not go on reporting into a
        // result that belongs to the caller or, here, goes away with the exception. They become
        // null, not what they were before the call.
        InitQueryOptions(nullptr, nullptr, nullptr);
        throw;
    }
    InitQueryOptions(nullptr, nullptr, nullptr);
    return result;
}

std::uint32_t Cursor::Export(std::uint32_t format, smart_ptr<I_Location> location,
                             smart_ptr<I_PropertyContainer const> properties) {
    return FeatureHook(pExportTable, "Export")(format, smart_ptr<I_TableEx>(this), std::move(location),
                                             std::move(properties));
}

}  // namespace orx::zsql
