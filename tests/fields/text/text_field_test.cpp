// Text fields: texts of any length as segment-file chains in their storage
// encoding, compressed or not, on volumes of either byte order; the index
// of words; the BLOB face over the text; writes by value that free only the
// chain of the record written.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "fields/text/string_fixture.h"
#include "fields/text/text_field.h"
#include "storage/fields/fld_storage.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

using Text = std::optional<std::u16string>;

class TextFieldTest : public StringFieldTest {
protected:
    ZText* NewText(char const* name, std::uint16_t flags = 0, smart_ptr<I_PropertyContainer> props = nullptr) {
        return dynamic_cast<ZText*>(NewField(name, kTypeText, flags, props));
    }
    // Stores a text, or NULL for an empty optional, as the value of record r, whether the record
    // is new or already holds a text. The index is not touched, so tests of indexed fields use
    // Append or make the index calls themselves.
    void Put(ZText* f, RecID r, Text const& t) {
        table->record->current = r;
        if (t)
            f->get_Value(kValueAccessUpdate)->put_String(t->data(), t->data() + t->size());
        else
            f->put_IsNull(true, kValueAccessUpdate);
        f->WriteValue(r);
        f->put_IsDirty(false);
    }
    // Keeps NULL (nullopt) apart from an empty text. The read also leaves the record in the
    // field's buffer, which the test of the BLOB face builds on.
    Text Get(ZText* f, RecID r) {
        table->record->current = r;
        f->ReadValue(r);
        if (f->get_IsNull()) return std::nullopt;
        return TextOf(f);
    }
    // Closes and opens the field's storage under the same field object, so later reads depend on
    // what Close left behind.
    static void Reopen(I_FieldEx* f) {
        auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
        fs->Close();
        fs->Open();
    }
    // The same length and seed give the same text, so a test can build the expected text again
    // instead of keeping it. All nine letters, "é" among them, exist in ISO-8859-1, so no text
    // loses anything in the Latin-1 cases.
    static std::u16string Letters(std::size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        std::u16string t(n, u'a');
        for (auto& c : t) c = u"abcdé xyz"[rng() % 9];
        return t;
    }
};

struct TextCase {
    char const* name;
    // Null leaves the field with the encoding it inherits.
    char const* encoding;
    std::uint16_t flags;
    bool swapped;
};

class TextModel : public TextFieldTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextModel, TextsRoundTripThroughUpdatesDeletesAndReopen) {
    TextCase const& c = GetParam();
    // The byte order is chosen before the field is made, and the encoding below before the first
    // text is written, so one form holds for all the texts of a case.
    table->storage->swapFiles = c.swapped;
    ZText* f = NewText("t", c.flags);
    if (c.encoding) Loc(f)->put_StorageEncoding(c.encoding);
    std::map<RecID, Text> model;
    // Empty, a unit short of a segment, a segment full, one past, a few MiB.
    std::size_t const sizes[] = {0, 493, 494, 495, 2000};
    for (std::size_t n : sizes) {
        RecID r = table->AddRecord();
        // The size serves as the seed too, so the next line gets the same text from the same call.
        Put(f, r, Letters(n, static_cast<unsigned>(n)));
        model[r] = Letters(n, static_cast<unsigned>(n));
    }
    // The loop stops at 3 * 2^20 = 3,145,728 units or just above, which takes 6 MiB in UTF-16 and
    // half of that in ISO-8859-1 before any compression.
    std::u16string big;
    while (big.size() < (3u << 20)) big += u"a text of a few MiB, said again and again; ";
    RecID bigRecord = table->AddRecord();
    Put(f, bigRecord, big);
    model[bigRecord] = big;
    std::mt19937 rng(3);
    for (int i = 0; i < 40; ++i) {
        RecID r = table->AddRecord();
        Text t;
        // When i % 6 is 2 the optional stays empty and the record is written as NULL: 7 of the 40.
        if (i % 6 != 2) t = Letters(rng() % 1200, 50 + i);
        Put(f, r, t);
        model[r] = t;
    }
    for (int i = 0; i < 30; ++i) {
        // Picks among records 1 to 46 (5 sizes, the big one and 40 random ones). This works while
        // the numbers have no gaps, so the updates must come before the deletions. Every fourth
        // update writes NULL, which has to free the old chain without making a new one.
        RecID r = 1 + rng() % model.size();
        Text t;
        if (i % 4) t = Letters(rng() % 900, 200 + i);
        Put(f, r, t);
        model[r] = t;
    }
    for (RecID r : {RecID(3), RecID(20)}) {
        // The field hears of the deletion before the storage drops the record, so it can still
        // find the chain that the record's cell points to.
        f->OnDeleteRecord(r);
        table->storage->DeleteRecord(r);
        model.erase(r);
    }
    // A set that goes at once (a DELETE of many rows) frees each chain too.
    BitSet going(model.rbegin()->first);
    for (RecID r : {RecID(21), RecID(22), RecID(30), bigRecord}) going.Include(r);
    // The same order as for single records: the field gets the whole set first, then the storage
    // deletes the records one by one. The set includes the big text, whose chain is the longest.
    f->OnDeleteRecords(going);
    going.ForEach([&](RecID r) {
        table->storage->DeleteRecord(r);
        model.erase(r);
    });
    // Pass 0 reads the texts as the updates left them, pass 1 after a reopen. The second Reopen
    // means that the diagnosis and the final clearing also start from a freshly opened storage.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto const& [r, t] : model) ASSERT_EQ(Get(f, r), t) << r << " pass " << pass;
        Reopen(f);
    }
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
    // Nothing leaked: once every text goes, so does every segment.
    for (auto const& [r, t] : model) Put(f, r, std::nullopt);
    // The deleted records are no longer in the model, so the loop above does not clear them. A
    // chain that OnDeleteRecord or OnDeleteRecords had left behind would keep the file longer than
    // its bare start.
    EXPECT_EQ(f->get_SegmentFile()->get_Length(), SegmentFile::kDataStart);
}

