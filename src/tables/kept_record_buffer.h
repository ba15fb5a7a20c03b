// A table's record buffer kept round a step that loads other records into
// it (a foreign key's rule firing the row triggers of the records it
// rewrites): the step may come while the buffer holds a change under way,
// whose new values, dirty marks and previous values the change still needs.
#pragma once

#include <vector>

#include "zshared/containers/smart_ptr.h"
#include "zshared/values/i_value.h"
#include "zshared/values/types.h"

namespace orx {

class I_FieldEx;
class I_TableEx;

class StKeptRecordBuffer {
public:
    explicit StKeptRecordBuffer(I_TableEx& table);
    // Back on the record it stood on, each field with the value, the mark
    // and the previous value it held (a field as read stays as read).
    ~StKeptRecordBuffer();
    StKeptRecordBuffer(StKeptRecordBuffer const&) = delete;
    StKeptRecordBuffer& operator=(StKeptRecordBuffer const&) = delete;

private:
    struct Kept {
        I_FieldEx* field;
        smart_ptr<I_Value> value;
        smart_ptr<I_Value> prev;
        bool dirty;
    };
    I_TableEx& mTable;
    RecID mRecID;
    std::vector<Kept> mFields;
};

}  // namespace orx
