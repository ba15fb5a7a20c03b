// ChangeLog: a database's log of record changes made inside open scopes,
// so that a scope can be undone: one data-changing statement (all or
// nothing) or a transaction around several.
//
// The tables fill it themselves at their record operations (adding,
// updating, deleting one record or a set, truncating) and the links at the
// pointer fields their rules rewrite, so cascades into other tables and
// the bulk ways are logged as well. For every record a scope touches the
// scope keeps, once, the record's state before the scope touched it:
// whether it existed and, when it did, the values of its stored fields, or
// of only the fields its changes wrote while it stayed (each change names
// what it writes before writing it, so a field not kept yet still holds
// its value from the scope's opening). A BLOB or picture is kept as its
// bytes: the chain its cell named is freed when the record is stored anew.
// A set of records that goes at once keeps its cells a field at a time as
// their bytes (column runs), not as a value object a cell.
// Undoing a scope puts every record it touched back into that state: a
// record added goes, a record deleted comes back under its RecID, a record
// changed gets its old values; the indexes follow (the records are taken
// out of them first and put back after, so two records that swapped a
// unique key never meet), calculated fields are computed again.
//
// Invariant: after Undo(d) every table record a scope of depth >= d
// touched holds exactly what it held when scope d opened; records no such
// scope touched were not changed by it. Keep(d) hands the states to the
// enclosing scope, which keeps its own (older) state of a record both
// touched.
//
// What lies outside the records (the pairs of binary links, the pairs of
// key-value stores) is logged as undo steps: each change that reaches it
// tells, before or right after it changes, how to put back what it found;
// an undo runs a scope's steps last to first after its records are back,
// so each step meets the state its change left. A step told to run before
// the records does so for a change they cannot come back without (a
// column made NOT NULL takes NULLs again before its NULLs return).
//
// A transaction is the outermost scope (OpenTransaction): every statement
// inside it is a scope within it, and what a host changes by the table
// operations between statements is logged in it directly, and so is a
// cell the host writes straight to a field then (NoteCellWrite): the
// field's index may or may not have followed such a cell, which its undo
// asks the index. It keeps only
// what its rollback can put back: a table that lives only in memory or on
// the temporary volume (a query's result, a temporary table) is not logged
// there. Undo(1) is the transaction's rollback, in place: its cost follows
// what the transaction changed, not the database.
//
// Past a size in memory (values and added records, kSpillRoom) the
// transaction's scope writes the images of its records to a temporary file
// (ChangeSpill), keeping in memory only which records it touched, and reads
// them back at the rollback, the latest first. It spills when a statement
// inside it ends, before taking the statement's changes in (a spill that
// fails refuses that statement, whose own scope then undoes it, and the
// transaction keeps what it had), and before a host's change between
// statements (refused the same way); past its room with no statement open
// it spills too, or overflows (below) when that fails. A record's image goes to the file whole: an image that still
// misses a field takes it first, when no statement open reached the record
// (the field then holds its value from BEGIN), else it waits in memory.
// The undo steps stay in memory. Past a larger size there (values, added
// records and steps, kTransactionRoom) the transaction's scope lets go of
// what it keeps and keeps nothing more (get_TransactionOverflowed): such a
// transaction is rolled back through the rollback journal, which holds
// every page it changed anyway; its statements' own scopes go on as before.
//
// The schema's records are records like any other here; the objects made
// from them are not: a schema change that can be undone in place tells an
// undo step that lets go of what it made (database/schema_undo.h), and the
// database rolls back any other through the journal. A transaction tells
// whether one of its changes reached the schema's system tables
// (TouchedSystemTables), and the log counts every such change it is told
// (get_SystemTableNotes), so the database sees whether one came without a
// step.
//
// Nothing is logged while no scope is open. One thread at a time: the
// database's serialisation covers it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fields/straight_cell_write.h"
#include "tables/changes/change_spill.h"
#include "tables/changes/statement_pointers.h"
#include "tables/i_table_ex.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/containers/unset_bytes.h"

