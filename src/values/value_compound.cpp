/*
 * Joins several values, the parts, into one key and stores them as a single index form: a 16-bit
 * count of the bytes that follow, then for each part a 16-bit header and the part's own bytes.
 * CopyToIndex writes that form, while CopyFromIndex and the comparisons walk it with FormReader,
 * which throws when the lengths do not add up. NULL parts order first, and a key that is a prefix
 * of another orders before it. Prepare reads a test value once so that CompareToProbe can hold it
 * against stored keys with less work per key. The leading words reduce part 1 to one integer for a
 * quick first ordering.
 */
#include "values/value_compound.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "zshared/errors/exception.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

// The top bit of a part's header marks NULL and the low 15 bits are its byte count, so 0x8004 is a
// NULL part that still takes 4 bytes.
constexpr std::uint16_t kNullPart = 0x8000;
constexpr std::uint32_t kMaxPartBytes = 0x7FFF;
constexpr std::uint32_t kErrKeyTooLong = 0x83500;
constexpr std::uint32_t kErrDamagedKey = 0x83502;
// A part is read from a copy this big, zero beyond its bytes, so that a
// part whose own length marks are damaged never reads past the copy.
constexpr std::uint32_t kScratchBytes = 2 * 4096 + 64;
// The largest part a reader accepts. A copy of one this long still has 4160 zero bytes behind it
// in the 8256-byte scratch buffer.
constexpr std::uint32_t kMaxStoredPartBytes = 4096;

// Goes through memcpy because a header can lie at an odd address: a part of 3 bytes puts the next
// header there.
std::uint16_t Load16(char const* p, bool swap) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return swap ? __builtin_bswap16(v) : v;
}

void Store16(char* p, std::uint16_t v, bool swap) {
    if (swap) v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
}

[[noreturn]] void ThrowDamagedKey() { throw xException(kErrDamagedKey, "damaged compound key"); }


// One stored part: its bytes and whether it is NULL.
struct StoredPart {
    char const* bytes = nullptr;
    std::uint32_t n = 0;
    bool null = false;
};

// Walks the parts of a stored index form without leaving it.
class FormReader {
public:
    // The caller must pass memory that holds the whole form, since the end is computed from its
    // first word: a length of 8 puts it 10 bytes after the start.
    FormReader(void const* stored, bool swap) : mSwap(swap) {
        mAt = static_cast<char const*>(stored);
        mEnd = mAt + 2 + Load16(mAt, swap);
        mAt += 2;
    }
    // Returns false only when the walk stands exactly on the end; asking again there gives false
    // again. A single byte left over, or a part that runs past the end, is damage and throws.
    bool Next(StoredPart& part) {
        if (mAt == mEnd) return false;
        if (mEnd - mAt < 2) ThrowDamagedKey();
        std::uint16_t header = Load16(mAt, mSwap);
        part.null = (header & kNullPart) != 0;
        part.n = header & kMaxPartBytes;
        part.bytes = mAt + 2;
        // Checked before anything touches the part's bytes. The size limit is also what keeps the
        // copy in StPartCopy inside its buffer.
        if (part.n > kMaxStoredPartBytes || std::uint32_t(mEnd - part.bytes) < part.n) ThrowDamagedKey();
        mAt = part.bytes + part.n;
        return true;
    }
    // The number of parts still stored.
    std::uint32_t CountRest() {
        // Walking is what validates the remaining headers, so callers also use this for its throw
        // alone. Afterwards the reader stands at the end.
        std::uint32_t k = 0;
        StoredPart p;
        while (Next(p)) ++k;
        return k;
    }

private:
    char const* mAt;
    char const* mEnd;
    bool mSwap;
};

