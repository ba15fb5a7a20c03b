// FileIterator_RAM: reads and writes a memory file; Lock answers a window
// straight onto the file's bytes.
#pragma once

#include "storage/volume/i_file_iterator.h"
#include "zshared/streams/file_ram.h"

namespace orx {

class FileIterator_RAM : public FileIterator_imp {
public:
    FileIterator_RAM(smart_ptr<File_RAM> file, EPosition where);

    smart_ptr<I_FileIterator> Clone() const override;
    // A window of count bytes at the position; empty when the file's memory
    // does not reach that far.
    CachePtr<char> Lock(EZAccessType access, unsigned int count) override;

private:
    smart_ptr<File_RAM> mRam;
};

}  // namespace orx