INSTANTIATE_TEST_SUITE_P(Forms, TextModel,
                         testing::Values(TextCase{"Utf16", nullptr, 0, false}, TextCase{"Utf16Swapped", nullptr, 0, true},
                                         TextCase{"Latin1", "ISO-8859-1", 0, false},
                                         TextCase{"Compressed", nullptr, kFieldCompressed, false},
                                         TextCase{"CompressedLatin1Swapped", "ISO-8859-1", kFieldCompressed, true}),
                         [](auto const& info) { return std::string(info.param.name); });

// A LIKE without an index tests each record's text, not the cell that says
// where the text's segment chain starts.
TEST_F(TextFieldTest, LikeWithoutAnIndexTestsTheTextsThemselves) {
    ZText* f = NewText("t");
    // The last text has 703 units, more than the 494 that fill a segment in UTF-16, so its "abc"
    // is found only if the search reads on past the first segment. The third is NULL and must
    // match neither pattern.
    std::vector<Text> const texts = {u"abc", u"xabcx", std::nullopt, u"zzz", u"ab", std::u16string(700, u'q') + u"abc"};
    for (Text const& t : texts) Put(f, table->AddRecord(), t);
    EXPECT_EQ(Records(f->FindLike(Probe(f, u"%abc%"), u'\\', nullptr)), (std::set<RecID>{1, 2, 6}));
    // The underscore stands for exactly one character, so "ab" matches and "abc" does not.
    EXPECT_EQ(Records(f->FindLike(Probe(f, u"a_"), u'\\', nullptr)), (std::set<RecID>{5}));
}

// The NULL searches read the cells in blocks: records on both sides of a
// block's edge, a selection that skips about, and records added after the
// cells were written (past the cell file, so without a value) must answer
// as each cell would.
TEST_F(TextFieldTest, NullSearchesAnswerForEveryCellAcrossBlocksAndPastTheFile) {
    ZText* f = NewText("t");
    constexpr RecID kWritten = 9001, kAll = 9010;
    // The model of the cells: NULL for each multiple of 7, for 4096 and 4097, and for the records
    // never written. As 4095 = 7 * 585, the NULLs around the edge run from 4095 to 4097, and 4098
    // holds a value again.
    auto isNull = [&](RecID r) { return r > kWritten || r % 7 == 0 || r == 4096 || r == 4097; };
    for (RecID r = 1; r <= kWritten; ++r) {
        RecID added = table->AddRecord();
        // A value is "v", "vx" or "vxx", never an empty text, so the test does not rest on how
        // empty texts are stored.
        Text t = isNull(added) ? Text() : Text(u"v" + std::u16string(r % 3, u'x'));
        Put(f, added, t);
    }
    // Adds records 9002 to 9010 to the table without writing the field. The loop needs no body,
    // because the call in its condition does the work.
    while (table->AddRecord() < kAll) {
    }
    smart_ptr<BitSet> every(new BitSet(kAll)), some(new BitSet(kAll));
    for (RecID r = 1; r <= kAll; ++r) {
        every->Include(r);
        // Every fifth record, the unbroken run from 4090 to 4100, and 9001 to 9010, so the
        // selection both skips and runs across the edges.
        if (r % 5 == 0 || (r >= 4090 && r <= 4100) || r > 9000) some->Include(r);
    }
    for (auto const& selection : {every, some}) {
        std::set<RecID> nulls, values;
        // Splits the selection by the model before either search runs. Both searches then get the
        // same selection, so the first must leave it unchanged.
        selection->ForEach([&](RecID r) { (isNull(r) ? nulls : values).insert(r); });
        EXPECT_EQ(Records(f->FindNulls(selection)), nulls);
        EXPECT_EQ(Records(f->FindNotNulls(selection)), values);
    }
}

