// Shared fixtures of the volume tests: RAM volumes of either byte order,
// raw access to their bytes, and catching coded errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "storage/volume/file_embedded.h"
#include "storage/volume/volume.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/file_ram.h"

namespace orx::test {

// The code of the xException `f` throws, 0 when it throws none.
template <class F>
std::uint32_t ErrorCodeOf(F&& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

struct RamVolume {
    smart_ptr<File_RAM> ram{new File_RAM};
    smart_ptr<VolumeOnFile> volume;

    explicit RamVolume(std::uint32_t segmentSize = 4096, bool bigEndian = false, bool create = true) {
        volume = Create_VolumeOver(kVolumeData, smart_ptr<I_File>(ram.get()));
        volume->put_SegmentSize(segmentSize);
        volume->put_BigEndian(bigEndian);
        if (create) volume->Create();
    }
    // Reopens over the same bytes with a fresh volume object.
    void Reopen() {
        if (volume->get_IsOpen()) volume->Close();
        volume = Create_VolumeOver(kVolumeData, smart_ptr<I_File>(ram.get()));
        volume->Open();
    }
    std::vector<unsigned char> Bytes() const {
        std::uint64_t n = ram->get_Length();
        auto* p = reinterpret_cast<unsigned char*>(ram->get_Address(0));
        return p ? std::vector<unsigned char>(p, p + n) : std::vector<unsigned char>();
    }
    unsigned char* At(std::uint64_t pos) const { return reinterpret_cast<unsigned char*>(ram->get_Address(pos)); }

    smart_ptr<I_File> NewFile(std::uint64_t name) {
        smart_ptr<I_File> f = volume->MakeNewEmbeddedFile(name);
        f->Create();
        return f;
    }
    smart_ptr<I_File> OpenFile(std::uint64_t name) {
        smart_ptr<I_File> f = volume->MakeNewEmbeddedFile(name);
        f->Open();
        return f;
    }
    bool Diagnose() { return volume->Diagnose(nullptr, 0); }
};

// A volume file made of the given bytes, not yet opened.
inline smart_ptr<VolumeOnFile> VolumeOverBytes(std::vector<unsigned char> const& bytes, smart_ptr<File_RAM>* keep = nullptr) {
    smart_ptr<File_RAM> ram(new File_RAM);
    ram->Create();
    if (!bytes.empty()) ram->Write(reinterpret_cast<char const*>(bytes.data()), 0, static_cast<std::uint32_t>(bytes.size()));
    ram->Close();
    if (keep) *keep = ram;
    return Create_VolumeOver(kVolumeData, smart_ptr<I_File>(ram.get()));
}

inline I_File_Embedded& Emb(smart_ptr<I_File> const& f) {
    return *static_cast<I_File_Embedded*>(f->QueryInterface(I_File_Embedded::kIID));
}

inline std::string ReadAll(I_File& f) {
    std::string s(f.get_Length(), '\0');
    if (!s.empty()) f.Read(s.data(), 0, static_cast<std::uint32_t>(s.size()));
    return s;
}

}  // namespace orx::test
