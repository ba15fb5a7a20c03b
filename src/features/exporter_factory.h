// The registries of exporters and importers by format number (0 text,
// 1 fixed-width text, 2 DBF). Start-up fills them, shutdown empties them.
#pragma once

#include <cstdint>
#include <map>

#include "zshared/smart_ptr.h"

namespace orx {

class I_Exporter;
class I_Importer;
class I_Table;
class I_FileIterator;
class I_PropertyContainer;

// A maker answers a new object whose reference count is still 0, or none.
using ExporterMaker = I_Exporter* (*)(smart_ptr<I_Table> const& table,
                                      smart_ptr<I_FileIterator> const& iterator,
                                      smart_ptr<I_PropertyContainer const> const& properties);
using ImporterMaker = I_Importer* (*)(smart_ptr<I_Table> const& table,
                                      smart_ptr<I_FileIterator> const& iterator,
                                      smart_ptr<I_PropertyContainer const> const& properties);

extern std::map<std::uint32_t, ExporterMaker> gExporterFactory;
extern std::map<std::uint32_t, ImporterMaker> gImporterFactory;

// Register the formats that this build provides.
void RegisterStandardExporters();
void RegisterStandardImporters();

}  // namespace orx
