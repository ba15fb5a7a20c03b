// Warnings and errors of the rollback journal. Most journal warnings are
// written only in warnings mode; the damage error carries the journal name.
#pragma once

#include "zshared/strings/string.h"

namespace orx {

class xException;

// Logs "prefix : text" when the warnings mode is on.
void RBJ_Warning(char const* prefix, String const& text);
// Logs whatever the mode.
void RBJ_WarningAlways(char const* prefix, String const& text);
// The text of a failed restore or diagnosis: the journal name, then
// ". Error: " with the signed code and the message of an engine error, or
// "." for any other error (null).
String RBJ_FailureText(String const& journalName, xException const* error);
// Throws xOSFileError 0x59509 for the journal.
[[noreturn]] void ThrowRBJournalDamaged(String const& journalName);

}  // namespace orx
