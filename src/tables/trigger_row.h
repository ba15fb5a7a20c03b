// The rows a row trigger's NEW and OLD read while its body runs. A trigger
// fired after its record's change reads that record as the change left
// it, and OLD reads the record as it was; the body's own statements may
// walk the table's records through the same buffer and change them (an
// UPDATE of the trigger's table), where NEW would have read each record
// walked instead and OLD the previous values of the last one changed. Each
// row trigger's firing stands here on this thread, innermost last, with
// the previous values as they were when it fired (an UPDATE's or a
// DELETE's), and, fired after the change, with the buffer's values too
// (of a BLOB or picture the bytes, for the fields the body reads through
// NEW); fired before it, NEW is the buffer that the change then stores.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zshared/containers/smart_ptr.h"
#include "zshared/values/i_value.h"

namespace orx {

class I_FieldEx;
class I_TableEx;
class I_Trigger;

class StTriggerRow {
public:
    // `trigger` names the BLOB and picture fields whose bytes NEW keeps.
    StTriggerRow(I_TableEx& table, bool afterTheChange, bool hasOld, I_Trigger* trigger = nullptr);
    ~StTriggerRow();
    StTriggerRow(StTriggerRow const&) = delete;
    StTriggerRow& operator=(StTriggerRow const&) = delete;

    // What NEW reads for `field` in the innermost row trigger of its table
    // firing on this thread; null where NEW reads the buffer: no trigger of
    // the table firing, the innermost one fired before its change, or a
    // BLOB or picture, whose bytes the buffer keeps.
    static I_Value const* NewValueOf(I_FieldEx const* field);
    // Whether NEW reads the bytes of a BLOB or picture `field` from the
    // innermost row trigger of its table firing on this thread, fired after
    // its change: `bytes` is then what the row held (null: NULL).
    static bool NewBytesOf(I_FieldEx const* field, std::string const*& bytes);
    // What OLD reads for `field` in the innermost row trigger of its table
    // firing on this thread; null where none is (nor a BLOB or picture).
    static I_Value const* OldValueOf(I_FieldEx const* field);

private:
    I_TableEx const* mTable;
    using Values = std::vector<std::pair<I_FieldEx const*, smart_ptr<I_Value>>>;
    static I_Value const* Find(Values const& values, I_FieldEx const* field);
    static StTriggerRow const* Innermost(I_FieldEx const* field);
    Values mNew;
    Values mOld;
    std::vector<std::pair<I_FieldEx const*, std::optional<std::string>>> mNewBytes;
    bool mAfter;
    StTriggerRow* mOuter;
};

}  // namespace orx
