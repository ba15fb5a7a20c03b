#include "indexes/index_factory.h"

#include "indexes/index_byte.h"
#include "indexes/index_hash.h"
#include "indexes/index_not_unique.h"
#include "indexes/index_string.h"
#include "indexes/index_unique.h"
#include "storage/index_maker.h"

namespace orx {

smart_ptr<I_Index> CreateIndex(std::uint32_t kind, smart_ptr<I_FieldEx> field, smart_ptr<I_Value const> value,
                               smart_ptr<I_File> file, int id, String const& name, smart_ptr<I_IndexStyle> style,
                               I_Converter* converter) {
    // The index clones the key value and never changes the one it is given.
    smart_ptr<I_Value> key(const_cast<I_Value*>(value.get()));
    switch (kind) {
        case kIndexKindUnique:
            return CreateIndex_Unique(key, std::move(file), id, name);
        case kIndexKindNotUnique:
            return CreateIndex_NotUnique(key, std::move(file), id, name);
        case kIndexKindByte:
            return CreateIndex_Byte(key, std::move(file), id, name);
        case kIndexKindHash:
        case kIndexKindHashUnique:
            return CreateIndex_Hash(key, field.get(), std::move(file), id, name, kind == kIndexKindHashUnique);
        case kIndexKindString:
        case kIndexKindStringUnique:
            return CreateIndex_NotUnique_String(key, field.get(), std::move(file), id, name, style.get(),
                                                kind == kIndexKindStringUnique, converter);
        default:
            return nullptr;
    }
}

namespace {

// Field storages make their indexes through the storage-level hook; it is
// set when the library is loaded, before any storage exists.
struct IndexMakerRegistration {
    IndexMakerRegistration() { put_IndexMaker(&CreateIndex); }
} gIndexMakerRegistration;

}  // namespace

}  // namespace orx
