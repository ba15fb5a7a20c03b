// KeyValue_OnIndex_imp: keys, the slot of a key, the value records, and
// reading, writing and deleting pairs.
#include <cstring>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "kernel/text/regex.h"
#include "schema/constraints/key_texts.h"
#include "schema/key_values/key_value_iterator.h"
#include "schema/key_values/key_value_on_index_imp.h"
#include "storage/fields/fld_storage_binary_ex.h"
#include "storage/fields/compressed_record.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

[[noreturn]] void ThrowBadKey(String const& store, String const& key, char const* reason) {
    throw xKeyValueError(0x69507, store, key, String(reason));
}

}  // namespace

// ---- keys ---------------------------------------------------------------------------------

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeNewKeyByStructure() {
    auto* key = new Value_string(kTypeString, 0, nullptr, false);
    key->put_CompareType(kCompareOwn);
    return smart_ptr<I_Value>(key);
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeNewKeyByStructureMaxAllocated() {
    // Room for the longest key text is taken at once, because the iterator reads key after key
    // into this one object.
    auto* key = new Value_string(kTypeString, kKeyTextMaxChars, nullptr, false);
    key->put_CompareType(kCompareOwn);
    return smart_ptr<I_Value>(key);
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::KeyFromString(String const& text) {
    smart_ptr<I_Value> key = MakeNewKeyByStructure();
    // Room comes before the text, two for each character and two over: "abc" asks for 8, an empty
    // text for 2.
    key->put_Allocated(2 * static_cast<std::uint32_t>(text.length()) + 2);
    key->put_String(text);
    return key;
}

String KeyValue_OnIndex_imp::KeyToString(smart_ptr<I_Value const> key) {
    return key ? key->get_String() : String();
}

void KeyValue_OnIndex_imp::InitWithKey(smart_ptr<KeyStructure> structure) {
    ThrowIfNotNull(structure, "Default KeyValue cannot be inited by Key with structure. Use KeyValue WithKey.");
    MakeDefaultKeyStructure();
}

void KeyValue_OnIndex_imp::MakeDefaultKeyStructure() {
    mKeyStructure = new KeyStructure(10, kOwnItems);
    mKeyStructure->AddItem(kTypeVarChar);
}

// A string key fits when KeyUnits, asked by the rule of the index's base value, keeps its whole
// length. If the rule kept, say, 100 of 120 characters, the key would be refused, since another
// text with the same first 100 would land on the same index key. Without an index or a string base
// value the key's own rule is used. A key that gives no Value_string passes on its type alone.
bool KeyValue_OnIndex_imp::KeyFitsIndex(I_Value const& key) const {
    auto* text = static_cast<Value_string const*>(key.QueryInterface(IID_Value_string));
    if (!text) return key.get_Type() == kTypeString;
    // A text key is kept as far as a string key holds it: a longer one
    // would share its key with every text that starts the same way.
    auto* base = mIndex ? static_cast<Value_string const*>(mIndex->get_BaseValue()
                                                               ? mIndex->get_BaseValue()->QueryInterface(IID_Value_string)
                                                               : nullptr)
                        : nullptr;
    Value_string const& rule = base ? *base : *text;
    return rule.KeyUnits(text->get_Text(), text->get_Length()) == text->get_Length();
}

void KeyValue_OnIndex_imp::CheckKeyFits(I_Value const& key) {
    if (!KeyFitsIndex(key))
        ThrowBadKey(mName, KeyToString(smart_ptr<I_Value const>(&key)), "Key is longer than the store's index holds.");
}

void KeyValue_OnIndex_imp::CheckKey(smart_ptr<I_Value const> const& key) {
    if (!key || key->get_IsNull()) ThrowBadKey(mName, String(), "Key must not be NULL.");
    if (key->get_Type() != kTypeString) ThrowBadKey(mName, KeyToString(key), "Key must be a varchar value.");
    if (KeyToString(key).isEmpty()) ThrowBadKey(mName, KeyToString(key), "Key must not be empty.");
    CheckKeyFits(*key);
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::KeyPatternFromString(String const& text) {
    smart_ptr<I_Value> key = MakeNewKeyByStructure();
    auto* compound = key ? static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound)) : nullptr;
    if (!compound) throw xFeatureError(0xA000, String("KeyPattern against not-structured KeyValue"));
    // Must come before the look at the last character: for an empty text, length() - 1 is no valid
    // position.
    if (text.isEmpty()) ThrowBadKey(mName, text, "Key pattern must not be empty.");
    char16_t delimiter = get_KeyDelimiter();
    if (text[text.length() - 1] == delimiter) ThrowBadKey(mName, text, "Key pattern must not be ended with key delimiter.");
    KeyToCompoundValue(text, *compound, delimiter, mName);
    return key;
}

// ---- slots -----------------------------------------------------------------------------

std::uint32_t KeyValue_OnIndex_imp::FindSlot(I_Value const& key) const {
    // A key that does not fit cannot be in the index, yet a search for its shortened form could
    // find another key's slot, so the answer is 0 without a search.
    if (!mIndex || key.get_IsNull() || !KeyFitsIndex(key)) return 0;
    smart_ptr<ArraySet> slots = mIndex->FindAsArraySet(key, 0xFFFFFFFF);
    if (!slots || slots->get_Count() == 0) return 0;
    std::uint32_t slot = slots->get_ItemAt(1);
    CheckHeldSlot_(slot);
    return slot;
}

void KeyValue_OnIndex_imp::CheckHeldSlot_(std::uint32_t slot) const {
    // An index that names a slot the store does not have is damage, never
    // a place to read or write.
    if (slot == 0 || slot > mPhysicalCount)
        throw xKeyValueError(0x69509, mName, String("the index names slot ") << slot << " of " << mPhysicalCount);
}

std::uint32_t KeyValue_OnIndex_imp::DefineKeyRecID(I_Value const& key, bool& appended) {
    appended = false;
    if (std::uint32_t slot = FindSlot(key)) return slot;
    return FreeSlot(appended);
}

// Only picks a slot and marks nothing: the slot is taken when FillNewSlot_ sets its bit, so a
// caller that fails or finds the key held can just drop the number. Equal counts mean there are no
// gaps: with 5 pairs and 5 physical slots the answer is 6, appended; with 3 pairs and 5 slots the
// slot map gives a gap no higher than 5.
std::uint32_t KeyValue_OnIndex_imp::FreeSlot(bool& appended) {
    appended = false;
    if (mPairCount >= mPhysicalCount) {
        appended = true;
        return mPhysicalCount + 1;
    }
    std::uint32_t slot = mSlotMap->GetFree();
    if (slot == 0 || slot > mPhysicalCount)
        throw xKeyValueError(0x69509, mName, String("the slot map has no free slot below ") << mPhysicalCount);
    return slot;
}

void KeyValue_OnIndex_imp::DeleteLastPhysicalRecord(std::uint32_t slot) {
    // The bit of slot was just cleared: the previous set bit is the new end.
    std::uint32_t last = slot > 1 ? mSlotMap->Prev() : 0;
    // An answer that is not below slot means no set bit is left under it. With slots 1, 2 and 5 in
    // use, freeing 5 makes 2 the new end, and the empty records 3 and 4 are cut off too.
    if (last >= slot) last = 0;
    mValueFile->SetRecordCount(last);
    mSlotMap->SetItemsCount(last, false);
    mPhysicalCount = last;
}

// The order matters. The empty value is written while slot still counts as physical, so WriteValue
// finds a long value's reference and deletes its segments. The bit is cleared right before
// DeleteLastPhysicalRecord, whose Prev() is given no slot and relies on where the map stands. The
// index entry is the caller's to remove first.
void KeyValue_OnIndex_imp::ReleaseSlot(std::uint32_t slot) {
    Value_Variant empty(nullptr);
    WriteValue(slot, empty);
    mSlotMap->Set(slot, false);
    if (slot == mPhysicalCount) DeleteLastPhysicalRecord(slot);
    if (mPairCount) --mPairCount;
}

// ---- value records ---------------------------------------------------------------------

std::uint32_t KeyValue_OnIndex_imp::FirstSegmentOf(char const* record, std::uint32_t length) const {
    return GetFirstSegmentNumber(reinterpret_cast<std::uint8_t const*>(record), length);
}

std::uint32_t KeyValue_OnIndex_imp::ReadFirstSegmentNumber(std::uint32_t slot) {
    // A slot past the value file's records reads as empty there: asking for
    // the record count first would move the file to its last page and back
    // on every change of a held pair.
    if (slot == 0 || mValueFile->get_LogicalPageCount() == 0) return 0;
    char record[16];
    std::uint32_t n = mValueFile->ReadRecord(slot, record, sizeof record);
    return FirstSegmentOf(record, n);
}

void KeyValue_OnIndex_imp::WriteFirstSegmentNumber(std::uint32_t slot, std::uint32_t segment) {
    std::uint8_t record[16];
    std::uint32_t n = PutFirstSegmentNumber(record, segment);
    mValueFile->WriteRecord(slot, reinterpret_cast<char const*>(record), n);
}

void KeyValue_OnIndex_imp::WriteValue(std::uint32_t slot, Value_Variant const& value) {
    std::string const& image = value.Image();
    auto length = static_cast<std::uint32_t>(image.size());
    // A slot being appended lies past mPhysicalCount, which is raised only after its value is
    // written, so it has no old value to look for.
    std::uint32_t old = slot <= mPhysicalCount ? ReadFirstSegmentNumber(slot) : 0;
    if (length <= kMaxInlineValue) {
        // The record is written before the old long value goes, so a failed
        // write leaves the old value whole.
        mValueFile->WriteRecord(slot, image.data(), length);
        if (old) mSegmentFile->DeleteRecord(old);
        return;
    }
    // A long value over a long one hands in the old segment record, 0 meaning that a new one is
    // needed; first comes back as the record that now holds the value.
    std::uint32_t first = old;
    std::uint32_t held = value.get_HeldType();
    if (mCompressor && held != kTypePicture) {
        WriteCompressedData(*mSegmentFile, *mCompressor, image.data(), length, first);
        mSegmentFile->put_IsCompressed(first, true);
    } else {
        first = mSegmentFile->WriteRecord(image.data(), length, old);
        // Both marks are written even when nothing is compressed, because the record may have held
        // a compressed value until now, and ReadValue chooses its way by the first of them.
        mSegmentFile->put_IsCompressed(first, false);
        mSegmentFile->put_UncompressedSize(first, 0);
    }
    // When the segment record keeps its number, the slot's reference is already right and is left
    // alone: 12 staying 12 writes nothing here, while 12 becoming 15, or no old record, writes a
    // new reference.
    if (first != old || old == 0) {
        try {
            WriteFirstSegmentNumber(slot, first);
        } catch (...) {
            if (first != old) mSegmentFile->DeleteRecord(first);
            throw;
        }
    }
}

void KeyValue_OnIndex_imp::ReadValue(std::uint32_t slot, Value_Variant& value) {
    // Every inline record fits this buffer: a reference is read as such.
    char record[kMaxInlineValue + 6];
    std::uint32_t n = mValueFile->ReadRecord(slot, record, sizeof record);
    std::uint32_t first = FirstSegmentOf(record, n);
    if (first == 0) {
        value.put_Data(record, n);
        return;
    }
    if (mCompressor && mSegmentFile->get_IsCompressed(first)) {
        std::uint32_t size = CheckedUncompressedSize(*mSegmentFile, first);
        std::vector<char> buffer(size);
        ReadCompressedData(*mSegmentFile, *mCompressor, first, buffer.data(), size);
        value.put_Data(buffer.data(), size);
        return;
    }
    std::uint32_t size = CheckedRecordSize(*mSegmentFile, first);
    std::vector<char> buffer(size);
    if (size) mSegmentFile->ReadRecord(buffer.data(), size, first);
    value.put_Data(buffer.data(), size);
}

// ---- reading ---------------------------------------------------------------------------

smart_ptr<Value_Variant> KeyValue_OnIndex_imp::Get_Raw(smart_ptr<I_Value const> key) {
    auto serial = Serial();
    if (!key) return nullptr;
    CheckOpen();
    std::uint32_t slot = FindSlot(*key);
    if (slot == 0) return nullptr;
    // The raw reads fill the one mWorkValue, and Insert, Update and Upsert fill it as well, so
    // what is returned here holds only until the next of these calls on the store.
    ReadValue(slot, *mWorkValue);
    return mWorkValue;
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::Get(smart_ptr<I_Value const> key) {
    // Get_Raw takes the serialisation again, so it must admit the thread that already has it. Held
    // here too, it keeps mWorkValue from being refilled by another thread before the held value is
    // taken out.
    auto serial = Serial();
    smart_ptr<Value_Variant> v = Get_Raw(key);
    if (!v || v->get_IsNull()) return smart_ptr<I_Value>(v.get());
    return v->get_HeldValue();
}

smart_ptr<I_Value> KeyValue_OnIndex_imp::Get(String const& key) { return Get(smart_ptr<I_Value const>(KeyFromString(key).get())); }

std::uint32_t KeyValue_OnIndex_imp::GetValueRecID(smart_ptr<I_Value const> key) {
    auto serial = Serial();
    if (!key || !get_IsOpen()) return 0;
    return FindSlot(*key);
}

smart_ptr<Value_Variant> KeyValue_OnIndex_imp::GetValue_Raw(std::uint32_t slot) {
    auto serial = Serial();
    if (slot == 0) return nullptr;
    CheckOpen();
    // A slot past the end gives null, not the damage error of CheckHeldSlot_, because the number
    // comes from the caller and not from the index. A freed slot below the end reads as a NULL
    // variant, since ReleaseSlot left its record empty.
    if (slot > mPhysicalCount) return nullptr;
    ReadValue(slot, *mWorkValue);
    return mWorkValue;
}

// ---- writing ---------------------------------------------------------------------------

void KeyValue_OnIndex_imp::Insert_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) {
    auto serial = Serial();
    if (!key || key->get_IsNull()) throw xFeatureError(0xA000, String("NULL as key"));
    CheckWritable();
    CheckKeyFits(*key);
    Value_Variant empty(nullptr);
    bool appended = false;
    // The unique index refuses a held key before anything is written, so
    // the key is not searched for first.
    std::uint32_t slot = FreeSlot(appended);
    mIndex->AddPair(key.get(), slot);
    FillNewSlot_(*key, slot, appended, value ? *value : empty);
}

void KeyValue_OnIndex_imp::FillNewSlot_(I_Value const& key, std::uint32_t slot, bool appended,
                                        Value_Variant const& value) {
    // Counted before the value is written, so that a failed write, which adds an index pair and
    // takes it back, also sends open walks to find their place again.
    ++mIndexChanges;
    try {
        WriteValue(slot, value);
    } catch (...) {
        mIndex->DeletePair(&key, slot);
        throw;
    }
    // Bit and counts follow the value, so after a failed write the slot is still free and the
    // counts still fit the map.
    mSlotMap->Set(slot, true);
    ++mPairCount;
    if (appended) ++mPhysicalCount;
    // Told once the pair is there: a refused insert leaves a held key alone.
    NoteBeforeChange(key, 0);
}

void KeyValue_OnIndex_imp::Update_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) {
    auto serial = Serial();
    CheckWritable();
    std::uint32_t slot = key ? FindSlot(*key) : 0;
    if (slot == 0) throw xKeyValueError(0x69508, mName, KeyToString(key));
    Value_Variant empty(nullptr);
    // Noted while the old value can still be read. mIndexChanges is not raised, as key and slot
    // stay paired and open walks keep their place.
    NoteBeforeChange(*key, slot);
    WriteValue(slot, value ? *value : empty);
}

