// The dump operations of the kernel database. Its own kind is the XML dump,
// which this build does not write or read yet: every kind is refused with a
// coded error before a file is touched. The SQL database adds the SQL dump.
#include "database/database_imp.h"
#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

[[noreturn]] void RefuseDumpKind(std::uint8_t kind) {
    throw xFeatureError(0xA000, kind == kDumpKindXml ? "XML dump" : "This dump kind");
}

}  // namespace

void Database_imp::Dump(smart_ptr<I_Location>, std::uint8_t kind, EDumpData, bool, OS_Type, char const*) {
    RefuseDumpKind(kind);
}

void Database_imp::DumpTable(smart_ptr<I_TableEx>, smart_ptr<I_Location>, std::uint8_t kind, EDumpData, bool,
                             OS_Type, char const*) {
    RefuseDumpKind(kind);
}

void Database_imp::LoadDump(smart_ptr<I_Location>, smart_ptr<I_Location>, std::uint8_t kind, char const*) {
    RefuseDumpKind(kind);
}

void Database_imp::LoadDumpTable(smart_ptr<I_TableEx>, smart_ptr<I_Location>, std::uint8_t kind, char const*) {
    RefuseDumpKind(kind);
}

}  // namespace orx
