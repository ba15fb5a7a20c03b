/*
 * Moves field values between I_Value buffers and a field's value file and null bits. One template
 * joins a file policy, which fixes the cell layout, with a null policy, which decides whether a
 * bit per record is kept; a separate class answers for calculated fields by evaluating their
 * method. A stored read asks the null policy first and goes to the cell only for a value that is
 * not NULL, while a write sets the bit and then the cell. The masters hold a bare FldStorage
 * pointer, so they must not outlive the storage they were made for.
 */
#include "storage/fields/fld_storage_master.h"

#include <cstring>
#include <vector>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx {
namespace {

// Record ids start at 1: with width 8, record 1 lies at offset 0 and record 3 at 16. The width is
// widened before the multiplication so that large files do not wrap at 32 bits.
std::uint64_t CellOffset(std::uint32_t width, RecID id) { return std::uint64_t(width) * (id - 1); }

// The value file of a storage that has cells. Record 0 names no record; a
// storage without its file (closed under the field) is a fault of ours.
I_LogicalFile* CellFile(FldStorage* s, RecID id) {
    I_FieldEx* field = s ? s->get_FieldEx() : nullptr;
    // Some callers pass 0 just to get this error raised, before any other code computes id - 1.
    if (id == 0) {
        I_TableEx* table = field ? field->get_TableEx() : nullptr;
        throw xTableError(0x70504, String("0"), table ? table->get_Name() : String());
    }
    I_LogicalFile* f = s ? s->get_File() : nullptr;
    if (!f)
        throw xInternalError(0x99000, String("no value file of field '") << (field ? field->get_Name() : String())
                                          << "' for record " << static_cast<unsigned int>(id));
    return f;
}

// The cell is the value's own bytes. The value's buffer must hold w bytes, the width the master
// takes from get_StorageSize.
struct policyFileYes {
    static constexpr bool kPlain = true;
    static void Read(FldStorage* s, RecID id, I_Value* v, std::uint32_t w) {
        I_LogicalFile* f = CellFile(s, id);
        f->Read(v->begin(), CellOffset(w, id), w);
        if (f->get_NeedByteSwap()) v->SwapBytes();
    }
    static void Write(FldStorage* s, RecID id, I_Value const* v, std::uint32_t w) {
        // A value of no width has no cell, so the file is not even looked up and a missing one
        // raises no error.
        if (w == 0) return;
        I_LogicalFile* f = CellFile(s, id);
        if (f->get_NeedByteSwap()) {
            // The caller's value is const and must keep the machine's byte order, so the swap is
            // done on a copy.
            smart_ptr<I_Value> copy = v->Clone(true);
            copy->SwapBytes();
            f->Write(copy->begin(), CellOffset(w, id), w);
        } else {
            f->Write(v->begin(), CellOffset(w, id), w);
        }
    }
};

// The length is not stored but found by scanning each cell, which is why these cells do not count
// as plain and are not offered for block reads.
struct policyFileYes_Str {
    static constexpr bool kPlain = false;
    static void Read(FldStorage* s, RecID id, I_Value* v, std::uint32_t w) {
        CellFile(s, id)->Read(v->begin(), CellOffset(w, id), w);
        // The text ends at its terminator inside the cell; a cell without one
        // ends at the cell's end.
        char16_t const* b = reinterpret_cast<char16_t const*>(v->begin());
        // A cell of 10 bytes has 5 units; with "AB" and a terminator in it, n stops at 2 and the
        // value gets a byte length of 4.
        std::uint32_t units = w / 2, n = 0;
        while (n < units && b[n] != 0) ++n;
        v->put_ByteLength(n * 2);
    }
    static void Write(FldStorage* s, RecID id, I_Value const* v, std::uint32_t w) {
        if (w == 0) return;
        // The whole cell is written, not just the text, so the value's buffer must supply w bytes
        // including the terminator of a shorter text.
        CellFile(s, id)->Write(v->begin(), CellOffset(w, id), w);
    }
};

// The cell is a 2-byte length followed by w - 2 bytes of room for the value.
struct policyFileYes_Len2 {
    static constexpr bool kPlain = false;
    static void Read(FldStorage* s, RecID id, I_Value* v, std::uint32_t w) {
        std::uint16_t len = 0;
        CellFile(s, id)->Read(reinterpret_cast<char*>(&len), CellOffset(w, id), 2);
        // The test for w < 2 comes first because w - 2 is unsigned and would wrap. A cell of 12
        // bytes takes lengths up to 10; a stored 11 is reported with the field, the record and the
        // length.
        if (w < 2 || len > w - 2) {
            String name = s->get_FieldEx() ? s->get_FieldEx()->get_Name() : String();
            throw xInternalError(0x9952C, name, String() << static_cast<unsigned int>(id),
                                 String() << static_cast<unsigned int>(len));
        }
        v->put_ByteLength(len);
        // Only the used bytes are read, and an empty value needs no second read. CellFile has
        // already proved that the file is there.
        if (len) s->get_File()->Read(v->begin(), CellOffset(w, id) + 2, len);
    }
    static void Write(FldStorage* s, RecID id, I_Value const* v, std::uint32_t w) {
        if (w < 2) return;
        std::uint16_t len = static_cast<std::uint16_t>(v->get_ByteLength());
        CellFile(s, id)->Write(reinterpret_cast<char const*>(&len), CellOffset(w, id), 2);
        // The rest of the cell is written at full width whatever the length, so the buffer must
        // supply w - 2 bytes.
        s->get_File()->Write(v->begin(), CellOffset(w, id) + 2, w - 2);
    }
};

struct policyNullNo {
    static constexpr bool kNulls = false;
    static bool ReadNull(FldStorage*, RecID, I_Value* v) {
        // A value object may be reused from an earlier read; without this it could stay marked
        // NULL.
        v->put_IsNull(false);
        return false;
    }
    static void WriteNull(FldStorage*, RecID, I_Value const*) {}
};

// One bit per record, stored after the file's header; a set bit means NULL.
struct policyNullYes {
    static constexpr bool kNulls = true;
    static bool ReadNull(FldStorage* s, RecID id, I_Value* v) {
        FileOfBits* nf = s->get_NullFile();
        bool isNull = false;
        if (nf) {
            std::uint64_t length = nf->get_Length();
            // A file no longer than its header holds 0 bits; the comparison also keeps the
            // unsigned subtraction from wrapping.
            std::uint64_t bits = length > nf->get_HeaderSize() ? (length - nf->get_HeaderSize()) * 8 : 0;
            // A record past the end of the bits reads as not NULL.
            if (id <= bits) {
                // Record 10 is found in byte 1 after the header, at bit 1, counting from the
                // lowest bit.
                unsigned char byte = nf->Read_uchar(nf->get_HeaderSize() + (id - 1) / 8);
                isNull = (byte >> ((id - 1) % 8)) & 1;
            }
        }
        v->put_IsNull(isNull);
        return isNull;
    }
    static void WriteNull(FldStorage* s, RecID id, I_Value const* v) {
        if (FileOfBits* nf = s->get_NullFile()) nf->Set(id, v->get_IsNull());
    }
};

// Combines one file policy with one null policy; both are static, so the storage pointer is the
// only state besides the reference count.
template <class FileP, class NullP>
class FldStorageMaster_T : public I_FldStorageMaster {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit FldStorageMaster_T(FldStorage* storage) : mStorage(storage) {}
    void* QueryInterface(unsigned int iid) const override {
        return iid == kIID ? const_cast<FldStorageMaster_T*>(this) : nullptr;
    }
    std::uint32_t ReadValue(RecID id, I_Value* value) override {
        // Called for its exception alone: the null policy would otherwise compute a bit position
        // from id - 1 with id 0.
        if (id == 0) CellFile(mStorage, 0);
        // The width comes from the value and not from the storage, so the caller must pass a value
        // of the field's own type and size, or the offsets miss the cell.
        std::uint32_t w = value->get_StorageSize();
        if (NullP::ReadNull(mStorage, id, value)) return w;
        FileP::Read(mStorage, id, value, w);
        return w;
    }
    std::uint32_t WriteValue(RecID id, I_Value const* value) override {
        if (id == 0) CellFile(mStorage, 0);
        std::uint32_t w = value->get_StorageSize();
        NullP::WriteNull(mStorage, id, value);
        // The cell is written for a NULL value too, with whatever bytes the value's buffer holds.
        FileP::Write(mStorage, id, value, w);
        return w;
    }
    smart_ptr<BitSet> FindNulls() const override {
        if constexpr (!NullP::kNulls) {
            return nullptr;
        } else {
            FileOfBits* nf = mStorage->get_NullFile();
            if (!nf) return nullptr;
            std::uint64_t length = nf->get_Length();
            std::uint64_t bits = length > nf->get_HeaderSize() ? (length - nf->get_HeaderSize()) * 8 : 0;
            RecID physical = 0;
            if (I_FieldEx* f = mStorage->get_FieldEx(); f && f->get_TableEx())
                physical = f->get_TableEx()->get_PhysicalRecordCount();
            // Bits come in whole bytes, so there can be more of them than records: 10 records take
            // 2 bytes, and of the 16 bits only 10 are used.
            smart_ptr<BitSet> set = nf->GetBitSet(static_cast<std::uint32_t>(std::min<std::uint64_t>(bits, physical)));
            // The set spans all physical records even where the null file is shorter.
            if (set) set->put_MaxValue(physical);
            return set;
        }
    }
    void ReadNulls(RecID const* ids, std::uint8_t* nulls, std::size_t count) const override {
        // A few records (a change by key) read their own null bits: the
        // field's whole set of NULLs would cost the table's size.
        FileOfBits* nf = NullP::kNulls ? mStorage->get_NullFile() : nullptr;
        // Long lists, and storages without a null file, go through the base class, which looks the
        // ids up in the set from FindNulls.
        if (!nf || count > FileOfBits::kFewItems) return I_FldStorageMaster::ReadNulls(ids, nulls, count);
        for (std::size_t k = 0; k < count; ++k) nulls[k] = nf->IsSet(ids[k]) ? 1 : 0;
    }
    bool get_HasPlainCells() const override { return FileP::kPlain; }
    void PrefetchCell(RecID id, std::uint32_t width) const noexcept override {
        // Files still waiting for their first use are not opened by a hint.
        if (id == 0 || !mStorage || mStorage->get_FilesDeferred()) return;
        // Being noexcept, the hint passes over record 0 and a missing file instead of raising
        // CellFile's errors.
        if (I_LogicalFile* f = mStorage->get_File()) f->Prefetch(CellOffset(width, id));
    }
    bool WriteCellBytes(RecID const* ids, char const* cells, std::uint8_t const* nulls, std::size_t count,
                        std::uint32_t width) override {
        if constexpr (!FileP::kPlain) {
            return false;
        } else {
            if (count == 0) return true;
            I_LogicalFile* f = CellFile(mStorage, ids[0]);
            // WriteCells gets the caller's bytes as they are, so a file of the other byte order is
            // refused and the caller has to use WriteValue for each record.
            if (f->get_NeedByteSwap() || width == 0) return false;
            std::vector<std::uint64_t> offsets(count);
            // Every id is checked before the first bit or cell is written, so a 0 in the list
            // throws with nothing changed. With width 4, ids 1, 2 and 5 give offsets 0, 4 and 16.
            for (std::size_t k = 0; k < count; ++k) {
                if (ids[k] == 0) CellFile(mStorage, 0);
                offsets[k] = CellOffset(width, ids[k]);
            }
            if constexpr (NullP::kNulls) {
                if (FileOfBits* nf = mStorage->get_NullFile())
                    for (std::size_t k = 0; k < count; ++k) nf->Set(ids[k], nulls[k] != 0);
            }
            f->WriteCells(offsets.data(), count, cells, width);
            return true;
        }
    }

private:
    FldStorage* mStorage;
};

// The master of a calculated field: it touches no file and keeps no null bits.
class FldStorageMaster_Method : public I_FldStorageMaster {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit FldStorageMaster_Method(FldStorage* storage) : mStorage(storage) {}
    void* QueryInterface(unsigned int iid) const override {
        return iid == kIID ? const_cast<FldStorageMaster_Method*>(this) : nullptr;
    }
    std::uint32_t ReadValue(RecID id, I_Value* value) override {
        // Without a method the value stays as the caller passed it, and its present length is
        // answered.
        if (smart_ptr<I_Method> m = mStorage->get_Method()) m->Evaluate(id, value);
        return value->get_Length();
    }
    // A calculated value is not stored; the width is answered as if it had been.
    std::uint32_t WriteValue(RecID, I_Value const* value) override { return value->get_StorageSize(); }
    smart_ptr<BitSet> FindNulls() const override { return nullptr; }

private:
    FldStorage* mStorage;
};

enum class EFilePolicy { kNone, kPlain, kStr, kLen2 };

// The file policy of a type code for a stored field; kNone when the code has
// no master. Code 15 is a second code of double and is stored like 13.
EFilePolicy FilePolicyOf(std::uint32_t type) {
    switch (type) {
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
        case 12: case 13: case 15: case 16: case 17: case 18:
        case 20: case 22: case 23: case 24: case 25: case 30:
        case 33: case 34: case 37: case 38: case 39:
            return EFilePolicy::kPlain;
        case 19:
            return EFilePolicy::kStr;
        case 21:
            return EFilePolicy::kLen2;
        default:
            return EFilePolicy::kNone;
    }
}

// Differs from the stored codes both ways: 23, 25 and 30 can be stored but not calculated, 28 and
// 29 calculated but not stored.
bool HasMethodMaster(std::uint32_t type) {
    if (type == 23 || type == 25 || type == 30) return false;
    if (type == 28 || type == 29) return true;
    return FilePolicyOf(type) != EFilePolicy::kNone;
}

// Turns the runtime policy into a template instance; kNone gives an empty pointer.
template <class NullP>
smart_ptr<I_FldStorageMaster> MakeStored(EFilePolicy p, FldStorage* s) {
    switch (p) {
        case EFilePolicy::kPlain: return smart_ptr<I_FldStorageMaster>(new FldStorageMaster_T<policyFileYes, NullP>(s));
        case EFilePolicy::kStr: return smart_ptr<I_FldStorageMaster>(new FldStorageMaster_T<policyFileYes_Str, NullP>(s));
        case EFilePolicy::kLen2: return smart_ptr<I_FldStorageMaster>(new FldStorageMaster_T<policyFileYes_Len2, NullP>(s));
        default: return nullptr;
    }
}

}  // namespace

// The result may be empty and must be tested: a stored field of code 28 has no master, nor has a
// calculated one of code 23.
smart_ptr<I_FldStorageMaster> CreateStorageMaster(std::uint32_t type, bool nullable, bool calculated,
                                                  smart_ptr<FldStorage> const& storage) {
    FldStorage* s = storage.get();
    if (calculated) return HasMethodMaster(type) ? smart_ptr<I_FldStorageMaster>(new FldStorageMaster_Method(s)) : nullptr;
    EFilePolicy p = FilePolicyOf(type);
    // BLOB-like cells hold a segment number; their storage keeps no null bits.
    bool blobLike = type == 23 || type == 24 || type == 25;
    // A nullable field of code 24 still gets the master without null bits, so its reads never
    // report NULL.
    if (nullable && !blobLike) return MakeStored<policyNullYes>(p, s);
    return MakeStored<policyNullNo>(p, s);
}

}  // namespace orx
