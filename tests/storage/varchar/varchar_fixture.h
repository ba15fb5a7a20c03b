// A VarChar file set up as its field storage does it: the data file with
// the file's byte swapper in its slot 1 when the pages need swapping, and
// the reference file beside it, both created or opened.
#pragma once

#include "storage/varchar/varchar_file.h"
#include "storage/volume/file_aspect_byte_swapped.h"

namespace orx::test {

struct VarCharFiles {
    smart_ptr<VarCharFile> file;
    smart_ptr<I_LogicalFile> ref;

    void Close() {
        file->Close();
        ref->Close();
    }
};

inline VarCharFiles OpenVarCharFiles(smart_ptr<I_File> data, smart_ptr<I_File> refData, bool swapPages,
                                     bool create) {
    VarCharFiles f;
    f.ref = CreateLogicalFile(refData, 1);
    f.file = new VarCharFile(data, 0);
    f.file->put_RefFile(f.ref);
    if (swapPages) new File_Aspect_ByteSwapped(data, smart_ptr<I_Page_ByteSwapper>(f.file->get_ByteSwapper().get()));
    if (create) {
        f.ref->Create();
        f.file->Create();
    } else {
        f.ref->Open();
        f.file->Open();
    }
    return f;
}

}  // namespace orx::test
