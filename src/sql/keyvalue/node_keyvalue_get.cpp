/*
 * Answers a GET on a key-value store with a cursor of two columns, key and value. Preprocessing
 * validates the selection and checks that the store can be found; execution resolves the store
 * again, picks a row container by the expected number of rows, and fills it through AllPairs,
 * MaskedPairs or ListedPairs. KeyValueGetRows hides from them whether rows are held as values in
 * memory or as records of a temporary table, and finally turns itself into the cursor. LIMIT and
 * OFFSET are applied while rows are selected, not by the cursor.
 */
#include "sql/keyvalue/node_keyvalue_get.h"

#include <memory>
#include <string>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/record_range.h"
#include "schema/i_key_value_iterator.h"
#include "schema/constraints/key_texts.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/cursor.h"
#include "sql/sql_environment.h"
#include "database/i_database.h"
#include "tables/i_table_ex.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_variant.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_string.h"

namespace orx::zsql {

// Shared by GET and DELETE, which pass their own words for the messages. It changes the caller's
// list: an empty one becomes null, so later code needs only a null test for ALL, and each
// expression is replaced by its prepared node.
void PrepareKeyValueSelection(SqlEnvironment& env, smart_ptr<KeyValueExprs>& keys, bool like, bool rlike,
                              char const* verb, char const* statement) {
    if (keys && keys->get_Count() == 0) keys = nullptr;
    std::uint32_t const n = keys ? keys->get_Count() : 0;
    auto refuse = [](std::string const& text) { throw xZSQL_Semantic(0x55502, String(text.c_str())); };
    std::string const by = std::string(verb) + " keyValues by ";
    // The order of the tests decides the message. LIKE without a key is an "unknown key-mask",
    // LIKE with three keys is a "set of key-masks", and LIKE together with RLIKE is reached only
    // with exactly one key. Past these lines, a mask or a pattern is known to be item 1 and the
    // only item.
    if (n == 0 && like) refuse(by + "unknown key-mask");
    if (n == 0 && rlike) refuse(by + "unknown key-regexp");
    if (n != 1 && like) refuse(by + "set of key-masks");
    if (n != 1 && rlike) refuse(by + "set of key-regexp");
    if (like && rlike) refuse(std::string(statement) + " KEYVALUE LIKE ... RLIKE ...");
    for (std::uint32_t i = 1; i <= n; ++i) keys->get_ItemAt(i) = PreparedNode(keys->get_ItemAt(i), env);
}

namespace {

using Row = TableOnValues::Row;

// The names must stay equal to those of the fields KeyValueGetRows creates, so that a result shows
// the same columns whichever way it is held.
smart_ptr<CursorOnValues::ColumnNames> KeyValueColumns() {
    smart_ptr<CursorOnValues::ColumnNames> names(new CursorOnValues::ColumnNames(2, kOwnItems));
    names->AddItem(new String("fld_key"));
    names->AddItem(new String("fld_value"));
    return names;
}

// What a variant cell takes from a stored value: the value it holds.
void PutHeld(Value_Variant& variant, I_Value const* value) {
    // A variant is unpacked first, so the cell holds the plain value and not a variant inside a
    // variant. A null pointer fails the cast as well and ends as NULL.
    if (auto const* held = dynamic_cast<Value_Variant const*>(value))
        variant.put_HeldValue(held->get_HeldValue().get());
    else if (value)
        variant.put_HeldValue(value);
    else
        variant.put_IsNull(true);
}

}  // namespace

// Where the rows of one run go: copies of each key and value in memory, or
// the records of a temporary table in memory for a result that may be
// large (the cursor made over it owns it).
class KeyValueGetRows {
public:
    // Leaves mTable null, which is how every other method recognises rows held in memory.
    KeyValueGetRows() : mRows(new CursorOnValues::ValueRows(10, kOwnItems)) {}
    explicit KeyValueGetRows(I_DatabaseEx& db) {
        auto* face = static_cast<I_Database*>(db.QueryInterface(I_Database::kIID));
        if (!face) throw xDBError(0x51504, String());
        mTable = face->CreateTable(String(), kTableKindInternalTemporary, kStorage_RAM);
        try {
            smart_ptr<PropertyContainer> props(new PropertyContainer);
            props->Add(new Prop_MaxLen(kKeyTextMaxChars));
            // These are the values of the record being built; Add writes through them, so they are
            // asked for with the same access kind that Add passes to SetBlank.
            mKey = ValueOf(mTable->CreateField(String("fld_key"), kTypeVarChar, 0,
                                               smart_ptr<I_PropertyContainer>(props.get())));
            mValue = ValueOf(mTable->CreateField(String("fld_value"), kTypeVariant, kFieldNullable, nullptr));
            // A plain pointer into the object mValue holds, usable only as long as mValue is. It
            // is null if the field's value is of another class, and Add then assigns to mValue
            // directly.
            mVariant = dynamic_cast<Value_Variant*>(mValue.get());
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the half-built
            // table has to be dropped here.
            DropUnownedResult(mTable);
            throw;
        }
    }
    // Drops the table if the run failed before a cursor took it; MakeCursor clears mTable once it
    // has handed the table over.
    ~KeyValueGetRows() { DropUnownedResult(mTable); }
    KeyValueGetRows(KeyValueGetRows const&) = delete;
    KeyValueGetRows& operator=(KeyValueGetRows const&) = delete;

