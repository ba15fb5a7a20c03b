// String fields: texts stored in fixed cells in their storage encoding,
// read back after a reopen, compared by the collation of the settings they
// inherit, searched by scan and index alike; the maximum length, the index
// kind and the schema settings.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>

#include "fields/text/string_fixture.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/fld_storage.h"
#include "storage/fields/fld_storage_varchar.h"
#include "storage/varchar/varchar_file.h"
#include "support/error_of.h"
#include "support/param_name.h"

namespace orx::test {
namespace {

// Takes the length from the String instead of looking for a terminator. Lengths in these tests
// count UTF-16 units, so "é" given as one character is one unit although it takes two bytes in the
// UTF-8 literal.
std::u16string U(char const* s) {
    String t = String::fromUtf8(s);
    return std::u16string(t.c_str(), static_cast<std::size_t>(t.length()));
}

// Raw bytes of record r's cell.
std::string Cell(I_FieldEx* f, RecID r, std::uint32_t width) {
    // The cast holds for kTypeString fields, whose storage is a file of fixed cells. VarChar texts
    // are read through VarCharStorage instead.
    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    std::string bytes(width, '\0');
    // Cells lie back to back with record 1 at offset 0, so record 4 with a width of 9 starts at
    // byte 27. The width must be the field's real cell width for any record after the first.
    // Widening to 64 bits before the multiplication keeps the offset from wrapping.
    fs->get_File()->Read(bytes.data(), std::uint64_t(width) * (r - 1), width);
    return bytes;
}

// A cell has room for one unit more than the maximum length: 10 characters take 11 bytes in a
// single-byte code page and (10 + 1) * 2 = 22 bytes in UTF-16. With no encoding of its own the
// field stores UTF-16 units, hence 22.
struct EncodingCase {
    char const* encoding;  // null: none of the field's own
    std::uint32_t cellWidth;  // for a maximum of 10 characters
};

class StringFieldEncodings : public StringFieldTest, public testing::WithParamInterface<EncodingCase> {};

// Runs the same steps for a NOT NULL and a nullable field, each in a new table. The expected text
// of record r is worked out from its number, so the loops that write and read must use the same
// formulas.
TEST_P(StringFieldEncodings, StoresReadsUpdatesAndSurvivesReopen) {
    EncodingCase const& c = GetParam();
    for (bool nullable : {false, true}) {
        SCOPED_TRACE(testing::Message() << (c.encoding ? c.encoding : "none") << (nullable ? " nullable" : ""));
        NewTable(nullable ? 8 : 9);
        ZString* f = NewString("s", kTypeString, nullable ? kFieldNullable : 0, 10);
        if (c.encoding) Loc(f)->put_StorageEncoding(c.encoding);
        ASSERT_EQ(f->get_MaxLength(), 10u);
        EXPECT_EQ(Str(f)->get_IsSingleByte(), c.cellWidth == 11);
        std::vector<std::u16string> texts = {U("héllo"), U(""), U("0123456789"), U("Zürich"), U("a")};
        for (std::size_t i = 0; i < 40; ++i) {
            std::u16string t = texts[i % texts.size()];
            // Index i is record i + 1, so the nullable pass puts NULL in records 4, 11, 18, 25, 32
            // and 39. The others cycle through the five texts, one of them empty and one of
            // exactly the maximum length.
            if (nullable && i % 7 == 3)
                Append(f, nullptr);
            else
                Append(f, &t);
        }
        // Record 2 held the empty text and is not NULL in either pass (1 % 7 is 1), so this
        // replaces an empty cell with a text that has a character outside ASCII.
        std::u16string changed = U("über");
        f->get_Value(kValueAccessUpdate)->put_String(changed.data(), changed.data() + changed.size());
        f->WriteValue(2);
        f->put_IsDirty(false);
        EXPECT_EQ(Cell(f, 1, c.cellWidth).size(), c.cellWidth);
        auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
        // Closing and opening the storage between writing and reading makes the loop below check
        // what the files give back.
        fs->Close();
        fs->Open();
        for (RecID r = 1; r <= 40; ++r) {
            f->ReadValue(r);
            bool isNull = nullable && (r - 1) % 7 == 3;
            ASSERT_EQ(f->get_IsNull(), isNull) << r;
            if (!isNull) {
                ASSERT_EQ(TextOf(f), r == 2 ? changed : texts[(r - 1) % texts.size()]) << r;
            }
        }
        // The value file is sized by the cell the texts are stored in. A file
        // sized for wider cells, as older files of code-page fields are, reads
        // as it is and is cut back to the cells on the next resize.
        fs->SetRecordCount(40);
        // The length is 440 bytes for cells of 11 and 880 for cells of 22, with no header or spare
        // room.
        EXPECT_EQ(fs->get_File()->get_Length(), 40u * c.cellWidth);
        // Pads the file with zeros to 902 bytes, which is 41 cells of 22, whatever the real width:
        // from 440 by 462 bytes, or from 880 by 22. The reads that follow must still find each
        // text at its own cell width, not at one derived from the file's length.
        fs->get_File()->FillBy(40u * c.cellWidth, 40u * 22 - 40u * c.cellWidth + 22, 0);
        for (RecID r : {RecID(1), RecID(2), RecID(40)}) {
            f->ReadValue(r);
            if (!f->get_IsNull()) {
                EXPECT_EQ(TextOf(f), r == 2 ? changed : texts[(r - 1) % texts.size()]) << r;
            }
        }
        // One record fewer makes this a real resize, which drops the padding too: 429 or 858 bytes
        // remain.
        fs->SetRecordCount(39);
        EXPECT_EQ(fs->get_File()->get_Length(), 39u * c.cellWidth);
    }
}

// Test names in gtest may hold only letters, digits and underscores, so encoding names with
// hyphens go through ParamName. The case with a null encoding has no string to convert and gets a
// fixed name.
INSTANTIATE_TEST_SUITE_P(Encodings, StringFieldEncodings,
                         testing::Values(EncodingCase{nullptr, 22}, EncodingCase{"ISO-8859-1", 11},
                                         EncodingCase{"windows-1252", 11}, EncodingCase{"UTF-16LE", 22}),
    [](auto const& i) { return i.param.encoding ? orx::test::ParamName(i.param.encoding) : std::string("NoEncoding"); });

// Record 0 is no record: reading it gives an empty text of 0 bytes, as an
// item past the end of the file does; writing it is refused as a record
// that does not exist.
TEST_F(StringFieldTest, RecordZeroReadsAnEmptyText) {
    for (std::uint32_t type : {kTypeString, kTypeVarChar}) {
        SCOPED_TRACE(type);
        NewTable(type);
        ZString* f = NewString("s", type, kFieldNullable, 10);
        std::u16string t = U("abc");
        Append(f, &t);
        // Loads "abc" first, so that the empty text expected from record 0 cannot be a leftover of
        // a fresh value. Setting v to NULL below does the same for the null flag: the read has to
        // clear it.
        f->ReadValue(1);
        EXPECT_EQ(f->ReadValue(0), 0u);
        EXPECT_FALSE(f->get_IsNull());
        EXPECT_EQ(TextOf(f), std::u16string());
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_IsNull(true);
        EXPECT_EQ(f->ReadValue(0, v.get()), 0u);
        EXPECT_FALSE(v->get_IsNull());
        // ADD_FAILURE records the failure and goes on without throwing, so a write that is wrongly
        // accepted is reported and the loop still reaches the next type.
        try {
            f->WriteValue(0);
            ADD_FAILURE() << "record 0 written";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x70504u);
        }
    }
}

TEST_F(StringFieldTest, CellsHoldTheStorageEncodingsBytes) {
    ZString* utf16 = NewString("u", kTypeString, 0, 4);
    ZString* latin = NewString("l", kTypeString, 0, 4);
    Loc(latin)->put_StorageEncoding("ISO-8859-1");
    std::u16string t = U("çà");
    // One record serves both fields, since they belong to the same table. Each field then writes
    // its own value for record 1.
    table->AddRecord();
    for (ZString* f : {utf16, latin}) {
        f->get_Value(kValueAccessNew)->put_String(t.data(), t.data() + t.size());
        f->WriteValue(1);
    }
    // The length is given explicitly because the expected bytes contain zeros; without it the
    // string would end after the two letters. The cell is 4 + 1 bytes, and the unused part is
    // filled with zeros.
    EXPECT_EQ(Cell(latin, 1, 5), std::string("\xE7\xE0\0\0\0", 5));
    std::string wide = Cell(utf16, 1, 10);
    // Two units take four bytes and are stored in the machine's own byte order here, so they
    // compare directly with the text in memory. The remaining six of the (4 + 1) * 2 bytes are
    // zeros.
    EXPECT_EQ(std::memcmp(wide.data(), t.data(), 4), 0);
    EXPECT_EQ(wide.substr(4), std::string(6, '\0'));
}

TEST_F(StringFieldTest, ChangingBetweenSingleByteEncodingsKeepsStoredTexts) {
    ZString* f = NewString("s", kTypeString, kFieldNullable, 8);
    Loc(f)->put_StorageEncoding("ISO-8859-1");
    std::u16string a = U("Ça va"), b = U("Äö");
    Append(f, &a);
    Append(f, nullptr);
    Append(f, &b);
    // The records already stored are converted as the encoding changes, while the cell width stays
    // 9 bytes. The new code page has no "Ç", "Ä" or "ö", so records 1 and 3 lose those letters for
    // good.
    Loc(f)->put_StorageEncoding("windows-1251");
    std::u16string cyr = U("Привет");
    Append(f, &cyr);
    // Texts the new code page cannot hold come back with its substitute; the
    // rest, and every NULL, stay as they were.
    f->ReadValue(2);
    EXPECT_TRUE(f->get_IsNull());
    f->ReadValue(4);
    EXPECT_EQ(TextOf(f), cyr);
    // The six Cyrillic letters take one byte each in windows-1251, and three zeros fill the cell
    // of 8 + 1 bytes.
    EXPECT_EQ(Cell(f, 4, 9), std::string("\xCF\xF0\xE8\xE2\xE5\xF2\0\0\0", 9));
    Loc(f)->put_StorageEncoding("UTF-16");
    // Records 1 and 3 went through a code page that lacks some of their letters, so only their
    // lengths, 5 and 2, can still be compared. Each lost letter was replaced by one substitute.
    // Record 4 was written in the new code page and must come back whole.
    for (RecID r : {1u, 3u, 4u}) {
        f->ReadValue(r);
        EXPECT_EQ(TextOf(f).size(), r == 1 ? a.size() : r == 3 ? b.size() : cyr.size()) << r;
    }
    f->ReadValue(4);
    EXPECT_EQ(TextOf(f), cyr);
}

TEST_F(StringFieldTest, UnitsAreStoredInTheVolumesByteOrder) {
    for (std::uint32_t type : {kTypeString, kTypeVarChar}) {
        NewTable(type);
        // Set before the field is made, so that its storage is created with the swapped order.
        table->storage->swapFiles = true;
        ZString* f = NewString("s", type, kFieldNullable, 6);
        std::u16string t = U("hé");
        Append(f, &t);
        Append(f, nullptr);
        std::string stored;
        if (type == kTypeString) {
            // The width of 6 is not the real cell width, which is (6 + 1) * 2 = 14 bytes. That
            // does no harm for record 1, which starts at offset 0 under any width.
            stored = Cell(f, 1, 6).substr(0, 4);
        } else {
            auto* vs = static_cast<VarCharStorage*>(f->get_Storage().get());
            stored.resize(16);
            // The string is first grown to 16 bytes as a buffer, then cut to the byte count
            // ReadRecord returns. A VarChar item has no padding, so the four bytes of the text are
            // all that is expected.
            stored.resize(vs->get_VarCharFile()->ReadRecord(1, stored.data(), 16));
        }
        // The units U+0068 and U+00E9 appear high byte first, which is the swapped order on a
        // little-endian machine.
        EXPECT_EQ(stored, std::string("\0h\0\xE9", 4)) << type;
        auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
        fs->Close();
        fs->Open();
        f->ReadValue(1);
        EXPECT_EQ(TextOf(f), t) << type;
        f->ReadValue(2);
        EXPECT_TRUE(f->get_IsNull()) << type;
    }
}

TEST_F(StringFieldTest, ByteOrderComesFromTheDatabasesFirstVolume) {
    EXPECT_FALSE(Loc(NewString("s", kTypeString))->get_NeedSwap());
    // The fields are released before their table, and the table before the database is replaced.
    // The new database gets the byte order opposite to the machine's, so a field made in it has to
    // swap whatever machine runs the test.
    fields.clear();
    table = nullptr;
    bool bigEndianMachine = std::endian::native == std::endian::big;
    db = new StyleDatabase(!bigEndianMachine);
    NewTable(3);
    EXPECT_TRUE(Loc(NewString("s", kTypeString))->get_NeedSwap());
}

TEST_F(StringFieldTest, MultiByteEncodingCutsOnlyWholeCharacters) {
    ZString* f = NewString("s", kTypeString, 0, 4);
    Loc(f)->put_StorageEncoding("UTF-8");
    std::u16string t = U("ééé");  // six bytes; the cell holds four
    Append(f, &t);
    f->ReadValue(1);
    // Each "é" takes two bytes in UTF-8, so two of them fill the four bytes and the third is
    // dropped.
    EXPECT_EQ(TextOf(f), U("éé"));
}

TEST_F(StringFieldTest, MaximumLengthDefaultsAndChanges) {
    // Made without NewString and with no length given, to show the default of 20.
    smart_ptr<I_FieldEx> plain = CreateFieldInstance(table.get(), String("p"), kTypeString, 0, nullptr);
    fields.push_back(plain);
    EXPECT_EQ(plain->get_MaxLength(), 20u);
    EXPECT_EQ(NewString("big", kTypeString, 0, 3000)->get_MaxLength(), 3000u);

    ZString* f = NewString("s", kTypeString, kFieldNullable, 6);
    std::u16string a = U("abcdef"), b = U("xy");
    Append(f, &a);
    Append(f, nullptr);
    Append(f, &b);
    // Shrinking rewrites the stored texts: "abcdef" becomes "abc" and NULL stays NULL. The file
    // then holds 3 cells of (3 + 1) * 2 = 8 bytes, 24 in all.
    EXPECT_TRUE(f->put_MaxLength(3));
    EXPECT_EQ(f->get_MaxLength(), 3u);
    EXPECT_EQ(static_cast<FldStorage*>(f->get_Storage().get())->get_File()->get_Length(), 3u * 8);
    f->ReadValue(1);
    EXPECT_EQ(TextOf(f), U("abc"));
    f->ReadValue(2);
    EXPECT_TRUE(f->get_IsNull());
    EXPECT_TRUE(f->put_MaxLength(12));
    f->ReadValue(3);
    EXPECT_EQ(TextOf(f), b);
    // Exactly 12 units, the new maximum, so the text must be stored without a cut. It would not
    // have fitted the earlier lengths of 6 or 3.
    std::u16string longer = U("abcdefghijkl");
    f->get_Value(kValueAccessUpdate)->put_String(longer.data(), longer.data() + longer.size());
    f->WriteValue(3);
    f->ReadValue(3);
    EXPECT_EQ(TextOf(f), longer);
}

TEST_F(StringFieldTest, IndexKindFollowsHashedAndUniqueFlags) {
    // The kinds add up: 4 is the base, unique adds 1 unless ignoreUnique is set, and hashed adds
    // 2. Hashed and unique gives 4 + 2 + 1 = 7, or 6 when uniqueness is ignored.
    struct Case {
        std::uint16_t flags;
        bool ignoreUnique;
        std::uint32_t kind;
    } cases[] = {
        {0, false, 4}, {kFieldUnique, false, 5}, {kFieldUnique, true, 4},
        {kFieldIndexHashed, false, 6}, {kFieldIndexHashed | kFieldUnique, false, 7},
        {kFieldIndexHashed | kFieldUnique, true, 6},
    };
    int i = 0;
    for (Case const& c : cases) {
        ZString* f = NewString((std::string("f") + std::to_string(i++)).c_str(), kTypeString, 0, 5);
        f->get_Storage()->put_Flags(c.flags);
        EXPECT_EQ(f->DefineIndexType(c.ignoreUnique), c.kind) << c.flags << " " << c.ignoreUnique;
    }
}

TEST_F(StringFieldTest, FieldsInheritTheTablesLocaleUnlessTheyOwnOne) {
    Table()->put_LocaleName("sv_SE");
    ZString* inherits = NewString("i", kTypeString, 0, 10);
    ZString* owns = NewString("o", kTypeString, 0, 10, "de_DE");
    EXPECT_EQ(Loc(inherits)->get_LocaleName().toUtf8(), "sv_SE");
    EXPECT_EQ(Loc(owns)->get_LocaleName().toUtf8(), "de_DE");
    // A change of the table's locale must reach a field that was made earlier, so the inherited
    // name is looked up and not fixed at creation.
    Table()->put_LocaleName("fr_FR");
    EXPECT_EQ(Loc(inherits)->get_LocaleName().toUtf8(), "fr_FR");
    EXPECT_EQ(Loc(owns)->get_LocaleName().toUtf8(), "de_DE");

    // Swedish sorts "ö" after "z"; German sorts it with "o".
    Table()->put_LocaleName("sv_SE");
    std::u16string z = U("z"), o = U("ö");
    for (ZString* f : {inherits, owns}) {
        smart_ptr<I_Value> a = Probe(f, o), b = Probe(f, z);
        // The comparison must be positive for the Swedish field and not for the German one, so a
        // single expression covers both.
        EXPECT_EQ(a->Compare(*b) > 0, f == inherits) << f->get_Name().toUtf8();
    }
}

TEST_F(StringFieldTest, TextSearchesAgreeWithAModel) {
    ZString* f = NewString("s", kTypeString, kFieldNullable, 12);
    // A fixed seed gives the same texts on every run, so a failing record number can be
    // reproduced.
    std::mt19937 rng(11);
    std::vector<std::optional<std::u16string>> model;
    char16_t const alphabet[] = u"abcAB é";
    for (int i = 0; i < 300; ++i) {
        if (rng() % 9 == 0) {
            model.emplace_back();
            Append(f, nullptr);
            continue;
        }
        std::u16string t;
        // Texts have 0 to 6 characters, well under the maximum of 12, so nothing is cut and the
        // model equals what is stored. The index runs over the seven letters and leaves out the
        // terminator.
        for (std::uint32_t k = 0, n = rng() % 7; k < n; ++k) t += alphabet[rng() % 7];
        model.emplace_back(t);
        Append(f, &t);
    }
    // Pairs each search method with a plain comparison of units that must pick the same records.
    // The method is held as a member pointer, so one loop can run all three.
    struct Search {
        char const* name;
        smart_ptr<BitSet> (I_FldString::*find)(smart_ptr<I_Value const>, smart_ptr<BitSet>, ESearch) const;
        bool (*matches)(std::u16string const&, std::u16string const&);
    } searches[] = {
        {"starts", &I_FldString::FindStartsWith,
         [](std::u16string const& t, std::u16string const& p) { return t.rfind(p, 0) == 0; }},
        {"ends", &I_FldString::FindEndsWith,
         [](std::u16string const& t, std::u16string const& p) {
             // The size check must come first: with a pattern longer than the text the unsigned
             // subtraction would wrap and compare would throw.
             return t.size() >= p.size() && t.compare(t.size() - p.size(), p.size(), p) == 0;
         }},
        {"contains", &I_FldString::FindContains,
         [](std::u16string const& t, std::u16string const& p) { return t.find(p) != std::u16string::npos; }},
    };
    // Without a locale of the field's own the settings are the table's, at
    // full strength: case and accents count.
    Loc(f)->put_CollationAttribute(UCOL_STRENGTH, UCOL_IDENTICAL);
    for (Search const& s : searches) {
        for (char const* p : {"a", "ab", "B", "é", " c", "abcabc"}) {
            std::u16string pattern = U(p);
            smart_ptr<BitSet> hit = (Str(f)->*s.find)(Probe(f, pattern), nullptr, kSearchUseIndex);
            std::size_t expected = 0;
            for (RecID r = 1; r <= model.size(); ++r) {
                // A NULL record matches no pattern, not even where an empty text would be tested.
                bool want = model[r - 1] && s.matches(*model[r - 1], pattern);
                expected += want;
                // A search that finds nothing returns a null pointer instead of an empty set, so
                // hit is tested before it is used. The check after the loop holds the search to
                // that.
                ASSERT_EQ(hit && hit->Contains(r), want) << s.name << " '" << p << "' record " << r;
            }
            if (expected == 0) {
                EXPECT_FALSE(hit);
            }
        }
    }
    // A text longer than the field can hold matches nothing, unread.
    std::u16string tooLong(13, u'a');
    // Built by hand with a length of 13, one more than the field's 12, so that the probe can hold
    // the whole text.
    smart_ptr<I_Value> probe(new Value_string(kTypeString, 13, nullptr, false));
    probe->put_String(tooLong.data(), tooLong.data() + tooLong.size());
    EXPECT_FALSE(Str(f)->FindStartsWith(probe, nullptr, kSearchUseIndex));
}

TEST_F(StringFieldTest, CollationDecidesWhatASearchFinds) {
    ZString* f = NewString("s", kTypeString, 0, 10, "en_US");
    // At primary strength case and accents do not count but letters do. "resume" therefore equals
    // "Résumé" and not "RESUMES", giving 2 records, while "RES" and "SUM" are found in all three.
    Loc(f)->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    std::vector<std::u16string> texts = {U("Résumé"), U("resume"), U("RESUMES"), U("other")};
    for (auto& t : texts) Append(f, &t);
    smart_ptr<BitSet> eq = f->FindValue(Probe(f, U("resume")), nullptr, kSearchScan);
    ASSERT_TRUE(eq);
    EXPECT_EQ(eq->get_Count(), 2u);
    smart_ptr<BitSet> starts = Str(f)->FindStartsWith(Probe(f, U("RES")), nullptr, kSearchScan);
    ASSERT_TRUE(starts);
    EXPECT_EQ(starts->get_Count(), 3u);
    smart_ptr<BitSet> contains = Str(f)->FindContains(Probe(f, U("SUM")), nullptr, kSearchScan);
    ASSERT_TRUE(contains);
    EXPECT_EQ(contains->get_Count(), 3u);
}

TEST_F(StringFieldTest, ACollationChangeRebuildsTheIndex) {
    for (std::uint32_t type : {kTypeString, kTypeVarChar}) {
        NewTable(type);
        ZString* f = NewString("s", type, kFieldIndexed, 10, "en_US");
        std::vector<std::u16string> texts = {U("Résumé"), U("resume"), U("RESUME"), U("other")};
        for (auto& t : texts) Append(f, &t);
        // Runs one search by index or by scan. After each change of strength both must agree,
        // which fails if the index keeps the order of the former collation.
        auto count = [&](ESearch kind) {
            smart_ptr<BitSet> hit = f->FindValue(Probe(f, U("resume")), nullptr, kind);
            return hit ? hit->get_Count() : 0u;
        };
        // The default strength tells case and accents apart, so 1 record matches. Primary ignores
        // both and finds 3; secondary ignores case but counts accents, which leaves "resume" and
        // "RESUME".
        EXPECT_EQ(count(kSearchUseIndex), 1u);
        EXPECT_EQ(count(kSearchScan), 1u);
        Loc(f)->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
        EXPECT_EQ(count(kSearchUseIndex), 3u) << type;
        EXPECT_EQ(count(kSearchScan), 3u) << type;
        Loc(f)->put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
        EXPECT_EQ(count(kSearchUseIndex), 2u) << type;
        EXPECT_EQ(count(kSearchScan), 2u) << type;
    }
}

TEST_F(StringFieldTest, NullabilityChangesKeepTheTexts) {
    for (std::uint32_t type : {kTypeString, kTypeVarChar}) {
        NewTable(type);
        ZString* f = NewString("s", type, 0, 10);
        std::u16string a = U("kept"), b = U("");
        Append(f, &a);
        Append(f, &b);
        f->put_Nullable(true);
        Append(f, nullptr);
        f->ReadValue(3);
        EXPECT_TRUE(f->get_IsNull()) << type;
        f->ReadValue(1);
        EXPECT_EQ(TextOf(f), a) << type;
        // Record 3 holds NULL: NOT NULL is refused and the texts stay.
        EXPECT_EQ(ErrorOf([&] { f->put_Nullable(false); }), 0x23504u) << type;
        EXPECT_TRUE(f->get_Nullable()) << type;
        f->ReadValue(3);
        EXPECT_TRUE(f->get_IsNull()) << type;
        f->get_Value(kValueAccessUpdate)->put_String(a.data(), a.data() + a.size());
        f->WriteValue(3);
        f->put_IsDirty(false);
        f->put_Nullable(false);
        // Record 2 holds an empty text. It must not turn into NULL, or the other way round, when
        // the field gains and loses its null marking.
        f->ReadValue(2);
        EXPECT_FALSE(f->get_IsNull()) << type;
        EXPECT_TRUE(TextOf(f).empty());
        f->ReadValue(1);
        EXPECT_EQ(TextOf(f), a) << type;
    }
}

TEST_F(StringFieldTest, SchemaSettingsAreWrittenCheckedAndGuarded) {
    smart_ptr<TestSchema> schema(new TestSchema);
    ZString* f = NewString("s", kTypeString, kFieldIndexed, 10);
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(40);
    f->WriteProperties();
    EXPECT_EQ(schema->GetPropertyAsLong(40, kProp_MaxLength, nullptr), 10);
    EXPECT_EQ(schema->GetPropertyAsLong(40, kProp_ByWords, nullptr), 0);
    EXPECT_NO_THROW(f->Check_AllFlags_Presented_In_Schema());

    Str(f)->put_IndexByWords(true);
    EXPECT_TRUE(Str(f)->get_IndexByWords());
    EXPECT_EQ(schema->GetPropertyAsLong(40, kProp_ByWords, nullptr), 1);
    // The field's private style carries the by-words setting once.
    smart_ptr<I_Unknown> style = f->get_IndexStyle();
    auto* s = static_cast<I_IndexStyle*>(style->QueryInterface(I_IndexStyle::kIID));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_Name().toUtf8(), FldString_Imp::TemporaryStyleName(7, f->get_ID()).toUtf8());
    // With the stored property erased, setting the value the field already has must not write it
    // back. The missing entry proves that an unchanged setting is skipped, and the style's count
    // of 1 that it is not added twice.
    schema->plain.erase({40, kProp_ByWords});
    Str(f)->put_IndexByWords(true);
    EXPECT_FALSE(schema->plain.count({40, kProp_ByWords}));
    EXPECT_EQ(s->get_Count(), 1u);

