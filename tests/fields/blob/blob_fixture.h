// Helpers for BLOB-like fields over the field test table: storing and
// reading whole values of a record, closing and reopening the field's files,
// and values of a chosen size from a seed.
#pragma once

#include <optional>
#include <random>
#include <string>

#include "fields/blob/blob_field.h"
#include "fields/field_fixture.h"
#include "kernel/errors/exceptions.h"
#include "support/error_of.h"

namespace orx::test {

using Bytes = std::optional<std::string>;

// n bytes from the seed; `runs` makes them compressible.
inline std::string SeededBytes(std::size_t n, unsigned seed, bool runs = false) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = runs ? static_cast<char>('a' + (i / 97 + seed) % 7)
                                                    : static_cast<char>(rng());
    return s;
}

class BlobFieldTest : public FieldTest {
protected:
    ZBlob* NewBlob(char const* name, std::uint16_t flags = 0, smart_ptr<I_PropertyContainer> props = nullptr,
                   std::uint32_t type = kTypeBLOB) {
        return dynamic_cast<ZBlob*>(NewField(name, type, flags, props));
    }

    // The record buffer stands on record r with v as its new value.
    static void Store(I_FieldEx* f, RecID r, Bytes const& v) {
        auto* blob = static_cast<I_FldBlob*>(f->QueryInterface(I_FldBlob::kIID));
        if (v)
            blob->WriteData(v->data(), static_cast<std::uint32_t>(v->size()));
        else
            blob->DeleteData();
        f->WriteValue(r);
        f->put_IsDirty(false);
    }
    RecID Append(I_FieldEx* f, Bytes const& v) {
        RecID r = table->AddRecord();
        Store(f, r, v);
        return r;
    }
    void Update(I_FieldEx* f, RecID r, Bytes const& v) {
        Go(f, r);
        Store(f, r, v);
    }
    void Go(I_FieldEx* f, RecID r) {
        table->record->current = r;
        f->ReadValue(r);
        f->put_IsDirty(false);
    }
    Bytes Read(I_FieldEx* f, RecID r) {
        Go(f, r);
        if (f->get_IsNull()) return std::nullopt;
        auto* blob = static_cast<I_FldBlob*>(f->QueryInterface(I_FldBlob::kIID));
        std::string s(blob->get_DataSize(), '\0');
        if (!s.empty()) blob->ReadData(s.data(), static_cast<std::uint32_t>(s.size()));
        return s;
    }
    static void Reopen(I_FieldEx* f) {
        auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
        fs->Flush();
        fs->Close();
        fs->Open();
    }
};

}  // namespace orx::test
