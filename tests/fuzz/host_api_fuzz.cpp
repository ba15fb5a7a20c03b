// A hostile host: the input is a script of calls on the host API of one
// database (and of a second one, whose objects are handed to the first as
// foreign), with the arguments a careless or malicious host passes: null
// objects, RecIDs 0, past the end, deleted and 0xFFFFFFFF, empty, very long,
// control-character and invalid UTF-8 names, invalid type codes and flags,
// values of the wrong kind, reversed and missing ranges, objects that were
// dropped or belong to the other database, calls on a closed database and
// repeated Create, Open, Flush and Close. Objects stay held across drops and
// closes, and are let go of in any order.
//
// Every refusal must be a coded error (an xException with a code other than
// 0); anything else escaping, a crash or a sanitizer report is a fault. At
// the end the database must open and pass diagnose, and every record of it
// must read.
//
// Input: a sequence of steps, each an op byte followed by the argument bytes
// the op takes (names, RecIDs, types and choices of held objects, read from
// the input as needed; a short input reads zeros).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/create_database.h"
#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "fuzz/support/fuzz_target.h"
#include "indexes/i_index.h"
#include "links/i_link.h"
#include "schema/i_constraint.h"
#include "schema/i_key_value.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"
#include "zshared/streams/disk_location.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/containers/range.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_factory.h"

