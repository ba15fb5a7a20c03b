// Lock_File: the record-lock file of a table. It holds one 32-bit lock word
// per record slot, the word of record R at byte (R - 1) * 4, in the machine's
// byte order: the file lives on the temporary volume and never outlives the
// open table, so it is never read by a machine of the other byte order.
#pragma once

#include <cstdint>

#include "storage/files/logical_file.h"
#include "zshared/values/types.h"

namespace orx {

class Lock_File : public LogicalFile_Imp {
public:
    explicit Lock_File(smart_ptr<I_File> file) : LogicalFile_Imp(std::move(file), 1) {}

    // The word of a record; 0 (free) for a record past the end of the file.
    std::uint32_t get_Value(RecID id);
    // Writes the word, growing the file with free words when needed.
    void put_Value(RecID id, std::uint32_t word);
    // True at the first word whose lock-kind bits are not 0.
    bool HasLockedRecords();
    // Closes and throws the file out: it never outlives the open table.
    void End();
};

}  // namespace orx
