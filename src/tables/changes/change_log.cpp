#include "tables/changes/change_log.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "database/i_database_ex.h"
#include "fields/i_cell_reader.h"
#include "fields/i_field_ex.h"
#include "fields/text/string_field.h"
#include "kernel/errors/exceptions.h"
#include "storage/tables/i_table_storage.h"
#include "tables/column_run.h"
#include "tables/i_record.h"
#include "tables/table.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/set.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_category.h"
#include "zshared/values/value_factory.h"

namespace orx {

// ---- the images of one table

bool TableChangeImages::Touched(RecID id) const {
    if (id < touchedBase) return false;
    std::size_t const word = (id - touchedBase) / 64;
    return word < touched.size() && (touched[word] >> (id % 64) & 1u) != 0;
}

std::size_t TableChangeImages::CoverTouched(RecID id) {
    RecID const base = id / 64 * 64;
    if (touched.empty()) {
        touchedBase = base;
    } else if (base < touchedBase) {
        // Room below the first word for the lower RecID, and as much again
        // (not below RecID 1): a walk downwards grows the words at the front
        // as often as one upwards at the back.
        std::size_t const needed = (touchedBase - base) / 64;
        std::size_t const room = std::min<std::size_t>(std::max(needed, touched.size()), touchedBase / 64);
        touched.insert(touched.begin(), room, 0);
        touchedBase -= static_cast<RecID>(room * 64);
    }
    std::size_t const word = (id - touchedBase) / 64;
    if (word >= touched.size()) touched.resize(std::max<std::size_t>(word + 1, touched.size() * 2), 0);
    return word;
}

void TableChangeImages::MarkTouched(RecID id) { touched[CoverTouched(id)] |= std::uint64_t{1} << (id % 64); }

TableChangeImages::Image& TableChangeImages::AddImage(RecID id, bool partial, bool slotted, PartialEntries* made) {
    images.push_back({id, slotted ? values.size() : kNoSlots, partial});
    if (slotted)
        values.resize(values.size() + slots);
    else
        ++slotless;
    if (partial) {
        ++mPartials;
        if (mIndexed) {
            if (made && made->count(id) != 0)
                mPartialAt.insert(made->extract(id));
            else
                mPartialAt.emplace(id, images.size() - 1);
        }
    }
    return images.back();
}

TableChangeImages::PartialEntries TableChangeImages::PartialEntriesFor(
    std::vector<std::pair<RecID, std::size_t>> const& partials) {
    PartialEntries made;
    if (!mIndexed || partials.empty()) return made;
    for (auto const& [id, at] : partials) made.emplace(id, at);
    // Buckets for them all: their taking in then rehashes nothing.
    mPartialAt.reserve(mPartialAt.size() + made.size());
    return made;
}

TableChangeImages::Image* TableChangeImages::PartialImage(RecID id) {
    if (mPartials == 0) return nullptr;
    if (!mIndexed) {
        for (std::size_t k = 0; k < images.size(); ++k)
            if (images[k].partial) mPartialAt.emplace(images[k].id, k);
        mIndexed = true;
    }
    auto at = mPartialAt.find(id);
    if (at == mPartialAt.end() || !images[at->second].partial) return nullptr;
    return &images[at->second];
}

smart_ptr<I_Value>& TableChangeImages::SlotOf(Image& image, std::uint16_t position) {
    if (image.first == kNoSlots) {
        image.first = values.size();
        values.resize(values.size() + slots);
        --slotless;
    }
    return values[image.first + position - 1];
}

void TableChangeImages::PartialDone(Image& image) {
    if (!image.partial) return;
    image.partial = false;
    --mPartials;
}

void TableChangeImages::RetainImages(std::vector<std::size_t> const& positions) {
    std::vector<Image> keptImages;
    std::vector<smart_ptr<I_Value>> keptValues;
    keptImages.reserve(positions.size());
    keptValues.reserve(positions.size() * slots);
    mPartials = 0;
    slotless = 0;
    bool inRuns = false;
    for (std::size_t k : positions) {
        Image image = images[k];
        inRuns = inRuns || image.run != 0;
        if (image.first == kNoSlots) {
            ++slotless;
        } else {
            std::size_t const from = image.first;
            image.first = keptValues.size();
            for (std::size_t i = 0; i < slots; ++i) keptValues.push_back(std::move(values[from + i]));
        }
        if (image.partial) ++mPartials;
        keptImages.push_back(image);
    }
    // Swapped, not cleared: the room of what went goes back to the system.
    images.swap(keptImages);
    values.swap(keptValues);
    if (!inRuns) std::vector<ColumnRuns>().swap(runs);
    mIndexed = false;
    std::unordered_map<RecID, std::size_t>().swap(mPartialAt);
}

void TableChangeImages::TakeOutSlot(std::uint16_t position) {
    if (position < 1 || position > slots) return;
    std::uint16_t const left = static_cast<std::uint16_t>(slots - 1);
    std::vector<smart_ptr<I_Value>> kept;
    kept.reserve(images.size() * left);
    for (Image& image : images) {
        // An image whose cells all lie in its runs has no entries to move.
        if (image.first == kNoSlots) continue;
        std::size_t const from = image.first;
        image.first = kept.size();
        for (std::size_t i = 0; i < slots; ++i)
            if (i != position - 1u) kept.push_back(std::move(values[from + i]));
    }
    values.swap(kept);
    for (ColumnRuns& r : runs)
        if (position <= r.columns.size()) r.columns.erase(r.columns.begin() + (position - 1));
    slots = left;
    // Found again at the next image, over the fields as they stand.
    stored.clear();
    storedFound = false;
    keptRecord = nullptr;
    mCells.clear();
}

void TableChangeImages::Clear() {
    table = nullptr;
    ignored = false;
    system = false;
    slots = 0;
    stored.clear();
    storedFound = false;
    touchedBase = 0;
    touched.clear();
    added.clear();
    straight.clear();
    images.clear();
    values.clear();
    runs.clear();
    slotless = 0;
    withoutValues = false;
    mCells.clear();
    mPartials = 0;
    mIndexed = false;
    mPartialAt.clear();
}

bool TableChangeImages::get_IsSmall() const {
    // A large statement's room goes back to the system.
    constexpr std::size_t kKept = 1024;
    return touched.capacity() <= kKept && added.capacity() <= kKept && images.capacity() <= kKept &&
           values.capacity() <= kKept && runs.capacity() <= kKept && mPartialAt.bucket_count() <= kKept;
}

namespace {

bool Keeps(BitSet const* fields, std::uint16_t position) { return !fields || fields->Contains(position); }

// A new value to keep the field's stored value in. A BLOB's value is its
// chain's number, and that chain is freed once the record is stored anew:
// the image keeps the bytes.
smart_ptr<I_Value> KeptValueFor(I_Value const& buffer) {
    return buffer.get_Type() == kTypeBLOB ? internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 0)
                                          : buffer.Clone(false);
}

// Reads into the image the stored values of the fields named that it has
// not kept yet; answers whether it then keeps every stored field.
bool FillImage(TableChangeImages& t, TableChangeImages::Image& image, BitSet const* fields) {
    I_TableEx& table = *t.table;
    bool complete = true;
    for (std::uint16_t i : t.stored) {
        if (t.ValueOf(image, i)) continue;
        if (!Keeps(fields, i)) {
            complete = false;
            continue;
        }
        I_FieldEx* field = table.get_FieldEx(i);
        smart_ptr<I_Value> buffer = field ? field->get_Value() : nullptr;
        if (!buffer) continue;
        smart_ptr<I_Value>& kept = t.SlotOf(image, i);
        kept = KeptValueFor(*buffer);
        field->ReadValue(image.id, kept.get());
    }
    return complete;
}

// A value of the field, as its image keeps it.
smart_ptr<I_Value> KeptValueOf(I_FieldEx& field) {
    smart_ptr<I_Value> buffer = field.get_Value();
    return buffer ? KeptValueFor(*buffer) : nullptr;
}

// Where column runs take their bytes' room: the log's spares first, and
// where their room goes back to, up to `most` bytes in all.
class RunRoom {
public:
    RunRoom(std::vector<UnsetBytes>& spares, std::size_t& room, std::size_t most)
        : mSpares(spares), mRoom(room), mMost(most) {}
    // An empty vector: the smallest spare with room for `bytes`, else the
    // largest.
    UnsetBytes Take(std::size_t bytes) {
        if (mSpares.empty()) return {};
        std::size_t best = 0;
        for (std::size_t k = 1; k < mSpares.size(); ++k) {
            std::size_t const have = mSpares[k].capacity(), bestHas = mSpares[best].capacity();
            if (bestHas < bytes ? have > bestHas : have >= bytes && have < bestHas) best = k;
        }
        UnsetBytes taken = std::move(mSpares[best]);
        mSpares.erase(mSpares.begin() + static_cast<std::ptrdiff_t>(best));
        mRoom -= taken.capacity();
        taken.clear();
        return taken;
    }
    void Give(UnsetBytes&& bytes) {
        if (bytes.capacity() == 0 || mRoom + bytes.capacity() > mMost) return;
        mRoom += bytes.capacity();
        mSpares.push_back(std::move(bytes));
    }

private:
    std::vector<UnsetBytes>& mSpares;
    std::size_t& mRoom;
    std::size_t mMost;
};

// FillColumnRun for a field whose cells are the bytes its values keep:
// the cells are read where they lie, a page of them at a time, not a
// value read and copied a cell at a time. False, with nothing kept, for a
// field that does not read so.
bool FillColumnRunOfCells(TableChangeImages::ColumnRun& column, I_FieldEx& field, TableChangeImages const& t,
                          std::size_t from, RunRoom& room) {
    I_CellReader const* cells = field.get_CellReader();
    smart_ptr<I_Value> const buffer = field.get_Value();
    if (!cells || !buffer) return false;
    std::size_t const count = t.images.size() - from;
    std::uint32_t const width = buffer->get_BinaryRepresentationByteLength();
    std::vector<std::uint32_t> ids(count);
    for (std::size_t k = 0; k < count; ++k) ids[k] = t.images[from + k].id;
    if (width == 0 || std::uint64_t(count) * width > 0xFFFFFFFFu) return false;
    std::vector<std::uint8_t> nulls(count);
    column.bytes = room.Take(count * width);
    column.bytes.resize(count * width);
    if (!cells->ReadCellBytes(ids.data(), column.bytes.data(), nulls.data(), count)) {
        room.Give(std::move(column.bytes));
        column.bytes.clear();
        return false;
    }
    column.nulls.assign(nulls.begin(), nulls.end());
    column.width = width;
    column.kept = true;
    return true;
}

// FillColumnRun for a text field that reads its stored texts in runs of
// cells or pages: each text's UTF-16 units are the bytes its value keeps,
// copied from the run, not read into a value and copied a record at a time.
// The records it does not hand out are NULL. False, with nothing kept, for
// a field that does not read so.
bool FillColumnRunOfTexts(TableChangeImages::ColumnRun& column, I_FieldEx& field, TableChangeImages const& t,
                          std::size_t from, RunRoom& room) {
    // A Text keeps its texts apart; String and VarChar values are their units.
    std::uint32_t const type = field.get_Type();
    auto const* texts = type == kTypeString || type == kTypeVarChar ? dynamic_cast<ZString const*>(&field) : nullptr;
    if (!texts || field.get_IsMethod()) return false;
    std::size_t const count = t.images.size() - from;
    // Sparse: the images of a change by key clear no set the table's size.
    smart_ptr<BitSet> const kept = BitSet::MakeSparse(t.images.back().id);
    BitSet& records = *kept;
    for (std::size_t k = from; k < t.images.size(); ++k) records.Include(t.images[k].id);
    column.bytes = room.Take(0);
    column.ends.reserve(count);
    column.nulls.reserve(count);
    std::size_t k = from;
    // The texts come in ascending order, as the images are.
    auto nullsBefore = [&](RecID id) {
        for (; k < t.images.size() && t.images[k].id < id; ++k) {
            column.nulls.push_back(true);
            column.ends.push_back(static_cast<std::uint32_t>(column.bytes.size()));
        }
    };
    bool const read = texts->ReadStoredTexts(records, [&](RecID id, std::u16string_view text) {
        nullsBefore(id);
        if (k == t.images.size() || t.images[k].id != id) return;
        std::size_t const at = column.bytes.size();
        column.bytes.resize(at + 2 * text.size());
        if (!text.empty()) std::memcpy(column.bytes.data() + at, text.data(), 2 * text.size());
        column.nulls.push_back(false);
        column.ends.push_back(static_cast<std::uint32_t>(column.bytes.size()));
        ++k;
    });
    if (!read || column.bytes.size() > 0xFFFFFFFFu) {
        room.Give(std::move(column.bytes));
        column = TableChangeImages::ColumnRun();
        return false;
    }
    nullsBefore(~RecID{0});
    column.kept = true;
    return true;
}

// Reads the field's cells of the images [from, end) into a column run:
// one value to read into, its bytes appended. False, with nothing kept,
// for a value not kept as bytes.
bool FillColumnRun(TableChangeImages::ColumnRun& column, I_FieldEx& field, TableChangeImages const& t,
                   std::size_t from, RunRoom& room) {
    smart_ptr<I_Value> value = KeptValueOf(field);
    if (!value || !IsKeptAsBytes(*value)) return false;
    if (FillColumnRunOfCells(column, field, t, from, room) || FillColumnRunOfTexts(column, field, t, from, room))
        return true;
    std::size_t const count = t.images.size() - from;
    column.ends.reserve(count);
    column.nulls.reserve(count);
    for (std::size_t k = from; k < t.images.size(); ++k) {
        field.ReadValue(t.images[k].id, value.get());
        AppendCell(column, *value, t.images.size() - k - 1);
    }
    column.kept = true;
    return true;
}

// FillImage for the images from `from` on, all of them new, a field at a
// time: each field's cells are read in one pass over the records. The
// cells of a field kept are bytes in a column run where the field's values
// are bytes (a run holds at most 4 GiB of them); a field not kept has no
// run, as it has no value, for FillImage to read later.
void FillNewImages(TableChangeImages& t, std::size_t from, BitSet const* fields, RunRoom& room) {
    if (from >= t.images.size()) return;
    I_TableEx& table = *t.table;
    TableChangeImages::ColumnRuns* runs = nullptr;
    if (t.images.size() - from <= 0xFFFFFFFFu) {
        t.runs.emplace_back();
        runs = &t.runs.back();
        runs->columns.resize(t.slots);
    }
    bool anyRun = false;
    for (std::uint16_t i : t.stored) {
        if (!Keeps(fields, i)) continue;
        I_FieldEx* field = table.get_FieldEx(i);
        smart_ptr<I_Value> buffer = field ? field->get_Value() : nullptr;
        if (!buffer) continue;
        if (runs && FillColumnRun(runs->columns[i - 1], *field, t, from, room) &&
            runs->columns[i - 1].bytes.size() <= 0xFFFFFFFFu) {
            anyRun = true;
            continue;
        }
        if (runs) runs->columns[i - 1] = TableChangeImages::ColumnRun();
        for (std::size_t k = from; k < t.images.size(); ++k) {
            TableChangeImages::Image& image = t.images[k];
            smart_ptr<I_Value>& kept = t.SlotOf(image, i);
            kept = KeptValueFor(*buffer);
            field->ReadValue(image.id, kept.get());
        }
    }
    if (!runs) return;
    if (!anyRun) {
        t.runs.pop_back();
        return;
    }
    auto const run = static_cast<std::uint32_t>(t.runs.size());
    for (std::size_t k = from; k < t.images.size(); ++k) {
        t.images[k].run = run;
        t.images[k].cell = static_cast<std::uint32_t>(k - from);
    }
}

}  // namespace

