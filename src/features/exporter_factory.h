// The registries of exporters and importers by format number (0 delimited
// text; 1 fixed-width text and 2 DBF are registered but make nothing).
// Start-up fills them, shutdown empties them; they are read without a lock.
#pragma once

#include <cstdint>
#include <map>

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Exporter;
class I_Importer;
class I_TableEx;
class I_FileIterator;
class I_Location;
class I_PropertyContainer;

// A maker answers a new object whose reference count is still 0, or none.
using ExporterMaker = I_Exporter* (*)(smart_ptr<I_TableEx> const& table,
                                      smart_ptr<I_FileIterator> const& iterator,
                                      smart_ptr<I_PropertyContainer const> const& properties);
using ImporterMaker = I_Importer* (*)(smart_ptr<I_TableEx> const& table, smart_ptr<I_Location> const& location,
                                      smart_ptr<I_PropertyContainer const> const& properties);

extern std::map<std::uint32_t, ExporterMaker> gExporterFactory;
extern std::map<std::uint32_t, ImporterMaker> gImporterFactory;

// False, changing nothing, when the format is registered already.
bool RegisterExporter(std::uint32_t format, ExporterMaker maker);
bool RegisterImporter(std::uint32_t format, ImporterMaker maker);
// What the format's maker makes; none for a format without one.
smart_ptr<I_Exporter> CreateExporter(std::uint32_t format, smart_ptr<I_TableEx> const& table,
                                     smart_ptr<I_FileIterator> const& iterator,
                                     smart_ptr<I_PropertyContainer const> const& properties);
smart_ptr<I_Importer> CreateImporter(std::uint32_t format, smart_ptr<I_TableEx> const& table,
                                     smart_ptr<I_Location> const& location,
                                     smart_ptr<I_PropertyContainer const> const& properties);

// Formats 0, 1 and 2, in that order.
void RegisterStandardExporters();
void RegisterStandardImporters();

}  // namespace orx