namespace orx {

class I_DatabaseEx;
class BitSet;
class I_FieldEx;
class Set;

// The state of the records of one table before a scope touched them.
struct TableChangeImages {
    // A record's kept values are `slots` entries of `values` from `first`,
    // in field position order. An entry stays empty for a field not kept:
    // a calculated field (it is computed again) or, while the record only
    // changed in place, a field no change reached (it still holds what it
    // held); a record that goes has every stored field kept. An image whose
    // kept cells all lie in its column runs has no entries (kNoSlots): a
    // large set's images would otherwise make and touch an empty entry for
    // every field of every record.
    static constexpr std::size_t kNoSlots = ~std::size_t{0};
    struct Image {
        RecID id = 0;
        std::size_t first = 0;
        bool partial = false;            // a stored field is not kept
        // 1 + the index in `runs` of the column runs that hold its cells
        // where its `values` entries are empty (0: none), and its place there.
        std::uint32_t run = 0;
        std::uint32_t cell = 0;
    };
    // The cells of a set of new images read a field at a time (a set of
    // records that goes, or that a statement changes), kept as their bytes
    // in one run a field: no value object a cell. A column is empty for a
    // field not kept that way.
    struct ColumnRun {
        // Written over as it grows: the room a spare brings is not zeroed.
        UnsetBytes bytes;
        // Where each cell's bytes end; none where every cell takes `width`
        // bytes from `width` times its place (a NULL's are left as read).
        std::vector<std::uint32_t> ends;
        std::vector<bool> nulls;
        std::uint32_t width = 0;
        bool kept = false;
    };
    struct ColumnRuns {
        std::vector<ColumnRun> columns;     // by field position - 1
    };

    smart_ptr<I_TableEx> table;
    // A table the transaction's scope does not keep: nothing is noted.
    bool ignored = false;
    // One of the schema's system tables.
    bool system = false;
    std::uint16_t slots = 0;             // the table's field count when first touched
    // The positions of the fields that keep a value (not calculated),
    // found with the first image.
    std::vector<std::uint16_t> stored;
    bool storedFound = false;
    // The last positions found, kept past Clear with the stamp of the field
    // list they were found over: a later scope over the same list (a kept
    // statement run again) takes them without asking each field.
    std::vector<std::uint16_t> keptStored;
    I_Record const* keptRecord = nullptr;  // not owned: only compared
    std::uint64_t keptStamp = 0;
    std::uint16_t keptSlots = 0;
    // One bit per RecID from touchedBase (a multiple of 64): a statement's
    // records lie close together, so the bits stay few.
    RecID touchedBase = 0;
    std::vector<std::uint64_t> touched;
    std::vector<RecID> added;            // records that did not exist
    // Records whose cells the host wrote straight to their fields (the
    // transaction's scope only): their indexes may not follow those cells.
    std::vector<RecID> straight;
    std::vector<Image> images;           // records that existed
    std::vector<smart_ptr<I_Value>> values;
    std::vector<ColumnRuns> runs;
    // Images without entries of `values`: the log's room counts each as
    // the `slots` entries it would have had, since its runs hold as much.
    std::size_t slotless = 0;
    // Read back from the log's file without their values: a missing value
    // tells nothing of what the field held.
    bool withoutValues = false;

