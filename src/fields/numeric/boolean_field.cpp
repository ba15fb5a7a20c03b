// ZBoolean: per-record bits, and value searches answered from the bit file.
#include "fields/numeric/boolean_field.h"

#include <algorithm>

#include "schema/routines/i_method.h"
#include "storage/files/file_of_bits.h"
#include "storage/fields/fld_storage.h"
#include "storage/files/i_numerically_named_file.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"

namespace orx {
namespace {

// The number of items a bit file holds after its header.
std::uint64_t BitCount(FileOfBits const& f) {
    // Whole bytes count, so 3 bytes after the header give 24 items even if there are fewer
    // records. The length test keeps the unsigned subtraction from wrapping when the file is
    // shorter than its header.
    std::uint64_t length = f.get_Length();
    return length > f.get_HeaderSize() ? (length - f.get_HeaderSize()) * 8 : 0;
}

// Records count from 1 and bits from 0, lowest bit first: record 10 gives (10 - 1) / 8 = 1 and 9 %
// 8 = 1, so bit 1 of byte 1. Record 0 and records past the end of the file read as false.
bool ReadBit(FileOfBits& f, RecID id) {
    if (id == 0 || id > BitCount(f)) return false;
    unsigned char byte = f.Read_uchar(std::uint64_t(f.get_HeaderSize()) + (id - 1) / 8);
    return (byte >> ((id - 1) % 8)) & 1;
}

}  // namespace

FileOfBits* ZBoolean::BitFile_() const {
    return mpStorage ? dynamic_cast<FileOfBits*>(mpStorage->get_File()) : nullptr;
}

void ZBoolean::MakeNewStorage(std::uint16_t flags) {
    if (mpStorage) return;
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    mpStorage = new FldStorage_Bool(this, ts.get(), flags);
}

void ZBoolean::MakeNewFiles(bool flag) { Field_Imp::MakeNewFiles(flag); }

void ZBoolean::InitCloned(I_FieldEx* source, I_TableEx* table) { Field_Imp::InitCloned(source, table); }

// The null bit is tested before the value bit, and a null record returns without its value bit
// being read.
bool ZBoolean::ReadValue_aux(RecID id, I_Value* value) const {
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> m = get_Method()) m->Evaluate(id, value);
        return true;
    }
    if (get_Nullable()) {
        FileOfBits* nf = mpStorage ? mpStorage->get_NullFile() : nullptr;
        if (nf && ReadBit(*nf, id)) {
            value->put_IsNull(true);
            return true;
        }
    }
    // Clears a null left by an earlier read, since ReadValue(id) passes the same mpValue for
    // record after record.
    value->put_IsNull(false);
    FileOfBits* bits = BitFile_();
    value->put_Boolean(bits ? ReadBit(*bits, id) : false);
    return true;
}

// Boolean reads and writes do not count in the field statistics.
std::uint32_t ZBoolean::ReadValue(RecID id, I_Value* value) const {
    mGone.Check();
    ReadValue_aux(id, value);
    return 1;
}

std::uint32_t ZBoolean::ReadValue(RecID id) {
    mGone.Check();
    ReadValue_aux(id, mpValue.get());
    mValueMode = kValueAccessNone;
    return 1;
}

std::uint32_t ZBoolean::WriteValue(RecID id, I_Value const* value) {
    mGone.Check();
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(id);
    StCellWrite const write(*this, id, value);
    FileOfBits* bits = BitFile_();
    if (!bits) return 1;
    if (get_Nullable()) {
        // The null bit is set or cleared, so writing a value to a record that was null makes it
        // not null again.
        if (FileOfBits* nf = mpStorage->get_NullFile()) nf->Set(id, value->get_IsNull());
    }
    bits->Set(id, value->get_Boolean());
    return 1;
}

std::uint32_t ZBoolean::WriteValue(RecID id) {
    mGone.Check();
    WriteValue(id, mpValue.get());
    mValueMode = kValueAccessNone;
    return 1;
}

// Builds the answer from the whole bit file and then narrows it. Take 4 records where 1 is true, 2
// is null with a 0 bit, and 4 is no longer in the table: a search for false reads {1}, inverts it
// to {2, 3, 4}, takes out the null for {3, 4} and keeps the existing records for {3}. Nulls and
// absent records must go after the inversion, which would otherwise bring them back in.
smart_ptr<BitSet> ZBoolean::FindValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                      ESearch kind) const {
    mGone.Check();
    // A calculated field has no bit file: its values come from a scan.
    if (get_IsMethod()) return Field_Imp::FindValue(value, selection, kind);
    if (!value || value->get_IsNull()) return get_Nullable() ? FindNulls(selection, kind) : nullptr;
    I_TableEx* table = get_TableEx();
    RecID n = table ? table->get_PhysicalRecordCount() : 0;
    if (n == 0) return nullptr;

    smart_ptr<BitSet> set(new BitSet(n));
    if (FileOfBits* bits = BitFile_()) {
        // Bytes the file lacks stay zero: those records read as false.
        std::uint64_t have = BitCount(*bits) / 8;
        auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(have, set->get_ByteSize()));
        if (take) bits->Read(reinterpret_cast<char*>(set->get_BitsArray()), 0, take);
    }
    // The bits were copied straight into the set's array, so its count of items has to be made
    // anew.
    set->RecountItems();
    if (!value->get_Boolean()) set->Invert();
    if (get_Nullable()) {
        if (smart_ptr<BitSet> nulls = mpStorageMaster ? mpStorageMaster->FindNulls() : nullptr) set->Difference(*nulls);
    }
    if (smart_ptr<BitSet> all = table->SelectAllRecords())
        set->Intersection(*all);
    else
        set->Clear();
    if (selection) set->Intersection(*selection);
    return set;
}