void KeyValue_OnIndex_imp::Upsert_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) {
    auto serial = Serial();
    CheckWritable();
    if (!key || key->get_IsNull()) throw xFeatureError(0xA000, String("NULL as key"));
    CheckKeyFits(*key);
    Value_Variant empty(nullptr);
    Value_Variant const& v = value ? *value : empty;
    // One search of the index: the add of the pair for a free slot finds a
    // held key and gives its slot instead, changing nothing.
    bool appended = false;
    std::uint32_t slot = FreeSlot(appended);
    // A result of 0 means the pair was added; otherwise the number from FreeSlot is dropped,
    // nothing having been marked for it.
    if (std::uint32_t held = mIndex->AddPairUnlessHeld(key.get(), slot)) {
        CheckHeldSlot_(held);
        NoteBeforeChange(*key, held);
        WriteValue(held, v);
        return;
    }
    FillNewSlot_(*key, slot, appended, v);
}

void KeyValue_OnIndex_imp::Insert(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) {
    auto serial = Serial();
    CheckKey(key);
    // mWorkValue carries the value to Insert_Raw, so the serialisation has to be held from here
    // until that call ends.
    mWorkValue->put_HeldValue(value.get());
    Insert_Raw(key, mWorkValue);
}

void KeyValue_OnIndex_imp::Update(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) {
    auto serial = Serial();
    CheckKey(key);
    mWorkValue->put_HeldValue(value.get());
    Update_Raw(key, mWorkValue);
}

