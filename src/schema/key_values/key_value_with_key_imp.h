// KeyValue_WithKey_imp: a key-value store whose key is a compound value of
// several typed parts, as its key structure lists them. A unique compound
// index ("KeyValue_CompoundUniqueIndex") keeps the keys in part order, so
// the pairs whose key starts with given leading parts (a mask) are one run:
// they are read and deleted together. Keys are checked against a template
// built from the structure; text and binary parts must not be empty.
//
// The database's store with a structured key (kind 2) and the stores of
// tables, links and of the database over tables build on it.
#pragma once

#include <cstdint>
#include <vector>

#include "schema/key_values/key_value_on_index_imp.h"

namespace orx {

class KeyValue_WithKey_imp : public KeyValue_OnIndex_imp {
public:
    KeyValue_WithKey_imp(smart_ptr<I_DatabaseEx> const& database, std::int32_t id, String name, bool inMemory);

    EKeyValueKind get_Kind() const override { return kKeyValue_ForDatabase_WithKey; }
    smart_ptr<I_Value> MakeNewKeyByStructure() override;
    smart_ptr<I_Value> MakeNewKeyByStructureMaxAllocated() override;
    // The key of a text of exactly as many parts as the key has; else null.
    smart_ptr<I_Value> KeyFromString(String const& text) override;
    String KeyToString(smart_ptr<I_Value const> key) override;
    void InitWithKey(smart_ptr<KeyStructure> structure) override;

    // A null mask empties the store; others must pass CheckKeyPattern.
    std::uint32_t DeleteLike(smart_ptr<I_ValueCompound> mask) override;
    std::uint32_t DeleteLike(String const& mask) override;
    smart_ptr<KeyValueVariants> GetLike_Raw(smart_ptr<I_ValueCompound> mask) override;
    smart_ptr<KeyValueMatrix> GetLike_Matrix(String const& mask, std::uint32_t limit, std::uint32_t offset) override;

    void CheckKey(smart_ptr<I_Value const> const& key) override;
    void MakeNewIndexFile(smart_ptr<I_Volume> const& volume) override;
    bool KeyFitsIndex(I_Value const& key) const override;

    // Whether the key has the template's parts and their types.
    virtual bool CheckKeyStructure(smart_ptr<I_ValueCompound> const& key);
    // Refuses a mask the store cannot serve (xFeatureError 0xA000 "Key mask: ...").
    virtual void CheckKeyPattern(smart_ptr<I_ValueCompound> const& mask);

protected:
    // Builds the key template and the positions of its text and binary parts.
    void InitWithKeyStructure_();
    smart_ptr<I_ValueCompound> const& KeyTemplate();
    [[noreturn]] void ThrowBadMask(I_ValueCompound const* mask) const;
    static I_ValueCompound const* CompoundOf(I_Value const* key);

    smart_ptr<I_ValueCompound> mKeyTemplate;
    std::vector<std::uint32_t> mTextParts;
};

}  // namespace orx