// A zeroed copy of a part's bytes, from a per-thread pool so that nested
// compounds each get their own.
class StPartCopy {
public:
    // Takes a buffer out of the pool, or makes a zeroed one if none is free. The count must
    // already have passed FormReader::Next, because it is not compared with the buffer size here.
    StPartCopy(char const* bytes, std::uint32_t n) : mN(n) {
        auto& pool = Pool();
        if (pool.empty()) {
            mBuffer.reset(new char[kScratchBytes]());
        } else {
            mBuffer = std::move(pool.back());
            pool.pop_back();
        }
        std::memcpy(mBuffer.get(), bytes, n);
    }
    ~StPartCopy() {
        // Clears just the bytes the constructor wrote. The rest of the buffer was never written,
        // so it goes back to the pool all zero, as the next user expects.
        std::memset(mBuffer.get(), 0, mN);
        Pool().push_back(std::move(mBuffer));
    }
    StPartCopy(StPartCopy const&) = delete;
    StPartCopy& operator=(StPartCopy const&) = delete;
    char const* get() const { return mBuffer.get(); }

private:
    static std::vector<std::unique_ptr<char[]>>& Pool() {
        // One pool per thread needs no lock. A buffer in use is moved out of it, so a second copy
        // alive at the same time gets a different one.
        thread_local std::vector<std::unique_ptr<char[]>> pool;
        return pool;
    }
    std::unique_ptr<char[]> mBuffer;
    std::uint32_t mN;
};

// Orders two NULL marks: -1 when only the first is NULL, 1 when only the second is, 0 when they
// agree. Callers use it once at least one side is NULL, so 0 means both are.
int NullOrder(bool a, bool b) { return a == b ? 0 : (a ? -1 : 1); }

// Null for a plain value, which the callers then treat as a compound of one part.
I_ValueCompound const* AsCompound(I_Value const& v) {
    return static_cast<I_ValueCompound const*>(v.QueryInterface(IID_I_ValueCompound));
}

// Whether a part's bytes can be read where they lie: a text's index form
// is a length byte and that many bytes, so one that fills exactly its
// stored size cannot lead the reader past it. Anything else is read from
// a copy.
bool ReadInPlace(I_Value const& part, char const* bytes, std::uint32_t n) {
    // A text whose length byte is 6 passes when its stored size is 7. The test for n >= 1 comes
    // first because an empty part has no length byte to read.
    return part.get_Category() == vcStringType && n >= 1 && 1u + static_cast<std::uint8_t>(bytes[0]) == n;
}

}  // namespace

// Sorts the parts into fixed and variable width once, so the list and the part types must stay as
// they are afterwards. A null list becomes an empty one, while a missing part inside a list
// throws.
Value_Compound::Value_Compound(smart_ptr<ValueParts> parts) : mParts(std::move(parts)) {
    if (!mParts) mParts = new ValueParts(0, kOwnItems);
    std::uint32_t count = mParts->get_Count();
    mFixedWidth.assign(count, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        I_Value* part = get_Part(i + 1);
        if (!part) throw xException(kErrKeyTooLong, "a compound value needs every part");
        std::uint32_t w = part->get_ByteLengthForIndex();
        // A part is fixed when its category is fixed and its index form fills its whole
        // allocation. A width of 0 stays as the mark for a variable part.
        if (IsFixedCategory(part->get_Category()) && w == part->get_Allocated() && w != 0)
            mFixedWidth[i] = w;
        else
            mVariable = true;
    }
    // The same test as the probe's for an integer part.
    if (count != 0 && IsFixed(0)) mLeadingOrder = get_Part(1)->get_IntegerKeyOrder();
}

void* Value_Compound::QueryInterface(unsigned int iid) const {
    // The class has several bases, so each interface lies at its own offset in the object. Ids 1
    // and IID_I_Value both give the I_Value base, and the zero row ends the table.
    static InterfaceEntry const table[] = {{1, InterfaceOffset<Value_Compound, I_Value>()},
                                           {IID_I_Value, InterfaceOffset<Value_Compound, I_Value>()},
                                           {IID_I_ValueCompound, InterfaceOffset<Value_Compound, I_ValueCompound>()},
                                           {0, 0}};
    return InterfaceTableQueryInterface(this, table, iid);
}

