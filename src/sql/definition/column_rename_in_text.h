// The text of a stored condition (a CHECK) after a column or the table it
// names was renamed: the condition is compiled again from its text when the
// database opens, so the text must name them as they are now.
#pragma once

#include <string>
#include <vector>

#include "sql/grammar/lexer/zlexer.h"
#include "zshared/strings/string.h"

namespace orx {
class I_FieldEx;
class I_TableEx;
}  // namespace orx

namespace orx::zsql {

// The text with each reference to the column oldName written as newName:
// a word or a delimited name equal to oldName (letter case by
// caseSensitive) that is neither a qualifier (followed by ".") nor a
// function's name (followed by "("), nor a keyword that begins a typed
// literal (DATE '...'). The new name is written delimited; everything else
// (spacing, comments, literals) stays as it was.
String RenameColumnInText(String const& text, String const& oldName, String const& newName, bool caseSensitive);

// The text with each qualifier oldName (a word or delimited name followed
// by ".", itself not after a ".") written as newName, delimited.
String RenameQualifierInText(String const& text, String const& oldName, String const& newName, bool caseSensitive);

// The text of a stored statement (a trigger's body, a view's query) with
// each reference to the table or view oldName written as newName: a word
// or delimited name equal to oldName where a table is named (after FROM,
// JOIN, INTO, UPDATE or TABLE, or after a comma of a FROM list) or as a
// qualifier of a column. A text that also takes oldName as an alias (after
// AS) is left as it is: its qualifiers may be the alias's.
String RenameTableInText(String const& text, String const& oldName, String const& newName, bool caseSensitive);

// Each check of the table over the column gets its text with the column's
// new name (the column already carries it), by the database's rule of
// letter case.
void RenameColumnInChecks(I_TableEx& table, I_FieldEx const* column, String const& oldName, String const& newName);
// Each check of the table gets its text with the table's new name where the
// old one qualifies a column.
void RenameTableInChecks(I_TableEx& table, String const& oldName, String const& newName);

// The source (whose significant tokens are `tokens`) with the tokens at
// the positions `at`, in ascending order, written as the delimited new
// name; everything else as it was.
std::string ReplaceTokens(std::string const& source, std::vector<ZLexer::Token> const& tokens,
                          std::vector<std::size_t> const& at, String const& newName);

// The name as a delimited SQL name: in double quotes, or in backticks when
// it holds a double quote (neither delimiter has an escape; a name holding
// both is refused before it is taken).
std::string DelimitedName(String const& name);

// Sets the kernel's hook (pNameChanged) so that every new name of a table,
// view or column, by SQL or by the host's put_Name, is written into the
// texts of the checks and triggers that name it; a new name of a table or
// view also into every trigger's body and every view's query naming it.
void InstallNameChangeHook();

}  // namespace orx::zsql
