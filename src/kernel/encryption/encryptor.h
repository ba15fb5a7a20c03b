// Encryptor: the base of every cipher. It walks a buffer block by block
// (electronic codebook), builds the check text once, and leaves the block
// transform and the block size to the cipher.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "kernel/encryption/i_encryptor.h"

namespace orx {

class Encryptor : public I_Encryptor {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit Encryptor(EDirection direction) : mDirection(direction) {}
    ~Encryptor() override = default;

    Encryptor(Encryptor const&) = delete;
    Encryptor& operator=(Encryptor const&) = delete;

    void* QueryInterface(unsigned int iid) const override;

    void ProcessBlock(unsigned char* buffer, unsigned int length) const override;
    char const* GetExampleString() const override;
    std::uint32_t GetExampleLength() const override { return BlockSize(); }

    EDirection get_Direction() const noexcept { return mDirection; }

    // One block of BlockSize() bytes, in place or from `in` to `out`.
    virtual void DoProcessBlock(unsigned char* block) const = 0;
    virtual void DoProcessBlock(unsigned char const* in, unsigned char* out) const = 0;
    virtual std::uint32_t BlockSize() const = 0;

private:
    void BuildExampleString() const;

    EDirection const mDirection;
    // Built on first request; the once-flag lets several threads ask at once.
    mutable std::unique_ptr<char[]> mExampleString;
    mutable std::once_flag mExampleOnce;
};

}  // namespace orx
