#include "kernel/encryption/encryptor.h"

#include <cstring>
#include <vector>

#include "zshared/strings/hex_table.h"

namespace orx {

namespace {

// The block whose encryption is the check text of a key. Stored check texts
// depend on it: never change it.
constexpr unsigned char kCheckBlock[] = {'Z', 'k', 'C', 'h', 'e', 'c', 'k', '1'};

}  // namespace

void* Encryptor::QueryInterface(unsigned int iid) const {
    // One chain of single inheritance: the interface is at the object's start.
    static InterfaceEntry const table[] = {{IID_I_Encryptor, 0}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, iid);
}

void Encryptor::ProcessBlock(unsigned char* buffer, unsigned int length) const {
    std::uint32_t const b = BlockSize();
    if (!buffer || b == 0 || length < b) return;
    unsigned char* const end = buffer + (length / b) * b;
    for (unsigned char* p = buffer; p != end; p += b) DoProcessBlock(p);
}

char const* Encryptor::GetExampleString() const {
    if (mDirection != kEncrypt) return nullptr;
    std::call_once(mExampleOnce, [this] { BuildExampleString(); });
    return mExampleString.get();
}

void Encryptor::BuildExampleString() const {
    std::uint32_t const n = BlockSize();
    std::vector<unsigned char> block(n);
    for (std::uint32_t i = 0; i < n; ++i) block[i] = kCheckBlock[i % sizeof(kCheckBlock)];
    ProcessBlock(block.data(), n);

    auto text = std::make_unique<char[]>(2 * n + 1);
    for (std::uint32_t i = 0; i < n; ++i) {
        text[2 * i] = sHex[block[i]][0];
        text[2 * i + 1] = sHex[block[i]][1];
    }
    text[2 * n] = '\0';
    mExampleString = std::move(text);
}

}  // namespace orx
