// VarChar fields: texts of up to 2044 characters as items of a VarChar file
// in their storage encoding, NULLs apart, the maximum-length rules, record
// deletion and undo, diagnosis, and the upgrade of format-20 VarChar pages
// with every count and boundary checked.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "fields/text/string_fixture.h"
#include "fields/text/varchar_20_pages.h"
#include "fields/text/varchar_field.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/fld_storage_varchar.h"
#include "storage/varchar/varchar_file.h"
#include "zshared/streams/file_ram.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

// Turns UTF-8 into UTF-16 units, the form the fields' values take.
std::u16string U(char const* s) {
    String t = String::fromUtf8(s);
    return std::u16string(t.c_str(), static_cast<std::size_t>(t.length()));
}

// The casts are unchecked, so this may be called only for a field whose storage is a
// VarCharStorage.
VarCharFile* FileOf(I_FieldEx* f) {
    return static_cast<VarCharStorage*>(f->get_Storage().get())->get_VarCharFile();
}

// The bytes of a record's item as stored, before any decoding, which shows the encoding and the
// true length. The buffer of 5000 bytes is larger than the longest item, 2044 units * 2 = 4088
// bytes, and is then cut to the count read.
std::string Item(I_FieldEx* f, RecID r) {
    std::string bytes(5000, '\0');
    bytes.resize(FileOf(f)->ReadRecord(r, bytes.data(), 5000));
    return bytes;
}

using VarCharField = StringFieldTest;

TEST_F(VarCharField, KeepsLongTextsInTheirEncodingAcrossReopen) {
    struct Case {
        char const* encoding;
        bool nullable;
    } cases[] = {{nullptr, false}, {nullptr, true}, {"ISO-8859-1", false}, {"ISO-8859-1", true}};
    std::uint32_t id = 20;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.encoding ? c.encoding : "UTF-16") << (c.nullable ? " nullable" : ""));
        // Each case gets a table with a number of its own, from 20 up. This drops the field of the
        // case before, so `f` must be made anew after it.
        NewTable(id++);
        ZString* f = NewString("v", kTypeVarChar, c.nullable ? kFieldNullable : 0);
        if (c.encoding) Loc(f)->put_StorageEncoding(c.encoding);
        ASSERT_EQ(f->get_MaxLength(), 2044u);
        ASSERT_EQ(f->get_Type(), kTypeVarChar);
        EXPECT_EQ(f->get_TypeString("en_US").toUtf8(), "VarChar");
        std::mt19937 rng(5);
        std::vector<std::optional<std::u16string>> model;
        for (int i = 0; i < 120; ++i) {
            // The NULLs are records 5, 14, 23 and so on, which leaves records 1 to 3 with texts
            // for the checks below.
            if (c.nullable && i % 9 == 4) {
                model.emplace_back();
                Append(f, nullptr);
                continue;
            }
            // Record 1 has the greatest length, record 2 is empty, and the others have 0 to 699
            // characters.
            std::uint32_t n = i == 0 ? 2044 : i == 1 ? 0 : rng() % 700;
            std::u16string t(n, u'x');
            for (auto& ch : t) ch = u"aé z"[rng() % 4];
            model.emplace_back(t);
            Append(f, &t);
        }
        EXPECT_EQ(Item(f, 2).size(), 0u);
        // The 2044 characters take one byte each in ISO-8859-1, "é" included, and two each in
        // UTF-16.
        EXPECT_EQ(Item(f, 1).size(), c.encoding ? 2044u : 4088u);
        // A longer text keeps the first 2044 characters.
        // A text past the length is refused, the buffer keeping what it
        // held; one longer only by spaces is cut to the length.
        std::u16string const tooLong(2100, u'q');
        EXPECT_EQ(test::ErrorOf([&] {
                      f->get_Value(kValueAccessUpdate)->put_String(tooLong.data(), tooLong.data() + tooLong.size());
                  }),
                  0x22001u);
        // Also 2100 characters, but the 56 past the limit are spaces, so it is cut to 2044 instead
        // of being refused.
        std::u16string const spaced = std::u16string(2044, u'q') + std::u16string(56, u' ');
        f->get_Value(kValueAccessUpdate)->put_String(spaced.data(), spaced.data() + spaced.size());
        f->WriteValue(3);
        model[2] = spaced.substr(0, 2044);
        auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
        fs->Close();
        fs->Open();
        auto const* cells = dynamic_cast<ZVarChar const*>(f);
        ASSERT_TRUE(cells);
        for (RecID r = 1; r <= model.size(); ++r) {
            f->ReadValue(r);
            ASSERT_EQ(f->get_IsNull(), !model[r - 1]) << r;
            if (model[r - 1]) {
                ASSERT_EQ(TextOf(f), *model[r - 1]) << r;
            }
            // The text read in place is the one the value gets.
            std::u16string const* peeked = nullptr;
            // The call returns true for a NULL as well and tells it by a null pointer, so the
            // result and the pointer have to be checked separately.
            ASSERT_TRUE(cells->PeekText(r, peeked)) << r;
            ASSERT_EQ(peeked == nullptr, !model[r - 1]) << r;
            if (peeked) {
                ASSERT_EQ(*peeked, *model[r - 1]) << r;
            }
        }
        std::u16string const* none = nullptr;
        // Record 0 is no record of the table, yet it answers with an empty text and not with the
        // null pointer of a NULL.
        ASSERT_TRUE(cells->PeekText(0, none));
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty());
    }
}

