// DatabaseBackuper: copies the files of an open database, byte for byte,
// into a new folder named by the local time (YYYYMMDD_HHMMSS) inside a
// parent folder: the one given, or "Backup" beside the database.
//
// The database is flushed and its serialisation held for the whole copy,
// so no writer changes a file half-copied. Every volume file is copied,
// the one holding only the indexes too, so the copy opens as it is; the
// temporary volume and the rollback journal are not.
#pragma once

#include <vector>

#include "database/i_database_ex.h"
#include "zshared/streams/i_location.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class Database_imp;

class DatabaseBackuper {
public:
    // An empty path: "Backup" beside the database (made when missing);
    // otherwise the path must name an existing folder.
    DatabaseBackuper(I_DatabaseEx* database, String const& path);
    DatabaseBackuper(I_DatabaseEx* database, smart_ptr<I_Location> folder);
    virtual ~DatabaseBackuper() = default;

    void Execute();
    // The folder the last Execute made.
    smart_ptr<I_Disk_Location> get_BackupFolder() const { return mBackupFolder; }

private:
    void PrepareBackupLocation_();

    Database_imp* mDatabase;
    String mPath;
    smart_ptr<I_Disk_Location> mParentFolder;
    smart_ptr<I_Disk_Location> mBackupFolder;
};

// A new folder inside the parent named by the local time; a folder of
// that name already there (two backups in one second) gets "_2", "_3" ...
smart_ptr<I_Disk_Location> CreateBackupLocation(smart_ptr<I_Disk_Location> parent);

}  // namespace orx
