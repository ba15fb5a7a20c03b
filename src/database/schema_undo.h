// StSchemaUndo: a schema change that a ROLLBACK undoes in place, letting
// go of what the change made, instead of reading the database anew.
//
// Made before the change starts; Made(undo) once it is made, with a step
// that lets go of every object the change made (its files and in-memory
// registrations: the schema's records come back with the transaction's
// record undo, and nothing is written to the schema while the step runs).
// Only a change whose every part the step takes back may use it: a
// transaction rolls back in place only while each of its schema changes
// told its undo, so a change that did not (or one made before, which did
// not) leaves the rollback reading the database anew through the journal.
#pragma once

#include <functional>
#include <utility>

#include "database/i_database_ex.h"

namespace orx {

class StSchemaUndo {
public:
    explicit StSchemaUndo(I_DatabaseEx* db) : mDb(db), mUndoable(db && db->get_SchemaUndoable()) {}
    StSchemaUndo(StSchemaUndo const&) = delete;
    StSchemaUndo& operator=(StSchemaUndo const&) = delete;

    // Whether the change may tell its undo: a step it gives the change log
    // itself to run before the records (ChangeLog::NoteUndoStep) is told
    // only then.
    bool get_Undoable() const { return mUndoable; }
    // The change is made; `madeTable` is the table it made, if any.
    void Made(std::function<void()> undo, I_TableEx* madeTable = nullptr) {
        if (mUndoable) mDb->NoteSchemaUndo(true, std::move(undo), madeTable);
        mUndoable = false;
    }

private:
    I_DatabaseEx* mDb;
    bool mUndoable;
};

}  // namespace orx