    bool Touched(RecID id) const;
    void MarkTouched(RecID id);
    // Makes the words of the touched bits reach the RecID, none set; once
    // they reach two, MarkTouched of any RecID between allocates nothing.
    // Answers the RecID's word.
    std::size_t CoverTouched(RecID id);
    // The kept value of the field, or null. A cell kept in a column run is
    // put into a value these images hold for its position, good until the
    // next call for that position.
    I_Value const* ValueOf(Image const& image, std::uint16_t position) const {
        if (position < 1 || position > slots) return nullptr;
        if (image.first != kNoSlots)
            if (I_Value const* value = values[image.first + position - 1].get()) return value;
        return image.run != 0 ? CellOf(image, position) : nullptr;
    }
    // The image's entry of the field (1 <= position <= slots), its entries
    // made first when it has none.
    smart_ptr<I_Value>& SlotOf(Image& image, std::uint16_t position);
    // A value of its own of the cell ValueOf answers (null when not kept).
    smart_ptr<I_Value> CopyOf(Image const& image, std::uint16_t position) const;
    // The image's cell in its column runs, as ValueOf answers it; null
    // when it has none there.
    I_Value const* CellOf(Image const& image, std::uint16_t position) const;
    // The entries of partial images about to be appended (their RecIDs and
    // places in `images`) in the index of partial images, made apart with
    // room for them in the index: an AddImage given them takes them in
    // without allocating. None while the index is not made.
    using PartialEntries = std::unordered_map<RecID, std::size_t>;
    PartialEntries PartialEntriesFor(std::vector<std::pair<RecID, std::size_t>> const& partials);
    // Appends the record's image, nothing kept yet; with no entries of
    // `values` unless `slotted` (SlotOf makes them when needed). Its entry
    // of the partial images' index is taken from `made` when there.
    Image& AddImage(RecID id, bool partial, bool slotted = true, PartialEntries* made = nullptr);
    // The image of the record when it misses a stored field, else null: a
    // later change of another field keeps that field too.
    Image* PartialImage(RecID id);
    void PartialDone(Image& image);
    void FindStored();
    // The field at the position left the table (a column dropped while the
    // table stays): every image loses its slot, the positions after it
    // move down one, as the table's fields did.
    void TakeOutSlot(std::uint16_t position);
    // Keeps of the images only those at these positions (ascending), with
    // their values; the rest went elsewhere.
    void RetainImages(std::vector<std::size_t> const& positions);
    // Hands the room of its column runs' bytes to `spares`.
    void GiveRunRoom(std::vector<UnsetBytes>& spares, std::size_t& room, std::size_t most);
    // Back to no table and nothing kept, its room kept for the next scope.
    void Clear();
    // Whether its room is small enough to keep for the next scope.
    bool get_IsSmall() const;

private:
    // The values CellOf fills, one a position.
    mutable std::vector<smart_ptr<I_Value>> mCells;
    // Where the partial images are, made on the first question.
    std::size_t mPartials = 0;
    bool mIndexed = false;
    std::unordered_map<RecID, std::size_t> mPartialAt;
};

// What the transaction's scope held of a column an old table drops while
// it stays (Table::DropField keeping the column's files): the column's
// values at BEGIN the images kept, and the records the transaction added
// that are there at the drop, whose cells of the column are its own.
struct DroppedColumnState {
    std::vector<std::pair<RecID, smart_ptr<I_Value>>> values;
    std::vector<RecID> added;
};

class ChangeLog {
public:
    ChangeLog();
    ~ChangeLog();
    ChangeLog(ChangeLog const&) = delete;
    ChangeLog& operator=(ChangeLog const&) = delete;

