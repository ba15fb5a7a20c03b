// Small routines over fields and tables that several layers share: the
// field makers of the system tables, a table's primary key as text, its
// permanent fields, finding a table by name in a list, and visiting every
// field of a table.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "links/i_link.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_FieldEx;
class I_TableEx;
class TableOrAlias;
class TableScope;

// A field of the type with a method text (none when empty).
smart_ptr<I_FieldEx> CreateNumericFieldInstance(I_TableEx* table, String const& name, std::uint32_t type,
                                                std::uint16_t flags, char16_t const* methodText = nullptr);
smart_ptr<I_FieldEx> CreateVarCharFieldInstance(I_TableEx* table, String const& name, std::uint32_t maxLength,
                                                std::uint16_t flags, char16_t const* methodText = nullptr);
smart_ptr<I_FieldEx> CreateTextFieldInstance(I_TableEx* table, String const& name, std::uint32_t segmentSize,
                                             std::uint16_t flags, char16_t const* methodText = nullptr);
smart_ptr<I_FieldEx> CreateObjectPtrInstance(I_TableEx* table, String const& name, I_TableEx* target,
                                             EOnDeletion rule, std::uint16_t flags);

// Whether the field is the whole primary key of its table.
bool IsPrimaryKey(I_FieldEx const* field);
// The primary key's field names separated by a blank; its name. Empty
// without a primary key.
String TablePrimaryKeyFields2String(I_TableEx const& table);
String TablePrimaryKeyConstraint2String(I_TableEx const& table);
// The fields that are not temporary, in field order, or by name when the
// dump order asks for names. The table keeps them alive.
std::vector<I_FieldEx*> GetPermanentFieldPointers(I_TableEx const& table);

// The first table of the name (a local temporary name "#..." stands for the
// calling client's table) under the case rule of the first table's
// database; null when none, with a "Get Table" warning.
smart_ptr<I_TableEx> FindTableEx(std::vector<smart_ptr<I_TableEx>> const& tables, String const& name);
// The same over tables as a query names them (an alias, when there is one,
// instead of the table's name); position is the item's (from 1), 0 when
// none. No warning.
smart_ptr<I_TableEx> FindTableEx(TableScope const& tables, String const& name, std::uint32_t& position);

// xKeyValueError 0x69506 with the name when the table has a store of it.
void CheckKeyValueNameIsUnique(I_TableEx const& table, String const& name);

// Visits fields 1..count of the table.
void ForEachFieldEx(I_TableEx const& table, std::function<void(I_FieldEx&)> const& step);

}  // namespace orx