// Parts count from 1 here, while mFixedWidth, IsFixed and the part loops of the index form count
// from 0; hence the many get_Part(i + 1) calls. The pointer is borrowed from the part list.
I_Value* Value_Compound::get_Part(std::uint32_t i) const {
    if (i == 0 || i > mParts->get_Count()) return nullptr;
    return mParts->get_ItemAt(i).get();
}

smart_ptr<I_Value> Value_Compound::Clone(bool inCopyData) const {
    std::uint32_t count = get_PartCount();
    smart_ptr<ValueParts> parts = new ValueParts(count, kOwnItems);
    // Each part is cloned, so the copy shares no part with this value. The flag is passed on,
    // leaving each part to decide what a clone without data holds.
    for (std::uint32_t i = 1; i <= count; ++i) parts->AddItem(get_Part(i)->Clone(inCopyData));
    auto* copy = new Value_Compound(parts);
    smart_ptr<I_Value> result(static_cast<I_Value*>(copy));
    copy->mIsRemote = mIsRemote;
    return result;
}

// An upper bound for the index form, whatever the parts hold. A fixed part of 4 bytes and a text
// give 2 + (2 + 4) + (2 + 256) = 266, before the cap at kMaxIndexBytes.
std::uint32_t Value_Compound::get_Allocated() const {
    std::uint64_t total = 2;
    for (std::uint32_t i = 0; i < get_PartCount(); ++i) {
        if (IsFixed(i)) {
            total += 2 + mFixedWidth[i];
            continue;
        }
        I_Value* part = get_Part(i + 1);
        // Texts keep their index form within one length byte.
        std::uint64_t most = part->get_Category() == vcStringType ? 256 : std::uint64_t(part->get_Allocated()) + 5;
        total += 2 + std::min<std::uint64_t>(most, kMaxPartBytes);
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, kMaxIndexBytes));
}

namespace {

// Part 1's number above every NULL's 0 when the width leaves room for it;
// a 64-bit number can tie with a NULL, which the full comparison settles.
std::uint64_t LeadingWord(IntegerKeyOrder order, void const* bytes, bool swap) {
    // Setting bit 32 lifts even a word of 0 to 4294967296, so it stays above the 0 that stands for
    // NULL. The 64-bit orders use all the bits and cannot carry the mark.
    std::uint64_t w = IntegerKeyWord(order, bytes, swap);
    bool wide = order == IntegerKeyOrder::kI64 || order == IntegerKeyOrder::kU64;
    return wide ? w : w | (std::uint64_t{1} << 32);
}

}  // namespace

// Reads part 1 straight from the stored bytes without walking the rest of the key. False means
// that no word can be given, and outWord must then not be used.
bool Value_Compound::LeadingWordOfStored(void const* inStored, bool inSwap, std::uint64_t& outWord) const {
    if (!get_HasLeadingWord()) return false;
    auto const* at = static_cast<char const*>(inStored);
    std::uint32_t length = Load16(at, inSwap);
    outWord = 0;
    // A key of no parts orders before every test that has one.
    if (length == 0) return true;
    // One byte cannot hold a part header, so the header is not read.
    if (length < 2) return false;
    std::uint16_t header = Load16(at + 2, inSwap);
    if (header & kNullPart) return true;
    std::uint32_t n = header & kMaxPartBytes;
    // With a 4-byte part 1 the form must count at least 6 bytes: 2 for the header and 4 for the
    // number. Any other width would make the word read the wrong bytes.
    if (n != mFixedWidth[0] || length < 2 + n) return false;
    outWord = LeadingWord(mLeadingOrder, at + 4, inSwap);
    return true;
}

bool Value_Compound::LeadingWordOfTest(I_Value const& inTestValue, std::uint64_t& outWord) const {
    if (!get_HasLeadingWord()) return false;
    // As the comparison reads it: a plain value stands for part 1.
    I_ValueCompound const* test = AsCompound(inTestValue);
    // A test without parts has nothing to build a word from.
    if (test && test->get_PartCount() == 0) return false;
    I_Value const* part = test ? test->get_Part(1) : &inTestValue;
    if (!part) return false;
    outWord = 0;
    if (part->get_IsNull()) return true;
    // Words compare only when both sides were built by the same integer order, so a test of
    // another width or signedness gets none.
    if (part->get_IntegerKeyOrder() != mLeadingOrder || !part->begin()) return false;
    // No swap here: a value in memory is in the machine's order, whatever order the stored keys
    // use.
    outWord = LeadingWord(mLeadingOrder, part->begin(), false);
    return true;
}

