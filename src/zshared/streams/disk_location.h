// Disk_Location: an I_Disk_Location over a path on the local disk (UTF-8
// underneath). Locations are values: they name a place, whether or not
// anything exists there.
#pragma once

#include <string>

#include "zshared/streams/i_location.h"

namespace orx {

class Disk_Location : public I_Disk_Location {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit Disk_Location(std::string path);

    void* QueryInterface(unsigned int iid) const override;

    String get_String() const override { return String::fromUtf8(mPath); }
    bool get_IsDiskLocation() const override { return true; }
    String get_FileName() const override;
    smart_ptr<I_Disk_Location> get_Parent() const override;
    smart_ptr<I_Disk_Location> get_ChildLocation(String const& name) const override;
    String get_Path() const override { return get_String(); }
    bool get_Exists() const override;
    bool get_IsFolder() const override;
    smart_ptr<I_Disk_Location> GetTempFile(String const& name) const override;

    std::string const& path() const { return mPath; }

private:
    std::string mPath;
};

smart_ptr<I_Disk_Location> CreateDiskLocation(String const& path);

}  // namespace orx
