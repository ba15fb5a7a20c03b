/*
 * Turns a key structure into a template value, then uses that template to check keys and to model
 * the compound index. A single key passes CheckKey before it is used; a mask passes
 * CheckKeyPattern and goes to the index's FindStartWith, which answers slot numbers and, when
 * asked, the keys beside them. Reads fetch each value by its slot, while deletes go back through
 * Delete by key. Slots and parts count from 1 throughout. DeleteLike and the GetLike methods take
 * Serial() first, so index and slots are seen in one state.
 */
#include "schema/key_values/key_value_with_key_imp.h"

#include <algorithm>

#include "indexes/kinds/index_compound.h"
#include "kernel/errors/exceptions.h"
#include "schema/constraints/key_texts.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

[[noreturn]] void ThrowBadKey(String const& store, String const& key, char const* reason) {
    throw xKeyValueError(0x69507, store, key, String(reason));
}

// Crosses from the compound interface to the value interface by QueryInterface, since callers hand
// keys around as I_Value; null stays null.
smart_ptr<I_Value> ValueOf(smart_ptr<I_ValueCompound> const& compound) {
    return compound ? smart_ptr<I_Value>(static_cast<I_Value*>(compound->QueryInterface(IID_I_Value))) : nullptr;
}

// The rows of a mask from the offset, at most limit of count (0xFFFFFFFF:
// all), as positions first..last from 1; none when first > last.
void RecordRange(std::uint32_t count, std::uint32_t limit, std::uint32_t offset, std::uint32_t& first,
                 std::uint32_t& last) {
    // These defaults select everything; with count 0 they give 1..0, which is already the empty
    // range.
    first = 1;
    last = count;
    if (limit == 0xFFFFFFFF || (offset == 0 && limit >= count)) return;
    if (limit == 0 || offset >= count) {
        last = 0;
        return;
    }
    // For count 10, offset 4 and limit 3 give 5..7; offset 8 and limit 5 give 9..10, cut at the
    // count.
    first = offset + 1;
    // The sum is taken in 64 bits: offset 5 with limit 0xFFFFFFFE would wrap to 3 in 32 bits and
    // lose the rows.
    last = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(offset) + limit, count));
}

}  // namespace

KeyValue_WithKey_imp::KeyValue_WithKey_imp(smart_ptr<I_DatabaseEx> const& database, std::int32_t id, String name,
                                           bool inMemory)
    : KeyValue_OnIndex_imp(database, id, std::move(name), inMemory) {}

I_ValueCompound const* KeyValue_WithKey_imp::CompoundOf(I_Value const* key) {
    return key ? static_cast<I_ValueCompound const*>(key->QueryInterface(IID_I_ValueCompound)) : nullptr;
}

// ---- keys ------------------------------------------------------------------------------

void KeyValue_WithKey_imp::InitWithKey(smart_ptr<KeyStructure> structure) {
    mKeyStructure = std::move(structure);
    InitWithKeyStructure_();
}

// Runs again whenever a structure is set, so the old positions are cleared first. A structure of
// integer, string and binary parts leaves 2 and 3 in mTextParts.
void KeyValue_WithKey_imp::InitWithKeyStructure_() {
    mKeyTemplate = CreateCompoundValue(mKeyStructure, get_Localizable(), true);
    mTextParts.clear();
    for (std::uint32_t i = 1; i <= mKeyTemplate->get_PartCount(); ++i) {
        std::uint32_t type = mKeyTemplate->get_Part(i)->get_Type();
        if (type == kTypeString || type == kTypeVarBinary) mTextParts.push_back(i);
    }
}