std::uint32_t Value_Compound::PartIndexBytes(std::uint32_t i) const {
    // A NULL fixed part still takes its full width, while a NULL variable part takes nothing
    // beyond its header. CopyToIndex must write by the same rule, as its callers size the buffer
    // from this sum.
    if (IsFixed(i)) return mFixedWidth[i];
    I_Value* part = get_Part(i + 1);
    return part->get_IsNull() ? 0 : part->get_ByteLengthForIndex();
}

std::uint32_t Value_Compound::get_ByteLengthForIndex() const {
    std::uint32_t total = 2;
    for (std::uint32_t i = 0; i < get_PartCount(); ++i) total += 2 + PartIndexBytes(i);
    return total;
}

bool Value_Compound::get_IsNullable() const {
    for (std::uint32_t i = 1; i <= get_PartCount(); ++i)
        if (get_Part(i)->get_IsNullable()) return true;
    return false;
}

bool Value_Compound::get_IsNull() const {
    std::uint32_t count = get_PartCount();
    // A compound without parts is not NULL; otherwise the loop below would call it NULL for lack
    // of a part that is not.
    if (count == 0) return false;
    for (std::uint32_t i = 1; i <= count; ++i)
        if (!get_Part(i)->get_IsNull()) return false;
    return true;
}

void Value_Compound::put_IsNull(bool inIsNull) {
    // NULL is a state of the parts, so clearing it has no single part to act on and changes
    // nothing.
    if (!inIsNull) return;
    for (std::uint32_t i = 1; i <= get_PartCount(); ++i) get_Part(i)->put_IsNull(true);
}

std::uint32_t Value_Compound::get_MaxChars() const {
    std::uint64_t total = 0;
    // The extra 1 for each part leaves room for the commas of get_String: three parts of 10
    // characters give 33.
    for (std::uint32_t i = 1; i <= get_PartCount(); ++i) total += get_Part(i)->get_MaxChars() + 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
}

String Value_Compound::get_TypeString(char const*) const { return String(u"Compound"); }

void Value_Compound::Assign(I_Value const& inSource) {
    if (I_ValueCompound const* other = AsCompound(inSource)) {
        // Copies the parts both sides have. Parts of this value past the other's count keep what
        // they held.
        std::uint32_t n = std::min(get_PartCount(), other->get_PartCount());
        for (std::uint32_t i = 1; i <= n; ++i) get_Part(i)->Assign(*other->get_Part(i));
        return;
    }
    if (I_Value* p = First()) p->Assign(inSource);
}

// ---- index form -----------------------------------------------------------------------

std::uint32_t Value_Compound::StoredBytes(void const* inStored, bool inSwap) {
    return 2u + Load16(static_cast<char const*>(inStored), inSwap);
}

