// The shared make-up of the two system tables: their fields, the checks
// that run on them at open, and the rebuild of their indexes.
#pragma once

#include <cstdint>

#include "kernel/errors/exceptions.h"

namespace orx {

class I_FieldEx;
class I_TableEx;

// The table kind of both system tables.
inline constexpr std::uint32_t kSysTableKind = 2;
// Texts of fewer characters go into "Value", longer ones into "TextValue".
inline constexpr std::uint32_t kSysValueMaxLength = 504;

I_FieldEx* MakeSysField(I_TableEx& table, char const* name, std::uint32_t type, std::uint16_t flags);
// A VarChar of kSysValueMaxLength characters.
I_FieldEx* MakeSysVarCharField(I_TableEx& table, char const* name, std::uint16_t flags);
// A Text with 256-byte segments.
I_FieldEx* MakeSysTextField(I_TableEx& table, char const* name, std::uint16_t flags);
// Whether every field of the table passes its diagnose.
bool DiagnoseSysTable(I_TableEx& table);
// Rebuilds the indexes of the table's indexed fields.
void ReindexSysTable(I_TableEx& table);
// Before the table's open: the field's files are made and opened at their
// first use, as a user field's are, for a field an open of the database
// does not read.
void DeferSysFieldFiles(I_FieldEx& field);

}  // namespace orx