    // The schema now says 0 while the field still indexes by words, and the check must report the
    // mismatch.
    schema->plain[{40, kProp_ByWords}] = String("0");
    try {
        f->Check_AllFlags_Presented_In_Schema();
        FAIL() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
    }
    Str(f)->put_IndexByWords(false);
    EXPECT_EQ(s->get_Count(), 0u);

    schema->readOnly = true;
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the loop's list needs a single one.
    for (auto change : {+[](ZString* z) { z->put_MaxLength(5); }, +[](ZString* z) { Str(z)->put_IndexByWords(true); }}) {
        try {
            change(f);
            FAIL() << "no error";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
        }
    }
    // A refused change must leave the field as it was, so the refusal has to come before any
    // setting is altered.
    EXPECT_EQ(f->get_MaxLength(), 10u);
    EXPECT_FALSE(Str(f)->get_IndexByWords());

    // A temporary table counts the change and stores nothing.
    schema->readOnly = false;
    table->temporary = true;
    int changes = schema->changes;
    f->put_MaxLength(7);
    EXPECT_EQ(schema->changes, changes + 1);
    // The schema keeps the 10 written earlier although the field was changed to 7.
    EXPECT_EQ(schema->GetPropertyAsLong(40, kProp_MaxLength, nullptr), 10);
}

