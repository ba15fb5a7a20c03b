// I_PageCacheFile: what the page cache asks of a cached file beyond I_File.
// Embedded files of a volume answer it (through QueryInterface with kIID):
// the byte order and ciphers of their pages and the rollback journal of
// their volume. A file that does not answer it is cached unswapped,
// unencrypted and unjournalled.
//
// Closing a cached file writes its pages back through these traits, so a
// class that answers them closes the file in its own destructor, while they
// still answer.
#pragma once

#include "kernel/i_encryptor.h"
#include "storage/i_rollback_journal.h"
#include "zshared/i_unknown.h"

namespace orx {

class I_PageCacheFile {
public:
    // A private id, answered beside I_File_Embedded.
    static constexpr unsigned int kIID = 0x7FFF0101;

    // The file's volume stores numbers in the other byte order.
    virtual bool DetectIfSwap() const = 0;
    // The file must be written encrypted.
    virtual bool GetEncryptorRequired() const = 0;
    // The cipher of a direction (0 encrypts, 1 decrypts), or null.
    virtual I_Encryptor* GetEncryptor(int direction) const = 0;
    // The rollback journal of the file's volume, or null (no journal).
    virtual I_RollbackJournal* Get_RB_Journal() const = 0;

protected:
    ~I_PageCacheFile() = default;
};

}  // namespace orx