// Builds the template on first use. The answer refers to the member itself, so a later InitWithKey
// changes what the caller sees through it.
smart_ptr<I_ValueCompound> const& KeyValue_WithKey_imp::KeyTemplate() {
    if (!mKeyTemplate) InitWithKeyStructure_();
    return mKeyTemplate;
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeNewKeyByStructure() {
    return ValueOf(CreateCompoundValue(mKeyStructure, nullptr, false));
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeNewKeyByStructureMaxAllocated() {
    return ValueOf(CreateCompoundValue(mKeyStructure, nullptr, true));
}

// The text is split at the store's delimiter into a fresh key. For a key of three parts, a text
// that fills only two gives null and not a half-filled key.
smart_ptr<I_Value> KeyValue_WithKey_imp::KeyFromString(String const& text) {
    smart_ptr<I_Value> key = MakeNewKeyByStructure();
    auto* compound = const_cast<I_ValueCompound*>(CompoundOf(key.get()));
    if (!compound) return nullptr;
    int n = KeyToCompoundValue(text, *compound, get_KeyDelimiter(), mName);
    return n == static_cast<int>(compound->get_PartCount()) ? key : nullptr;
}

// A value that is no compound answers its own text, which lets CheckKey name such a key in its
// error.
String KeyValue_WithKey_imp::KeyToString(smart_ptr<I_Value const> key) {
    if (!key) return String();
    if (I_ValueCompound const* compound = CompoundOf(key.get())) return CompoundValueToKey(compound, get_KeyDelimiter());
    return key->get_String();
}

// Compares part counts and types only, never contents: against an integer and string template, a
// key of two integers fails at part 2.
bool KeyValue_WithKey_imp::CheckKeyStructure(smart_ptr<I_ValueCompound> const& key) {
    smart_ptr<I_ValueCompound> const& model = KeyTemplate();
    if (!key || !model || key->get_PartCount() != model->get_PartCount()) return false;
    for (std::uint32_t i = 1; i <= key->get_PartCount(); ++i) {
        I_Value* a = key->get_Part(i);
        I_Value* b = model->get_Part(i);
        if (!a || !b || a->get_Type() != b->get_Type()) return false;
    }
    return true;
}

// The order matters: each test relies on the ones before it, from null, through compound and
// structure, to the contents of the parts.
void KeyValue_WithKey_imp::CheckKey(smart_ptr<I_Value const> const& key) {
    if (!key || key->get_IsNull()) ThrowBadKey(mName, String(), "Key must not be NULL.");
    I_ValueCompound const* compound = CompoundOf(key.get());
    if (!compound) ThrowBadKey(mName, KeyToString(key), "Key must be a compound value.");
    // Must come before the loop below: it builds the template, and with it mTextParts, when they
    // are not there yet, and it proves that those positions exist in the key.
    if (!CheckKeyStructure(smart_ptr<I_ValueCompound>(const_cast<I_ValueCompound*>(compound))))
        ThrowBadKey(mName, KeyToString(key), "Key must be corresponded to KeyStructure.");
    // Only string and binary parts are tested for emptiness; an integer part of 0 passes.
    for (std::uint32_t i : mTextParts) {
        I_Value* part = compound->get_Part(i);
        if (!part || part->get_IsNull() || part->get_Length() == 0)
            ThrowBadKey(mName, KeyToString(key), "Key must not be empty.");
    }
    CheckKeyFits(*key);
}

// Answers false where CheckKey would throw. Being const it cannot build the template, so before
// that is built no key fits.
bool KeyValue_WithKey_imp::KeyFitsIndex(I_Value const& key) const {
    I_ValueCompound const* compound = CompoundOf(&key);
    if (!compound || !mKeyTemplate || compound->get_PartCount() != mKeyTemplate->get_PartCount()) return false;
    for (std::uint32_t i = 1; i <= compound->get_PartCount(); ++i) {
        I_Value* part = compound->get_Part(i);
        I_Value* model = mKeyTemplate->get_Part(i);
        if (!part || part->get_Type() != model->get_Type()) return false;
        // A text part is kept only as far as a string key holds it.
        auto* text = static_cast<Value_string const*>(part->QueryInterface(IID_Value_string));
        // Both lookups give null for parts of other types, which skips the length test; such parts
        // are bound only by the total below.
        auto* rule = static_cast<Value_string const*>(model->QueryInterface(IID_Value_string));
        // If KeyUnits answers 100 for a text of 120 units, the key is refused: its last 20 units
        // would not be kept, and texts differing only there would become one key in a unique
        // index.
        if (text && rule && rule->KeyUnits(text->get_Text(), text->get_Length()) != text->get_Length()) return false;
    }
    // Parts that fit one by one may still be too long together, so the whole key is measured as
    // well.
    return key.get_ByteLengthForIndex() <= Value_Compound::kMaxIndexBytes;
}

// ---- masks ------------------------------------------------------------------------------

void KeyValue_WithKey_imp::ThrowBadMask(I_ValueCompound const* mask) const {
    throw xFeatureError(0xA000, String("Key mask: \"") << CompoundValueToKey(mask, get_KeyDelimiter()) << "\"");
}

// A mask has as many parts as the key, with the later ones free to be empty. The first must have
// text, as the index is ordered from part 1 on: for three parts ("a", "", "") passes and ("", "b",
// "") is refused.
void KeyValue_WithKey_imp::CheckKeyPattern(smart_ptr<I_ValueCompound> const& mask) {
    std::uint32_t parts = mKeyStructure ? mKeyStructure->get_Count() : 0;
    if (!mask || parts == 0 || mask->get_PartCount() != parts || !mask->get_Part(1) ||
        mask->get_Part(1)->get_String().isEmpty())
        ThrowBadMask(mask.get());
}

std::uint32_t KeyValue_WithKey_imp::DeleteLike(smart_ptr<I_ValueCompound> mask) {
    // The text overload calls in here while it holds Serial() itself, so the lock has to bear
    // nesting.
    auto serial = Serial();
    CheckWritable();
    if (!mask) {
        // Read before the store is thrown out and created anew, as the answer is the number of
        // pairs that were there.
        std::uint32_t n = mPairCount;
        NoteBeforeEmptying();
        ThrowOut();
        Create();
        return n;
    }
    // Comes before the test for an empty store, so a bad mask is refused whether or not there are
    // pairs.
    CheckKeyPattern(mask);
    if (mPairCount == 0) return 0;
    // The keys are found first, then each pair goes as a delete of its key
    // does: a failure part way leaves every pair either whole or gone, each
    // gone one told to the change log, never an index entry without its
    // slot.
    smart_ptr<ValueParts> keys = new ValueParts(10, kOwnItems);
    // The two lists run in parallel: item i of keys belongs to item i of slots.
    smart_ptr<ArraySet> slots = mIndex->FindStartWith(mask, keys);
    if (!slots) return 0;
    std::uint32_t const n = std::min(slots->get_Count(), keys->get_Count());
    // Every slot is checked before the first delete, so an index entry out of range throws while
    // all pairs are still there.
    for (std::uint32_t i = 1; i <= n; ++i) {
        std::uint32_t slot = slots->get_ItemAt(i);
        if (slot == 0 || slot > mPhysicalCount)
            throw xKeyValueError(0x69509, mName, String("the index names slot ") << slot << " of " << mPhysicalCount);
    }
    std::uint32_t deleted = 0;
    for (std::uint32_t i = 1; i <= n; ++i)
        if (I_Value* key = keys->get_ItemAt(i).get(); key && Delete(smart_ptr<I_Value const>(key))) ++deleted;
    // Counts only the keys for which Delete answered true, so it may be less than the number
    // found.
    return deleted;
}

std::uint32_t KeyValue_WithKey_imp::DeleteLike(String const& text) {
    auto serial = Serial();
    smart_ptr<I_Value> pattern = KeyPatternFromString(text);
    // The mask points into the value that pattern holds, so pattern must live until the delete is
    // done.
    auto* mask = const_cast<I_ValueCompound*>(CompoundOf(pattern.get()));
    // A text that spells no mask never empties the store.
    if (!mask) ThrowBadMask(nullptr);
    return DeleteLike(smart_ptr<I_ValueCompound>(mask));
}

// Answers null, not an empty list, when nothing matches; GetLike_Matrix answers an empty matrix
// instead.
smart_ptr<KeyValueVariants> KeyValue_WithKey_imp::GetLike_Raw(smart_ptr<I_ValueCompound> mask) {
    auto serial = Serial();
    CheckOpen();
    CheckKeyPattern(mask);
    // Only values are returned, so no key list is asked for.
    smart_ptr<ArraySet> slots = mIndex->FindStartWith(mask, nullptr);
    if (!slots || slots->get_Count() == 0) return nullptr;
    smart_ptr<KeyValueVariants> values = new KeyValueVariants(slots->get_Count(), kOwnItems);
    for (std::uint32_t i = 1; i <= slots->get_Count(); ++i) {
        std::uint32_t slot = slots->get_ItemAt(i);
        if (slot == 0 || slot > mPhysicalCount)
            throw xKeyValueError(0x69509, mName, String("the index names slot ") << slot << " of " << mPhysicalCount);
        smart_ptr<Value_Variant> v(new Value_Variant(get_Localizable()));
        ReadValue(slot, *v);
        values->AddItem(v);
    }
    return values;
}

// Each row holds the key first and the value second. The index collects the whole run under the
// mask; limit and offset only choose which of its values are read.
smart_ptr<KeyValueMatrix> KeyValue_WithKey_imp::GetLike_Matrix(String const& text, std::uint32_t limit,
                                                             std::uint32_t offset) {
    auto serial = Serial();
    CheckOpen();
    smart_ptr<KeyValueMatrix> rows = new KeyValueMatrix(10, kOwnItems);
    smart_ptr<I_Value> pattern = KeyPatternFromString(text);
    smart_ptr<I_ValueCompound> mask(const_cast<I_ValueCompound*>(CompoundOf(pattern.get())));
    CheckKeyPattern(mask);
    smart_ptr<ValueParts> keys = new ValueParts(10, kOwnItems);
    smart_ptr<ArraySet> slots = mIndex->FindStartWith(mask, keys);
    if (!slots || slots->get_Count() == 0) return rows;
    // One key a pair: the index is unique.
    std::uint32_t count = std::min(slots->get_Count(), keys->get_Count());
    std::uint32_t first = 0, last = 0;
    // With 25 matches, limit 10 and offset 20 give positions 21 to 25.
    RecordRange(count, limit, offset, first, last);
    // The test against 0 ends the loop if last is 0xFFFFFFFF, where the counter wraps and would
    // stay below last for ever.
    for (std::uint32_t i = first; i <= last && i != 0; ++i) {
        std::uint32_t slot = slots->get_ItemAt(i);
        if (slot == 0 || slot > mPhysicalCount)
            throw xKeyValueError(0x69509, mName, String("the index names slot ") << slot << " of " << mPhysicalCount);
        smart_ptr<KeyValueRow> row = new KeyValueRow(10, kOwnItems);
        row->AddItem(keys->get_ItemAt(i));
        smart_ptr<Value_Variant> v(new Value_Variant(get_Localizable()));
        ReadValue(slot, *v);
        row->AddItem(smart_ptr<I_Value>(v.get()));
        rows->AddItem(row);
    }
    return rows;
}

// ---- the index ---------------------------------------------------------------------------

void KeyValue_WithKey_imp::MakeNewIndexFile(smart_ptr<I_Volume> const& volume) {
    smart_ptr<I_File> file = MakeFile(volume, 1);
    // A store without a database has no source of index ids and uses 0.
    auto id = static_cast<std::int32_t>(mDatabase ? mDatabase->GetNextIndexID(false) : 0);
    // Going through KeyTemplate() makes sure the model exists even when no key has been checked
    // yet.
    smart_ptr<I_Value> model = ValueOf(KeyTemplate());
    // The compound kind always, whatever the parts: it finds and deletes
    // the keys under a mask.
    ++mIndexChanges;
    mIndex = CreateIndex_Compound(model, nullptr, file, id, String("KeyValue_CompoundUniqueIndex"), true);
}

}  // namespace orx
