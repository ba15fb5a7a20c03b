// I_KeyValueEx (interface id 0x47F): the whole interface of a key-value
// store: its keys, reading and writing pairs by key or by the key's text,
// deleting by mask, by regular expression or all at once, compression,
// iteration and diagnose.
//
// Keys: a store of kind 1 has one VarChar key; the others a compound key
// whose parts have the types of the key structure. A key's text joins the
// parts with the database's key delimiter ("." unless set otherwise).
//
// Values go through one variant of the store: what Get_Raw and GetValue_Raw
// hand out changes with the next operation on the store. A store has no lock
// of its own; its owner serialises the calls.
#pragma once

#include <cstdint>

#include "database/i_diagnose_reporter.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_iterator.h"
#include "values/array_forms.h"
#include "zshared/streams/i_location.h"
#include "zshared/streams/i_stream.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/value_variant.h"

namespace orx {

class I_DatabaseEx;
class Node_Explain;

// The values of the pairs under a mask, and the rows (key, value) of a mask.
using KeyValueVariants = ArrayOfSmartPtrs<smart_ptr<Value_Variant>>;
using KeyValueRow = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using KeyValueMatrix = ArrayOfSmartPtrs<smart_ptr<KeyValueRow>>;

class I_KeyValueEx : public I_KeyValue {
public:
    static constexpr unsigned int kIID = 0x47F;

    virtual smart_ptr<I_DatabaseEx> get_Database() const = 0;
    virtual bool get_Compressed() const = 0;
    // Null until the store has one.
    virtual smart_ptr<KeyStructure> get_KeyStructure() const = 0;
    virtual std::uint32_t get_PairCount() const = 0;

    // ---- keys ----
    // An empty key of the store's structure, and one with room for the
    // longest key the store's index holds.
    virtual smart_ptr<I_Value> MakeNewKeyByStructure() = 0;
    virtual smart_ptr<I_Value> MakeNewKeyByStructureMaxAllocated() = 0;
    // The key a text spells; null when it spells none.
    virtual smart_ptr<I_Value> KeyFromString(String const& text) = 0;
    virtual String KeyToString(smart_ptr<I_Value const> key) = 0;
    // Only stores with a compound key take one.
    virtual void InitWithKey(smart_ptr<KeyStructure> structure) = 0;

    // ---- pairs ----
    // The key's value; null when the key is not held, a NULL value as the
    // store's variant (which answers get_IsNull).
    virtual smart_ptr<I_Value> Get(smart_ptr<I_Value const> key) = 0;
    virtual smart_ptr<I_Value> Get(String const& key) = 0;
    // Insert refuses a held key (xIndexError 0x83504), Update a key not held
    // (xKeyValueError 0x69508); Upsert does either. A refused write changes
    // nothing.
    virtual void Insert(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) = 0;
    virtual void Insert(String const& key, smart_ptr<I_Value const> value) = 0;
    virtual void Update(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) = 0;
    virtual void Update(String const& key, smart_ptr<I_Value const> value) = 0;
    virtual void Upsert(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) = 0;
    virtual void Upsert(String const& key, smart_ptr<I_Value const> value) = 0;
    // True when a pair was deleted.
    virtual bool Delete(smart_ptr<I_Value const> key) = 0;
    virtual bool Delete(String const& key) = 0;
    // The forms that write a variant's image as it is, without checking the key.
    virtual void Insert_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) = 0;
    virtual void Update_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) = 0;
    virtual void Upsert_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) = 0;
    virtual smart_ptr<Value_Variant> Get_Raw(smart_ptr<I_Value const> key) = 0;
    // The key's slot, 0 when not held; the value of a slot.
    virtual std::uint32_t GetValueRecID(smart_ptr<I_Value const> key) = 0;
    virtual smart_ptr<Value_Variant> GetValue_Raw(std::uint32_t slot) = 0;

    // ---- many pairs ----
    // Masks name the leading parts of a compound key; they answer the count
    // deleted.
    virtual std::uint32_t DeleteLike(smart_ptr<I_ValueCompound> mask) = 0;
    virtual std::uint32_t DeleteLike(String const& mask) = 0;
    virtual std::uint32_t DeleteRegEx(String const& pattern) = 0;
    // Answers the pair count before; the store is empty after.
    virtual std::uint32_t DeleteAll() = 0;
    // The values under a mask (null when none), and the rows (key, value)
    // under a mask text from the offset, at most limit (0xFFFFFFFF: all).
    virtual smart_ptr<KeyValueVariants> GetLike_Raw(smart_ptr<I_ValueCompound> mask) = 0;
    virtual smart_ptr<KeyValueMatrix> GetLike_Matrix(String const& mask, std::uint32_t limit,
                                                     std::uint32_t offset) = 0;
    virtual smart_ptr<I_KeyValueIterator> MakeNewIterator() = 0;

    // ---- diagnose: true when the store's files are sound ----
    // The store's files take the cipher pair of its owner (its table, else
    // its database); with `rewrite` every page of them is rewritten under
    // it. A store whose owner's key was missing at open opens once the
    // pair is there.
    virtual void PutOwnerCipherPair(bool rewrite) = 0;

    virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) = 0;
    virtual bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel level) = 0;
    virtual bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* explain) = 0;
    virtual bool DiagnoseWithExplain(smart_ptr<I_Location> location, EVerboseLevel level,
                                     Node_Explain* explain) = 0;
};

}  // namespace orx
