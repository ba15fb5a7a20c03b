// Locations: where a file or folder lives. I_Disk_Location (id 402) names a
// path on a local disk; files are made over locations.
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Location : public I_Unknown {
public:
    // An id of our own: 401 is the database's I_Database.
    static constexpr unsigned int kIID = 0x7FFF0002;
    // The location as text (a path for disk locations).
    virtual String get_String() const = 0;
    // Whether the location names something on a local disk.
    virtual bool get_IsDiskLocation() const = 0;
};

class I_Disk_Location : public I_Location {
public:
    static constexpr unsigned int kIID = 402;

    // The last path component.
    virtual String get_FileName() const = 0;
    virtual smart_ptr<I_Disk_Location> get_Parent() const = 0;
    virtual smart_ptr<I_Disk_Location> get_ChildLocation(String const& name) const = 0;
    virtual String get_Path() const = 0;
    virtual bool get_Exists() const = 0;
    virtual bool get_IsFolder() const = 0;
    // A location in the system's temporary folder for a file of that name,
    // made unique when a file of the name exists already. The file is
    // reserved (made empty) at once, so no other caller gets the same one.
    virtual smart_ptr<I_Disk_Location> GetTempFile(String const& name) const = 0;
};

}  // namespace orx
