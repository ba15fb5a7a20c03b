// The texts that describe a link for its property statements ("Keys",
// "Ptrs", "LinkedTables"), and the direction of two tables through a link.
// In a list every name is followed by one blank, the last one too.
#pragma once

#include "links/i_link.h"
#include "zshared/strings/string.h"

namespace orx {

// 4 when the link joins a table with itself and b is that table, 1 for a
// link's first and second table, 2 for the reverse, 5 otherwise.
ELinkDirection DetectLinkDirection_(I_Link const* link, I_TableEx const* a, I_TableEx const* b);

// A link on values appends its key and pointer field names (each with a
// blank) to the texts; an ObjectPtr link sets them to "RecID" and its
// field's name. False, texts unchanged, for any other link.
bool LinkKeysPtrs2String(I_Link const* link, String& keys, String& ptrs);
String LinkKeys2String(I_Link const* link);
String LinkPtrs2String(I_Link const* link);
// The table of every branch, each name followed by a blank.
String LinkTables2String(I_Link const* link);

}  // namespace orx
