// File_RAM: a file held in memory, for temporary data and tests. Its bytes
// survive Close and Open; ThrowOut drops them. get_Address gives memory
// iterators direct access to the bytes.
#pragma once

#include <vector>

#include "zshared/streams/file.h"

namespace orx {

class File_RAM : public File {
    ORX_IMPLEMENT_REFCOUNT
public:
    // A private id: QueryInterface answers the RAM file itself.
    static constexpr unsigned int kIID = 0x7FFF0001;

    File_RAM() = default;
    ~File_RAM() override;

    void* QueryInterface(unsigned int iid) const override;
    bool get_Exists() const override { return mExists; }

    // Address of the byte at pos, or null past the end of the memory.
    char* get_Address(std::uint64_t pos) noexcept {
        return pos < mBytes.size() ? mBytes.data() + pos : nullptr;
    }

protected:
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override {}
    // Memory has nothing to sync.
    bool DoGetFlushPending() const override { return false; }
    void DoThrowOut() override;
    std::uint64_t DoGetLengthOfClosed() const override { return mBytes.size(); }
    std::uint64_t DoGetLengthOfOpened() const override { return mBytes.size(); }
    void DoPutLength(std::uint64_t length) override;
    std::uint32_t DoRead(char* buffer, std::uint64_t pos, std::uint32_t n) override;
    std::uint32_t DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) override;

private:
    std::vector<char> mBytes;
    bool mExists = false;
};

// The RAM file behind an I_File, or null when it is another kind.
File_RAM* AsFileRAM(I_File* file) noexcept;

}  // namespace orx
