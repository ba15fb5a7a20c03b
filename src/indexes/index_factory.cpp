/*
 * Picks the index class for a kind number or a compound key, constructs it and hands it back as an
 * I_Index. A list of fields can first be turned into a compound key, and the shape of that key
 * then decides between a variable-length and a fixed-size index. A static object at the end
 * registers CreateIndex with the storage level, so field storages reach it through a function
 * pointer. No state is kept here between calls.
 */
#include "indexes/index_factory.h"

#include "indexes/kinds/index_byte.h"
#include "indexes/kinds/index_compound.h"
#include "indexes/kinds/index_hash.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_not_unique_with_order.h"
#include "indexes/kinds/index_string.h"
#include "indexes/kinds/index_unique.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/index_maker.h"

namespace orx {

smart_ptr<I_Index> CreateIndex(std::uint32_t kind, smart_ptr<I_FieldEx> field, smart_ptr<I_Value const> value,
                               smart_ptr<I_File> file, int id, String const& name, smart_ptr<I_IndexStyle> style,
                               I_Converter* converter) {
    // The index clones the key value and never changes the one it is given.
    smart_ptr<I_Value> key(const_cast<I_Value*>(value.get()));
    // Kinds that break out of the switch get the field afterwards through put_FieldEx; the hash
    // and string kinds take it in their creating call and return at once. A new kind must do one
    // or the other, or nothing here gives it the field.
    smart_ptr<I_Index> made;
    switch (kind) {
        case kIndexKindUnique:
            made = CreateIndex_Unique(key, std::move(file), id, name);
            break;
        case kIndexKindNotUnique:
            made = CreateIndex_NotUnique(key, std::move(file), id, name);
            break;
        case kIndexKindWithOrder:
            made = CreateIndex_NotUnique_WithOrder(key, std::move(file), id, name);
            break;
        case kIndexKindByte:
            made = CreateIndex_Byte(key, std::move(file), id, name);
            break;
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
    // The cast gives null for an index not derived from Index_Imp, which is then returned without
    // the field.
    if (auto* imp = dynamic_cast<Index_Imp*>(made.get())) imp->put_FieldEx(field.get());
    return made;
}

smart_ptr<I_Index> CreateCompoundIndex(bool unique, smart_ptr<I_ValueCompound> key,
                                       smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields, smart_ptr<I_File> file, int id,
                                       String const& name, I_Converter* /*converter*/) {
    // A null key and one that offers no I_Value both end in the error below, before the file or
    // the fields are moved.
    smart_ptr<I_Value> value(key ? static_cast<I_Value*>(key->QueryInterface(IID_I_Value)) : nullptr);
    if (!value) throw xIndexError(0x83500, "a compound index needs a compound key");
    if (key->get_IsVariableLength())
        return CreateIndex_Compound(value, std::move(fields), std::move(file), id, name, unique);
    if (unique) return new Index_UniqueWithFields(value, std::move(fields), std::move(file), id, name);
    return new Index_WithFields<Index_NotUnique>(value, std::move(fields), std::move(file), id, name);
}

smart_ptr<I_Index> CreateCompoundIndex(bool unique, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields,
                                       smart_ptr<I_File> file, int id, String const& name, I_Converter* converter) {
    // The key comes first because its parts are cloned from the fields, which the next call moves
    // away.
    smart_ptr<I_ValueCompound> key = CreateValueCompound(fields);
    return CreateCompoundIndex(unique, key, std::move(fields), std::move(file), id, name, converter);
}

smart_ptr<I_ValueCompound> CreateValueCompound(smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields) {
    // A null list counts as empty and leads to a compound of no parts.
    std::uint32_t count = fields ? fields->get_Count() : 0;
    smart_ptr<ValueParts> parts = new ValueParts(count, kOwnItems);
    for (std::uint32_t i = 1; i <= count; ++i) {
        I_FieldEx* field = fields->get_ItemAt(i);
        smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
        // A null field fails like a field without a value: skipping it would shift the later parts
        // away from their fields.
        if (!value) throw xIndexError(0x83500, "a compound key needs a value of every field");
        parts->AddItem(value->Clone(false));
    }
    // This is the overload that takes ValueParts, so the call does not recurse.
    smart_ptr<I_Value> compound = CreateValueCompound(parts);
    return smart_ptr<I_ValueCompound>(static_cast<I_ValueCompound*>(compound->QueryInterface(IID_I_ValueCompound)));
}

namespace {

// Field storages make their indexes through the storage-level hook; it is
// set when the library is loaded, before any storage exists.
struct IndexMakerRegistration {
    // The object exists for this side effect alone: nothing here reads it, yet without it
    // CreateIndex would not be registered.
    IndexMakerRegistration() { put_IndexMaker(&CreateIndex); }
} gIndexMakerRegistration;

}  // namespace

}  // namespace orx