void KeyValue_OnIndex_imp::Upsert(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) {
    auto serial = Serial();
    CheckKey(key);
    mWorkValue->put_HeldValue(value.get());
    Upsert_Raw(key, mWorkValue);
}

void KeyValue_OnIndex_imp::Insert(String const& key, smart_ptr<I_Value const> value) {
    Insert(smart_ptr<I_Value const>(KeyFromString(key).get()), value);
}
void KeyValue_OnIndex_imp::Update(String const& key, smart_ptr<I_Value const> value) {
    Update(smart_ptr<I_Value const>(KeyFromString(key).get()), value);
}
void KeyValue_OnIndex_imp::Upsert(String const& key, smart_ptr<I_Value const> value) {
    Upsert(smart_ptr<I_Value const>(KeyFromString(key).get()), value);
}

// ---- deleting ---------------------------------------------------------------------------

bool KeyValue_OnIndex_imp::Delete(smart_ptr<I_Value const> key) {
    auto serial = Serial();
    if (!key) return false;
    CheckWritable();
    std::uint32_t slot = FindSlot(*key);
    if (slot == 0) return false;
    // The undo note comes first, while index, slot and value are still whole. The index pair goes
    // before the slot, so the index does not name a slot that is already free.
    NoteBeforeChange(*key, slot);
    mIndex->DeletePair(key.get(), slot);
    ++mIndexChanges;
    ReleaseSlot(slot);
    return true;
}