    // Opens a scope inside the open ones; answers its depth, 1 for the
    // outermost.
    std::uint32_t Open();
    // Opens the outermost scope as a transaction's (see above); false, with
    // nothing opened, when a scope is open already.
    bool OpenTransaction();
    bool get_InTransaction() const { return mTransaction && !mScopes.empty(); }
    // The transaction's scope kept more than its room and let it go.
    bool get_TransactionOverflowed() const { return get_InTransaction() && mOverflowed; }
    // The values, added records and steps a transaction's scope keeps at
    // most (a test makes it small).
    static constexpr std::size_t kTransactionRoom = std::size_t{1} << 22;
    void put_TransactionRoom(std::size_t room) { mRoom = room; }
    // The values and added records a transaction's scope keeps in memory
    // before it writes them to its file (a test makes it small).
    static constexpr std::size_t kSpillRoom = std::size_t{1} << 20;
    void put_SpillRoom(std::size_t room) { mSpillRoom = room; }
    // The bytes of the transaction's file; 0 while nothing spilled.
    std::uint64_t get_SpilledBytes() const { return mSpill.get_Length(); }
    // The entries of values the open scopes' images hold in memory: none
    // for a set kept in column runs alone.
    std::size_t get_ValueEntries() const;
    // The room of closed scopes' column runs kept for the next ones, up to
    // kSpareRunRoom bytes in all: a large statement's runs take it again
    // rather than memory the system must hand out and zero anew.
    static constexpr std::size_t kSpareRunRoom = std::size_t{16} << 20;
    std::size_t get_SpareRunBytes() const { return mSpareRunRoom; }
    // A statement ran (a query, or a change whose scope closed). The spare
    // run room outlives the statements a host runs between the changes
    // that take it, but once more ran with none taking or giving room
    // (queries, INSERTs) than get_StatementsKeepingSpareRoom, those changes
    // have stopped and the room goes. That is kStatementsKeepingSpareRoom,
    // or twice the records the room last served where more: a host that
    // refills with one INSERT a row what a DELETE took keeps it, and the
    // room kept is never more than a few bytes for each statement it waits.
    static constexpr std::uint32_t kStatementsKeepingSpareRoom = 256;
    void NoteStatement();
    std::uint32_t get_StatementsKeepingSpareRoom() const;
    // Whether the transaction's scope holds a change of a system table.
    bool TouchedSystemTables() const;
    // How many changes of system-table records were told so far, in any
    // scope: a number that only grows, so that a caller sees whether the
    // schema's records changed between two points.
    std::uint64_t get_SystemTableNotes() const { return mSystemNotes; }
    // The table went (dropped inside the scopes that touched it): what they
    // keep of its records is let go, as there is nothing to put them back in.
    void ForgetTable(I_TableEx const& table);
    // Whether a column of the table can leave it with what the log kept of
    // it taken out: only the transaction's scope is open (no statement's,
    // whose images the statement's undo would read at the old positions)
    // and none of its images of the table went to its file.
    bool CanTakeOutColumn(I_TableEx const& table) const;
    // Takes the column at the position out of the transaction's images of
    // the table, handing over what they kept of it (see CanTakeOutColumn).
    DroppedColumnState TakeOutColumn(I_TableEx& table, std::uint16_t position);
    // Whether an open scope holds a change (a record's state or an undo step).
    bool get_HoldsChanges() const;
    // The records of the table the transaction's scope holds as added, in
    // RecID order.
    std::vector<RecID> AddedInTransaction(I_TableEx const& table) const;
    // Runs around every undo (true before, false after), so that the
    // database lets the undo write what a read-only transaction refuses.
    void put_UndoHook(std::function<void(bool undoing)> hook) { mUndoHook = std::move(hook); }
    // Runs once a scope's records are back, before the steps that follow
    // them: those read what the records hold, not what was cached of them.
    void put_RecordsBackHook(std::function<void()> hook) { mRecordsBackHook = std::move(hook); }
    // Runs around the log's own reads of its tables' definitions outside
    // an undo (true before, false after): a statement's images taken into
    // the scope around it, the transaction's written to its file. A table
    // the transaction dropped after a change answers them as in use.
    void put_DefinitionsReadHook(std::function<void(bool reading)> hook) { mDefinitionsReadHook = std::move(hook); }
    // Runs as the fold of a scope into the enclosing one takes each of the
    // scope's tables, before it changes either scope (a test throws there,
    // as memory that runs out would).
    void put_FoldHook(std::function<void()> hook) { mFoldHook = std::move(hook); }
    // Closes the scope of the depth and every deeper one keeping their
    // changes, which now belong to the enclosing scope; closing the
    // outermost forgets them. A depth not open is ignored.
    void Keep(std::uint32_t depth);
    // Closes the scope of the depth and every deeper one, undoing every
    // change made since it opened. The log is left without those scopes
    // even when putting a record back fails; the failure is rethrown.
    void Undo(std::uint32_t depth);
    // Forgets every scope without undoing anything (the database closes).
    void Forget();
    std::uint32_t get_Depth() const { return static_cast<std::uint32_t>(mScopes.size()); }