// With two values, "not true" is the search for false, so it goes to FindValue, which leaves nulls
// out. Against a null it asks for the records that are not null.
smart_ptr<BitSet> ZBoolean::FindNotValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                         ESearch kind) const {
    mGone.Check();
    if (get_IsMethod()) return Field_Imp::FindNotValue(value, selection, kind);
    if (!value || value->get_IsNull()) return FindNotNulls(selection, kind);
    smart_ptr<I_Value> opposite = value->Clone(true);
    opposite->put_Boolean(!value->get_Boolean());
    return FindValue(opposite, selection, kind);
}

smart_ptr<ArraySet> ZBoolean::FindValueAsArraySet(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                                  std::uint32_t limit, ESearch kind) const {
    mGone.Check();
    if (get_IsMethod()) return Field_Imp::FindValueAsArraySet(value, selection, limit, kind);
    smart_ptr<BitSet> set = FindValue(value, selection, kind);
    if (!set) return nullptr;
    return smart_ptr<ArraySet>(new ArraySet(*set, limit));
}

// The count is written even when nothing is found; a null searched for in a field that is not
// nullable counts 0.
bool ZBoolean::ValueExists(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, std::uint32_t* count,
                           ESearch kind) const {
    mGone.Check();
    if (get_IsMethod()) return Field_Imp::ValueExists(value, selection, count, kind);
    std::uint32_t n = 0;
    if (!value || value->get_IsNull()) {
        if (get_Nullable()) {
            smart_ptr<BitSet> nulls = FindNulls(selection, kind);
            n = nulls ? nulls->get_Count() : 0;
        }
    } else {
        smart_ptr<BitSet> found = FindValue(value, selection, kSearchUseIndex);
        n = found ? found->get_Count() : 0;
    }
    if (count) *count = n;
    return n != 0;
}

}  // namespace orx

namespace orx {

// The old file is closed and thrown out only after its bytes have been copied into the new one.
// The new file then gets its numeric name while closed, is opened again and is handed to the
// storage last. Without a table storage or an old file nothing is done.
void ZBoolean::Convert_23_24() {
    I_TableEx* table = get_TableEx();
    auto* storage = dynamic_cast<FldStorage_Bool*>(mpStorage.get());
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    I_LogicalFile* old = storage ? storage->get_File() : nullptr;
    if (!ts || !old) return;

    smart_ptr<I_File> raw = ts->MakeNewFile(kEmbeded_Values, 0xFFFF, kStorage_Default, false, false);
    if (!raw) return;
    OnAfterMakeNewFileStorage(raw);
    smart_ptr<FileOfBits> bits(new FileOfBits(raw, 1, 0));
    bits->Create();

    // One byte per record in the old file: any byte but 0 is true.
    constexpr std::uint32_t kChunk = 4096;
    char buffer[kChunk];
    std::uint64_t length = old->get_Length();
    for (std::uint64_t at = 0; at < length; at += kChunk) {
        auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, length - at));
        std::uint32_t got = old->Read(buffer, at, n);
        // Byte 0 of the old file is record 1: with at = 4096 and i = 0, the bit set is that of
        // record 4097.
        for (std::uint32_t i = 0; i < got; ++i)
            if (buffer[i] != 0) bits->Set(static_cast<RecID>(at + i + 1), true);
    }
    if (old->get_IsOpen()) old->Close();
    old->ThrowOut();

    bits->Close();
    if (auto* named = static_cast<I_NumericallyNamedFile*>(raw->QueryInterface(I_NumericallyNamedFile::kIID))) {
        // The table ID takes the low bits, the file kind starts at bit 32 and the field ID at bit
        // 48.
        std::uint64_t name = std::uint64_t(table->get_ID()) | (std::uint64_t(kEmbeded_Values) << 32) |
                             (std::uint64_t(mID) << 48);
        named->put_NumericName(name);
    }
    bits->Open();
    storage->putFile_24(smart_ptr<I_LogicalFile>(bits.get()));
}

}  // namespace orx
