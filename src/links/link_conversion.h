// Moving a link's data into other links: a link into an empty link of
// another kind over the same two tables, two links into one shared table
// concatenated into a many-to-many link between the outer tables, and a
// link split into two links over a middle table that gets one record per
// pair. Each is a check followed by a data mover; the sources never change.
// Failures are xLinkError (the names of the links as arguments); the errors
// of the receiving links and tables pass through unchanged.
#pragma once

#include "links/i_link.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// The source is not the target (0x81525), its left side is "one" (0x81527),
// both join the same tables in the same order (0x81528), and the target
// holds no pairs yet (0x81529).
void ConvertLink_Checks(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target);
// Every pair of the source, walked from its left table, linked in the target.
void Convert_LinkData_To_BinaryLink(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target);
// The left RecID written into the ObjectPtr field of every linked right record.
void Convert_LinkData_To_ObjectPtr(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target);
// A link on RecIDs into a link on values: the key field takes the left
// records' RecIDs (unless it is the RecID field), the pointer field the
// left RecID of every linked right record (0x81530, 0x81531 for methods).
void Convert_LinkOnRecIDsData_To_RDB(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target);
// A link on values into another: values move field to field. A target
// keyed by RecID gets, for every pointer, the RecID of the source key
// record it names (NULL when none does).
void Convert_RDBData_To_RDB(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target);
// The mover for the two kinds (nothing for other pairs of kinds).
void ConvertLinkData(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target);

// A many-to-many target (0x81532), three different links (0x81525), "one"
// left sides (0x81527), a shared right table (0x81535), outer tables that
// match the target's (0x81528), an empty target (0x81529).
void ConvertLinks_To_MM_Checks(smart_ptr<I_Link> const& first, smart_ptr<I_Link> const& second,
                               smart_ptr<I_Link> const& target);
// Two outer records become linked when a shared record is linked to both;
// a pair reached again through another shared record is taken once.
void Convert_LinksData_To_MM(smart_ptr<I_Link> const& first, smart_ptr<I_Link> const& second,
                             smart_ptr<I_Link> const& target);
// Three different links (0x81525), a shared right table of the two new
// links (0x81534), left tables that match the source's (0x81528), both new
// links empty (0x81529).
void ConvertLink_Split_Checks(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& first,
                              smart_ptr<I_Link> const& second);
// Per pair (l, r) of the source: a new blank middle record m, (l, m) in the
// first link and (r, m) in the second.
void Convert_LinksData_Split_From_SingleLink(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& first,
                                             smart_ptr<I_Link> const& second);

}  // namespace orx
