/*
 * Turns the numeric codes of storage, table and link settings into the words shown to users. Each
 * function is a plain mapping without state, and an unlisted code yields a fallback instead of an
 * error.
 */
#include "sql/properties/property_texts.h"

#include "database/i_database.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "storage/tables/i_table_storage.h"

namespace orx::zsql {

// The return after the switch serves both kStorage_Default and a value outside the listed ones.
String StorageType2String(EStorageType type) {
    switch (type) {
        case kStorage_Disk: return String("Disk");
        case kStorage_RAM: return String("RAM");
        case kStorage_Default: break;
    }
    return String("Default");
}

// An unlisted kind reads "Default", so the word alone does not prove which number was stored.
String TableKind2String(std::uint32_t kind) {
    switch (kind) {
        case kTableKind_System: return String("System");
        case kTableKind_Indirect: return String("Indirect");
        default: return String("Default");
    }
}

// An unlisted kind comes out as its decimal number, which keeps the value visible to the reader.
String LinkKind2String(std::uint32_t kind) {
    switch (kind) {
        case kLink_ObjectPtr: return String("ObjectPtr");
        case kLink_ObjectsPtr: return String("ObjectsPtr");
        case kLink_Binary: return String("Binary");
        case kLink_OnValues: return String("OnValues");
        case kLink_Binary2: return String("Binary2");
        default: return String() << static_cast<unsigned int>(kind);
    }
}

// Only kLinkSide_One gives "1"; every other value counts as "Many".
String LinkType2String(std::uint16_t type) { return String(type == kLinkSide_One ? "1" : "Many"); }

String OnDelete2String(std::uint32_t rule) {
    switch (rule) {
        case kOnDelete_SetNull: return String("SetNull");
        case kOnDelete_Cascade: return String("Cascade");
        case kOnDelete_Restrict: return String("Restrict");
        case kOnDelete_SetDefault: return String("SetDefault");
        default: return String() << static_cast<unsigned int>(rule);
    }
}

// Same words as for deletion, but matched against the separate kOnUpdate constants; do not merge
// the two on the assumption that their numbers agree. An unlisted rule again prints as its number.
String OnUpdate2String(std::uint32_t rule) {
    switch (rule) {
        case kOnUpdate_SetNull: return String("SetNull");
        case kOnUpdate_Cascade: return String("Cascade");
        case kOnUpdate_Restrict: return String("Restrict");
        case kOnUpdate_SetDefault: return String("SetDefault");
        default: return String() << static_cast<unsigned int>(rule);
    }
}

}  // namespace orx::zsql
