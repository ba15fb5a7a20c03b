// Writes straight to a field's cells, not through its table's record
// operations: who keeps the indexes over the field then. A field's write
// (Field_Imp::StCellWrite) has its table refuse one whose caller does not
// keep the field's own index, unless one of these marks says it does.
#pragma once

#include <cstdint>

namespace orx {

class I_TableEx;

// Set on the thread while one of its kind lives there.
template <class Kind>
class StThreadMark {
public:
    StThreadMark() { ++tDepth; }
    ~StThreadMark() { --tDepth; }
    StThreadMark(StThreadMark const&) = delete;
    StThreadMark& operator=(StThreadMark const&) = delete;
    static bool get_IsActive() { return tDepth != 0; }

private:
    static inline thread_local int tDepth = 0;
};

// While one lives on the thread, the cells written are a table's own record
// operation's (or its undo's), which noted the record and moves its index
// entries itself: no write straight to a field.
using StTableWritesCells = StThreadMark<struct TableWritesCellsKind>;

// While one lives on the thread, the writer keeps the written field's own
// index, taking each record's pair out before its write and adding it after
// (a link's pointer, a formula over a column): its compound indexes are
// still the write's table's to move.
using StFieldIndexKept = StThreadMark<struct FieldIndexKeptKind>;

// While one lives on the thread, its record is one its table has just
// counted and is writing whole: the writes of its cells need not ask the
// table (under its locks) whether the record is there.
class StRecordCounted {
public:
    StRecordCounted(I_TableEx const* table, std::uint32_t id) : mOuter(tCounted) { tCounted = Counted{table, id}; }
    ~StRecordCounted() { tCounted = mOuter; }
    StRecordCounted(StRecordCounted const&) = delete;
    StRecordCounted& operator=(StRecordCounted const&) = delete;
    static bool Covers(I_TableEx const* table, std::uint32_t id) {
        return id != 0 && tCounted.id == id && tCounted.table == table;
    }

private:
    struct Counted {
        I_TableEx const* table;
        std::uint32_t id;
    };
    Counted mOuter;
    static inline thread_local Counted tCounted;
};

}  // namespace orx
