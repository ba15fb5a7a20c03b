// Database file names.
#include "zshared/streams/db_file_names.h"

#include <mutex>

namespace orx {

namespace {

struct Extentions {
    String description{u".vdb"};
    String data{u".dat"};
    String blobs{u".blb"};
    String indexes{u".ind"};
    String temporary{u".tmp"};
};

Extentions& TheExtentions() {
    // Built on first use, so static initialisers elsewhere can ask for an extension at any time.
    static Extentions ext;
    return ext;
}

bool EndsWith(String const& s, String const& tail) {
    int n = s.length(), m = tail.length();
    if (m == 0 || m > n) return false;
    return String(s.c_str() + n - m, m) == tail;
}

String operator+(String a, String const& b) {
    a << b;
    return a;
}

}  // namespace

// Assigns over the one shared object, so references handed out by the getters stay valid and show
// the reset texts.
void SetDefaultExtentions() { TheExtentions() = Extentions(); }

String const& GetDescriptionExtention() { return TheExtentions().description; }
String const& GetDataExtention() { return TheExtentions().data; }
String const& GetBlobsExtention() { return TheExtentions().blobs; }
String const& GetIndexExtention() { return TheExtentions().indexes; }
String const& GetTmpExtention() { return TheExtentions().temporary; }

DbFileNames MakeDbFileNames(String const& descriptionName) {
    Extentions const& ext = TheExtentions();
    String base = descriptionName;
    // The length test keeps a name that is nothing but the extension: "a.vdb" has the base "a",
    // while ".vdb" stays whole and gives ".vdb.dat".
    if (EndsWith(base, ext.description) && base.length() > ext.description.length())
        base = String(base.c_str(), base.length() - ext.description.length());
    DbFileNames names;
    // The given name is kept as it is: "a" stays "a" here, with "a.dat" for the data.
    names.description = descriptionName;
    names.data = base + ext.data;
    names.blobs = base + ext.blobs;
    names.indexes = base + ext.indexes;
    names.temporary = base + ext.temporary;
    return names;
}

}  // namespace orx