void TableChangeImages::GiveRunRoom(std::vector<UnsetBytes>& spares, std::size_t& room, std::size_t most) {
    RunRoom giving(spares, room, most);
    for (ColumnRuns& r : runs)
        for (ColumnRun& column : r.columns) giving.Give(std::move(column.bytes));
}

I_Value const* TableChangeImages::CellOf(Image const& image, std::uint16_t position) const {
    if (image.run == 0 || position == 0 || image.run > runs.size() || position > runs[image.run - 1].columns.size())
        return nullptr;
    ColumnRun const& column = runs[image.run - 1].columns[position - 1];
    if (!column.kept || image.cell >= column.nulls.size()) return nullptr;
    if (mCells.size() < slots) mCells.resize(slots);
    smart_ptr<I_Value>& value = mCells[position - 1];
    // A value made while the column took no NULLs cannot hold the NULL the
    // cell keeps: the column takes them again before the records come back.
    if (!value || (column.nulls[image.cell] && !value->get_IsNullable())) {
        I_FieldEx* field = table ? table->get_FieldEx(position) : nullptr;
        value = field ? KeptValueOf(*field) : nullptr;
        if (!value) return nullptr;
    }
    if (column.nulls[image.cell]) {
        value->put_IsNull(true);
    } else {
        if (column.width != 0) {
            PutKeptBytes(*value, column.bytes.data() + std::size_t(image.cell) * column.width, column.width);
        } else {
            std::uint32_t const from = image.cell == 0 ? 0 : column.ends[image.cell - 1];
            PutKeptBytes(*value, column.bytes.data() + from, column.ends[image.cell] - from);
        }
    }
    return value.get();
}

