// The cipher pair of one embedded file: its owner (a field, a table's
// compound index) hands it the pair it keeps its pages under, or has every
// page rewritten under a new one. Files that are not encryptable (in
// memory) are passed over.
#pragma once

#include "kernel/encryption/i_encryptor.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_File;

// Gives the file the pair; `applied` tells that its pages are already
// kept under it (a new file, or one whose rewrite is done).
void PutCipherPair(I_File* file, I_Encryptor* encryptor, I_Encryptor* decryptor, bool required, bool applied);
// The file's pages are kept under exactly this pair already.
bool HasCipherPair(I_File* file, I_Encryptor* encryptor, I_Encryptor* decryptor, bool required);
// The file's pages are kept under a key that was not supplied: nothing of
// it can be read, nor written.
bool LacksRequiredKey(I_File* file);
// Gives the file the pair and rewrites every page of it: read with the
// decryptor, written with the encryptor.
void RewriteUnderCipherPair(I_File* file, I_Encryptor* encryptor, I_Encryptor* decryptor, bool required);

}  // namespace orx
