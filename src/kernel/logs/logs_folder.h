// The logs folder: where new log files are made. Unset at load (files then go
// to the application's folder); start-up sets "zlogs", taken relative to the
// application's folder. Under a database server the host chooses the folder
// and the kernel's own settings are ignored.
#pragma once

#include <string>

#include "zshared/strings/string.h"

namespace orx {

// Sets the logs folder to `path` (empty: none). Ignored in server mode.
// A log file that exists already stays where it is.
void SetLogsCatalogLocation(String const& path);

// The host server's way to place the logs: sets the folder in any mode.
void SetLogsCatalogLocationForServer(std::string path);

// Makes the logs folder ready before a log file is made: outside server
// mode a folder that is set is resolved against the application's folder
// and created. Throws xException when it cannot be made.
void PrepareLogsCatalogLocation();

// The folder set now, as given or as prepared; empty when none is set.
std::string GetLogsCatalogLocation();

// Forgets the folder (shutdown).
void ClearLogsCatalogLocation();

}  // namespace orx
