/*
 * Builds the journal's failure texts and raises its damage error, leaving the output of warnings
 * to LogWarning.
 */
#include "storage/journal/rbj_warning.h"

#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "storage/journal/rbj_constants.h"

namespace orx {

void RBJ_Warning(char const* prefix, String const& text) {
    // The mode is read on each call, so switching it affects the very next warning.
    if (gWarningsMode.get_value()) LogWarning(prefix, text);
}

void RBJ_WarningAlways(char const* prefix, String const& text) { LogWarning(prefix, text); }

String RBJ_FailureText(String const& journalName, xException const* error) {
    String text(journalName);
    if (!error) {
        text << ".";
        return text;
    }
    // The code prints in decimal: the damage error 0x59509 appears as 365833.
    text << ". Error: " << static_cast<int>(error->get_ErrorCode()) << ", " << error->get_ErrorString();
    return text;
}

void ThrowRBJournalDamaged(String const& journalName) {
    throw xOSFileError(kErrRBJournalDamaged, journalName);
}

}  // namespace orx