namespace orx::fuzz {
namespace {

// Bounds that keep one input fast under the sanitizers.
constexpr int kMaxSteps = 160;
constexpr int kMaxLifecycleSteps = 8;  // Create, Open, Close of a database
// Used as a modulus in the add step, which reads 1 + byte % 6, so a step adds 1 to 6 records.
constexpr RecID kMaxRecordsPerAdd = 6;
// The limit holds for each pool on its own; at 24 objects Hold lets the oldest go to make room.
constexpr std::size_t kMaxHeld = 24;

// A step that runs out of bytes still finishes, on zeros: the end of the input is tested between
// steps, not inside one. Zeros have fixed meanings further down: Pick takes the oldest object,
// NameOf gives "T" and RecIDOf gives 0.
class Input {
public:
    Input(std::uint8_t const* data, std::size_t size) : mData(data), mSize(size) {}
    bool More() const { return mAt < mSize; }
    std::uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    // Little-endian, whatever the machine: the bytes 01 02 00 00 give 0x0201, or 513. One Byte()
    // per loop turn also fixes the order in which they are read.
    std::uint32_t Word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= std::uint32_t(Byte()) << (8 * i);
        return w;
    }

private:
    std::uint8_t const* mData;
    std::size_t mSize, mAt = 0;
};

// A fault of the kernel: reported and stopped, so the fuzzer keeps the input.
[[noreturn]] void Fault(char const* what, std::string const& detail = std::string()) {
    // abort() runs no destructors, so neither the databases nor the held objects are closed or
    // released on the way out.
    std::fprintf(stderr, "host_api_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

// ZK_HOST_API_TRACE=1 prints each step and each refusal, to follow a saved
// input.
bool const gTrace = std::getenv("ZK_HOST_API_TRACE") != nullptr;

// Runs one call; a refusal must carry a code.
template <class Call>
void Try(Call const& call) {
    // Only xException is caught, so any other exception leaves the fuzz target. A refusal ends the
    // rest of the lambda but not the script. Argument bytes which that lambda had not yet read
    // stay in the input and become the start of the next step, which matters when following a
    // saved input by hand.
    try {
        call();
    } catch (xException const& e) {
        if (e.get_ErrorCode() == 0) Fault("a refusal without a code:", e.what());
        if (gTrace) std::fprintf(stderr, "  refused: %s\n", e.what());
    }
}

// Takes the result of a call as it comes: a null is dropped, so callers need no test of their own.
// Eviction shifts the remaining items down by one, so the same pick byte may name another object
// afterwards.
template <class T>
void Hold(std::vector<smart_ptr<T>>& pool, smart_ptr<T> object) {
    if (!object) return;
    if (pool.size() >= kMaxHeld) pool.erase(pool.begin());
    pool.push_back(std::move(object));
}

// One of the pool, or null (the byte may name no item).
template <class T>
smart_ptr<T> Pick(std::vector<smart_ptr<T>> const& pool, std::uint8_t b) {
    // Bytes 7, 15, 23 and so on give null whatever the pool holds; other bytes wrap around its
    // size. With three items, byte 5 gives slot 2, byte 12 gives slot 0 and byte 7 gives null. The
    // result is a reference of its own, so the object outlives a later eviction from the pool.
    if (pool.empty() || b % 8 == 7) return nullptr;
    return pool[b % pool.size()];
}

// The top three bits of the first byte choose the form of the name. Bytes below 0x80 take a fixed
// name by their low four bits, so 0x12 gives "V"; the higher forms read one or two bytes more. The
// fixed names match those of the starting objects in part, so scripts hit existing names as well
// as new ones.
String NameOf(Input& in) {
    static char const* const kNames[] = {"T",   "U",    "V",    "a",     "b",      "c",     "n",    "RecID",
                                         "OID", "#tmp", "9lives", "with space", "Ünïcödé", "",  "x_y", "lk"};
    std::uint8_t b = in.Byte();
    switch (b >> 5) {
        case 0:
        case 1:
        case 2:
        case 3: return String(kNames[b % 16]);
        // Lengths run from 2 to 512 characters, in steps of two.
        case 4: return String(std::string(static_cast<std::size_t>(1 + in.Byte()) * 2, 'L').c_str());
        case 5: {
            std::string s = "c";
            // 1 to 31, so the control character is not a NUL, which could end the name early.
            s += static_cast<char>(1 + in.Byte() % 31);
            s += "\t\n";
            return String::fromUtf8(s);
        }
        case 6: {
            // Bytes that are no UTF-8.
            std::string s = "u";
            // The first byte varies from 0x80 to 0xFF, but 0xC0 and 0xFF occur in no valid UTF-8,
            // so the name is malformed whichever byte was read.
            s += static_cast<char>(0x80 | in.Byte());
            s += static_cast<char>(0xC0);
            s += static_cast<char>(0xFF);
            return String::fromUtf8(s);
        }
        // A fixed name with a number after it, which gives a script many distinct names: the bytes
        // E0 00 05 give "T5".
        default: return String(kNames[in.Byte() % 16]) << static_cast<unsigned>(in.Byte());
    }
}

// The table has 30 entries: 25 named types, then five bare codes, so about one byte in six picks a
// bare code. Byte 25 gives 0, byte 29 gives 0xFFFFFFFF, and byte 30 wraps to the first entry.
std::uint32_t TypeOf(Input& in) {
    static std::uint32_t const kTypes[] = {kTypeBoolean, kTypeByte,    kTypeShort, kTypeLong,  kTypeLLong,
                                           kTypeFloat,   kTypeDouble,  kTypeDate,  kTypeTime,  kTypeDateTime,
                                           kTypeString,  kTypeVarChar, kTypeText,  kTypeBLOB,  kTypeFixedBinary,
                                           kTypeVarBinary, kTypeMoney, kTypeObjectPtr, kTypeRecID, kTypeOID,
                                           kTypePicture, kTypeEnum8,   kTypeVariant, kTypeArray, kTypeULLong,
                                           0,            1,            40,         255,        0xFFFFFFFF};
    return kTypes[in.Byte() % (sizeof kTypes / sizeof kTypes[0])];
}

// Below 0x80 the low four bits map to real flags, so 3 is nullable and indexed, and bits 4 to 6
// have no effect. From 0x80 up, the byte and the one after it go through raw as 16 bits: 81 02
// gives 0x0281.
std::uint16_t FlagsOf(Input& in) {
    std::uint8_t b = in.Byte();
    if (b & 0x80) return static_cast<std::uint16_t>(b | (in.Byte() << 8));
    return static_cast<std::uint16_t>((b & 1 ? kFieldNullable : 0) | (b & 2 ? kFieldIndexed : 0) |
                                      (b & 4 ? kFieldUnique : 0) | (b & 8 ? kFieldIndexHashed : 0));
}

// Choices are measured against the table's physical record count, so they fall on and around its
// end. For a count of 5, case 1 gives 6, case 3 gives 5, and the default gives 1 to 7, which
// reaches up to two past the end. A null table, or one that refuses the count, is treated as
// having 0 records; the default then gives 1 or 2.
RecID RecIDOf(Input& in, I_TableEx* table) {
    RecID n = 0;
    Try([&] { n = table ? table->get_PhysicalRecordCount() : 0; });
    switch (in.Byte() % 8) {
        case 0: return 0;
        case 1: return n + 1;
        case 2: return 0xFFFFFFFF;
        case 3: return n;
        default: return 1 + in.Byte() % (n + 2);
    }
}

// Makes a nullable value of the asked kind and fills it in a way that need not suit that kind. A
// refused fill is not an error of the step: the value is returned as the failed call left it.
smart_ptr<I_Value const> ValueOf(Input& in, std::uint32_t type) {
    smart_ptr<I_Value> v;
    try {
        // Codes of 0 or above 39 are replaced by a long before CreateValue sees them, and a kind
        // it refuses falls back to a long too, so odd field types still get a value to search or
        // write with.
        std::uint32_t t = (type == 0 || type > 39) ? kTypeLong : type;
        v = internal::CreateValue(t, internal::kValueNullable);
    } catch (xException const&) {
        v = internal::CreateValue(kTypeLong, internal::kValueNullable);
    }
    // Callers may therefore get null; PutValues treats it like a null value.
    if (!v) return nullptr;
    std::uint8_t b = in.Byte();
    Try([&] {
        switch (b % 5) {
            case 0: v->put_IsNull(true); break;
            // The word is taken as signed, so FF FF FF FF is -1 and half of the range is negative.
            case 1: v->put_Long(static_cast<std::int32_t>(in.Word())); break;
            case 2: v->put_String(NameOf(in)); break;  // text into any kind
            // The division gives values with a fraction, positive and negative: the word 10
            // becomes about 1.43.
            case 3: v->put_Double(static_cast<double>(static_cast<std::int32_t>(in.Word())) / 7.0); break;
            // A date that does not exist, as February 2024 has 29 days; kinds that parse dates
            // have to deal with it.
            default: v->put_String(String("2024-02-30")); break;
        }
    });
    return v;
}

// The script's world: two databases and what the host holds of them.
struct World {
    std::string path, otherPath;
    // db is replaced by a fresh object in step 4, while the pools keep what the old one made.
    // other stays null until step 46 asks for it.
    smart_ptr<I_Database> db, other;
    std::vector<smart_ptr<I_TableEx>> tables;
    std::vector<smart_ptr<I_FieldEx>> fields;
    std::vector<smart_ptr<I_Link>> links;
    std::vector<smart_ptr<I_Index>> indexes;
    std::vector<smart_ptr<I_Constraint>> constraints;
    std::vector<smart_ptr<I_KeyValue>> stores;
    // Counts steps 0, 1, 2 and 4 together. It is raised before the test, so eight of them act and
    // later ones return without a call.
    int lifecycle = 0;
    bool created = false;

    // The other database is made when a script first asks for it: making a
    // database is the dearest part of a short script.
    void MakeOther() {
        // Calls run here without Try: setting up the second database is no part of what the script
        // may have refused, so a coded error is a fault as well.
        other = NewObject(otherPath);
        try {
            other->Create();
            smart_ptr<I_TableEx> x = other->CreateTable(String("X"));
            x->CreateField(String("a"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
            // No value is put between the blank and the add, so X holds one record made from the
            // blank buffer.
            x->SetBlank(kValueAccessNew);
            x->AddRecord();
        } catch (xException const& e) {
            Fault("the other database cannot be made:", e.what());
        }
    }

    // Gives the object its place on disk but neither creates nor opens anything. After step 4 the
    // calls on db therefore go to an object that is not open, until a step 0 or 1 succeeds.
    smart_ptr<I_Database> NewObject(std::string const& where) {
        smart_ptr<I_Database> d = CreateDatabase(kStorage_Default);
        d->put_Location(CreateDiskLocation(String::fromUtf8(where)));
        return d;
    }
};

// The objects come in as bare pointers and are held from the moment each is wrapped, so the caller
// must keep them alive until this returns. A null object is not left out: it becomes a property of
// that name with a null in it.
smart_ptr<PropertyContainer> Props(std::vector<std::pair<char const*, I_Unknown*>> objects,
                                   std::vector<std::pair<char const*, long long>> numbers) {
    smart_ptr<PropertyContainer> c = new PropertyContainer;
    for (auto const& [name, object] : objects) c->Add(new Prop_Simple(String(name), smart_ptr<I_Unknown>(object)));
    for (auto const& [name, number] : numbers) c->Add(new Prop_Simple(String(name), number));
    return c;
}

I_Constrainable* ConstraintsOf(I_TableEx* t) {
    return t ? static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID)) : nullptr;
}

// Fills the buffer of the table's fields from the input.
void PutValues(Input& in, I_TableEx* t) {
    // n stays 0 when the count is refused, and then no field is touched. Fields are numbered from
    // 1; those beyond the eighth keep what the buffer had.
    std::uint16_t n = 0;
    Try([&] { n = t->get_FieldCount(); });
    for (std::uint16_t i = 1; i <= n && i <= 8; ++i) {
        I_FieldEx* f = t->get_FieldEx(i);
        if (!f) continue;
        Try([&] {
            smart_ptr<I_Value const> v = ValueOf(in, f->get_Type());
            if (!v || v->get_IsNull()) {
                f->put_IsNull(true);
            } else {
                // The value travels as text, so the field must convert it back into its own type
                // and may refuse it. A refusal skips the two lines that clear the null mark and
                // set the dirty mark, and the loop goes on with the next field.
                f->get_Value(kValueAccessUpdate)->put_String(v->get_String());
                f->put_IsNull(false);
            }
            f->put_IsDirty(true);
        });
    }
}

// Every step reads three bytes first: the op, a table pick and a field pick, even for ops that use
// neither. Ops wrap at 48, so byte 48 is Create again and byte 47 reaches the default case. The
// picked field need not belong to the picked table, and several cases rely on that to pass
// mismatched pairs.
void Step(World& w, Input& in) {
    // A bare pointer, good while w.db holds the object. Step 4 replaces w.db and returns at once,
    // so db must not be used after that assignment.
    I_Database* db = w.db.get();
    std::uint8_t op = in.Byte();
    if (gTrace) std::fprintf(stderr, "step op %d\n", op % 48);
    // t and f are references of their own: they survive the step even when it clears or evicts
    // from the pools.
    smart_ptr<I_TableEx> t = Pick(w.tables, in.Byte());
    smart_ptr<I_FieldEx> f = Pick(w.fields, in.Byte());
    switch (op % 48) {
        // ---- the database's life ----
        case 0:
            if (++w.lifecycle > kMaxLifecycleSteps) return;
            Try([&] {
                db->Create();
                w.created = true;
            });
            return;
        case 1:
            if (++w.lifecycle > kMaxLifecycleSteps) return;
            Try([&] { db->Open(); });
            return;
        case 2:
            if (++w.lifecycle > kMaxLifecycleSteps) return;
            Try([&] { db->Close(); });
            return;
        case 3: Try([&] { db->Flush(); }); return;
        case 4:
            // A new object over the same files: what the old one made stays held.
            if (++w.lifecycle > kMaxLifecycleSteps) return;
            // The old object is closed before a second one is set on the same files. A refused
            // Close does not stop the replacement.
            Try([&] {
                if (db->get_IsOpen()) db->Close();
            });
            w.db = w.NewObject(w.path);
            return;

        // ---- tables ----
        case 5:
        // Creation takes two op values here, and three for fields, so scripts reach it more often
        // than single-op steps. The kind runs from 0 to 4.
        case 6: {
            String name = NameOf(in);
            std::uint32_t kind = in.Byte() % 5;
            if (gTrace) std::fprintf(stderr, "  CreateTable %s of kind %u\n", name.toUtf8().c_str(), unsigned(kind));
            Try([&] { Hold(w.tables, db->CreateTable(name, kind)); });
            return;
        }
        case 7:
            if (gTrace && t) std::fprintf(stderr, "  DropTable %s\n", t->get_Name().toUtf8().c_str());
            // t may be null. After a drop the pool still holds the table, so later steps can call
            // on a dropped one.
            Try([&] { db->DropTable(t); });
            return;
        case 8: Try([&] { Hold(w.tables, db->get_Table(NameOf(in))); }); return;
        // Tables are numbered from 1, so 0 and the numbers past the count ask for a table that is
        // not there.
        case 9: Try([&] { Hold(w.tables, db->get_TableEx(in.Byte() % 6)); }); return;
        case 10:
            if (t) Try([&] { t->put_Name(NameOf(in)); });
            return;

        // ---- fields ----
        case 11:
        case 12:
        case 13:
            if (!t) return;
            Try([&] {
                String name = NameOf(in);
                std::uint32_t type = TypeOf(in);
                std::uint16_t flags = FlagsOf(in);
                smart_ptr<PropertyContainer> props;
                // With the low bit clear, props stays null and CreateField is called without
                // properties.
                if (in.Byte() & 1) {
                    props = new PropertyContainer;
                    // Lengths run from -5 to 760: byte 0 gives -5, byte 1 gives -2 and byte 2
                    // gives 1, so small bytes cover negative lengths.
                    props->Add(new Prop_MaxLen(static_cast<long long>(in.Byte()) * 3 - 5));
                    // The target goes in only for pointer fields and only if some table is held.
                    // Pick can still return null, which gives a Target property without a table.
                    if (type == kTypeObjectPtr && !w.tables.empty())
                        props->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(Pick(w.tables, in.Byte()).get())));
                }
                if (gTrace)
                    std::fprintf(stderr, "  CreateField %s on %s (%u records): type %u flags %x\n",
                                 name.toUtf8().c_str(), t->get_Name().toUtf8().c_str(),
                                 unsigned(t->get_PhysicalRecordCount()), type, flags);
                Hold(w.fields, t->CreateField(name, type, flags, smart_ptr<I_PropertyContainer>(props.get())));
            });
            return;
        case 14:
            // f may be null or a field of another table.
            if (t) Try([&] { t->DropField(f.get()); });
            return;
        case 15:
            if (t) Try([&] { Hold(w.fields, smart_ptr<I_FieldEx>(t->get_FieldEx(in.Byte() % 6))); });
            return;
        case 16:
            if (f) Try([&] { f->put_Nullable(in.Byte() & 1); });
            return;
        case 17:
            if (f) Try([&] { f->put_Indexed(in.Byte() & 1); });
            return;
        case 18:
            if (f) Try([&] { f->put_Unique(in.Byte() & 1); });
            return;
        case 19:
            if (f) Try([&] { f->put_Name(NameOf(in)); });
            return;
        case 20:
            if (f) Try([&] { f->put_MaxLength(in.Byte() * 2u); });
            return;

        // ---- records ----
        case 21:
        case 22:
            if (!t) return;
            // The three parts of an add are tried apart. If SetBlank is refused, the values are
            // still put and AddRecord is still called, with whatever the buffer then holds.
            for (RecID i = 0, n = 1 + in.Byte() % kMaxRecordsPerAdd; i < n; ++i) {
                Try([&] { t->SetBlank(kValueAccessNew); });
                PutValues(in, t.get());
                Try([&] { t->AddRecord(); });
            }
            return;
        case 23:
            if (!t) return;
            // All in one Try, so a RecID refused by put_RecID ends the step before the values are
            // read and the update is called.
            Try([&] {
                RecID id = RecIDOf(in, t.get());
                t->put_RecID(id);
                PutValues(in, t.get());
                t->UpdateRecord(id);
            });
            return;
        case 24:
            if (t) Try([&] { t->DeleteRecord(RecIDOf(in, t.get())); });
            return;
        case 25:
            if (!t) return;
            Try([&] {
                smart_ptr<BitSet> set;
                // The set is left null for half of the bytes; otherwise it is the selection of all
                // records, with record 1 taken out on a further bit. The same set then serves the
                // delete or the update.
                if (in.Byte() & 1) {
                    set = t->SelectAllRecords();
                    if (set && (in.Byte() & 1)) set->Exclude(1);
                }
                if (in.Byte() & 1)
                    t->DeleteAllRecords(smart_ptr<Set>(set.get()));
                else {
                    PutValues(in, t.get());
                    t->UpdateAllRecords(smart_ptr<Set>(set.get()));
                }
            });
            return;
        case 26:
            if (t) Try([&] { t->Truncate(); });
            return;
        case 27:
            if (!t) return;
            Try([&] {
                switch (in.Byte() % 4) {
                    case 0: t->FirstRecord(); break;
                    case 1: t->NextRecord(); break;
                    case 2: t->LastRecord(); break;
                    default: t->put_RecID(RecIDOf(in, t.get()));
                }
            });
            return;

        // ---- searches and direct reads and writes of a field ----
        case 28:
            if (!f) return;
            Try([&] {
                // Both bounds are drawn independently, so the lower one may be the greater, and
                // either may be null.
                smart_ptr<I_Value const> lo = ValueOf(in, f->get_Type());
                smart_ptr<I_Value const> hi = ValueOf(in, f->get_Type());
                smart_ptr<Range const> range;
                if (in.Byte() & 3) range = new Range(in.Byte() & 1, (in.Byte() & 1) ? lo : nullptr, hi, in.Byte() & 1);
                f->FindRange(range, nullptr);
            });
            return;
        case 29:
            if (f) Try([&] { f->FindValue(ValueOf(in, f->get_Type()), nullptr); });
            return;
        case 30:
            if (!f) return;
            Try([&] {
                switch (in.Byte() % 4) {
                    case 0: f->FindNulls(nullptr); break;
                    case 1: f->FindNotNulls(nullptr); break;
                    case 2: f->FindDistinct(nullptr); break;
                    default: f->ValueExists(ValueOf(in, f->get_Type()), nullptr, nullptr);
                }
            });
            return;
        case 31:
            if (!f) return;
            Try([&] {
                // The RecID is measured against the table the field belongs to, not against t,
                // which may be another table. RecIDOf copes with a null owner.
                I_TableEx* owner = f->get_TableEx();
                RecID id = RecIDOf(in, owner);
                if (gTrace)
                    std::fprintf(stderr, "  cell %u of %s (type %u)\n", unsigned(id), f->get_Name().toUtf8().c_str(),
                                 unsigned(f->get_Type()));
                if (in.Byte() & 1) {
                    f->ReadValue(id);
                } else if (!owner || id == 0 || id > owner->get_PhysicalRecordCount()) {
                    // A record the table does not hold: refused. The raw write
                    // of a stored record's cell is left out: the table pairs it
                    // with its indexes (UpdateRecord, above), a host's raw
                    // write would leave them behind.
                    f->WriteValue(id);
                }
            });
            return;

        // ---- compound indexes and constraints ----
        case 32:
            if (!t) return;
            Try([&] {
                // The array holds bare pointers and does not own them; the fields stay alive
                // through the pool. One to three picks are added as they come, so the same field
                // may appear twice and a null may be among them.
                smart_ptr<ArrayOfPtrs<I_FieldEx*>> over = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
                for (int i = 0, n = 1 + in.Byte() % 3; i < n; ++i) over->AddItem(Pick(w.fields, in.Byte()).get());
                Hold(w.indexes, t->CreateCompoundIndex(NameOf(in), over, in.Byte() & 1));
            });
            return;
        case 33:
            if (t) Try([&] { t->DropCompoundIndex(Pick(w.indexes, in.Byte()).get()); });
            return;
        case 34:
            if (!t) return;
            Try([&] {
                static char const* const kKinds[] = {"PrimaryKey", "Unique", "Index"};
                std::uint8_t k = in.Byte() % 3;
                smart_ptr<PropertyContainer> props = Props({{kKinds[k], f.get()}}, {});
                if (gTrace)
                    std::fprintf(stderr, "  CreateConstraint %s on %s over %s\n", kKinds[k], t->get_Name().toUtf8().c_str(),
                                 f ? f->get_Name().toUtf8().c_str() : "null");
                // k names the property and also gives the kind: 0 and 1 pass as they are, while 2,
                // "Index", is passed as 4. Changing the order of kKinds would break this pairing.
                Hold(w.constraints, t->CreateConstraint(NameOf(in), static_cast<EConstraintKind>(k == 2 ? 4 : k),
                                                        in.Byte() & 1,
                                                        smart_ptr<I_PropertyContainer const>(props.get())));
            });
            return;
        case 35:
            if (!t) return;
            Try([&] {
                if (I_Constrainable* c = ConstraintsOf(t.get())) c->DropConstraint(Pick(w.constraints, in.Byte()));
            });
            return;
        case 36: {
            smart_ptr<I_Index> index = Pick(w.indexes, in.Byte());
            smart_ptr<I_Constraint> c = Pick(w.constraints, in.Byte());
            // The index, the constraint and the field's own index are tried apart, so a refusal in
            // one does not keep the others from running. The byte for put_Enabled is read only if
            // a constraint was picked and its check did not throw.
            Try([&] {
                if (index) {
                    Range all(false, nullptr, nullptr, false);
                    index->get_RecordCount();
                    index->FindAsBitSet(all, 16);
                }
            });
            Try([&] {
                if (c) {
                    c->Check_OnAddRecord();
                    c->put_Enabled(in.Byte() & 1);
                }
            });
            if (f) Try([&] { Hold(w.indexes, f->get_Storage() ? f->get_Storage()->get_IndexFile(true) : nullptr); });
            return;
        }

        // ---- links ----
        case 37:
        case 38: {
            // The second pick may give t again, so a link of a table to itself can be asked for.
            smart_ptr<I_TableEx> u = Pick(w.tables, in.Byte());
            Try([&] {
                std::uint8_t how = in.Byte();
                // The low two bits both set ask for a link on values; otherwise bit 2 chooses
                // between the two binary kinds. So 0x07 gives kLink_OnValues and 0x04 gives
                // kLink_Binary2.
                std::uint32_t kind = (how & 3) == 3 ? kLink_OnValues : (how & 4 ? kLink_Binary2 : kLink_Binary);
                // The top bit overrides that choice with a raw number from 0 to 6: 0x80 is 128,
                // which gives 2. The properties below follow the final kind.
                if (how & 0x80) kind = how % 7;
                smart_ptr<PropertyContainer> props;
                // The pointer from the second Pick is a temporary's, which lives until this whole
                // statement ends; by then Props has taken its own reference.
                if (kind == kLink_OnValues)
                    props = Props({{"Key", f.get()}, {"Ptr", Pick(w.fields, in.Byte()).get()}},
                                  {{"OnDeletion", in.Byte() % 6}, {"OnUpdate", in.Byte() % 6}});
                else
                    props = Props({{"LeftTable", t.get()}, {"RightTable", u.get()}},
                                  {{"LeftType", in.Byte() % 3}, {"RightType", in.Byte() % 3}, {"StorageType", 1},
                                   {"OnDeletion", in.Byte() % 6}});
                Hold(w.links, db->CreateLink(NameOf(in), static_cast<ELinkKind>(kind),
                                             smart_ptr<I_PropertyContainer const>(props.get()), in.Byte() & 1, true));
            });
            return;
        }
        case 39: Try([&] { db->DropLink(Pick(w.links, in.Byte())); }); return;
        case 40: {
            smart_ptr<I_Link> l = Pick(w.links, in.Byte());
            if (!l) return;
            Try([&] {
                I_TableEx* left = l->get_Table(1);
                I_TableEx* right = l->get_Table(2);
                // Each RecID is measured against the table on its own side. The braces fix the
                // order, so the left one is read from the input first.
                RecID pair[2] = {RecIDOf(in, left), RecIDOf(in, right)};
                switch (in.Byte() % 4) {
                    case 0: l->LinkRecords(pair); break;
                    case 1: l->UnlinkRecords(pair); break;
                    case 2: l->FindLinked(pair[0], left, right, kFromParentToChild); break;
                    default: l->get_Count();
                }
            });
            return;
        }

        // ---- stores, locks, maintenance ----
        case 41:
            // The mask clears bit 0, leaving even numbers from 0 to 14.
            if (t) Try([&] { Hold(w.stores, t->CreateKeyValue(NameOf(in), in.Byte() & 0xE)); });
            return;
        case 42:
            if (t) Try([&] { t->DropKeyValue(Pick(w.stores, in.Byte()).get()); });
            return;
        case 43:
            if (!t) return;
            Try([&] {
                RecID id = RecIDOf(in, t.get());
                // The product is cut to 16 bits: byte 218 gives 65400, while byte 219 gives 65700,
                // which becomes 164.
                std::uint16_t owner = static_cast<std::uint16_t>(in.Byte() * 300);
                if (in.Byte() & 1)
                    t->LockRecord(id, in.Byte() % 4, owner);
                else
                    t->UnlockRecord(id, owner);
            });
            return;
        // The verdict is dropped here; in mid-script only an uncoded error or a crash counts.
        // CheckDatabase judges the verdict after the close.
        case 44: Try([&] { (void)db->Diagnose(nullptr, kVerbose_None); }); return;
        case 45:
            // Let go of held objects, in any order.
            switch (in.Byte() % 6) {
                case 0: w.tables.clear(); break;
                case 1: w.fields.clear(); break;
                case 2: w.links.clear(); break;
                case 3: w.indexes.clear(); break;
                case 4: w.constraints.clear(); break;
                default: w.stores.clear();
            }
            return;
        case 46:
            // Objects of the other database, handed to this one.
            if (!w.other) w.MakeOther();
            Try([&] {
                if (!w.other->get_IsOpen()) w.other->Open();
                smart_ptr<I_TableEx> x = w.other->get_Table(String("X"));
                // The foreign objects go into the same pools as those of db, so any later step may
                // pick them and mix the two databases.
                Hold(w.tables, x);
                if (x) Hold(w.fields, smart_ptr<I_FieldEx>(x->get_FieldEx(1)));
            });
            return;
        default:
            if (f) Try([&] { f->put_DefaultValue(ValueOf(in, f->get_Type()).get()); });
            return;
    }
}

// What every script starts from, held: T (fields of several kinds, records,
// a compound index), U with a pointer to T, and a link of T and U.
void MakeStartingObjects(World& w) {
    // No call here is under Try, so a coded error reaches the catch in the target and becomes a
    // fault. The order matters: T must exist before the pointer field of U can name it as target,
    // and both need their records before the link joins two of them.
    smart_ptr<I_TableEx> t = w.db->CreateTable(String("T"));
    Hold(w.tables, t);
    // The order of creation fixes the slots that pick bytes reach: n, s, u, txt, d, then a and p
    // of U. While the pool holds just these seven, byte 0 gives n, byte 6 gives p and byte 8 wraps
    // to s. Adding a field here changes what saved inputs do.
    Hold(w.fields, t->CreateField(String("n"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr));
    smart_ptr<PropertyContainer> len = new PropertyContainer;
    len->Add(new Prop_MaxLen(20));
    Hold(w.fields, t->CreateField(String("s"), kTypeVarChar, kFieldNullable, smart_ptr<I_PropertyContainer>(len.get())));
    Hold(w.fields, t->CreateField(String("u"), kTypeLong, kFieldNullable | kFieldUnique, nullptr));
    Hold(w.fields, t->CreateField(String("txt"), kTypeText, kFieldNullable, nullptr));
    Hold(w.fields, t->CreateField(String("d"), kTypeDate, kFieldNullable, nullptr));
    for (int i = 1; i <= 5; ++i) {
        t->SetBlank(kValueAccessNew);
        // n gets 1, 2, 0, 1, 2, so its index starts with duplicates, while u gets 1 to 5, as its
        // unique flag demands.
        t->get_Field(String("n"))->get_Value(kValueAccessNew)->put_Long(i % 3);
        t->get_Field(String("u"))->get_Value(kValueAccessNew)->put_Long(i);
        t->get_Field(String("s"))->get_Value(kValueAccessNew)->put_String(String("s") << i);
        t->AddRecord();
    }
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> over = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
    over->AddItem(t->get_Field(String("n")));
    over->AddItem(t->get_Field(String("s")));
    Hold(w.indexes, t->CreateCompoundIndex(String("ns"), over, false));
    smart_ptr<I_TableEx> u = w.db->CreateTable(String("U"));
    Hold(w.tables, u);
    Hold(w.fields, u->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr));
    smart_ptr<PropertyContainer> target = Props({{"Target", t.get()}}, {{"OnDeletion", 2}});
    Hold(w.fields, u->CreateField(String("p"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                                  smart_ptr<I_PropertyContainer>(target.get())));
    for (int i = 1; i <= 3; ++i) {
        u->SetBlank(kValueAccessNew);
        u->get_Field(String("a"))->get_Value(kValueAccessNew)->put_Long(i * 10);
        // The pointers of U's three records are 1, 2 and 3, all within the five records T has by
        // now.
        u->get_Field(String("p"))->get_Value(kValueAccessNew)->put_Long(i);
        u->AddRecord();
    }
    smart_ptr<PropertyContainer> props =
        Props({{"LeftTable", t.get()}, {"RightTable", u.get()}}, {{"StorageType", 1}, {"OnDeletion", 1}});
    smart_ptr<I_Link> link =
        w.db->CreateLink(String("tu"), kLink_Binary, smart_ptr<I_PropertyContainer const>(props.get()), false, true);
    // Left table first: record 1 of T is joined to record 2 of U.
    RecID pair[2] = {1, 2};
    link->LinkRecords(pair);
    Hold(w.links, link);
    Hold(w.constraints, ConstraintsOf(t.get())->get_Constraint(1));
}

// Every record of every table reads; the database passes diagnose.
void CheckDatabase(std::string const& path, char const* which) {
    // A new object over the files, so the check sees what was stored and nothing the script's
    // objects had in memory. The caller must have let go of the script's database before this.
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default);
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    try {
        db->Open();
    } catch (xException const& e) {
        Fault("the database does not open again:", std::string(which) + " " + e.what());
    }
    try {
        // The report is collected in memory so that a failed diagnose can print it along with the
        // fault.
        smart_ptr<String_Stream> report(new String_Stream);
        if (!db->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_Low))
            Fault("the database fails diagnose:", std::string(which) + "\n" + report->get_String().toUtf8());
        for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = db->get_TableEx(i);
            smart_ptr<BitSet> all = t->SelectAllRecords();
            // Moving to a record is the read under test; an xException thrown in there passes out
            // of ForEach to the catch below and becomes a fault.
            if (all) all->ForEach([&](RecID r) { t->put_RecID(r); });
        }
        db->Close();
    } catch (xException const& e) {
        Fault("the reopened database refuses a read:", std::string(which) + " " + e.what());
    }
}

}  // namespace