TEST_F(VarCharField, MaximumLengthIsCappedAndChecked) {
    // A length that is too large at creation is lowered to 2044 without an error, while the later
    // put_MaxLength with 2045 throws.
    EXPECT_EQ(NewString("a", kTypeVarChar, 0, 5000)->get_MaxLength(), 2044u);
    ZString* f = NewString("b", kTypeVarChar, 0, 10);
    EXPECT_EQ(f->get_MaxLength(), 10u);
    std::u16string t = U("0123456789");
    Append(f, &t);
    try {
        f->put_MaxLength(2045);
        FAIL() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80511u);
    }
    // The refused change must leave the old limit in force.
    EXPECT_EQ(f->get_MaxLength(), 10u);
    EXPECT_TRUE(f->put_MaxLength(10));
    // Shortening also cuts what is stored: "0123456789" becomes "0123", an item of 4 * 2 = 8
    // bytes.
    EXPECT_TRUE(f->put_MaxLength(4));
    f->ReadValue(1);
    EXPECT_EQ(TextOf(f), U("0123"));
    EXPECT_EQ(Item(f, 1).size(), 8u);
}

TEST_F(VarCharField, DeleteAndUndoInsertLeaveNoText) {
    ZString* f = NewString("v", kTypeVarChar, kFieldNullable, 50);
    std::u16string a = U("first"), b = U("second"), c = U("third");
    Append(f, &a);
    Append(f, &b);
    Append(f, &c);
    // The field empties the item but keeps its place, so record 3 still finds its own text.
    f->OnDeleteRecord(2);
    EXPECT_EQ(Item(f, 2).size(), 0u);
    f->ReadValue(2);
    EXPECT_FALSE(f->get_IsNull());  // the null bit is the table's business
    EXPECT_TRUE(TextOf(f).empty());

    // Undoing the insert of the last record shortens the file...
    table->storage->physical = 2;
    f->UndoInsert(3);
    EXPECT_EQ(FileOf(f)->get_RecordCount(), 2u);
    // ... and of a reused record writes an empty item there.
    f->UndoInsert(1);
    EXPECT_EQ(Item(f, 1).size(), 0u);
    EXPECT_EQ(f->get_ValueMode(), kValueAccessNew);
}

TEST_F(VarCharField, IndexKeysOfLongTextsDoNotMatchTheirHeads) {
    ZString* f = NewString("v", kTypeVarChar, kFieldIndexed);
    // The 200 letters begin with the same 127, so index keys cut to a head of that length would be
    // equal for both records. The search has to tell them apart by more than such a key, and must
    // find record 2 alone.
    std::u16string head(127, u'a'), longer(200, u'a');
    Append(f, &longer);
    Append(f, &head);
    for (ESearch kind : {kSearchUseIndex, kSearchScan}) {
        smart_ptr<BitSet> hit = f->FindValue(Probe(f, head), nullptr, kind);
        ASSERT_TRUE(hit) << kind;
        EXPECT_EQ(hit->get_Count(), 1u) << kind;
        EXPECT_TRUE(hit->Contains(2)) << kind;
    }
}

