// XML and JSON text of an SQLite cursor: the rows after the cursor's
// current position (all of them for a new cursor), the cursor left at the
// end. A null cursor is no error: it gives the empty forms.
#pragma once

#include "sql/sqlite/i_sqlite.h"

namespace orx::zsql {

String CursorToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorStructureToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorDataToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorToJSON(smart_ptr<I_SqliteCursor> cursor);
String CursorStructureToJSON(smart_ptr<I_SqliteCursor> cursor);
String CursorDataToJSON(smart_ptr<I_SqliteCursor> cursor);

}  // namespace orx::zsql