bool KeyValue_OnIndex_imp::Delete(String const& key) { return Delete(smart_ptr<I_Value const>(KeyFromString(key).get())); }

std::uint32_t KeyValue_OnIndex_imp::DeleteRegEx(String const& pattern) {
    auto serial = Serial();
    CheckWritable();
    // The keys are collected first: the walk never sees the store change.
    smart_ptr<I_KeyValueIterator> it = MakeNewIterator();
    std::vector<smart_ptr<I_Value>> keys;
    keys.reserve(10);
    if (it->First()) {
        RegEx regex;
        regex.put_Pattern(pattern, static_cast<ERegexFlags>(0));
        do {
            I_Value* key = nullptr;
            it->GetCurrentKey(key);
            // The iterator keeps one key object and refills it at each step, so a match has to be
            // cloned to outlast the walk.
            if (key && regex.Is_Match(KeyToString(smart_ptr<I_Value const>(key)))) keys.push_back(key->Clone(true));
        } while (it->Next());
    }
    it = nullptr;
    // The serialisation has been held since the walk, so the collected keys are still there and
    // their number is the number of pairs deleted.
    for (auto const& key : keys) Delete(smart_ptr<I_Value const>(key.get()));
    return static_cast<std::uint32_t>(keys.size());
}

std::uint32_t KeyValue_OnIndex_imp::DeleteAll() {
    auto serial = Serial();
    if (mFilesMissing && !get_IsReadOnly()) {
        // A store whose files were lost starts again, empty.
        ThrowOut();
        Create();
        return 0;
    }
    CheckWritable();
    std::uint32_t n = mPairCount;
    if (n != 0) {
        NoteBeforeEmptying();
        // Thrown out while open, so that the old files really go before new
        // ones take their names.
        ThrowOut();
        Create();
    }
    return n;
}