ZK_FUZZ_TARGET(host_api_fuzz) {
    StartKernel();
    std::string folder = ScratchFolder("host_api_fuzz");
    bool otherMade = false;
    {
        // The block ends the life of World, and with it of the held objects, before CheckDatabase
        // opens the same files again.
        World w;
        w.path = folder + "/db";
        w.otherPath = folder + "/other";
        w.db = w.NewObject(w.path);
        try {
            w.db->Create();
            w.created = true;
            MakeStartingObjects(w);
        } catch (xException const& e) {
            Fault("the script's databases cannot be made:", e.what());
        }
        // The starting objects take no input, so a script of zero steps still makes, closes and
        // checks them.
        Input in(data, size);
        // Ends at 160 steps or at the end of the input, whichever comes first.
        for (int s = 0; s < kMaxSteps && in.More(); ++s) {
            Step(w, in);
            if (gTrace) {
                std::uintmax_t bytes = 0;
                for (auto const& e : std::filesystem::recursive_directory_iterator(folder))
                    if (e.is_regular_file()) bytes += e.file_size();
                std::fprintf(stderr, "  files: %ju bytes\n", bytes);
            }
        }
        // A coded refusal to close is let pass here; what it left in the files is judged by
        // CheckDatabase.
        Try([&] {
            if (w.db->get_IsOpen()) w.db->Close();
        });
        Try([&] {
            if (w.other && w.other->get_IsOpen()) w.other->Close();
        });
        if (gTrace) std::fprintf(stderr, "end of the script\n");
        // Copied out because w is gone by the time the second check is decided.
        otherMade = w.other != nullptr;
        // The held objects go after their databases closed.
        w.db = nullptr;
        w.other = nullptr;
    }
    CheckDatabase(folder + "/db", "db");
    // Checked only if a script made it; otherwise there is no database at that path to open.
    if (otherMade) CheckDatabase(folder + "/other", "other");
    return 0;
}

}  // namespace orx::fuzz
