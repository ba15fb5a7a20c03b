// Error messages: reading the per-language resource files into the error
// tables, freeing them, listing the languages, and formatting a message.
//
// A language folder holds "kernel_errors.xml" and "sql_errors.xml"; their
// SQLSTATE elements name a code (hexadecimal), their MESSAGE elements the
// text. Loading runs at start-up and when a language is chosen, while no
// other thread formats messages; formatting is safe from any thread.
#pragma once

#include <cstdint>

#include "values/array_forms.h"
#include "zshared/errors/error_map.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class xException;

inline constexpr char16_t kDefaultErrorFolder[] = u"/zresources/en/";
inline constexpr char16_t kKernelErrorsFile[] = u"kernel_errors.xml";
inline constexpr char16_t kSqlErrorsFile[] = u"sql_errors.xml";
// Size of each thread's message buffer, the terminating zero included.
inline constexpr std::size_t kErrorMessageBufferSize = 1024;

// Loads both files of `folder` (relative to the components folder; null or
// empty: the English folder) as language `languageId`. Failures are dropped
// for language 0 or 1 and passed on for later languages.
void LoadErrorResource(char16_t const* folder, std::uint32_t languageId);

// Gives every entry of both tables a text list when it has none.
void PrepareErrorMap();
// Reads one file (path relative to the components folder) into a table.
void LoadErrorResourceFile(String const& path, FindErrorEntryFn find, std::uint32_t languageId);
// Gives every entry of both tables a (possibly empty) position for the id.
void AddEmptyErrorDescriptions(std::uint32_t languageId);
// Frees every text of both tables; the lists stay.
void FreeErrorResource();
// Whether any entry of the kernel's table has a text for the language.
bool HasErrorTexts(std::uint32_t languageId);

// Names of the language folders inside `folder` (relative to the
// components folder), in the order the directory gives them.
smart_ptr<ArrayOfClasses<String>> GetAvailableLanguages(String const& folder);

// The message of `entry` in the calling client's language with the
// arguments filled in; null when the entry has no text. The result may live
// in a buffer of the calling thread, valid until its next call.
char16_t const* FormatErrorMessageU(ErrorEntry const* entry, char16_t const* const args[4]);

// The formatting hook placed in zshared: the message of an exception.
String FormatExceptionMessage(xException const& e);
// Places FormatExceptionMessage in gpFormatErrorMessage.
void InstallErrorMessageHook();

}  // namespace orx
