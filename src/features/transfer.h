// The export and import of a table's records by format number: the entry
// points a host calls. The tasks that drive an exporter or an importer over
// a table are in features/transfer_tasks.h.
#pragma once

#include <cstdint>

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Location;
class I_PropertyContainer;
class I_TableEx;

// The number of records written; no table: internal error 0x99513; a format
// without an exporter: xFeatureError 0xA501 with the format's number.
std::uint32_t Export(std::uint32_t format, smart_ptr<I_TableEx> table, smart_ptr<I_Location> location,
                     smart_ptr<I_PropertyContainer const> properties);
// The number of records added; the same errors.
std::uint32_t Import(std::uint32_t format, smart_ptr<I_TableEx> table, smart_ptr<I_Location> location,
                     smart_ptr<I_PropertyContainer const> properties);
// The number of columns of the file's first line, stored through `columns`.
void ImportAnalyse(std::uint32_t format, smart_ptr<I_Location> location,
                   smart_ptr<I_PropertyContainer const> properties, std::uint32_t* columns);

}  // namespace orx
