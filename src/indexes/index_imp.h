// Index_Imp: the common base of the index kinds. An index is a page file of
// 4096-byte pages whose logical pages form one sorted sequence: catalog
// pages first, then data pages in ascending key order. There is no tree: a
// key's page is found by narrowing with the current page and a binary
// search over the data pages; the not-unique kinds first try the page the
// key's last add went to (pages/last_key_places.h).
//
// Header (after the page file's 8 bytes): CatalogPageCount, RecordCount,
// DistinctValuesCount (u32 each), two reserved fields (u64, u32).
//
// Not thread-safe: callers sharing an index hold LockMutex around calls.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "indexes/bookmark.h"
#include "indexes/i_index.h"
#include "indexes/index_context.h"
#include "indexes/pages/index_page.h"
#include "indexes/pages/index_page_inventory.h"
#include "indexes/pages/key_points.h"
#include "indexes/pages/last_key_places.h"
#include "indexes/building/map_set.h"
#include "kernel/objects/gone_mark.h"
#include "storage/files/page_file.h"
#include "storage/volume/file_aspect_byte_swapped.h"

namespace orx {

class CompoundProbe;
class Predicate_Field;
class Value_Compound;
class Value_string;

// Page search switches: the current page (1) and the in-memory key points
// (2) narrow the page range before the binary search.
extern bool gIndex_Opt1_Allowed;
extern bool gIndex_Opt2_Allowed;

class Index_Imp : public I_Index, public PageFile {
public:
    static constexpr std::uint32_t kIndexPageSize = 4096;

    // keySize 0: keys have the base value's allocated size. Kinds whose keys
    // carry their own length give the most bytes a key takes.
    Index_Imp(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name,
              std::uint32_t keySize = 0);
    ~Index_Imp() override;

    std::uint32_t AddRef() const override { return PageFile::AddRef(); }
    std::uint32_t Release() const override { return PageFile::Release(); }
    void* QueryInterface(unsigned int iid) const override;

    // I_Storage, answered once for both bases.
    bool get_Exists() const override { return PageFile::get_Exists(); }
    bool get_IsOpen() const override { return PageFile::get_IsOpen(); }
    bool get_IsReadOnly() const override { return PageFile::get_IsReadOnly(); }
    void put_IsReadOnly(bool readOnly) override;
    // The file's bytes and those of the sort map beside it.
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    // A close places the pairs held back; a throw-out forgets them.
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // I_Index
    std::uint32_t get_ID() const override { return static_cast<std::uint32_t>(mID); }
    I_Value* get_BaseValue() const override { return mBaseValue.get(); }
    std::uint32_t get_CatalogPageCount() override;
    std::uint32_t get_DataPageCount() override;
    std::uint32_t get_DistinctValuesCount() override;
    std::uint32_t get_RecordCount() override;
    // The page file's own answer stays for its callers.
    using PageFile::get_IsEmpty;
    bool get_IsEmpty() override { return get_RecordCount() == 0; }
    bool get_IsUnique() const override { return false; }
    bool get_IsUniqueInternally() const override { return get_IsUnique(); }
    // Whether a page refuses a second record under the key of `key`.
    virtual bool RefusesSecondRecordOf(I_Value const* /*key*/) const { return get_IsUniqueInternally(); }
    // An index keyed by a compound value is one of several fields.
    bool get_IsCompound() const override { return mBaseValue->get_Category() == vcCompoundType; }
    String get_Name() const override { return mName; }
    using I_Index::put_Name;
    void put_Name(String const& name) override { mName = name; }
    bool get_IsStandalone() const override { return mIsStandalone; }
    void put_IsStandalone(bool standalone) override { mIsStandalone = standalone; }
    void put_SchemaWorker(smart_ptr<I_SchemaStorable> worker) override { mSchemaWorker = std::move(worker); }
    smart_ptr<I_SchemaStorable> get_SchemaWorker() const override { return mSchemaWorker; }
    // Walks the pages from the first; a page takes what it can of the pages
    // after it, and the walk moves on when it takes nothing more.
    void Compact() override;
    // The indexed field of a single-field index (not owned: the field's
    // storage owns the index); indexes over several fields answer theirs.
    void put_FieldEx(I_FieldEx* field) noexcept { mField = field; }
    // Closes the index and forgets its fields; every later search, pair
    // change, count or diagnose answers `why`.
    void OnLeaveOwner(GoneMark const& why) override;
    std::uint32_t get_FieldCount() const override { return mField ? 1 : 0; }
    I_FieldEx* get_FieldEx(std::uint32_t n) const override { return n == 0 ? nullptr : mField; }
    bool get_DependOn(I_FieldEx const* field) const override { return field && field == mField; }

