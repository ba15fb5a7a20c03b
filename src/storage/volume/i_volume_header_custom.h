// I_VolumeHeaderCustom: an object that keeps its own bytes in a volume's
// header page after the volume's 20-byte record (the database header of a
// description volume). The volume reads it after its own record and writes
// it when it reports a change.
#pragma once

namespace orx {

class I_File;

class I_VolumeHeaderCustom {
public:
    virtual bool get_IsChanged() const = 0;
    // `swap`: the volume's byte order is not the machine's.
    virtual void Read(I_File& file, bool swap) = 0;
    virtual void Write(I_File& file, bool swap) = 0;

protected:
    ~I_VolumeHeaderCustom() = default;
};

}  // namespace orx