TEST_F(StringFieldTest, IndexByWordsFindsRecordsByAnyOfTheirWords) {
    ZString* f = NewString("s", kTypeString, kFieldIndexed, 40);
    std::vector<std::u16string> texts = {U("red apple pie"), U("green apple"), U("blue sky"), U("pie chart")};
    for (auto& t : texts) Append(f, &t);
    // The index holds whole texts at first, and no record consists of "apple" alone, so the result
    // is null.
    smart_ptr<BitSet> whole = f->FindValue(Probe(f, U("apple")), nullptr);
    EXPECT_FALSE(whole);

    // The switch comes after the texts were stored, so the index has to be rebuilt from the
    // existing records for the searches below to succeed.
    Str(f)->put_IndexByWords(true);
    EXPECT_FALSE(Str(f)->SplitToWords(String("one two")).isEmpty());
    for (auto [word, records] : {std::pair{"apple", std::vector<RecID>{1, 2}}, std::pair{"pie", std::vector<RecID>{1, 4}},
                                 std::pair{"sky", std::vector<RecID>{3}}}) {
        smart_ptr<BitSet> hit = f->FindValue(Probe(f, U(word)), nullptr);
        ASSERT_TRUE(hit) << word;
        // The count together with the test of each expected record proves the exact set, with no
        // extra records.
        EXPECT_EQ(hit->get_Count(), records.size()) << word;
        for (RecID r : records) EXPECT_TRUE(hit->Contains(r)) << word << " " << r;
    }
    // Off again: the index keeps whole texts.
    Str(f)->put_IndexByWords(false);
    EXPECT_FALSE(f->FindValue(Probe(f, U("apple")), nullptr));
    smart_ptr<BitSet> exact = f->FindValue(Probe(f, U("blue sky")), nullptr);
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->Contains(3));
}