TEST_F(VarCharField, ACalculatedFieldStoresNothingAndReadsItsMethod) {
    for (std::uint32_t type : {kTypeString, kTypeVarChar}) {
        // The type's number serves as the table's number, which differs between the two rounds.
        NewTable(type);
        smart_ptr<I_PropertyContainer> props(new PropertyContainer);
        // The field's value is the record's own number, so record 2 reads as "2" without anything
        // having been written.
        props->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("RecID"))));
        I_FieldEx* f = NewField("m", type, 0, props);
        ASSERT_TRUE(f->get_IsMethod());
        for (int i = 0; i < 3; ++i) table->AddRecord();
        // The write reports the size of the value as a stored field would, although the field has
        // no file, as the check below shows.
        EXPECT_EQ(f->WriteValue(2), f->get_Value()->get_StorageSize());
        f->ReadValue(2);
        EXPECT_EQ(TextOf(f), U("2")) << type;
        EXPECT_EQ(f->get_Storage()->get_File(), nullptr) << type;
        // Nothing stored to read in place: the value's read computes it.
        if (auto const* cells = dynamic_cast<ZVarChar const*>(f)) {
            std::u16string const* text = nullptr;
            // False means that the text cannot be read in place. That differs from true with a
            // null pointer, which stands for NULL.
            EXPECT_FALSE(cells->PeekText(2, text));
        }
        // With no stored texts to compare, the search has to work out the value for the records.
        // Of the three, "3" fits the third alone.
        smart_ptr<BitSet> hit = f->FindValue(Probe(f, U("3")), nullptr);
        ASSERT_TRUE(hit) << type;
        EXPECT_TRUE(hit->Contains(3));
        EXPECT_EQ(hit->get_Count(), 1u);
    }
}

TEST_F(VarCharField, DiagnoseReportsASoundFile) {
    ZString* f = NewString("v", kTypeVarChar, kFieldIndexed);
    for (int i = 0; i < 50; ++i) {
        // Lengths run 0, 7, 14 and so on up to 343, so the file has an empty item as well as long
        // ones.
        std::u16string t(static_cast<std::size_t>(i * 7), u'k');
        Append(f, &t);
    }
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_Normal));
}

// ---- format-20 pages ----------------------------------------------------------

// A format-20 file: the page list at 4096, pages of 8192 bytes at 8192p - 4096.
class OldFile {
public:
    explicit OldFile(bool swap) : mSwap(swap) {}
    // Texts fill the page from the front, and the table grows down from its end: the count at
    // 8190, then the boundaries at 8188, 8186 and so on. For "ab", "" and "cde" the count is 3 and
    // the boundaries are 0, 2, 2, 5. There is one boundary more than there are items, since item j
    // runs from boundary j to boundary j + 1.
    void AddPage(std::uint32_t p, std::vector<std::string> const& items) {
        std::vector<char> page(8192, 0);
        std::uint16_t at = 0;
        Put16(page, 8190, static_cast<std::uint16_t>(items.size()));
        for (std::size_t j = 0; j < items.size(); ++j) {
            Put16(page, 8188 - 2 * j, at);
            std::memcpy(page.data() + at, items[j].data(), items[j].size());
            at = static_cast<std::uint16_t>(at + items[j].size());
        }
        // The closing boundary gives the last item its end. On a page without items it is the sole
        // boundary, 0.
        Put16(page, 8188 - 2 * items.size(), at);
        mPages.push_back({p, page});
    }
    // Takes the position in the order of the AddPage calls, not the page number. Changes have to
    // be made before Build, which copies the pages into the file.
    std::vector<char>& Page(std::size_t i) { return mPages[i].second; }
    void Put16(std::vector<char>& page, std::size_t at, std::uint16_t v) {
        if (mSwap) v = static_cast<std::uint16_t>(__builtin_bswap16(v));
        std::memcpy(page.data() + at, &v, 2);
    }
    // Without a list, the pages are listed in the order they were added. A list given by the
    // caller is written as it stands, so it can name pages that do not exist or name one twice.
    smart_ptr<I_File> Build(std::vector<std::uint32_t> list = {}) {
        smart_ptr<I_File> f(new File_RAM);
        f->Create();
        if (list.empty())
            for (auto& pg : mPages) list.push_back(pg.first);
        // A zero ends the page list, so 0 cannot be the number of a page.
        list.push_back(0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::uint32_t v = mSwap ? __builtin_bswap32(list[i]) : list[i];
            f->Write(reinterpret_cast<char const*>(&v), 4096 + 4 * i, 4);
        }
        // Page 2 starts at 2 * 8192 - 4096 = 12288. Page 1 would start at 4096, where the page
        // list lies, so usable pages begin with 2.
        for (auto& pg : mPages) f->Write(pg.second.data(), std::uint64_t(8192) * pg.first - 4096, 8192);
        return f;
    }

private:
    bool mSwap;
    std::vector<std::pair<std::uint32_t, std::vector<char>>> mPages;
};

std::vector<std::string> ReadAll(I_File& f, bool swap) {
    std::vector<std::string> items;
    // The limit of 4088 bytes is the longest VarChar text, 2044 characters of two bytes. The
    // callback copies each item into a string of its own.
    ReadVarChar20Items(f, swap, 4088, String("v"),
                       [&](char const* b, std::uint32_t n) { items.emplace_back(b, n); });
    return items;
}