    void AddPair(I_Value const* value, RecID recID) override;
    bool AddPair_on_locked(I_Value const* value, RecID recID) override;
    // AddPairUnlessHeld and AddPairUnlessPairHeld for kinds whose pages
    // tell a held key or pair from the add's own search (ctx zeroed but for
    // FindHeld or RefuseHeldPair): false when the pages were left as they
    // were, ctx telling why.
    bool AddPairInOneSearch(TIndexContext& ctx, I_Value const* value, RecID recID);
    void DeletePair(I_Value const* value, RecID recID) override;
    bool DeletePair_on_locked(I_Value const* value, RecID recID) override;
    void AddNullRecordsCount(std::int32_t count) override;
    void LockMutex() override { mMutex.lock(); }
    void UnlockMutex() override { mMutex.unlock(); }

    using PageFile::Diagnose;
    bool Diagnose(smart_ptr<I_OStream> stream, int level) override;
    void DumpTo(smart_ptr<I_OStream> stream) override;

    bool ValueExists(I_Value const& value, std::uint32_t* count) const override;
    smart_ptr<BitSet> FindAsBitSet(I_Value const& value, RecID size) const override;
    smart_ptr<BitSet> FindAsBitSet(Range const& range, RecID size) const override;
    smart_ptr<BitSet> FindAsBitSet(ValueList const& values, RecID size) const override;
    smart_ptr<BitSet> FindAsBitSet(RangeList const& ranges, RecID size) const override;
    smart_ptr<BitSet> FindAsBitSet(ValueList const& values, RangeList const& ranges, RecID size) const override;
    smart_ptr<ArraySet> FindAsArraySet(I_Value const& value, std::uint32_t limit) const override;
    smart_ptr<ArraySet> FindAsArraySet(Range const& range, std::uint32_t limit) const override;
    void FindValue(I_Value const& value, Set& out, std::uint32_t& limit) override;
    void FindRange(I_Value const* left, bool leftIncluded, I_Value const* right, bool rightIncluded,
                   Set& out, std::uint32_t& limit) override;
    smart_ptr<ArraySet> FindFirstN(std::uint32_t n, bool descending) override;
    smart_ptr<BitSet> FindLike(smart_ptr<Predicate_Field const> predicate, RecID size) override;
    // A new iterator on the first pair whose key is not below the value
    // (above it when not included), null when no pair lies there: a walk
    // whose pairs moved under it goes on from the key it stood on.
    smart_ptr<I_IndexIterator> MakeNewIndexIteratorAt(I_Value const& value, bool included);
    // Fills an empty index from a map set in one pass, sorting it first when
    // it is not sorted. A key type without an image, an index that is not
    // empty and, in a unique index, a repeated key are refused before
    // anything changes.
    void LoadMapSet(MapSet& set);
    // Range searches by bookmarks: SetBookmarks places both ends of the
    // range and estimates its records (0 for an empty range); the load adds
    // the range's record ids in index order, at most `limit` of them, of the
    // keys the predicate accepts, and answers whether it added any.
    void SetBookmarks(Range const& range, TIndexSearchContext& sctx);
    virtual smart_ptr<BookMark> SetLeftBookMark(I_Value const& value, bool included, TIndexSearchContext& sctx);
    virtual smart_ptr<BookMark> SetRightBookMark(I_Value const& value, bool included, TIndexSearchContext& sctx);
    virtual void EstimateNumberOfRecords(TIndexSearchContext& sctx);
    virtual bool LoadIntoSet_Bookmarks(Set& out, TIndexSearchContext& sctx, std::uint32_t limit,
                                       Predicate_Field const* predicate = nullptr);
    // Record ids of every key in the list.
    void FindValues(I_Value const* const* values, std::uint32_t count, Set& out, std::uint32_t& limit);