TEST_F(StringFieldTest, SettingsReadFromTheSchemaRemakeTheField) {
    smart_ptr<TestSchema> schema(new TestSchema);
    ZString* f = NewString("s", kTypeString, kFieldIndexed | kFieldNullable, 33, "de_DE");
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(40);
    Str(f)->put_IndexByWords(true);
    f->WriteProperties();

    // Builds a second field from the stored properties alone, so each setting checked here must
    // have been written by the first one.
    ZString* z = ReadBack(schema.get(), 40);
    EXPECT_EQ(z->get_MaxLength(), 33u);
    EXPECT_TRUE(Str(z)->get_IndexByWords());
    EXPECT_TRUE(z->get_Nullable());
    EXPECT_EQ(Loc(z)->get_LocaleName().toUtf8(), "de_DE");
    EXPECT_NO_THROW(z->Check_AllFlags_Presented_In_Schema());
    // The field read back has 33, so a stored 34 must be reported as a mismatch.
    schema->plain[{40, kProp_MaxLength}] = String("34");
    try {
        z->Check_AllFlags_Presented_In_Schema();
        FAIL() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
    }
}

TEST_F(StringFieldTest, ACloneReadsTheSourcesTexts) {
    for (std::uint32_t type : {kTypeString, kTypeVarChar}) {
        NewTable(type);
        ZString* f = NewString("s", type, kFieldNullable, 12);
        Loc(f)->put_StorageEncoding("ISO-8859-1");
        std::u16string a = U("déjà"), b = U("vu");
        Append(f, &a);
        Append(f, nullptr);
        Append(f, &b);
        SCOPED_TRACE(type);
        // Nothing is written to the clone, so the texts, the NULL and the search result below come
        // from the source. The single-byte encoding has to carry over as well, or the accented
        // letters would be misread.
        smart_ptr<I_FieldEx> clone = CloneField(f, table.get());
        fields.push_back(clone);
        EXPECT_EQ(clone->get_Type(), type);
        EXPECT_EQ(clone->get_MaxLength(), 12u);
        clone->ReadValue(1);
        EXPECT_EQ(TextOf(clone.get()), a);
        clone->ReadValue(2);
        EXPECT_TRUE(clone->get_IsNull());
        smart_ptr<BitSet> hit = clone->FindValue(Probe(clone.get(), b), nullptr);
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit->Contains(3));
    }
}