smart_ptr<I_Value> TableChangeImages::CopyOf(Image const& image, std::uint16_t position) const {
    I_Value const* value = ValueOf(image, position);
    return value ? value->Clone(true) : nullptr;
}

// ---- the log

ChangeLog::ChangeLog() = default;
ChangeLog::~ChangeLog() = default;

std::uint32_t ChangeLog::Open() {
    if (mScopes.empty()) mTransaction = mOverflowed = false;
    mScopes.push_back(std::move(mSpareScope));
    mSpareScope.clear();
    mSteps.emplace_back();
    mSerials.push_back(++mLastSerial);
    return get_Depth();
}

bool ChangeLog::OpenTransaction() {
    if (!mScopes.empty()) return false;
    Open();
    mTransaction = true;
    return true;
}

std::size_t ChangeLog::KeptInMemory(std::size_t scope) const {
    std::size_t kept = mSteps[scope].size();
    for (TableChangeImages const& t : mScopes[scope]) kept += t.values.size() + t.slotless * t.slots + t.added.size();
    return kept;
}

void ChangeLog::CheckTransactionRoom() {
    if (!mTransaction || mOverflowed || mScopes.empty()) return;
    std::size_t kept = KeptInMemory(0);
    // Past the room with no statement open (a host's adds between
    // statements, or a statement just taken in): the file before giving up,
    // unless the log keeps everything in memory (a spill room not below
    // the room).
    if (kept > mRoom && mSpillRoom < mRoom && mScopes.size() == 1) {
        try {
            Spill(nullptr);
        } catch (...) {
            // What did not reach the file stays in memory; past the room
            // the journal rolls the transaction back.
        }
        kept = KeptInMemory(0);
    }
    if (kept <= mRoom) return;
    mOverflowed = true;
    DropSpill();
    for (TableChangeImages& t : mScopes.front()) {
        smart_ptr<I_TableEx> table = std::move(t.table);
        t.Clear();
        t.table = std::move(table);
        t.ignored = true;
    }
    mSteps.front().clear();
}

std::size_t ChangeLog::get_ValueEntries() const {
    std::size_t entries = 0;
    for (Scope const& scope : mScopes)
        for (TableChangeImages const& t : scope) entries += t.values.size();
    return entries;
}

bool ChangeLog::TouchedSystemTables() const {
    if (!get_InTransaction()) return false;
    // What went past the room is not known.
    if (mOverflowed) return true;
    for (TableChangeImages const& t : mScopes.front())
        if (!t.ignored && t.table && t.table->get_IsSystem()) return true;
    return false;
}

bool ChangeLog::CanTakeOutColumn(I_TableEx const& table) const {
    if (!get_InTransaction() || mOverflowed || mScopes.size() != 1) return false;
    Scope const& front = mScopes.front();
    for (SpilledPart const& part : mSpilled)
        if (part.table < front.size() && front[part.table].table.get() == &table) return false;
    return true;
}