// The destination needs get_ByteLengthForIndex() bytes. A 4-byte number followed by a NULL text is
// written as length 8, header 0x0004, the 4 bytes, then header 0x8000: 10 bytes in all, which is
// also the result.
std::uint32_t Value_Compound::CopyToIndex(void* outDest, bool inSwap) const {
    std::uint32_t total = get_ByteLengthForIndex();
    // The leading length is 16 bits wide and does not count itself, so the limit applies to the
    // total less 2.
    if (total - 2 > 0xFFFF) throw xException(kErrKeyTooLong, "the compound key is too long for an index");
    char* at = static_cast<char*>(outDest) + 2;
    for (std::uint32_t i = 0; i < get_PartCount(); ++i) {
        I_Value* part = get_Part(i + 1);
        bool null = part->get_IsNull();
        std::uint32_t n;
        if (IsFixed(i) && null) {
            n = mFixedWidth[i];
            // Zeros in place of the old value make equal keys byte for byte equal, and a key of
            // fixed parts keeps one length whether or not parts are NULL.
            std::memset(at + 2, 0, n);
        } else if (null) {
            n = 0;
        } else {
            n = part->CopyToIndex(at + 2, inSwap);
        }
        if (n > kMaxPartBytes) throw xException(kErrKeyTooLong, "a part is too long for a compound key");
        // The header goes in after the bytes because the part reports its size only once written.
        // A size above 0x7FFF would run into the NULL bit, hence the check before it.
        Store16(at, static_cast<std::uint16_t>(n | (null ? kNullPart : 0)), inSwap);
        at += 2 + n;
    }
    std::uint32_t written = static_cast<std::uint32_t>(at - static_cast<char*>(outDest));
    Store16(static_cast<char*>(outDest), static_cast<std::uint16_t>(written - 2), inSwap);
    return written;
}

void Value_Compound::CopyFromIndex(void const* inSource, bool inSwap) {
    FormReader reader(inSource, inSwap);
    StoredPart stored;
    for (std::uint32_t i = 0; i < get_PartCount(); ++i) {
        I_Value* part = get_Part(i + 1);
        // A stored key with fewer parts than this value leaves the remaining parts NULL.
        if (!reader.Next(stored) || stored.null) {
            part->put_IsNull(true);
            continue;
        }
        if (IsFixed(i)) {
            // A fixed part reads its full width without looking at the stored size, so the two
            // must agree first.
            if (stored.n != mFixedWidth[i]) ThrowDamagedKey();
            part->CopyFromIndex(stored.bytes, inSwap);
        } else if (ReadInPlace(*part, stored.bytes, stored.n)) {
            part->CopyFromIndex(stored.bytes, inSwap);
        } else {
            StPartCopy copy(stored.bytes, stored.n);
            part->CopyFromIndex(copy.get(), inSwap);
        }
    }
    reader.CountRest();  // the rest of the key must add up too
}

int Value_Compound::ComparePart(std::uint32_t i, I_Value const& test, char const* bytes, std::uint32_t n,
                                bool null, bool swap) const {
    // The sign is that of the test value against the stored part: negative when the test comes
    // first. NULLs are settled here, so the part's own comparison sees two real values.
    bool testNull = test.get_IsNull();
    if (testNull || null) return NullOrder(testNull, null);
    I_Value const* part = get_Part(i + 1);
    if (IsFixed(i)) {
        if (n != mFixedWidth[i]) ThrowDamagedKey();
        return part->CompareToIndexValue(test, bytes, 0, swap);
    }
    if (ReadInPlace(*part, bytes, n)) return part->CompareToIndexValue(test, bytes, 0, swap);
    StPartCopy copy(bytes, n);
    return part->CompareToIndexValue(test, copy.get(), 0, swap);
}

int Value_Compound::CompareStoredParts(std::uint32_t i, char const* a, std::uint32_t na, bool nullA, char const* b,
                                       std::uint32_t nb, bool nullB, bool swap) const {
    if (nullA || nullB) return NullOrder(nullA, nullB);
    I_Value const* part = get_Part(i + 1);
    if (IsFixed(i)) {
        if (na != mFixedWidth[i] || nb != mFixedWidth[i]) ThrowDamagedKey();
        return part->CompareIndexValues(a, b, swap);
    }
    if (ReadInPlace(*part, a, na) && ReadInPlace(*part, b, nb)) return part->CompareIndexValues(a, b, swap);
    // Both copies are alive together, so each holds its own buffer. If either side cannot be read
    // in place, both are copied.
    StPartCopy copyA(a, na), copyB(b, nb);
    return part->CompareIndexValues(copyA.get(), copyB.get(), swap);
}