TEST_F(StringFieldTest, APermanentIndexStyleIsStoredByItsID) {
    smart_ptr<TestSchema> schema(new TestSchema);
    ZString* f = NewString("s", kTypeString, kFieldIndexed, 10);
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(40);
    smart_ptr<I_IndexStyle> style = db->CreateIndexStyle(String("words"), false);
    f->put_IndexStyle(style);
    // Read before WriteProperties is called: setting the style stores its ID at once.
    long long id = schema->GetPropertyAsLong(40, kProp_IndexStyleID, nullptr);
    EXPECT_EQ(id, style->get_ID());
    f->WriteProperties();

    ZString* z = ReadBack(schema.get(), 40);
    // Compares pointers: the ID must lead back to the same style object in the database, not to an
    // equal copy.
    EXPECT_EQ(z->get_IndexStyle().get(), static_cast<I_Unknown*>(style.get()));

    // A temporary style is never named in the schema.
    f->put_IndexStyle(db->CreateIndexStyle(String("tmp"), true));
    EXPECT_EQ(schema->GetPropertyAsLong(40, kProp_IndexStyleID, nullptr), 0);
}

TEST_F(StringFieldTest, TemporaryStyleNameNamesTableAndField) {
    EXPECT_EQ(FldString_Imp::TemporaryStyleName(3, 5).toUtf8(), "_tmp_3_5");
}

