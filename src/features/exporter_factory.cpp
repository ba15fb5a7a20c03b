// Exporter and importer registries.
#include "features/exporter_factory.h"

namespace orx {

std::map<std::uint32_t, ExporterMaker> gExporterFactory;
std::map<std::uint32_t, ImporterMaker> gImporterFactory;

// The exporters and importers are not part of this build yet; an empty
// registry answers "unknown format" rather than pretending to know one.
void RegisterStandardExporters() {}
void RegisterStandardImporters() {}

}  // namespace orx