TEST_F(TextFieldTest, AnIndexOfWordsFindsEveryRecordHoldingTheWord) {
    ZText* f = NewText("t", kFieldIndexed | kFieldIndexByWords);
    ASSERT_TRUE(Str(f)->get_IndexByWords());
    std::vector<std::u16string> const words = {u"apple", u"pear", u"plum", u"fig", u"kiwi", u"lime"};
    std::mt19937 rng(9);
    std::map<RecID, std::set<std::u16string>> model;
    // Builds a text of one to five words and notes them in `in`. Words may repeat in the text, but
    // the set holds each once, as a record is either found for a word or not.
    auto text = [&](std::set<std::u16string>& in) {
        std::u16string t;
        for (int k = 0, n = 1 + rng() % 5; k < n; ++k) {
            std::u16string const& w = words[rng() % words.size()];
            in.insert(w);
            t += (t.empty() ? u"" : u" ") + w;
        }
        return t;
    };
    for (int i = 0; i < 120; ++i) {
        std::set<std::u16string> in;
        std::u16string t = text(in);
        Append(f, &t);
        // Append does not return the record's number, so it is taken from the table's current
        // record.
        model[table->record->current] = in;
    }
    auto check = [&] {
        for (std::u16string const& w : words) {
            smart_ptr<BitSet> hit = f->FindValue(Probe(f, w), nullptr, kSearchUseIndex);
            // Looks at records without the word as well as those with it, so a word left in the
            // index after an update fails the check just as a missing one does.
            for (auto const& [r, in] : model)
                ASSERT_EQ(hit && hit->Contains(r), in.count(w) == 1) << r << " " << String(w.c_str()).toUtf8() << " in '" << String(Get(f, r).value_or(u"-").c_str()).toUtf8() << "'";
        }
    };
    check();
    // Updates as a table makes them: the old words leave the index.
    for (int i = 0; i < 40; ++i) {
        RecID r = 1 + rng() % model.size();
        table->record->current = r;
        // The old text must be in the field's buffer when DeleteFromIndex runs, since its words
        // are the entries to remove. The new text is put only after that, and AddToIndex follows
        // the write.
        f->ReadValue(r);
        f->DeleteFromIndex(r, false);
        std::set<std::u16string> in;
        std::u16string t = text(in);
        f->get_Value(kValueAccessUpdate)->put_String(t.data(), t.data() + t.size());
        f->WriteValue(r);
        f->AddToIndex(r);
        f->put_IsDirty(false);
        model[r] = in;
    }
    check();
    Reopen(f);
    check();
}

TEST_F(TextFieldTest, EmptyIsNotNullAndAnUnsignedValueReadsTheFirstSegment) {
    ZText* f = NewText("t");
    EXPECT_EQ(f->get_Type(), kTypeText);
    EXPECT_EQ(f->get_TypeString().toUtf8(), "Text");
    EXPECT_EQ(f->get_MaxLength(), 0xFFFFFFFFu);
    RecID a = table->AddRecord(), b = table->AddRecord();
    Put(f, a, std::u16string());
    Put(f, b, std::nullopt);
    EXPECT_EQ(Get(f, a), std::u16string());
    EXPECT_EQ(Get(f, b), std::nullopt);
    smart_ptr<I_Value> number = internal::CreateValue(kTypeULong);
    // Reading into an unsigned value gives the number of the text's first segment instead of the
    // text. An empty text has a chain of its own and so a number other than 0, while NULL gives 0.
    f->ReadValue(a, number.get());
    EXPECT_NE(number->get_ULong(), 0u);
    f->ReadValue(b, number.get());
    EXPECT_EQ(number->get_ULong(), 0u);
    EXPECT_EQ(f->get_FirstSegment(), 0u);
}

