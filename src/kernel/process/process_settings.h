// Process-wide settings and the homes of the per-client ones.
//
// Under a database server, the language, the dump order and lazy SQL
// compilation belong to the client and live in the server's object in the
// client context; without one they are process-wide. These functions pick
// the right home, so SQL property statements need not know which.
#pragma once

#include <atomic>

#include "zshared/values/dump_sort_order.h"
#include "zshared/strings/string.h"

namespace orx {

// Default locale of enumeration types.
extern char const* gTypeEnumDefaultLocaleName;
// When a field's type changes to or from ObjectPtr, fill it with NULL.
extern std::atomic<bool> gOnChangeTypeZeroedObjectPtr;
// Compile views, procedures and triggers at first use, not at definition.
extern std::atomic<bool> gLazySQLCompilation;

// The language of messages: the client's, else the process-wide one.
String GetLanguageSetting();
// Chooses a language; may load its texts and throw as put_Language does.
void SetLanguageSetting(String const& name);

bool GetLazySQLCompilationSetting();
void SetLazySQLCompilationSetting(bool lazy);

// The dump order's reading side is GetDumpSortOrder (client_context.h).
void SetDumpSortOrderSetting(EDumpSortOrder order);

}  // namespace orx