DroppedColumnState ChangeLog::TakeOutColumn(I_TableEx& table, std::uint16_t position) {
    DroppedColumnState state;
    if (!CanTakeOutColumn(table)) return state;
    for (TableChangeImages& t : mScopes.front()) {
        if (t.table.get() != &table || t.ignored) continue;
        for (TableChangeImages::Image const& image : t.images)
            if (smart_ptr<I_Value> value = t.CopyOf(image, position)) state.values.emplace_back(image.id, value);
        for (RecID id : t.added)
            if (table.get_RecordExists(id)) state.added.push_back(id);
        t.TakeOutSlot(position);
    }
    return state;
}

bool ChangeLog::get_HoldsChanges() const {
    if (get_TransactionOverflowed() || !mSpilled.empty()) return true;
    for (Scope const& scope : mScopes)
        for (TableChangeImages const& t : scope)
            if (!t.ignored && (!t.added.empty() || !t.images.empty())) return true;
    for (auto const& steps : mSteps)
        if (!steps.empty()) return true;
    return false;
}

std::vector<RecID> ChangeLog::AddedInTransaction(I_TableEx const& table) const {
    std::vector<RecID> added;
    if (!get_InTransaction()) return added;
    for (std::size_t k = 0; k < mScopes.front().size(); ++k) {
        TableChangeImages const& t = mScopes.front()[k];
        if (t.table.get() != &table) continue;
        added = t.added;
        for (SpilledPart const& part : mSpilled) {
            if (part.table != k) continue;
            TableChangeImages read;
            ReadPart(part, read, false);
            added.insert(added.end(), read.added.begin(), read.added.end());
        }
    }
    std::sort(added.begin(), added.end());
    return added;
}

namespace {

// What a rollback can put back: a table on the journalled volumes.
bool KeptByTransaction(I_TableEx const& table) {
    if (table.get_IsTemporary()) return false;
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    return !storage || storage->get_StorageType() != kStorage_RAM;
}

}  // namespace

namespace {

// The records of the scope's tables that keep images in column runs.
std::size_t RecordsInRuns(std::vector<TableChangeImages> const& scope) {
    std::size_t records = 0;
    for (TableChangeImages const& t : scope)
        if (!t.runs.empty()) records += std::max<std::size_t>(t.images.size(), 1);
    return records;
}

}  // namespace

void ChangeLog::Recycle(Scope& scope, std::size_t served) {
    constexpr std::size_t kSpares = 8;
    served += RecordsInRuns(scope);
    if (scope.size() == 1 && mSpareOne.empty() && scope.front().get_IsSmall()) {
        scope.front().GiveRunRoom(mSpareRunBytes, mSpareRunRoom, kSpareRunRoom);
        scope.front().Clear();
        mSpareOne.swap(scope);
    }
    for (TableChangeImages& t : scope) {
        t.GiveRunRoom(mSpareRunBytes, mSpareRunRoom, kSpareRunRoom);
        if (mSpareImages.size() >= kSpares || !t.get_IsSmall()) continue;
        t.Clear();
        mSpareImages.push_back(std::move(t));
    }
    scope.clear();
    if (mSpareScope.capacity() == 0 && scope.capacity() <= kSpares) mSpareScope = std::move(scope);
    if (served != 0) {
        mStatementsSinceRunRoom = 0;
        mRunRoomRecords = served;
    } else {
        NoteStatement();
    }
}

// ---- the transaction's file