    // ---- what the tables and links tell (ignored while no scope is open)
    // The record is about to change or go: its state is kept unless the
    // innermost scope has it already. `fields` (positions) names the only
    // fields the change writes in place; null is every field (the record
    // goes, or what the change writes is not known yet).
    void NoteBefore(I_TableEx& table, RecID id, BitSet const* fields = nullptr);
    void NoteBefore(I_TableEx& table, Set const& records, BitSet const* fields = nullptr);
    // As NoteBefore of those fields, for a write straight to their cells
    // (see get_KeepsCellWrites).
    void NoteCellWrite(I_TableEx& table, RecID id, BitSet const& fields);
    // Room for the images of this many records of the table that are about
    // to change or go one by one (nothing is noted).
    void Reserve(I_TableEx& table, std::size_t records);
    // The record was just added.
    void NoteAdded(I_TableEx& table, RecID id);
    // How to put back a change outside the records (see above).
    using UndoStep = std::function<void()>;
    void NoteUndoStep(UndoStep step, bool beforeRecords = false);
    // Whether a change should tell its undo step now: a scope is open and
    // no undo is putting things back.
    bool get_IsLogging() const { return !mScopes.empty() && !mUndoing; }
    // Whether a write straight to a field's cell is to be kept: the host's,
    // between a transaction's statements. A statement's writes and the
    // table's record operations keep their records themselves.
    bool get_KeepsCellWrites() const { return mTransaction && mScopes.size() == 1 && !mUndoing; }
    // A number the innermost open scope alone has (0 when none is open):
    // an object that changes often tells its step once a scope.
    std::uint64_t get_ScopeSerial() const { return mSerials.empty() ? 0 : mSerials.back(); }

private:
    using Scope = std::vector<TableChangeImages>;
    TableChangeImages& Of(Scope& scope, I_TableEx& table);
    void NoteOne(TableChangeImages& t, RecID id, BitSet const* fields);
    // Takes the inner scope's changes into the outer one, whole or not at
    // all: what can fail (copies, room) is done before either changes.
    void FoldInto(Scope& inner, Scope& outer);
    // FoldInto's way when the outer scope (not the transaction's) touched
    // none of the inner one's tables: their entries move over whole.
    // False, with nothing done, otherwise.
    bool FoldByMove(Scope& inner, Scope& outer);
    // Folds the innermost scope and its steps into the one around it,
    // then closes it; one that fails leaves both open as they were.
    void FoldInnermost();
    // Closes the innermost scope, forgetting what it holds.
    void CloseInnermost(std::size_t served = 0);
    // A closed scope's images emptied into the spares, so that the next
    // statements (one a row, often) allocate nothing for their log.
    // `served`: the records of the scope's tables with runs, where the
    // runs went to the enclosing scope.
    void Recycle(Scope& scope, std::size_t served = 0);
    // After what the transaction's scope took: past its room, spills it
    // or, when that fails, lets it all go.
    void CheckTransactionRoom();
    // Values, added records and steps a scope holds in memory.
    std::size_t KeptInMemory(std::size_t scope) const;
    // Writes the transaction scope's images to the file (see above); the
    // images of records `inner` touched and that miss a field stay.
    // xOSFileError when a write fails: what was not written stays.
    void Spill(Scope const* inner);
    // One table's images spilled together: its added records and the ids
    // of its images at `at`, the images' values at `valuesAt`.
    struct SpilledPart {
        std::size_t table = 0;   // its position in the transaction's scope
        std::uint64_t at = 0;
        std::uint64_t added = 0;
        std::uint64_t images = 0;
        std::uint64_t valuesAt = 0;
        std::uint64_t valuesBytes = 0;
    };
    void SpillTable(std::size_t position, TableChangeImages& t, TableChangeImages const* inner);
    // Reads the part back into `into` (a table's scratch images).
    void ReadPart(SpilledPart const& part, TableChangeImages& into, bool withValues) const;
    // The transaction's table at the position undone from memory and file.
    void UndoTransactionTable(std::size_t position, TableChangeImages const& t);
    void DropSpill();
    void SpillBeforeHostChange();
    std::vector<Scope> mScopes;
    std::vector<TableChangeImages> mSpareImages;
    Scope mSpareScope;
    // A closed scope of one table (a statement's, mostly) whose images,
    // emptied, stay where they are for the next scope's first table: its
    // vector and that scope's change places, so that nothing is moved.
    // Empty, or holding one emptied TableChangeImages.
    Scope mSpareOne;
    // The room of closed scopes' column runs (see kSpareRunRoom).
    std::vector<UnsetBytes> mSpareRunBytes;
    std::size_t mSpareRunRoom = 0;
    // The statements run since a scope last took or gave run room, and
    // the records of the tables whose images that scope kept in runs.
    std::uint32_t mStatementsSinceRunRoom = 0;
    std::size_t mRunRoomRecords = 0;
    struct Step {
        UndoStep run;
        bool beforeRecords = false;
    };
    // The undo steps of each open scope, in the order told.
    std::vector<std::vector<Step>> mSteps;
    std::vector<std::uint64_t> mSerials;
    std::uint64_t mLastSerial = 0;
    std::uint64_t mSystemNotes = 0;
    bool mUndoing = false;
    // The outermost scope is a transaction's; it went past its room.
    bool mTransaction = false;
    bool mOverflowed = false;
    std::size_t mRoom = kTransactionRoom;
    std::size_t mSpillRoom = kSpillRoom;
    ChangeSpill mSpill;
    std::vector<SpilledPart> mSpilled;
    std::function<void(bool)> mUndoHook;
    std::function<void()> mRecordsBackHook;
    std::function<void(bool)> mDefinitionsReadHook;
    std::function<void()> mFoldHook;
    int mDefinitionsReads = 0;
    class StDefinitionsRead;
};

// The log of the table's database when a scope is open in it, else null.
ChangeLog* OpenChangeLogOf(I_TableEx const& table);
// The database's log when a change should tell it an undo step, else null.
ChangeLog* LoggingChangeLogOf(I_DatabaseEx* db);
// A link's rule is about to rewrite the field's value in these records of
// the field's table (a pointer set NULL, a key carried to its children).
void NoteFieldRewrite(I_FieldEx& field, Set const& records);
void NoteFieldRewrite(I_FieldEx& field, RecID id);
// The field is about to write its cell of the record (a write straight to
// the field): the record's value is kept when the host writes it inside a
// transaction (see get_KeepsCellWrites).
void NoteCellWrite(I_FieldEx& field, I_TableEx& table, RecID id);

// Opens a scope on the database's log for one statement: Keep() when the
// statement succeeded; without it the destructor undoes what the scope
// logged (the statement failed). A database without a log (null, or one
// that keeps none) makes a scope that does nothing. The outermost scope on
// the thread keeps the pointers its statement's trigger bodies leave for
// its end (StStatementPointers): Keep() judges them first and throws the
// refusal of one that names no key, the scope then undone. A host's own
// change of a record opens one too (kHostChange), so that its refusal
// leaves every table its rules and triggers reached as it was; it keeps no
// pointers, as a trigger the host's change fires judges its body's at once.
// A change of a set of records (kHostSetChange), which statements make in
// their own scope, opens one only where no statement's is open: a set's
// images would else be taken into the statement's once more.
class StChangeScope {
public:
    enum EKind { kStatement, kHostChange, kHostSetChange };
    explicit StChangeScope(I_DatabaseEx* db, EKind kind = kStatement);
    ~StChangeScope();
    StChangeScope(StChangeScope const&) = delete;
    StChangeScope& operator=(StChangeScope const&) = delete;
    void Keep();

private:
    ChangeLog* mLog = nullptr;
    std::uint32_t mDepth = 0;
    StStatementPointers mPointers;
};

}  // namespace orx
