// Exporter and importer registries.
#include "features/exporter_factory.h"

#include "features/exporter_text.h"
#include "features/i_exporter.h"
#include "features/i_importer.h"
#include "features/importer_text.h"

namespace orx {

std::map<std::uint32_t, ExporterMaker> gExporterFactory;
std::map<std::uint32_t, ImporterMaker> gImporterFactory;

// Fixed-width text and DBF have a number but no writer or reader.
I_Exporter* CreateFixedTextExporter(smart_ptr<I_TableEx> const&, smart_ptr<I_FileIterator> const&,
                                    smart_ptr<I_PropertyContainer const> const&) {
    return nullptr;
}
I_Exporter* CreateDBFExporter(smart_ptr<I_TableEx> const&, smart_ptr<I_FileIterator> const&,
                              smart_ptr<I_PropertyContainer const> const&) {
    return nullptr;
}
I_Importer* CreateFixedTextImporter(smart_ptr<I_TableEx> const&, smart_ptr<I_Location> const&,
                                    smart_ptr<I_PropertyContainer const> const&) {
    return nullptr;
}
I_Importer* CreateDBFImporter(smart_ptr<I_TableEx> const&, smart_ptr<I_Location> const&,
                              smart_ptr<I_PropertyContainer const> const&) {
    return nullptr;
}

bool RegisterExporter(std::uint32_t format, ExporterMaker maker) {
    return gExporterFactory.emplace(format, maker).second;
}

bool RegisterImporter(std::uint32_t format, ImporterMaker maker) {
    return gImporterFactory.emplace(format, maker).second;
}

smart_ptr<I_Exporter> CreateExporter(std::uint32_t format, smart_ptr<I_TableEx> const& table,
                                     smart_ptr<I_FileIterator> const& iterator,
                                     smart_ptr<I_PropertyContainer const> const& properties) {
    auto it = gExporterFactory.find(format);
    return it == gExporterFactory.end() ? nullptr : smart_ptr<I_Exporter>(it->second(table, iterator, properties));
}

smart_ptr<I_Importer> CreateImporter(std::uint32_t format, smart_ptr<I_TableEx> const& table,
                                     smart_ptr<I_Location> const& location,
                                     smart_ptr<I_PropertyContainer const> const& properties) {
    auto it = gImporterFactory.find(format);
    return it == gImporterFactory.end() ? nullptr : smart_ptr<I_Importer>(it->second(table, location, properties));
}

void RegisterStandardExporters() {
    RegisterExporter(0, &CreateTextExporter);
    RegisterExporter(1, &CreateFixedTextExporter);
    RegisterExporter(2, &CreateDBFExporter);
}

void RegisterStandardImporters() {
    RegisterImporter(0, &CreateTextImporter);
    RegisterImporter(1, &CreateFixedTextImporter);
    RegisterImporter(2, &CreateDBFImporter);
}

}  // namespace orx