namespace {

// What the file keeps of a value: none (a slot not kept), NULL, or the
// value's bytes after their count.
enum : std::uint8_t { kSpillNone = 0, kSpillNull = 1, kSpillBytes = 2 };

template <class T>
void Put(std::vector<char>& out, T const& v) {
    char const* p = reinterpret_cast<char const*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

template <class T>
T Get(std::vector<char> const& in, std::size_t& at) {
    T v{};
    if (at + sizeof v > in.size()) throw xOSFileError(0x59501, String("the transaction's undo file"), String("short"));
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return v;
}

}  // namespace

// While one lives, the tables the log holds images of answer their
// definitions, a dropped one too; the outermost calls the hook. An undo's
// own hook did so already.
class ChangeLog::StDefinitionsRead {
public:
    explicit StDefinitionsRead(ChangeLog& log) : mLog(log) {
        if (mLog.mDefinitionsReads == 0 && !mLog.mUndoing && mLog.mDefinitionsReadHook) {
            mLog.mDefinitionsReadHook(true);
            mCalled = true;
        }
        ++mLog.mDefinitionsReads;
    }
    ~StDefinitionsRead() {
        --mLog.mDefinitionsReads;
        if (!mCalled) return;
        try {
            mLog.mDefinitionsReadHook(false);
        } catch (...) {
            // Out of memory while a dropped table is marked gone again: a
            // destructor may not throw, and the caller's own failure, if
            // any, goes on.
        }
    }
    StDefinitionsRead(StDefinitionsRead const&) = delete;
    StDefinitionsRead& operator=(StDefinitionsRead const&) = delete;

private:
    ChangeLog& mLog;
    bool mCalled = false;
};

void ChangeLog::Spill(Scope const* inner) {
    if (!mTransaction || mOverflowed || mScopes.empty()) return;
    StDefinitionsRead const reading(*this);
    Scope& front = mScopes.front();
    for (std::size_t k = 0; k < front.size(); ++k) {
        TableChangeImages& t = front[k];
        if (t.ignored || (t.images.empty() && t.added.empty())) continue;
        TableChangeImages const* touchedInside = nullptr;
        if (inner)
            for (TableChangeImages const& i : *inner)
                if (i.table == t.table) touchedInside = &i;
        SpillTable(k, t, touchedInside);
    }
}

void ChangeLog::SpillTable(std::size_t position, TableChangeImages& t, TableChangeImages const* inner) {
    I_TableEx& table = *t.table;
    t.FindStored();
    for (std::uint16_t i : t.stored) {
        I_FieldEx* field = table.get_FieldEx(i);
        smart_ptr<I_Value> kept = field ? KeptValueOf(*field) : nullptr;
        // A table with a value of another kind keeps its images in memory.
        if (kept && !IsKeptAsBytes(*kept)) return;
    }
    // The images that go: every whole one, and one missing a field that no
    // open statement reached (the field holds its value from BEGIN still).
    std::vector<std::size_t> going, staying;
    for (std::size_t k = 0; k < t.images.size(); ++k) {
        TableChangeImages::Image& image = t.images[k];
        if (image.partial && inner && inner->Touched(image.id)) {
            staying.push_back(k);
            continue;
        }
        going.push_back(k);
    }
    if (going.empty() && t.added.empty()) return;

    std::vector<char> ids;
    ids.reserve((t.added.size() + going.size()) * sizeof(RecID));
    for (RecID id : t.added) Put(ids, id);
    for (std::size_t k : going) Put(ids, t.images[k].id);
    std::vector<char> values;
    std::vector<char> bytes;
    for (std::size_t k : going) {
        TableChangeImages::Image& image = t.images[k];
        // Read now, not marked whole yet: a failed write leaves the image
        // as it was, partial, with the extra values it took still right.
        if (image.partial) FillImage(t, image, nullptr);
        for (std::uint16_t i = 1; i <= t.slots; ++i) {
            I_Value const* value = t.ValueOf(image, i);
            if (!value) {
                values.push_back(static_cast<char>(kSpillNone));
            } else if (value->get_IsNull()) {
                values.push_back(static_cast<char>(kSpillNull));
            } else {
                if (!IsKeptAsBytes(*value)) return;
                std::uint32_t const n = value->get_BinaryRepresentationByteLength();
                bytes.resize(n);
                if (n != 0) value->ToBinaryRepresentation(bytes.data());
                values.push_back(static_cast<char>(kSpillBytes));
                Put(values, n);
                values.insert(values.end(), bytes.begin(), bytes.end());
            }
        }
    }
    SpilledPart part;
    part.table = position;
    part.added = t.added.size();
    part.images = going.size();
    part.at = mSpill.Append(ids.data(), ids.size());
    part.valuesBytes = values.size();
    part.valuesAt = values.empty() ? mSpill.get_Length() : mSpill.Append(values.data(), values.size());
    mSpilled.push_back(part);
    // The touched bits stay: a later change of these records keeps nothing,
    // their state from BEGIN is in the file whole.
    std::vector<RecID>().swap(t.added);
    t.RetainImages(staying);
}

void ChangeLog::ReadPart(SpilledPart const& part, TableChangeImages& into, bool withValues) const {
    std::vector<char> ids((part.added + part.images) * sizeof(RecID));
    if (!ids.empty()) mSpill.Read(part.at, ids.data(), ids.size());
    std::size_t at = 0;
    into.added.clear();
    into.images.clear();
    into.values.clear();
    into.slotless = 0;
    into.withoutValues = !withValues;
    for (std::uint64_t k = 0; k < part.added; ++k) into.added.push_back(Get<RecID>(ids, at));
    for (std::uint64_t k = 0; k < part.images; ++k) into.images.push_back({Get<RecID>(ids, at), k * into.slots, false});
    if (!withValues) return;
    std::vector<char> values(part.valuesBytes);
    if (!values.empty()) mSpill.Read(part.valuesAt, values.data(), values.size());
    into.values.resize(part.images * into.slots);
    I_TableEx& table = *into.table;
    at = 0;
    for (std::uint64_t k = 0; k < part.images; ++k) {
        for (std::uint16_t i = 1; i <= into.slots; ++i) {
            std::uint8_t const tag = Get<std::uint8_t>(values, at);
            if (tag == kSpillNone) continue;
            I_FieldEx* field = table.get_FieldEx(i);
            smart_ptr<I_Value> kept = field ? KeptValueOf(*field) : nullptr;
            std::uint32_t const n = tag == kSpillBytes ? Get<std::uint32_t>(values, at) : 0;
            if (at + n > values.size()) throw xOSFileError(0x59501, String("the transaction's undo file"), String("short"));
            if (kept) {
                if (tag == kSpillNull)
                    kept->put_IsNull(true);
                else
                    PutKeptBytes(*kept, values.data() + at, n);
            }
            at += n;
            into.values[k * into.slots + i - 1] = std::move(kept);
        }
    }
}

void ChangeLog::UndoTransactionTable(std::size_t position, TableChangeImages const& t) {
    auto* table = dynamic_cast<Table*>(t.table.get());
    if (!table) return;
    bool spilled = false;
    for (SpilledPart const& part : mSpilled) spilled = spilled || part.table == position;
    if (!spilled) {
        table->UndoRecordChanges(t);
        return;
    }
    TableChangeImages read;
    read.table = t.table;
    read.slots = t.slots;
    // What is in memory first, then the file's parts, the latest first.
    table->UndoRecordChanges([&](bool withValues, std::function<void(TableChangeImages const&)> const& each) {
        each(t);
        for (auto part = mSpilled.rbegin(); part != mSpilled.rend(); ++part) {
            if (part->table != position) continue;
            ReadPart(*part, read, withValues);
            each(read);
        }
        read.values.clear();
    });
}

void ChangeLog::DropSpill() {
    mSpilled.clear();
    mSpill.Close();
}

TableChangeImages& ChangeLog::Of(Scope& scope, I_TableEx& table) {
    // A statement touches few tables: a walk finds them.
    for (TableChangeImages& t : scope)
        if (t.table.get() == &table) return t;
    if (scope.empty() && mSpareOne.size() == 1) {
        scope.swap(mSpareOne);
    } else if (mSpareImages.empty()) {
        scope.emplace_back();
    } else {
        scope.push_back(std::move(mSpareImages.back()));
        mSpareImages.pop_back();
    }
    scope.back().table = smart_ptr<I_TableEx>(&table);
    TableChangeImages& t = scope.back();
    t.slots = table.get_FieldCount();
    t.system = table.get_IsSystem();
    if (mTransaction && &scope == &mScopes.front()) t.ignored = mOverflowed || !KeptByTransaction(table);
    return t;
}

void TableChangeImages::FindStored() {
    // Once a scope, at its first image: an add needs none.
    if (storedFound) return;
    storedFound = true;
    // A field is calculated or not, and keeps its value, for as long as it
    // is the table's: the same list of fields has the same positions.
    I_Record const* record = table->get_Record();
    std::uint64_t const stamp = record ? record->get_FieldsStamp() : 0;
    if (stamp != 0 && record == keptRecord && stamp == keptStamp && slots == keptSlots) {
        stored.assign(keptStored.begin(), keptStored.end());
        return;
    }
    stored.clear();
    keptRecord = nullptr;
    for (std::uint16_t i = 1; i <= slots; ++i)
        if (I_FieldEx* field = table->get_FieldEx(i); field && !field->get_IsMethod() && field->get_Value())
            stored.push_back(i);
    if (stamp == 0) return;
    keptStored.assign(stored.begin(), stored.end());
    keptRecord = record;
    keptStamp = stamp;
    keptSlots = slots;
}

void ChangeLog::NoteOne(TableChangeImages& t, RecID id, BitSet const* fields) {
    if (t.ignored || id == 0 || !t.table->get_RecordExists(id)) return;
    if (t.Touched(id)) {
        // An image that misses a field this change writes takes it now.
        if (TableChangeImages::Image* image = t.PartialImage(id))
            if (FillImage(t, *image, fields)) t.PartialDone(*image);
        return;
    }
    t.MarkTouched(id);
    t.FindStored();
    bool const partial = fields && !std::all_of(t.stored.begin(), t.stored.end(),
                                                [&](std::uint16_t i) { return fields->Contains(i); });
    FillImage(t, t.AddImage(id, partial), fields);
}

void ChangeLog::SpillBeforeHostChange() {
    // A host's change between statements: refused before it is made when
    // the file cannot take what the transaction keeps.
    if (mScopes.size() == 1 && mTransaction && !mOverflowed && KeptInMemory(0) > mSpillRoom) Spill(nullptr);
}

void ChangeLog::NoteBefore(I_TableEx& table, RecID id, BitSet const* fields) {
    if (mScopes.empty() || id == 0) return;
    SpillBeforeHostChange();
    TableChangeImages& t = Of(mScopes.back(), table);
    if (t.system) ++mSystemNotes;
    NoteOne(t, id, fields);
    if (mScopes.size() == 1) CheckTransactionRoom();
}

void ChangeLog::NoteCellWrite(I_TableEx& table, RecID id, BitSet const& fields) {
    if (!get_KeepsCellWrites() || id == 0) return;
    NoteBefore(table, id, &fields);
    TableChangeImages& t = Of(mScopes.back(), table);
    if (!t.ignored && (t.straight.empty() || t.straight.back() != id)) t.straight.push_back(id);
}

void ChangeLog::Reserve(I_TableEx& table, std::size_t records) {
    if (mScopes.empty()) return;
    TableChangeImages& t = Of(mScopes.back(), table);
    if (t.ignored) return;
    // Grown once, not by doubling: a large set's values would be copied
    // at each growth and their new room first touched again.
    t.images.reserve(t.images.size() + records);
    t.values.reserve(t.values.size() + records * t.slots);
}

void ChangeLog::NoteBefore(I_TableEx& table, Set const& records, BitSet const* fields) {
    if (mScopes.empty()) return;
    SpillBeforeHostChange();
    TableChangeImages& t = Of(mScopes.back(), table);
    if (t.system) ++mSystemNotes;
    if (t.ignored) return;
    if (records.get_Kind() == ESetKind::kBitSet && static_cast<BitSet const&>(records).get_Count() == 1) {
        // One record (a change by a unique key) is imaged by itself: the
        // column runs' setup costs more than its few cells.
        NoteOne(t, static_cast<BitSet const&>(records).FindFirst(), fields);
    } else if (records.get_Kind() == ESetKind::kBitSet) {
        auto const* bits = static_cast<BitSet const*>(&records);
        // The new images keep their cells in column runs, with entries of
        // `values` only for a field that cannot be kept so.
        t.images.reserve(t.images.size() + bits->get_Count());
        // The records met for the first time get their images made first
        // and filled a field at a time; the others take what their images
        // miss one by one.
        std::size_t const from = t.images.size();
        if (!t.ignored) {
            t.FindStored();
            bool const partial = fields && !std::all_of(t.stored.begin(), t.stored.end(),
                                                        [&](std::uint16_t i) { return fields->Contains(i); });
            // Which of them exist, asked of the storage a word at a time.
            smart_ptr<I_TableStorage> const storage = t.table->get_Storage();
            BitSet existing(*bits);
            if (storage) storage->KeepExisting(existing);
            existing.ForEach([&](RecID r) {
                if (!storage && !t.table->get_RecordExists(r)) return;
                if (t.Touched(r)) return NoteOne(t, r, fields);
                t.MarkTouched(r);
                t.AddImage(r, partial, false);
            });
        }
        RunRoom room(mSpareRunBytes, mSpareRunRoom, kSpareRunRoom);
        FillNewImages(t, from, fields, room);
    } else if (smart_ptr<SetIterator> it = records.MakeNewIterator()) {
        for (RecID r = it->First(); r != 0; r = it->Next()) NoteOne(t, r, fields);
    }
    if (mScopes.size() == 1) CheckTransactionRoom();
}

void ChangeLog::NoteAdded(I_TableEx& table, RecID id) {
    if (mScopes.empty() || id == 0) return;
    TableChangeImages& t = Of(mScopes.back(), table);
    if (t.system) ++mSystemNotes;
    if (t.ignored || t.Touched(id)) return;
    t.MarkTouched(id);
    t.added.push_back(id);
    // A host's adds between statements: checked now and then.
    if (mScopes.size() == 1 && (t.added.size() & 0x3FF) == 0) CheckTransactionRoom();
}

namespace {

// What a fold takes of one table's images, made before either scope
// changes: the images new to the enclosing scope, the values it copies,
// the values older images of the enclosing scope miss. The room they need
// there is made with them, so that taking them in cannot fail.
struct TableFold {
    static constexpr std::size_t kNoValues = ~std::size_t{0};
    struct Taken {
        std::size_t image = 0;                // in the inner scope's images
        std::size_t values = kNoValues;       // its first of `slots` in `values`
        bool partial = false;
        bool keepsRuns = false;               // its place in the runs moved along
    };
    struct Filled {
        std::size_t older = 0;                // in the enclosing scope's images
        std::uint16_t position = 0;
        smart_ptr<I_Value> value;
    };
    TableChangeImages* from = nullptr;
    std::size_t to = 0;                       // its position in the enclosing scope
    std::uint16_t slots = 0;
    bool runsMove = false;
    std::vector<RecID> added;
    std::vector<Taken> taken;
    std::vector<smart_ptr<I_Value>> values;
    std::vector<Filled> filled;
    std::vector<std::size_t> done;            // older images now whole
    TableChangeImages::PartialEntries entries;
};

}  // namespace

bool ChangeLog::FoldByMove(Scope& inner, Scope& outer) {
    // The transaction's scope keeps tables its own way (which it ignores,
    // the cells the host wrote straight).
    if (mTransaction && !mScopes.empty() && &outer == &mScopes.front()) return false;
    for (TableChangeImages const& from : inner) {
        if (from.ignored) continue;
        if (!from.table || from.slots != from.table->get_FieldCount()) return false;
        for (TableChangeImages const& to : outer)
            if (to.table.get() == from.table.get()) return false;
    }
    // All that can fail first: the room, then the hook.
    if (!outer.empty()) outer.reserve(outer.size() + inner.size());
    for (TableChangeImages const& from : inner)
        if (!from.ignored && mFoldHook) mFoldHook();
    // The inner scope is left with no entries, so that its close recycles
    // none without room and the outer one's close hands theirs on.
    if (outer.empty() && std::none_of(inner.begin(), inner.end(), [](auto const& t) { return t.ignored; })) {
        outer.swap(inner);
        return true;
    }
    for (TableChangeImages& from : inner)
        if (!from.ignored) outer.push_back(std::move(from));
    inner.clear();
    return true;
}

void ChangeLog::FoldInto(Scope& inner, Scope& outer) {
    // An enclosing scope that touched none of the inner one's tables takes
    // their images as they stand (a row trigger's body inside the change of
    // one record): what the walk below would copy into fresh entries.
    if (FoldByMove(inner, outer)) return;
    // First what is taken and its room, all that can fail: neither scope
    // loses or gains a change yet (an entry of a table made in the
    // enclosing scope holds none).
    std::vector<TableFold> folds;
    folds.reserve(inner.size());
    for (TableChangeImages& from : inner) {
        if (from.ignored) continue;
        if (mFoldHook) mFoldHook();
        std::size_t const at = static_cast<std::size_t>(&Of(outer, *from.table) - outer.data());
        TableChangeImages& to = outer[at];
        if (to.ignored) continue;
        TableFold& f = folds.emplace_back();
        f.from = &from;
        f.to = at;
        f.slots = std::min(from.slots, to.slots);
        // The column runs go along whole; an image moved keeps its place
        // in them. One run for a field of another width (a column added or
        // dropped in between) would be read at the wrong positions: its
        // cells are made values then.
        f.runsMove = from.slots == to.slots;
        RecID low = ~RecID{0}, high = 0;
        auto cover = [&](RecID id) {
            low = std::min(low, id);
            high = std::max(high, id);
        };
        for (RecID id : from.added)
            if (!to.Touched(id)) {
                f.added.push_back(id);
                cover(id);
            }
        // The value the inner scope keeps of the field: shared, or copied
        // from its column runs.
        auto valueOf = [&](TableChangeImages::Image const& image, std::uint16_t i) -> smart_ptr<I_Value> {
            if (image.first != TableChangeImages::kNoSlots) {
                smart_ptr<I_Value> const& v = from.values[image.first + i];
                if (v || image.run == 0) return v;
            } else if (image.run == 0) {
                return nullptr;
            }
            return from.CopyOf(image, i + 1);
        };
        std::size_t entries = 0;
        std::vector<std::pair<RecID, std::size_t>> partials;
        for (std::size_t k = 0; k < from.images.size(); ++k) {
            TableChangeImages::Image const& image = from.images[k];
            if (!to.Touched(image.id)) {
                TableFold::Taken taken;
                taken.image = k;
                taken.partial = image.partial || to.slots > f.slots;
                taken.keepsRuns = f.runsMove && image.run != 0;
                if (!taken.keepsRuns || image.first != TableChangeImages::kNoSlots) {
                    taken.values = f.values.size();
                    for (std::uint16_t i = 0; i < f.slots; ++i) f.values.push_back(valueOf(image, i));
                    entries += to.slots;
                }
                if (taken.partial) partials.emplace_back(image.id, to.images.size() + f.taken.size());
                f.taken.push_back(taken);
                cover(image.id);
                continue;
            }
            // The enclosing scope kept only some fields of the record: the
            // inner one's values of the others are theirs at its opening,
            // which no change of the enclosing scope had reached.
            TableChangeImages::Image* older = to.PartialImage(image.id);
            if (!older) continue;
            std::size_t const olderAt = static_cast<std::size_t>(older - to.images.data());
            bool filled = false;
            for (std::uint16_t i = 0; i < f.slots; ++i) {
                if (to.ValueOf(*older, i + 1)) continue;
                if (smart_ptr<I_Value> v = valueOf(image, i)) {
                    f.filled.push_back({olderAt, static_cast<std::uint16_t>(i + 1), std::move(v)});
                    filled = true;
                }
            }
            if (filled && older->first == TableChangeImages::kNoSlots) entries += to.slots;
            if (!image.partial && to.slots <= f.slots) f.done.push_back(olderAt);
        }
        if (!f.taken.empty()) to.FindStored();
        to.added.reserve(to.added.size() + f.added.size());
        to.images.reserve(to.images.size() + f.taken.size());
        to.values.reserve(to.values.size() + entries);
        if (f.runsMove) to.runs.reserve(to.runs.size() + from.runs.size());
        if (low <= high) {
            to.CoverTouched(low);
            to.CoverTouched(high);
        }
        f.entries = to.PartialEntriesFor(partials);
    }
    // Then taken in, which allocates nothing.
    for (TableFold& f : folds) {
        TableChangeImages& from = *f.from;
        TableChangeImages& to = outer[f.to];
        for (RecID id : f.added) {
            to.MarkTouched(id);
            to.added.push_back(id);
        }
        auto const runsBase = static_cast<std::uint32_t>(to.runs.size());
        if (f.runsMove)
            for (TableChangeImages::ColumnRuns& r : from.runs) to.runs.push_back(std::move(r));
        for (TableFold::Taken const& taken : f.taken) {
            TableChangeImages::Image const& image = from.images[taken.image];
            to.MarkTouched(image.id);
            bool const slotted = taken.values != TableFold::kNoValues;
            TableChangeImages::Image& moved = to.AddImage(image.id, taken.partial, slotted, &f.entries);
            if (taken.keepsRuns) {
                moved.run = image.run + runsBase;
                moved.cell = image.cell;
            }
            if (slotted)
                for (std::uint16_t i = 0; i < f.slots; ++i)
                    to.values[moved.first + i] = std::move(f.values[taken.values + i]);
        }
        for (TableFold::Filled& filled : f.filled)
            to.SlotOf(to.images[filled.older], filled.position) = std::move(filled.value);
        for (std::size_t k : f.done) to.PartialDone(to.images[k]);
    }
}

void ChangeLog::NoteUndoStep(UndoStep step, bool beforeRecords) {
    if (!get_IsLogging() || !step) return;
    // Past its room the transaction's scope keeps no step.
    if (mSteps.size() == 1 && mOverflowed) return;
    mSteps.back().push_back({std::move(step), beforeRecords});
    if (mSteps.size() == 1 && (mSteps.back().size() & 0x3FF) == 0) CheckTransactionRoom();
}

void ChangeLog::Keep(std::uint32_t depth) {
    if (depth == 0 || depth > get_Depth()) return;
    // A table the statement dropped after changing it keeps its images
    // for the ROLLBACK: their fold reads its definition.
    StDefinitionsRead const reading(*this);
    // A statement ending just inside a transaction past the spill room:
    // the transaction's images go to the file first, so that a write that
    // fails refuses the statement (its scope stays open for the undo).
    if (mTransaction && !mOverflowed && depth == 2 && get_Depth() == 2 &&
        KeptInMemory(0) + KeptInMemory(1) > mSpillRoom)
        Spill(&mScopes.back());
    // Each scope stays open until its changes are in the enclosing one: a
    // fold that fails (memory runs out) leaves both as they were, and the
    // caller's undo of the scope finds all it holds.
    while (get_Depth() > depth) FoldInnermost();
    if (get_Depth() > 1)
        FoldInnermost();
    else
        CloseInnermost();
    if (mScopes.size() == 1) CheckTransactionRoom();
    if (mScopes.empty()) {
        mTransaction = mOverflowed = false;
        DropSpill();
    }
}

void ChangeLog::FoldInnermost() {
    std::size_t const n = mScopes.size();
    // Past its room the transaction's scope keeps no step.
    bool const keepsSteps = !(n == 2 && mOverflowed);
    if (keepsSteps) mSteps[n - 2].reserve(mSteps[n - 2].size() + mSteps[n - 1].size());
    std::size_t const served = RecordsInRuns(mScopes[n - 1]);
    FoldInto(mScopes[n - 1], mScopes[n - 2]);
    if (keepsSteps)
        for (Step& step : mSteps[n - 1]) mSteps[n - 2].push_back(std::move(step));
    CloseInnermost(served);
}

void ChangeLog::CloseInnermost(std::size_t served) {
    Scope inner = std::move(mScopes.back());
    mScopes.pop_back();
    mSteps.pop_back();
    mSerials.pop_back();
    try {
        Recycle(inner, served);
    } catch (std::bad_alloc const&) {
        // The spares are only kept room: the scope goes with its own.
    }
}

void ChangeLog::Undo(std::uint32_t depth) {
    if (depth == 0 || depth > get_Depth()) return;
    std::exception_ptr failure;
    // What the undo itself changes is no change to log.
    bool const undoing = mUndoing;
    mUndoing = true;
    if (mUndoHook && !undoing) mUndoHook(true);
    while (get_Depth() >= depth) {
        Scope scope = std::move(mScopes.back());
        mScopes.pop_back();
        std::vector<Step> steps = std::move(mSteps.back());
        mSteps.pop_back();
        mSerials.pop_back();
        auto runSteps = [&](bool beforeRecords) {
            for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
                if (step->beforeRecords != beforeRecords) continue;
                try {
                    step->run();
                } catch (...) {
                    if (!failure) failure = std::current_exception();
                }
            }
        };
        runSteps(true);
        // The tables in the reverse order they were first touched: a
        // cascade's children before the record that reached them.
        bool const transaction = mTransaction && mScopes.empty();
        for (std::size_t k = scope.size(); k-- > 0;) {
            TableChangeImages const& t = scope[k];
            try {
                if (t.ignored) continue;
                if (transaction)
                    UndoTransactionTable(k, t);
                else if (auto* table = dynamic_cast<Table*>(t.table.get()))
                    table->UndoRecordChanges(t);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (transaction) DropSpill();
        // Only the steps read what the hook makes the schema forget; the
        // end of the undo forgets it anyway.
        if (mRecordsBackHook && !steps.empty()) {
            try {
                mRecordsBackHook();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        runSteps(false);
        Recycle(scope);
    }
    mUndoing = undoing;
    if (mScopes.empty()) mTransaction = mOverflowed = false;
    if (mUndoHook && !undoing) mUndoHook(false);
    if (failure) std::rethrow_exception(failure);
}

void ChangeLog::ForgetTable(I_TableEx const& table) {
    for (Scope& scope : mScopes)
        for (TableChangeImages& t : scope) {
            if (t.table.get() != &table) continue;
            smart_ptr<I_TableEx> kept = std::move(t.table);
            t.Clear();
            t.table = std::move(kept);
            t.ignored = true;
        }
}

std::uint32_t ChangeLog::get_StatementsKeepingSpareRoom() const {
    std::size_t const twice = std::min<std::size_t>(mRunRoomRecords, 0x7FFFFFFF) * 2;
    return std::max<std::uint32_t>(kStatementsKeepingSpareRoom, static_cast<std::uint32_t>(twice));
}

void ChangeLog::NoteStatement() {
    if (mSpareRunBytes.empty() || ++mStatementsSinceRunRoom < get_StatementsKeepingSpareRoom()) return;
    std::vector<UnsetBytes>().swap(mSpareRunBytes);
    mSpareRunRoom = 0;
    mStatementsSinceRunRoom = 0;
    mRunRoomRecords = 0;
}

void ChangeLog::Forget() {
    DropSpill();
    mScopes.clear();
    mSteps.clear();
    mSerials.clear();
    mTransaction = mOverflowed = false;
    // The spares hold no table; their room goes with the database.
    mSpareImages.clear();
    mSpareScope.clear();
    mSpareOne.clear();
    mSpareRunBytes.clear();
    mSpareRunRoom = 0;
    mStatementsSinceRunRoom = 0;
    mRunRoomRecords = 0;
}

ChangeLog* OpenChangeLogOf(I_TableEx const& table) {
    I_DatabaseEx* db = table.get_DatabaseEx();
    ChangeLog* log = db ? db->get_ChangeLog() : nullptr;
    return log && log->get_Depth() != 0 ? log : nullptr;
}

ChangeLog* LoggingChangeLogOf(I_DatabaseEx* db) {
    ChangeLog* log = db ? db->get_ChangeLog() : nullptr;
    return log && log->get_IsLogging() ? log : nullptr;
}

namespace {

// The field's position in its table, as the one field a rewrite writes.
BitSet FieldAlone(I_TableEx& table, I_FieldEx& field) {
    BitSet alone(table.get_FieldCount());
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        if (table.get_FieldEx(i) == &field) alone.Include(i);
    return alone;
}

}  // namespace

void NoteFieldRewrite(I_FieldEx& field, Set const& records) {
    if (I_TableEx* table = field.get_TableEx())
        if (ChangeLog* log = OpenChangeLogOf(*table)) {
            BitSet const alone = FieldAlone(*table, field);
            log->NoteBefore(*table, records, &alone);
        }
}

void NoteFieldRewrite(I_FieldEx& field, RecID id) {
    if (I_TableEx* table = field.get_TableEx())
        if (ChangeLog* log = OpenChangeLogOf(*table)) {
            BitSet const alone = FieldAlone(*table, field);
            log->NoteBefore(*table, id, &alone);
        }
}

void NoteCellWrite(I_FieldEx& field, I_TableEx& table, RecID id) {
    if (StTableWritesCells::get_IsActive()) return;
    // The log first: it keeps no such write inside a statement, where most
    // are made.
    I_DatabaseEx* db = table.get_DatabaseEx();
    ChangeLog* log = db ? db->get_ChangeLog() : nullptr;
    if (!log || !log->get_KeepsCellWrites()) return;
    // A system table's records follow the schema's objects, which keep
    // them through the table's record operations.
    if (table.get_IsSystem() || field.get_IsMethod()) return;
    log->NoteCellWrite(table, id, FieldAlone(table, field));
}

// ---- one statement's scope

namespace {

ChangeLog* LogForScope(I_DatabaseEx* db, StChangeScope::EKind kind) {
    ChangeLog* log = db ? db->get_ChangeLog() : nullptr;
    if (log && kind == StChangeScope::kHostSetChange && log->get_Depth() > (log->get_InTransaction() ? 1u : 0u))
        return nullptr;
    return log;
}

}  // namespace

StChangeScope::StChangeScope(I_DatabaseEx* db, EKind kind)
    : mLog(LogForScope(db, kind)), mDepth(mLog ? mLog->Open() : 0), mPointers(mDepth != 0 && kind == kStatement) {}

StChangeScope::~StChangeScope() {
    if (!mLog || mDepth == 0) return;
    try {
        mLog->Undo(mDepth);
    } catch (...) {
        // The statement's own failure is what the caller sees.
    }
}

void StChangeScope::Keep() {
    mPointers.Judge();
    if (mLog && mDepth != 0) mLog->Keep(mDepth);
    mDepth = 0;
}

}  // namespace orx