int Value_Compound::CompareToIndexValue(I_Value const& inTestValue, void const* inStored, std::uint32_t inLength,
                                        bool inSwap) const {
    I_ValueCompound const* test = AsCompound(inTestValue);
    // inLength is the number of leading parts to compare. With 0, a compound test may bring its
    // own count, and if that is 0 too, whole keys are compared.
    if (inLength == 0 && test) inLength = test->get_ComparedParts();
    // A plain value stands for a compound of one part.
    std::uint32_t testCount = test ? test->get_PartCount() : 1;
    std::uint32_t limit = std::min(get_PartCount(), inLength == 0 ? testCount : std::min(testCount, inLength));
    FormReader reader(inStored, inSwap);
    StoredPart stored;
    std::uint32_t i = 0;
    for (; i < limit; ++i) {
        if (!reader.Next(stored)) return 1;  // the stored key ends first
        I_Value const& testPart = test ? *test->get_Part(i + 1) : inTestValue;
        int c = ComparePart(i, testPart, stored.bytes, stored.n, stored.null, inSwap);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // All the requested parts were equal, so what follows them in the stored key does not matter.
    // This is how a prefix matches: test (5) against stored (5, 9) gives 0 with a length of 1.
    if (inLength != 0 && i == inLength) return 0;
    std::uint32_t storedCount = i + reader.CountRest();
    if (inLength != 0) storedCount = std::min(storedCount, inLength);
    std::uint32_t testShown = inLength != 0 ? std::min(testCount, inLength) : testCount;
    // All compared parts were equal, so the key showing fewer parts comes first. Without a length,
    // test (5) against stored (5, 9) compares 1 with 2 and gives -1.
    return testShown == storedCount ? 0 : (testShown < storedCount ? -1 : 1);
}

// Chooses for each part the cheapest comparison that applies. The probe keeps pointers into the
// test value and its parts, so that value must outlive the probe and stay unchanged while it is
// used.
void Value_Compound::Prepare(I_Value const& inTestValue, CompoundProbe& outProbe) const {
    // The same reading of the test value as CompareToIndexValue with no length.
    I_ValueCompound const* test = AsCompound(inTestValue);
    std::uint32_t length = test ? test->get_ComparedParts() : 0;
    std::uint32_t testCount = test ? test->get_PartCount() : 1;
    std::uint32_t limit = std::min(get_PartCount(), length == 0 ? testCount : std::min(testCount, length));
    outProbe.mOwner = this;
    outProbe.mLength = length;
    outProbe.mTestCount = testCount;
    outProbe.mParts.assign(limit, CompoundProbe::Part());
    for (std::uint32_t i = 0; i < limit; ++i) {
        CompoundProbe::Part& p = outProbe.mParts[i];
        I_Value const& testPart = test ? *test->get_Part(i + 1) : inTestValue;
        I_Value const* own = get_Part(i + 1);
        p.value = &testPart;
        p.null = testPart.get_IsNull();
        // A NULL test part needs no kind or bytes, since CompareToProbe looks at the NULL mark
        // first.
        if (p.null) continue;
        if (IsFixed(i) && (p.order = own->get_IntegerKeyOrder()) != IntegerKeyOrder::kAny) {
            p.kind = CompoundProbe::Kind::kInteger;
            p.bytes = testPart.begin();
            continue;
        }
        auto const* ownText = static_cast<Value_string const*>(own->QueryInterface(IID_Value_string));
        auto const* testText = static_cast<Value_string const*>(testPart.QueryInterface(IID_Value_string));
        // Comparing raw units is valid only if this part's own text orders by its stored units;
        // other texts keep the general comparison through ComparePart.
        if (!IsFixed(i) && ownText && testText && ownText->get_OrdersStoredUnits()) {
            p.kind = CompoundProbe::Kind::kUnits;
            p.bytes = testText->get_Text();
            p.units = ownText->KeyUnits(testText->get_Text(), testText->get_Length());
        }
    }
}

// Must give the same answer as CompareToIndexValue with no length, so a change to the order of
// keys has to be made in both.
int Value_Compound::CompareToProbe(CompoundProbe const& inProbe, void const* inStored, bool inSwap) const {
    std::uint32_t limit = static_cast<std::uint32_t>(inProbe.mParts.size());
    std::uint32_t length = inProbe.mLength;
    FormReader reader(inStored, inSwap);
    StoredPart stored;
    std::uint32_t i = 0;
    for (; i < limit; ++i) {
        if (!reader.Next(stored)) return 1;  // the stored key ends first
        CompoundProbe::Part const& p = inProbe.mParts[i];
        int c;
        if (p.null || stored.null) {
            c = NullOrder(p.null, stored.null);
        } else if (p.kind == CompoundProbe::Kind::kInteger) {
            if (stored.n != mFixedWidth[i]) ThrowDamagedKey();
            // The test's bytes are in the machine's order and only the stored ones may need
            // swapping, hence the two separate flags.
            c = CompareIntegerKeys(p.order, p.bytes, false, stored.bytes, inSwap);
        } else if (p.kind == CompoundProbe::Kind::kUnits && ReadInPlace(*get_Part(i + 1), stored.bytes, stored.n)) {
            // The test's key units against the stored ones, where they lie.
            auto const* units = static_cast<char16_t const*>(p.bytes);
            auto const* at = reinterpret_cast<unsigned char const*>(stored.bytes);
            // The length byte counts bytes and a unit takes two, so 6 means 3 units.
            std::uint32_t m = std::min<std::uint32_t>(at[0] / 2, Value_string::kIndexKeyMaxUnits);
            std::uint32_t n = std::min(p.units, m);
            c = 0;
            for (std::uint32_t k = 0; k < n && c == 0; ++k) {
                char16_t u;
                // The units start after the one length byte and may be misaligned, so each is
                // copied out before use.
                std::memcpy(&u, at + 1 + 2 * k, 2);
                if (inSwap) u = static_cast<char16_t>(__builtin_bswap16(u));
                if (units[k] != u) c = units[k] < u ? -1 : 1;
            }
            // The common units are equal, so the shorter text comes first: 2 units against 3 give
            // -1.
            if (c == 0 && p.units != m) c = p.units < m ? -1 : 1;
        } else {
            c = ComparePart(i, *p.value, stored.bytes, stored.n, false, inSwap);
        }
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (length != 0 && i == length) return 0;
    std::uint32_t storedCount = i + reader.CountRest();
    if (length != 0) storedCount = std::min(storedCount, length);
    std::uint32_t testShown = length != 0 ? std::min(inProbe.mTestCount, length) : inProbe.mTestCount;
    return testShown == storedCount ? 0 : (testShown < storedCount ? -1 : 1);
}

int Value_Compound::CompareIndexValues(void const* inLeft, void const* inRight, bool inSwap) const {
    FormReader left(inLeft, inSwap), right(inRight, inSwap);
    StoredPart a, b;
    for (std::uint32_t i = 0;; ++i) {
        // Both readers must advance in every turn, even when the first has ended, so that they
        // stay on the same part and a key that ends early can be told from two that end together.
        bool hasA = left.Next(a), hasB = right.Next(b);
        if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? 1 : -1);
        if (i >= get_PartCount()) return 0;  // parts this structure does not know
        int c = CompareStoredParts(i, a.bytes, a.n, a.null, b.bytes, b.n, b.null, inSwap);
        if (c != 0) return c < 0 ? -1 : 1;
    }
}

// A plain value is compared with part 1 alone, and a compound without parts comes before it. Two
// compounds follow the same rules as the stored keys: NULL first, then part by part, then the
// shorter one.
int Value_Compound::Compare(I_Value const& inOther, COMPARE_TYPE inType) const {
    I_ValueCompound const* other = AsCompound(inOther);
    if (!other) {
        I_Value* p = First();
        return p ? p->Compare(inOther, inType) : -1;
    }
    std::uint32_t na = get_PartCount(), nb = other->get_PartCount();
    for (std::uint32_t i = 1; i <= std::min(na, nb); ++i) {
        I_Value const* a = get_Part(i);
        I_Value const* b = other->get_Part(i);
        bool nullA = a->get_IsNull(), nullB = b->get_IsNull();
        int c = (nullA || nullB) ? NullOrder(nullA, nullB) : a->Compare(*b, inType);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// ---- text -------------------------------------------------------------------------------

String Value_Compound::get_String(int inMaxChars) const {
    std::u16string text;
    for (std::uint32_t i = 1; i <= get_PartCount(); ++i) {
        // The comma is written even around a NULL part, which adds no text, so positions stay
        // readable: 5, NULL, 7 becomes "5,,7".
        if (i > 1) text += u',';
        I_Value* part = get_Part(i);
        if (!part->get_IsNull()) {
            String s = part->get_String();
            text.append(s.c_str(), static_cast<std::size_t>(s.length()));
        }
    }
    // The limit cuts the joined text, not each part, and a negative one means no limit.
    if (inMaxChars >= 0 && text.size() > static_cast<std::size_t>(inMaxChars)) text.resize(inMaxChars);
    return String(text.data(), static_cast<int>(text.size()));
}

namespace {

template <class Ch>
Ch* WriteText(String const& s, Ch* out, int maxChars) {
    // A limit below 1, -1 included, writes nothing and returns null. Otherwise the buffer needs
    // maxChars + 1 units for the closing zero, and the result points at that zero.
    if (!out || maxChars < 1) return nullptr;
    int n = std::min(s.length(), maxChars);
    for (int i = 0; i < n; ++i) out[i] = static_cast<Ch>(s.c_str()[i]);
    out[n] = 0;
    return out + n;
}

}  // namespace

char* Value_Compound::get_String(char* outBuffer, int inMaxChars) const {
    return WriteText(get_String(inMaxChars), outBuffer, inMaxChars);
}

char16_t* Value_Compound::get_String(char16_t* outBuffer, int inMaxChars) const {
    return WriteText(get_String(inMaxChars), outBuffer, inMaxChars);
}

void Value_Compound::put_String(String const& inText) {
    // Text goes whole into part 1, commas included, and the other parts keep their values; this
    // does not undo get_String.
    if (I_Value* p = First()) p->put_String(inText);
}

void Value_Compound::put_String(char16_t const* inBegin, char16_t const* inEnd) {
    if (I_Value* p = First()) p->put_String(inBegin, inEnd);
}

void Value_Compound::put_String(char const* inBegin, char const* inEnd) {
    if (I_Value* p = First()) p->put_String(inBegin, inEnd);
}

// ---- byte order -------------------------------------------------------------------------

void Value_Compound::SwapBytes() {
    for (std::uint32_t i = 1; i <= get_PartCount(); ++i) get_Part(i)->SwapBytes();
}

void Value_Compound::SwapBytes(void* ioValue) const {
    // Read in the machine's order, written in the other one.
    char* at = static_cast<char*>(ioValue);
    // The form must be in the machine's order on entry, as its lengths guide the walk.
    FormReader reader(at, false);
    StoredPart stored;
    for (std::uint32_t i = 0; reader.Next(stored); ++i) {
        char* header = const_cast<char*>(stored.bytes) - 2;
        // The reader has already moved past this header, so flipping it does not disturb the walk:
        // 0x0004 becomes 0x0400.
        Store16(header, Load16(header, false), true);
        // A NULL part's bytes are skipped: CopyToIndex writes them as zeros or not at all.
        if (!stored.null && i < get_PartCount()) get_Part(i + 1)->SwapBytes(const_cast<char*>(stored.bytes));
    }
    Store16(at, Load16(at, false), true);
}

void Value_Compound::SwapBytes(void const* inSource, void* outDest) const {
    // The size is taken from the source while it is still in the machine's order. memmove allows
    // the two areas to overlap.
    std::uint32_t n = StoredBytes(inSource, false);
    if (inSource != outDest) std::memmove(outDest, inSource, n);
    SwapBytes(outDest);
}

// The new value takes over the caller's reference to the list and works on those same parts, not
// on copies.
smart_ptr<I_Value> CreateValueCompound(smart_ptr<ValueParts> parts) {
    return smart_ptr<I_Value>(static_cast<I_Value*>(new Value_Compound(std::move(parts))));
}

}  // namespace orx
