// The bytes of every file in a test's folder, as they stand or decrypted
// under a key, and a search for a text in them, for tests that check what
// reaches the disk in the clear.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel/encryption/create_encryptor.h"
#include "zshared/codecs/encryption_key.h"

namespace orx::test {

// Every file of the folder and its subfolders (volumes, journal, logs).
inline std::string AllFileBytes(std::filesystem::path const& folder) {
    std::string all;
    for (auto const& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

// The same decrypted under a key, 8-byte block by block from the start of
// each file: every page written under that key reads plain.
inline std::string AllFileBytesUnder(std::filesystem::path const& folder, char const* key) {
    smart_ptr<I_Encryptor> dec =
        CreateEncryptor(kEncryptorBlowfish, smart_ptr<EncryptionKey>(new EncryptionKey(key)), I_Encryptor::kDecrypt);
    std::string all;
    for (auto const& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        dec->ProcessBlock(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
        all += bytes;
    }
    return all;
}

// In 8-bit form or in either order of UTF-16 (how texts are stored).
inline bool HoldsText(std::string const& bytes, std::string const& what) {
    std::string le, be;
    for (char c : what) {
        le += c, le += '\0';
        be += '\0', be += c;
    }
    for (std::string const& form : {what, le, be})
        if (bytes.find(form) != std::string::npos) return true;
    return false;
}

}  // namespace orx::test