    // One row: the key and the value (a variant, NULL as well).
    void Add(I_Value const* key, I_Value const* value) {
        if (!mTable) {
            smart_ptr<Row> row(new Row(2, kOwnItems));
            // The row needs a key of its own: callers pass values that belong to an iterator or
            // live on their stack and do not outlast the call.
            row->AddItem(key ? key->Clone(true) : nullptr);
            smart_ptr<Value_Variant> variant(new Value_Variant(nullptr));
            PutHeld(*variant, value);
            row->AddItem(smart_ptr<I_Value>(variant.get()));
            mRows->AddItem(row);
            return;
        }
        // The same value objects serve every record, so they are blanked first; otherwise a row
        // without a key would show the key of the row before.
        mTable->SetBlank(kValueAccessNew);
        if (key) mKey->Assign(*key);
        if (mVariant)
            PutHeld(*mVariant, value);
        else if (value)
            mValue->Assign(*value);
        mTable->AddRecord();
    }

    // No row went into memory: rows in memory would type no column.
    bool get_IsEmptyInMemory() const { return !mTable && mRows->get_Count() == 0; }

    // The run's cursor; a table goes to it.
    smart_ptr<I_Cursor> MakeCursor(SqlEnvironment& env, smart_ptr<CursorOnValues::ColumnNames> names) {
        if (!mTable) return smart_ptr<I_Cursor>(new CursorOnValues(env.get_SqlDatabase(), mRows, env.mText, names));
        auto* cursor = new Cursor(env.get_SqlDatabase(), mTable, env.mCursorLocation, env.mLockType,
                                  env.mCursorDirection, env.mText);
        // Takes hold of the cursor before anything else can throw. mTable is cleared only after
        // the cursor owns the table, so at each moment exactly one side is responsible for
        // dropping it.
        smart_ptr<I_Cursor> held(cursor);
        cursor->put_OwnsTable(mTable);
        mTable = nullptr;
        return held;
    }

private:
    static smart_ptr<I_Value> ValueOf(smart_ptr<I_FieldEx> const& field) {
        // A missing field and a field without a value end in the same error; thrown during
        // construction, it passes through the handler that drops the table.
        smart_ptr<I_Value> value = field ? field->get_Value(kValueAccessNew) : nullptr;
        if (!value) throw xInternalError(0x99000, "GET KEYVALUE column without a value");
        return value;
    }