// The record path stores an updated value only when it differs from the
// stored one: texts a collation takes as equal still differ in their units,
// and an update between them must be stored (it was dropped as unchanged).
TEST_F(StringFieldTest, AnUpdateToATextItsCollationTakesAsEqualIsAChange) {
    // The flag differs follows the units and not the collation. Soft hyphens and control
    // characters carry no weight in a collation, and secondary strength ignores case, so those
    // pairs compare as equal and still count as changes.
    struct Case {
        char const* what;
        std::u16string from, to;
        bool differs;
    } const cases[] = {
        {"precomposed to combining", u"\u00E0bc", u"a\u0300bc", true},
        {"a soft hyphen added", u"abc", u"ab\u00ADc", true},
        {"a control character added", u"abc", u"a\u0001bc", true},
        {"case, which the strength ignores", u"abc", u"ABC", true},
        {"the same units", u"\u00E0bc", u"\u00E0bc", false},
        {"another text", u"abc", u"abd", true},
    };
    // The second pass has no locale of its own, so the rule is also tested with the settings
    // inherited from the table.
    for (char const* locale : {"en_US", static_cast<char const*>(nullptr)}) {
        ZString* f = NewString(locale ? "s" : "u", kTypeVarChar, kFieldNullable, 20, locale);
        ASSERT_NE(f, nullptr);
        if (locale) Loc(f)->put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
        for (Case const& c : cases) {
            Append(f, &c.from);
            RecID r = table->get_RecordCount();
            // Loads the stored text before the new one is set, so that the check compares an
            // update of this record. Nothing is written: the test asks for the decision alone and
            // then clears the dirty flag before the next case.
            f->ReadValue(r);
            f->get_Value(kValueAccessUpdate)->put_String(c.to.data(), c.to.data() + c.to.size());
            EXPECT_EQ(f->CheckIfNewValueDiffer(), c.differs) << (locale ? locale : "no locale") << ": " << c.what;
            f->put_IsDirty(false);
        }
    }
}

}  // namespace
}  // namespace orx::test
