// The names of a database's volume files. The description file carries the
// name the host gives; the data, BLOB, index and temporary files are named
// after it with an extension of their kind.
#pragma once

#include "zshared/strings/string.h"

namespace orx {

struct DbFileNames {
    String description;
    String data;
    String blobs;
    String indexes;
    String temporary;
};

// (Re)sets the default extensions; start-up calls it once.
void SetDefaultExtentions();

// The default extension of each kind, with its leading full stop.
String const& GetDescriptionExtention();
String const& GetDataExtention();
String const& GetBlobsExtention();
String const& GetIndexExtention();
String const& GetTmpExtention();

// Derives the five names from the description file's name: the base is the
// name without a trailing description extension, and every other file is
// the base plus its extension.
DbFileNames MakeDbFileNames(String const& descriptionName);

}  // namespace orx