    smart_ptr<CursorOnValues::ValueRows> mRows;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_Value> mKey, mValue;
    Value_Variant* mVariant = nullptr;
};

namespace {

void AddRow(KeyValueGetRows& rows, I_Value const* key, I_Value const* value) { rows.Add(key, value); }

// The positions [first, last] of `total` that LIMIT and OFFSET keep
// (first 0: none).
RecordRange RangeOf(std::uint64_t total, bool restricted, std::uint32_t limit, std::uint32_t offset) {
    // Positions count from 1 and include both ends: 7 rows without a restriction give 1 to 7, and
    // no rows give 0 to 0, which callers must test for before using first.
    RecordRange whole;
    whole.first = total ? 1 : 0;
    whole.last = total;
    if (!restricted) return whole;
    RecordRange cut = GetRecordRange(total, limit, offset);
    return cut.restricted ? cut : whole;
}

}  // namespace

// The offset comes before the limit here, while RangeOf and GetRecordRange take the limit first.
// Both have the same type, so swapped arguments would compile without complaint.
Node_KeyValue_Default_Get::Node_KeyValue_Default_Get(String const& store, smart_ptr<KeyValueExprs> keys, bool like,
                                                     bool rlike, std::uint32_t offset, std::uint32_t limit)
    : mStore(store), mKeys(std::move(keys)), mLike(like), mRLike(rlike), mRowLimit(limit), mRowOffset(offset) {}

// The key list is copied and not shared, because preparing a statement replaces the list's items.
Node_KeyValue_Default_Get::Node_KeyValue_Default_Get(Node_KeyValue_Default_Get const& other)
    : Node_QueryExpr(other),
      mOwner(other.mOwner),
      mOwnerName(other.mOwnerName),
      mStore(other.mStore),
      mKeys(CopyExprs(other.mKeys.get())),
      mLike(other.mLike),
      mRLike(other.mRLike),
      mRowLimit(other.mRowLimit),
      mRowOffset(other.mRowOffset) {}

smart_ptr<I_Node> Node_KeyValue_Default_Get::Clone() { return smart_ptr<I_Node>(new Node_KeyValue_Default_Get(*this)); }

void Node_KeyValue_Default_Get::DoDump(I_OStream& stream) {
    print(stream, DumpTitle());
    stream.IndentRight();
    stream.IndentRight();
    DumpOwner(stream);
    print(stream, mStore);
    DumpLikeFlags(stream, mLike, mRLike);
    // The limit and the offset are printed only when they differ from their defaults, so a dump
    // without them means an unrestricted GET.
    if (mRowLimit != kNoLimit) print(stream, static_cast<int>(mRowLimit), "LimitRows");
    if (mRowOffset != 0) print(stream, static_cast<int>(mRowOffset), "LimitOffset");
    if (!mKeys) print(stream, "All");
    DumpKeys(stream, mKeys.get());
    stream.IndentLeft();
    stream.IndentLeft();
}

void Node_KeyValue_Default_Get::DoPreprocessSql(SqlEnvironment& env) {
    PrepareKeyValueSelection(env, mKeys, mLike, mRLike, "Getting", "GET");
    // A store or owner that is not there is reported now, as for a query.
    ResolveKeyValueStore(env, mOwner, mOwnerName, mStore);
}

// An estimate made before any row is read, used only to choose the container. A regular expression
// may match every pair, so it counts as all of them; listed keys give at most one row each; a mask
// gives no estimate and returns 0. The limit is not taken into account.
std::uint64_t Node_KeyValue_Default_Get::RowBound(I_KeyValueEx& store) const {
    if (!mKeys || mRLike) return store.get_PairCount();
    return mLike ? 0 : mKeys->get_Count();
}

void Node_KeyValue_Default_Get::DoExecuteSql(SqlEnvironment& env, Node_Explain*) {
    CheckRight(env, kPrivilegeRead, "KEYVALUE GET");
    // Looked up again because the store may have been dropped or replaced since preprocessing; the
    // pointer found there is not kept.
    smart_ptr<I_KeyValueEx> store = ResolveKeyValueStore(env, mOwner, mOwnerName, mStore);
    std::unique_ptr<Rows> rows = RowBound(*store) >= sMax_ForOnValues_KeyValue_Count
                                     ? std::make_unique<Rows>(StatementDatabase(env))
                                     : std::make_unique<Rows>();
    if (!mKeys || mRLike)
        AllPairs(*store, *rows);
    else if (mLike)
        MaskedPairs(*store, *rows);
    else
        ListedPairs(env, *store, *rows);
    // A result without rows still shows its two columns, typed as a large
    // result's are.
    if (rows->get_IsEmptyInMemory()) rows = std::make_unique<Rows>(StatementDatabase(env));
    env.mCursor = rows->MakeCursor(env, KeyValueColumns());
    mCursor = env.mCursor.get();
}

void Node_KeyValue_Default_Get::AllPairs(I_KeyValueEx& store, Rows& rows) {
    bool matching = false;
    // The pattern is evaluated and compiled at each run, since its expression may give another
    // text next time.
    if (mRLike) {
        std::unique_ptr<String> pattern = TextOf(*mKeys->get_ItemAt(1));
        // A NULL pattern or one that does not compile selects nothing.
        if (!pattern || !mRegex.put_Pattern(*pattern, kRegexNone)) return;
        matching = true;
    }
    std::uint64_t const total = store.get_PairCount();
    // Without a filter the range is known before the walk; with one it
    // counts matches only, so the walk runs until enough have matched.
    RecordRange const range =
        matching ? RangeOf(~std::uint64_t{0} >> 1, get_Restricted(), mRowLimit, mRowOffset)
                 : RangeOf(total, get_Restricted(), mRowLimit, mRowOffset);
    if (range.first == 0 || total == 0) return;
    smart_ptr<I_KeyValueIterator> it = store.MakeNewIterator();
    if (!it || !it->First()) return;
    // Counts the pairs that passed the filter, not the pairs visited. With a range of 3 to 5, two
    // matches are passed over, the next three are added, and i becoming 6 ends the walk.
    std::uint64_t i = 1;
    do {
        I_Value* key = nullptr;
        Value_Variant* value = nullptr;
        it->GetCurrentValues(key, value);
        // In a do-while loop, continue goes to the condition, so the iterator still advances while
        // i keeps its value.
        if (matching && !mRegex.Is_Match(store.KeyToString(smart_ptr<I_Value const>(key)))) continue;
        if (i >= range.first) AddRow(rows, key, value);
        if (++i > range.last) break;
    } while (it->Next());
}

void Node_KeyValue_Default_Get::MaskedPairs(I_KeyValueEx& store, Rows& rows) {
    // Tested before the mask is evaluated, so this kind of store is refused even when the mask is
    // NULL.
    if (store.get_Kind() == kKeyValue_ForDatabase)
        throw xFeatureError(0xA000, String("Getting not-structured keyValues by key-mask"));
    std::unique_ptr<String> mask = TextOf(*mKeys->get_ItemAt(1));
    if (!mask) return;
    // The store cuts by the limit and the offset itself.
    smart_ptr<KeyValueMatrix> matrix = store.GetLike_Matrix(*mask, mRowLimit, mRowOffset);
    // The store may return no matrix, which gives no rows; a row lacking its key or value item is
    // passed over.
    for (std::uint32_t r = 1; matrix && r <= matrix->get_Count(); ++r) {
        KeyValueRow const* row = matrix->get_ItemAt(r).get();
        if (!row || row->get_Count() < 2) continue;
        AddRow(rows, row->get_ItemAt(1).get(), row->get_ItemAt(2).get());
    }
}

// Finds the slot of one listed key and passes back in text what the key column will show. A result
// of 0 means no row, whether the key is NULL, badly shaped or absent from the store.
std::uint32_t Node_KeyValue_Default_Get::SlotOf(I_ENode& key, I_KeyValueEx& store, char16_t delimiter,
                                                String& text) {
    smart_ptr<I_Value> probe = store.MakeNewKeyByStructure();
    I_ValueCompound* compound = CompoundOf(probe);
    if (!compound) {
        smart_ptr<I_Value> value = key.toValue();
        if (!value || value->get_IsNull()) return 0;
        text = value->get_String();
        return store.GetValueRecID(smart_ptr<I_Value const>(value.get()));
    }
    std::unique_ptr<String> written = TextOf(key);
    if (!written) return 0;
    text = *written;
    // A key the store cannot hold gives no row, not an error.
    try {
        // The call fills probe through compound and returns the number of pieces, which must equal
        // the number of parts: one piece for a two-part key gives no row. DELETE treats the same
        // mismatch as an error.
        if (KeyToCompoundValue(text, *compound, delimiter, store.get_Name()) !=
            static_cast<int>(compound->get_PartCount()))
            return 0;
    } catch (xKeyValueError const&) {
        return 0;
    }
    return store.GetValueRecID(smart_ptr<I_Value const>(probe.get()));
}

void Node_KeyValue_Default_Get::ListedPairs(SqlEnvironment& env, I_KeyValueEx& store, Rows& rows) {
    char16_t const delimiter = StatementDatabase(env).get_KeyDelimiter();
    struct Found {
        std::uint32_t slot;
        String text;
    };
    // The slots are collected first so that the range counts only keys that exist. If the second
    // of three listed keys is missing, two entries remain, and a range of 2 to 2 gives the third
    // key. A key listed twice gives two rows.
    std::vector<Found> found;
    for (std::uint32_t i = 1; i <= mKeys->get_Count(); ++i) {
        String text;
        std::uint32_t const slot = SlotOf(*mKeys->get_ItemAt(i), store, delimiter, text);
        if (slot != 0) found.push_back({slot, text});
    }
    RecordRange const range = RangeOf(found.size(), get_Restricted(), mRowLimit, mRowOffset);
    for (std::uint64_t i = range.first; range.first != 0 && i <= range.last; ++i) {
        Found const& f = found[i - 1];
        // The key column shows the text the statement gave, not a key read back from the store.
        // The value lives on the stack for one pass, which works because Add copies it.
        Value_string key(kTypeVarChar, kKeyTextMaxChars, nullptr, true);
        key.put_String(f.text);
        AddRow(rows, &key, store.GetValue_Raw(f.slot).get());
    }
}

// ---- the table's and the link's stores

Node_KeyValue_ForTable_Get::Node_KeyValue_ForTable_Get(String const& table, String const& store,
                                                       smart_ptr<KeyValueExprs> keys, bool like, bool rlike,
                                                       std::uint32_t offset, std::uint32_t limit)
    : Node_KeyValue_Default_Get(store, std::move(keys), like, rlike, offset, limit) {
    // The base constructor has already set the database as owner; the base class's members can be
    // changed only here in the body.
    mOwner = EKeyValueOwner::kTable;
    mOwnerName = table;
}

smart_ptr<I_Node> Node_KeyValue_ForTable_Get::Clone() { return smart_ptr<I_Node>(new Node_KeyValue_ForTable_Get(*this)); }

void Node_KeyValue_ForTable_Get::DumpOwner(I_OStream& stream) { print(stream, mOwnerName); }

Node_KeyValue_ForLink_Get::Node_KeyValue_ForLink_Get(String const& link, String const& store,
                                                     smart_ptr<KeyValueExprs> keys, bool like, bool rlike,
                                                     std::uint32_t offset, std::uint32_t limit)
    : Node_KeyValue_Default_Get(store, std::move(keys), like, rlike, offset, limit) {
    mOwner = EKeyValueOwner::kLink;
    mOwnerName = link;
}

// The base copy constructor carries over the owner and its name, so the clone looks in the same
// link.
smart_ptr<I_Node> Node_KeyValue_ForLink_Get::Clone() { return smart_ptr<I_Node>(new Node_KeyValue_ForLink_Get(*this)); }

void Node_KeyValue_ForLink_Get::DumpOwner(I_OStream& stream) { print(stream, mOwnerName); }

}  // namespace orx::zsql