    Index_Statistics const& get_Statistics() const override { return mStatistics; }
    // The sort map beside the index: opened with it when its storage
    // exists, thrown out with it, and dropped when a pair change leaves it
    // stale (a new value, a NULL, a deleted pair).
    void OpenIndex2(I_FieldEx* field) override;
    void ThrowOutIndex2(I_FieldEx* field) override;
    smart_ptr<I_SM> get_Index2() const override { return mIndex2; }
    void put_Index2(I_SM* map) override { mIndex2 = map; }

    // PageFile
    std::uint32_t get_MinPhysicalPageCount() const override { return 2; }
    std::uint32_t ReadHeader() override;
    std::uint32_t WriteHeader() override;
    void MakeNewPages() override;
    void DestroyPages() override;
    bool Diagnose_Pages(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
    std::uint32_t MakeNewLogicalPage(std::uint32_t logical) override;
    void DeleteLogicalPage(std::uint32_t logical) override;
    void DeleteLogicalPages(std::uint32_t first, std::uint32_t count) override;
    void InitOnOpen() override;
    void OnRollBack() override;

    // Key points: learnt from a page just read, forgotten before it changes.
    void LearnKeyPoint(std::uint32_t logical, char const* firstKey) {
        if (!firstKey || mKeyPoints->IsKnown(logical)) return;
        std::uint64_t word = 0;
        // A key without a sound word is compared as a key.
        bool hasWord = get_KeyWordKind() != KeyWordKind::kNone && KeyWord(firstKey, word);
        mKeyPoints->Learn(logical, firstKey, hasWord, word);
    }
    // Key words: numbers that order as the keys do, for the key points. A
    // key below another never has the greater word; with exact words equal
    // words are equal keys, with leading words they tell nothing.
    enum class KeyWordKind : std::uint8_t { kNone, kExact, kLeading };
    // Integer keys are their own words; compound keys led by an integer
    // part have leading words.
    KeyWordKind get_KeyWordKind() const noexcept { return mKeyWordKind; }
    // The word of stored key bytes (in the file's order); false when the
    // key has none.
    bool KeyWord(char const* key, std::uint64_t& word) const;
    // The word of a value searched for; false when it has none (the key
    // points then compare keys).
    bool ValueKeyWord(I_Value const& value, std::uint64_t& word) const;
    bool KeyPointKnown(std::uint32_t logical) const { return mKeyPoints->IsKnown(logical); }
    void ForgetKeyPoint(std::uint32_t logical) { mKeyPoints->Forget(logical); }
    // Every change of a page's bytes or of the page order, and every page
    // the file changes without the page object: a place found before it
    // no longer stands.
    void NoteChange() noexcept { ++mChangeStamp; }
    void RelearnCurrentKeyPoint();

    // Pairs taken but not yet placed on the pages (kinds that hold adds
    // back): placed before any other use of the index.
    virtual void ApplyPendingAdds() {}
    virtual void DropPendingAdds() {}
    // Walks standing on the index: while one lives, adds go to the pages
    // at once, so that it meets them as it did.
    void OnIteratorMade() noexcept { mLiveIterators.fetch_add(1, std::memory_order_relaxed); }
    void OnIteratorGone() noexcept { mLiveIterators.fetch_sub(1, std::memory_order_relaxed); }
    bool get_HasLiveIterators() const noexcept { return mLiveIterators.load(std::memory_order_relaxed) != 0; }

    // ---- for the pages and iterators of the kinds -----------------------------------
    bool get_NeedByteSwap() const noexcept override { return mSwapper != nullptr; }
    Index_Page_imp* get_DataPage() const noexcept { return mDataPage.get(); }
    Index_Page_Inventory* get_Inventory() const noexcept { return mIndexInventory; }
    Index_Statistics& Statistics() noexcept { return mStatistics; }
    bool get_CurrentPageValid() const noexcept { return mCurrentPageValid; }
    void put_CurrentPageValid(bool valid) noexcept { mCurrentPageValid = valid; }
    std::uint32_t CatalogPages() const noexcept { return mCatalogPageCount; }
    bool IsGoodDataPageNumber(std::uint32_t n) const {
        return n > mCatalogPageCount && n <= get_LogicalPageCount();
    }
    // Key order of a value against stored key bytes, in the file's order.
    [[gnu::always_inline]] int CompareToKey(I_Value const& value, char const* key, std::uint32_t length = 0) const {
        if (mKeyOrder != IntegerKeyOrder::kAny)
            return CompareIntegerKeys(mKeyOrder, value.begin(), false, key, get_NeedByteSwap());
        if (&value == mProbeValue && length == 0) return CompareToProbe(key);
        return mBaseValue->CompareToIndexValue(value, key, length, get_NeedByteSwap());
    }
    // The first of `count` stored keys `stride` bytes apart from `first`
    // that does not order before value (CompareToKey above 0 for those
    // before it); count when none.
    std::uint32_t LowerBoundOfKey(I_Value const& value, char const* first, std::uint32_t stride, std::uint32_t count,
                                  std::uint32_t length = 0) const {
        if (mKeyOrder != IntegerKeyOrder::kAny)
            return IntegerKeyLowerBound(mKeyOrder, value.begin(), first, stride, count, get_NeedByteSwap());
        std::uint32_t lo = 0, hi = count;
        while (lo < hi) {
            std::uint32_t mid = (lo + hi) / 2;
            if (CompareToKey(value, first + std::size_t(mid) * stride, length) <= 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    // The distinct values of an index whose pages hold `keys` keys: one a
    // key, unless a kind keeps several keys for one value.
    virtual std::uint64_t ValuesOfKeys(std::uint64_t keys) { return keys; }
    int CompareKeys(char const* a, char const* b) const {
        if (mKeyOrder != IntegerKeyOrder::kAny)
            return CompareIntegerKeys(mKeyOrder, a, get_NeedByteSwap(), b, get_NeedByteSwap());
        return mBaseValue->CompareIndexValues(a, b, get_NeedByteSwap());
    }
    std::uint32_t get_KeySize() const noexcept { return mKeySize; }
    // Whether each pair is a record of its own, so that the header's record
    // count (pairs and NULLs) can be no lower than the pairs stored.
    virtual bool get_PairsAreRecords() const { return true; }

    // Page search: stands the data page on the page for ctx.Value.
    void FindPage(TIndexContext& ctx, bool withKeyPoints);
    virtual bool DefinePageRange(TIndexContext& ctx);
    virtual void BinSearchPages(TIndexContext& ctx, bool withKeyPoints);
    virtual void OptimizeRangeUsingCurrentPage(TIndexContext& ctx);
    void MakeNewEmptyLogicalPage(TIndexContext& ctx, std::uint32_t logical);
    // Inserts an empty logical page, keeping the page object's number right.
    void InsertLogicalPage(std::uint32_t logical);

    // Swapping of data pages on files of the other byte order.
    void SwapPageBytesToNative(CachePtr<char> page);
    void SwapPageBytesFromNative(CachePtr<char> page);

    [[noreturn]] void ThrowDamagedPage() const;
    // A pair to delete that the index does not hold.
    [[noreturn]] void ThrowKeyMissing() const;
    bool ValueExists_(I_Value const& value, std::uint32_t* count);
    void FindRange_(Range const& range, Set& out, std::uint32_t& limit);

protected:
    // The walk of a DeleteSortedPairs over the pages holding the pairs
    // (the caller holds the diagnose lock): run(i, key, keysGone) deletes
    // the pairs from pairs[i] on that `page`, found for pairs[i], holds,
    // answers the first pair left and adds the keys it emptied. Until a
    // page is emptied a search finds each run's page; from then on the walk
    // goes page by page, since a search could stand on an empty page. The
    // pages emptied go after the walk, a run of neighbours at a time; pages
    // left nearly empty are not joined: later changes or a Compact take
    // them.
    template <class Page, class Run>
    void DeleteSortedRuns(MapSet const& pairs, RecID nulls, Page& page, Run&& run) {
        std::uint32_t const n = pairs.get_Count();
        if (std::uint64_t(n) + nulls > mRecordCount) ThrowKeyMissing();
        smart_ptr<I_Value> key = mBaseValue->Clone(false);
        key->put_IsNull(false);
        std::vector<std::uint32_t> emptied;
        std::uint32_t logical = 0;
        for (std::uint32_t i = 0; i < n;) {
            MapSet::PutImage(*key, pairs.get_Item(i).key);
            if (emptied.empty()) {
                TIndexContext ctx;
                ctx.Value = key.get();
                ctx.PairRecID = pairs.get_Item(i).rec;
                FindPage(ctx, false);
                if (page.get_IsUndefined() || page.get_LogicalIndex() == 0) ThrowKeyMissing();
            } else {
                do {
                    if (++logical > get_LogicalPageCount()) ThrowKeyMissing();
                    if (!page.GoToLogicalPage(logical, false)) ThrowDamagedPage();
                    page.Check();
                } while (page.VC() == 0 || CompareToKey(*key, page.Key(page.VC() - 1)) > 0);
            }
            logical = page.get_LogicalIndex();
            std::uint32_t keysGone = 0;
            std::uint32_t const next = run(i, *key, keysGone);
            RelearnCurrentKeyPoint();
            if (page.VC() == 0) emptied.push_back(logical);
            std::uint32_t const deleted = next - i;
            for (std::uint32_t k = 0; k < deleted; ++k) mStatistics.Increment(Index_Statistics::kDeletePair);
            mRecordCount -= deleted;
            mDistinctValuesCount -= std::min(keysGone, mDistinctValuesCount);
            put_HeaderChanged(true);
            i = next;
        }
        page.Unlock();
        // From the last run down, so that the numbers of those before stand.
        for (std::size_t e = emptied.size(); e > 0;) {
            std::uint32_t const last = emptied[--e];
            std::uint32_t first = last;
            while (e > 0 && emptied[e - 1] + 1 == first) first = emptied[--e];
            DeleteLogicalPages(first, last - first + 1);
        }
        if (!emptied.empty()) page.MakeUndefined();
        mRecordCount -= nulls;
        put_HeaderChanged(true);
        if (n != 0) Index2_OnPairChange(pairs.get_Item(0).rec, false, false);
    }

    virtual smart_ptr<Index_Page_imp> MakeNewDataPage() = 0;
    // Writes the sorted pairs page after page at the end of the index.
    virtual void BulkAppend(MapSet const& set) = 0;
    // Appends an empty logical page after the last and stands on it.
    void AppendEmptyPageAtEnd();
    virtual void OnCreate_CreateCatalogPages();
    // The kind's page layout swapper: counts and record ids between the
    // file's order and the machine's; keys stay in the file's order.
    using PageSwapFn = void (*)(char* page, std::uint32_t keySize, bool toNative);
    virtual PageSwapFn get_PageSwapFn() const = 0;
    // Makes the byte-order aspect when the file is of the other byte order.
    bool AttachByteSwappedAspect(smart_ptr<I_File> const& file);
    // A kind whose layout differs from its base's takes its own swapper
    // once constructed (the base's constructor sees only the base's).
    void RefreshPageSwapFn();
    // A RecID read from a page: skipped when 0 or above the set's size.
    static void AddToSet(Set& out, RecID id);
    // AddToSet of each of the n ids.
    static void AddRunToSet(Set& out, RecID const* ids, std::uint32_t n);
    // Walks the keys in order and loads every record of each key the test
    // accepts; null when no data page or no record.
    smart_ptr<BitSet> FindByKeyTest(RecID size, std::function<bool(I_Value const&)> const& test);
    void LoadIterRange(I_IndexIterator& it, I_Value const* right, bool rightIncluded, Set& out,
                       std::uint32_t& limit);
    // A value against a key read back from the index, as the index orders
    // them (kinds that keep only part of a value as its key override it).
    virtual int CompareValueToKey(I_Value const& value, I_Value const& key) const { return value.Compare(key); }
    // Positions the iterator on the first pair whose key is not below
    // value (above it when not included); false when there is none.
    virtual bool PositionAt(I_IndexIterator& it, I_Value const& value, bool included);

    std::int32_t mID;
    String mName;
    smart_ptr<I_Value> mBaseValue;
    // Keys that are plain integers are compared inline (see CompareToKey).
    IntegerKeyOrder mKeyOrder = IntegerKeyOrder::kAny;
    KeyWordKind mKeyWordKind = KeyWordKind::kNone;
    std::uint32_t mKeySize;
    std::mutex mMutex;
    std::uint32_t mCatalogPageCount = 0;
    std::uint32_t mRecordCount = 0;
    std::uint32_t mDistinctValuesCount = 0;
    std::uint64_t mReserved1 = 0;
    std::uint32_t mReserved2 = 0;
    smart_ptr<Index_Page_imp> mDataPage;
    Index_Page_Inventory* mIndexInventory = nullptr;
    class Swapper;
    smart_ptr<I_Page_ByteSwapper> mSwapper;
    Swapper* mSwapperImpl = nullptr;
    smart_ptr<File_Aspect_ByteSwapped> mAspect;
    Index_Statistics mStatistics;
    bool mCurrentPageValid = true;
    std::unique_ptr<Index_KeyPoints> mKeyPoints;
    smart_ptr<I_SM> mIndex2;
    bool mIsStandalone = false;
    smart_ptr<I_SchemaStorable> mSchemaWorker;
    I_FieldEx* mField = nullptr;
    // Set once the index has left its owner.
    GoneMark mGone;
    std::atomic<std::uint32_t> mLiveIterators{0};
    // A kind over several fields forgets them too.
    virtual void ForgetFields_() { mField = nullptr; }
    // After a pair change: keeps the sort map only when it survives it.
    void Index2_OnPairChange(RecID recID, bool added, bool newValue);
    // Kinds whose keys are the value's bytes and whose record lists are
    // ascending note the page of each short key's last add.
    bool mNotesLastPlaces = false;

private:
    // The search and add of one pair through the pages (ctx zeroed; with
    // FindHeld a held key leaves everything as it was).
    void PlacePair_(TIndexContext& ctx, I_Value const* value, RecID recID);
    int CompareToProbe(char const* key) const;
    // A unique check searches the key its add then places: the place the
    // search of an absent key found is kept, and the add of that very key
    // takes it while nothing has changed since and the page object still
    // stands on that page.
    void RememberAbsentPlace(I_Value const& value);
    bool TakeAbsentPlace(I_Value const& value, TIndexContext& ctx);
    struct AbsentPlace {
        bool valid = false;
        std::uint64_t stamp = 0;
        std::uint32_t logical = 0;
        std::uint32_t place = 0;
        std::uint32_t values = 0;
        std::uint32_t type = 0;
        char const* data = nullptr;
        std::uint32_t keyBytes = 0;
        // The key's index form, written as the add will compare it.
        std::vector<char> key;
    };
    AbsentPlace mAbsentPlace;
    std::vector<char> mKeyScratch;
    std::uint64_t mChangeStamp = 0;
    // The add's key as the last places note it (0: not noted, the kind or
    // the key does not take it).
    std::uint32_t LastPlaceKey_(I_Value const& value, TIndexContext const& ctx, char* key) const;
    // Stands the data page on the page the last add of the key went to,
    // when the pages show the search would end there too.
    bool TakeLastKeyPlace(char const* key, std::uint32_t bytes, TIndexContext& ctx);
    Index_LastKeyPlaces mLastPlaces;

    // Compound keys and text keys: the value of the add or delete under
    // way, read once for its comparisons (StProbe), or null.
    Value_Compound const* mCompoundKey = nullptr;
    // Text keys: the base value, for its leading words.
    Value_string const* mTextKey = nullptr;
    std::unique_ptr<CompoundProbe> mProbe;
    // Text keys that order their stored units: the probe's units, cut as
    // its key would be.
    String mTextProbeHolder;
    char16_t const* mTextProbeUnits = nullptr;
    std::uint32_t mTextProbeCount = 0;
    I_Value const* mProbeValue = nullptr;

    // Prepares the probe for one operation's value unless one is in use.
    class StProbe {
    public:
        StProbe(Index_Imp& index, I_Value const* value);
        ~StProbe() {
            if (mOwn) mIndex.mProbeValue = nullptr;
        }
        StProbe(StProbe const&) = delete;
        StProbe& operator=(StProbe const&) = delete;

    private:
        Index_Imp& mIndex;
        bool mOwn = false;
    };
};

}  // namespace orx