TEST_F(TextFieldTest, TheBlobFaceReadsAndWritesUtf16Units) {
    ZText* f = NewText("t");
    RecID r = table->AddRecord();
    Put(f, r, std::u16string(u"hello"));
    // Loads "hello" into the field's buffer, which the BLOB calls below work on.
    Get(f, r);
    auto* blob = static_cast<I_FldBlob*>(f->QueryInterface(I_FldBlob::kIID));
    ASSERT_NE(blob, nullptr);
    EXPECT_NE(f->QueryInterface(I_FldBlobEx::kIID), nullptr);
    // Five letters and the closing zero, two bytes each: 6 * 2 = 12.
    EXPECT_EQ(blob->get_DataSize(), 12u);
    char16_t whole[8] = {};
    EXPECT_EQ(blob->ReadData(reinterpret_cast<char*>(whole), sizeof whole), 12u);
    EXPECT_EQ(std::u16string(whole), u"hello");
    // Filled with other letters to show that the four bytes are really copied. They hold two units
    // and no closing zero, hence the explicit length in the check.
    char16_t head[2] = {u'z', u'z'};
    EXPECT_EQ(blob->ReadData(reinterpret_cast<char*>(head), 4), 4u);
    EXPECT_EQ(std::u16string(head, 2), u"he");
    // With the value's own buffer as the target, the call answers the whole size, 12, although one
    // byte was asked for.
    EXPECT_EQ(blob->ReadData(f->get_Value()->begin(), 1), 12u);
    std::u16string other = u"world!";
    // Six letters and the closing zero make 14 bytes. The data reaches the record with the
    // WriteValue that follows.
    blob->WriteData(reinterpret_cast<char const*>(other.data()), static_cast<std::uint32_t>(2 * other.size() + 2));
    f->WriteValue(r);
    f->put_IsDirty(false);
    EXPECT_EQ(Get(f, r), other);
    blob->DeleteData();
    f->WriteValue(r);
    EXPECT_EQ(Get(f, r), std::nullopt);
}

TEST_F(TextFieldTest, WritingOneRecordByValueLeavesEveryOtherChain) {
    ZText* f = NewText("t");
    RecID a = table->AddRecord(), b = table->AddRecord();
    Put(f, a, Letters(3000, 1));
    Put(f, b, Letters(100, 2));
    // Read one record's text, write another's: only b's old chain goes.
    smart_ptr<I_Value> v = f->get_Value()->Clone(false);
    // Record a is the last one read when b is written. Freeing the chain of the record last read,
    // instead of the one b's cell names, would destroy a's text.
    f->ReadValue(a, v.get());
    smart_ptr<I_Value> w = Probe(f, u"new text");
    f->WriteValue(b, w.get());
    // The second write replaces the chain that the first has just made, so that one must be found
    // and freed as well.
    f->WriteValue(b, w.get());
    EXPECT_EQ(Get(f, a), Letters(3000, 1));
    EXPECT_EQ(Get(f, b), std::u16string(u"new text"));
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
}

TEST_F(TextFieldTest, SettingsOfTheKind) {
    ZText* f = NewText("t", kFieldIndexed | kFieldUnique | kFieldIndexHashed);
    EXPECT_TRUE(f->get_Indexed());
    // The kind drops the hash flag but stays indexed.
    EXPECT_FALSE(f->get_IndexHashed());
    EXPECT_EQ(f->DefineIndexType(false), 5u);
    EXPECT_EQ(f->DefineIndexType(true), 4u);
    // A length given with a conversion is the segment size, not a limit.
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("maxlen"), 512LL)));
    smart_ptr<I_FieldEx> converted = MakeNewField(String("c"), kTypeText);
    converted->FinishConvert(table.get(), kTypeText, 0, props);
    auto* text = dynamic_cast<ZText*>(converted.get());
    EXPECT_EQ(text->get_SegmentSize(), 512u);
    EXPECT_EQ(text->get_MaxLength(), 0xFFFFFFFFu);
    EXPECT_FALSE(f->put_MaxLength(10));
}

}  // namespace
}  // namespace orx::test