TEST(VarChar20Pages, ReadsItemsInPageListOrderInEitherByteOrder) {
    for (bool swap : {false, true}) {
        OldFile old(swap);
        // The empty string is an item and must come back as one. Page 2, by contrast, has no items
        // and adds nothing, so four items are expected in all.
        old.AddPage(3, {"ab", "", "cde"});
        old.AddPage(2, {});
        old.AddPage(4, {"f"});
        smart_ptr<I_File> f = old.Build({3, 2, 4});
        EXPECT_EQ(ReadAll(*f, swap), (std::vector<std::string>{"ab", "", "cde", "f"})) << swap;
    }
}

TEST(VarChar20Pages, DamagedPagesGiveACodedError) {
    struct Case {
        char const* what;
        // Sound, the page has the count 2 and the boundaries 0, 2, 4 at 8188, 8186 and 8184. A
        // count of 5000 would need 10002 bytes for its boundaries, more than the page has. The
        // second case makes the boundaries 0, 1, 0, and the third ends the last item at 8186,
        // inside the table. Page 90 would start at 733184, while the file ends at 20480.
        std::function<smart_ptr<I_File>(OldFile&)> damage;
    } cases[] = {
        {"count runs past the page", [](OldFile& o) { o.Put16(o.Page(0), 8190, 5000); return o.Build(); }},
        {"boundaries go down", [](OldFile& o) { o.Put16(o.Page(0), 8186, 1); o.Put16(o.Page(0), 8184, 0); return o.Build(); }},
        {"boundary into the table", [](OldFile& o) { o.Put16(o.Page(0), 8184, 8186); return o.Build(); }},
        {"page out of the file", [](OldFile& o) { return o.Build({2, 90}); }},
        {"page listed twice", [](OldFile& o) { return o.Build({2, 2}); }},
        {"the list's own page", [](OldFile& o) { return o.Build({1}); }},
    };
    for (Case const& c : cases) {
        OldFile old(false);
        old.AddPage(2, {"ab", "cd"});
        smart_ptr<I_File> f = c.damage(old);
        try {
            ReadAll(*f, false);
            // Records the failure and goes on, so one case without an error does not hide the
            // others.
            ADD_FAILURE() << c.what << ": no error";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x80514u) << c.what;
        }
    }
    // An item longer than the field can hold is damage too.
    OldFile old(false);
    old.AddPage(2, {std::string(100, 'x')});
    smart_ptr<I_File> f = old.Build();
    // The item has 100 bytes and the limit is 99, so it is too long by a single byte.
    EXPECT_THROW(ReadVarChar20Items(*f, false, 99, String("v"), [](char const*, std::uint32_t) {}), xException);
}

TEST_F(VarCharField, UpgradeFromFormat20KeepsEveryRecord) {
    ZString* f = NewString("v", kTypeVarChar, 0, 100);
    auto* fv = dynamic_cast<ZVarChar*>(static_cast<I_FieldEx*>(f));
    ASSERT_TRUE(fv);
    // The field's file holds the old layout: UTF-16 items on two pages.
    auto item = [](char const* s) {
        std::u16string t = U(s);
        // The length is given in bytes, two for each unit. The units keep the machine's byte
        // order, which fits the file built without swapping.
        return std::string(reinterpret_cast<char const*>(t.data()), 2 * t.size());
    };
    OldFile old(false);
    old.AddPage(2, {item("alpha"), item(""), item("gamma")});
    old.AddPage(3, {item("delta")});
    smart_ptr<I_File> raw = old.Build();
    // The file beneath the field's own VarChar file. Writing there from offset 0 puts the old
    // layout in place without going through the field.
    smart_ptr<I_File> target = f->get_Storage()->get_File()->get_FileStorage();
    std::vector<char> bytes(raw->get_Length());
    raw->Read(bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()));
    target->Write(bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()));
    // One record for each old item, three on the first page and one on the second. They are added
    // to the table alone, as the field's texts are already in the old file.
    for (int i = 0; i < 4; ++i) table->AddRecord();

    fv->Convert_20_23();
    std::vector<char const*> want = {"alpha", "", "gamma", "delta"};
    for (RecID r = 1; r <= want.size(); ++r) {
        // Item n becomes record n, counted on across the pages: "delta", the first item of page 3,
        // is record 4. The empty item keeps its number too, or the texts after it would move to
        // the wrong records.
        f->ReadValue(r);
        EXPECT_EQ(TextOf(f), U(want[r - 1])) << r;
    }
    // The new file takes new records as any other.
    std::u16string t = U("epsilon");
    // Becomes record 5, right after the converted ones.
    Append(f, &t);
    f->ReadValue(5);
    EXPECT_EQ(TextOf(f), t);
}

}  // namespace
}  // namespace orx::test