// This and the other mask calls below throw without looking at the mask or at whether the store is
// open.
std::uint32_t KeyValue_OnIndex_imp::DeleteLike(smart_ptr<I_ValueCompound>) {
    throw xFeatureError(0xA000, String("Delete set of keyValues"));
}
std::uint32_t KeyValue_OnIndex_imp::DeleteLike(String const&) {
    throw xFeatureError(0xA000, String("Delete set of keyValues"));
}
smart_ptr<KeyValueVariants> KeyValue_OnIndex_imp::GetLike_Raw(smart_ptr<I_ValueCompound>) {
    throw xFeatureError(0xA000, String("Get set of keyValues"));
}
smart_ptr<KeyValueMatrix> KeyValue_OnIndex_imp::GetLike_Matrix(String const&, std::uint32_t, std::uint32_t) {
    throw xFeatureError(0xA000, String("Get set of keyValues"));
}

smart_ptr<I_KeyValueIterator> KeyValue_OnIndex_imp::MakeNewIterator() {
    auto serial = Serial();
    CheckOpen();
    // The new walk stands before the first pair, so First has to be called before Next gives
    // anything. It takes its own reference on the store through mHeld.
    return smart_ptr<I_KeyValueIterator>(new KeyValue_OnIndex_Iterator(this));
}

}  // namespace orx
