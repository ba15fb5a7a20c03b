// String and VarChar fields on random data: every search answers the same
// through the index as by a scan, and both agree with a model of the
// stored texts, for nullable and non-nullable fields, before and after
// updates and a reopen.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "fields/text/string_fixture.h"
#include "storage/fields/fld_storage.h"
#include "storage/files/i_logical_file.h"

namespace orx::test {
namespace {

struct SearchCase {
    std::uint32_t type;
    std::uint16_t flags;
};

std::string Name(testing::TestParamInfo<SearchCase> const& info) {
    std::string s = info.param.type == kTypeString ? "String" : info.param.type == kTypeText ? "Text" : "VarChar";
    if (info.param.flags & kFieldIndexed) s += "Indexed";
    if (info.param.flags & kFieldIndexByWords) s += "ByWords";
    if (info.param.flags & kFieldCompressed) s += "Compressed";
    if (info.param.flags & kFieldIndexHashed) s += "Hashed";
    if (info.param.flags & kFieldNullable) s += "Nullable";
    return s;
}

class StringSearches : public StringFieldTest, public testing::WithParamInterface<SearchCase> {
protected:
    using Model = std::vector<std::optional<std::u16string>>;

    // Besides letters, "é" and the units that make texts equal under the
    // collation without being the same: U+0301 after "e" is "é" at every
    // strength, and U+0001 is ignored below the identical one.
    static constexpr char16_t kAlphabet[] = u"abcABé \u0301\u0001e";
    static constexpr std::size_t kLetters = sizeof kAlphabet / sizeof kAlphabet[0] - 1;

    std::u16string RandomText(std::mt19937& rng, std::uint32_t maxLen) {
        std::u16string t;
        for (std::uint32_t k = 0, n = rng() % (maxLen + 1); k < n; ++k) t += kAlphabet[rng() % kLetters];
        return t;
    }
    static std::string Hex(std::u16string const& t) {
        std::string out;
        for (char16_t u : t) out += std::to_string(unsigned(u)) + " ";
        return out;
    }
    // Texts whose units alone say what the collation says of them.
    static bool Plain(std::u16string const& t) { return t.find_first_of(u"\u0301\u0001") == std::u16string::npos; }

    // Every search of the field, by index and by scan: both give the same
    // records, and on plain texts those of the model.
    void CheckAll(I_FieldEx* f, Model const& model, std::mt19937& rng) {
        auto check = [&](char const* what, std::u16string const& p, auto&& find, auto&& want) {
            smart_ptr<BitSet> byIndex = find(kSearchUseIndex), byScan = find(kSearchScan);
            for (RecID r = 1; r <= model.size(); ++r) {
                bool scanned = byScan && byScan->Contains(r);
                ASSERT_EQ(byIndex && byIndex->Contains(r), scanned)
                    << what << " index '" << Hex(p) << "' record " << r << " '"
                    << (model[r - 1] ? String(model[r - 1]->c_str()).toUtf8() : "NULL") << "'";
                if (model[r - 1] && !(Plain(*model[r - 1]) && Plain(p))) continue;
                bool expected = model[r - 1] && want(*model[r - 1]);
                ASSERT_EQ(scanned, expected) << what << " scan '" << String(p.c_str()).toUtf8() << "' record " << r;
            }
        };
        I_FldString* s = Str(f);
        for (int i = 0; i < 12; ++i) {
            std::u16string p = i == 0 ? std::u16string() : RandomText(rng, i < 6 ? 2 : 5);
            smart_ptr<I_Value> v = Probe(f, p);
            check("equal", p, [&](ESearch k) { return f->FindValue(v, nullptr, k); },
                  [&](std::u16string const& t) { return t == p; });
            check("starts", p, [&](ESearch k) { return s->FindStartsWith(v, nullptr, k); },
                  // The empty prefix finds the empty texts only.
                  [&](std::u16string const& t) { return p.empty() ? t.empty() : t.rfind(p, 0) == 0; });
            check("ends", p, [&](ESearch k) { return s->FindEndsWith(v, nullptr, k); },
                  [&](std::u16string const& t) {
                      return t.size() >= p.size() && t.compare(t.size() - p.size(), p.size(), p) == 0;
                  });
            check("contains", p, [&](ESearch k) { return s->FindContains(v, nullptr, k); },
                  [&](std::u16string const& t) { return t.find(p) != std::u16string::npos; });
        }
        // Within a selection: only the selected records answer.
        smart_ptr<BitSet> odd(new BitSet(static_cast<RecID>(model.size())));
        for (RecID r = 1; r <= model.size(); r += 2) odd->Include(r);
        std::u16string p = RandomText(rng, 1);
        smart_ptr<BitSet> all = s->FindStartsWith(Probe(f, p), nullptr, kSearchScan);
        for (ESearch k : {kSearchUseIndex, kSearchScan}) {
            smart_ptr<BitSet> hit = s->FindStartsWith(Probe(f, p), smart_ptr<BitSet>(new BitSet(*odd)), k);
            for (RecID r = 1; r <= model.size(); ++r)
                ASSERT_EQ(hit && hit->Contains(r), r % 2 == 1 && all && all->Contains(r)) << r;
        }
        for (ESearch k : {kSearchUseIndex, kSearchScan}) {
            smart_ptr<BitSet> nulls = f->FindNulls(nullptr, k);
            for (RecID r = 1; r <= model.size(); ++r) ASSERT_EQ(nulls && nulls->Contains(r), !model[r - 1]) << r;
        }
    }
};

TEST_P(StringSearches, IndexAndScanAgreeWithTheModel) {
    SearchCase const& c = GetParam();
    std::uint32_t maxLen = c.type == kTypeString ? 8 : 300;
    // Text: long ones cross segments of the text's chains.
    std::uint32_t longLen = c.type == kTypeText ? 1500 : 300;
    ZString* f = NewString("s", c.type, c.flags, maxLen);
    // Full strength: case and accents count, as in the model.
    Loc(f)->put_CollationAttribute(UCOL_STRENGTH, UCOL_IDENTICAL);
    bool nullable = (c.flags & kFieldNullable) != 0;
    std::mt19937 rng(c.type * 31 + c.flags);
    Model model;
    // The texts that one key of the index stands for.
    for (std::u16string t : {u"\u00E9", u"e\u0301", u"ab", u"a\u0001b"}) {
        model.emplace_back(t);
        Append(f, &t);
    }
    for (int i = 0; i < 400; ++i) {
        if (nullable && rng() % 8 == 0) {
            model.emplace_back();
            Append(f, nullptr);
        } else {
            // A few long texts for the VarChar field, past what an index keeps whole.
            std::u16string t = RandomText(rng, c.type != kTypeString && i % 50 == 0 ? longLen : 6);
            model.emplace_back(t);
            Append(f, &t);
        }
    }
    if ((c.flags & kFieldIndexed) != 0) {
        ASSERT_TRUE(f->get_Storage()->get_IndexFile(true));
    }
    CheckAll(f, model, rng);
    if ((c.flags & kFieldIndexHashed) != 0) {
        // A hash index keeps no order: text searches never ask it.
        std::uint64_t asked = f->get_Statistics().counters[Field_Statistics::kIndexSearches];
        Str(f)->FindStartsWith(Probe(f, u"a"), nullptr, kSearchUseIndex);
        Str(f)->FindContains(Probe(f, u"a"), nullptr, kSearchUseIndex);
        EXPECT_EQ(f->get_Statistics().counters[Field_Statistics::kIndexSearches], asked);
    }

    // Updates go through the index as a table makes them.
    for (int i = 0; i < 60; ++i) {
        RecID r = 1 + rng() % model.size();
        table->record->current = r;
        f->ReadValue(r);
        if (f->get_Indexed()) f->DeleteFromIndex(r, false);
        std::u16string t = RandomText(rng, 6);
        f->get_Value(kValueAccessUpdate)->put_String(t.data(), t.data() + t.size());
        f->WriteValue(r);
        if (f->get_Indexed()) f->AddToIndex(r);
        f->put_IsDirty(false);
        model[r - 1] = t;
    }
    CheckAll(f, model, rng);

    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    fs->Close();
    fs->Open();
    for (RecID r = 1; r <= model.size(); ++r) {
        f->ReadValue(r);
        ASSERT_EQ(f->get_IsNull(), !model[r - 1]) << r;
        if (model[r - 1]) {
            ASSERT_EQ(TextOf(f), *model[r - 1]) << r;
        }
    }
    CheckAll(f, model, rng);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StringSearches,
                         testing::Values(SearchCase{kTypeString, 0}, SearchCase{kTypeString, kFieldNullable},
                                         SearchCase{kTypeString, kFieldIndexed},
                                         SearchCase{kTypeString, kFieldIndexed | kFieldNullable},
                                         SearchCase{kTypeVarChar, 0}, SearchCase{kTypeVarChar, kFieldNullable},
                                         SearchCase{kTypeVarChar, kFieldIndexed},
                                         SearchCase{kTypeVarChar, kFieldIndexed | kFieldNullable},
                                         SearchCase{kTypeString, kFieldIndexed | kFieldIndexHashed},
                                         SearchCase{kTypeVarChar, kFieldIndexed | kFieldIndexHashed | kFieldNullable},
                                         SearchCase{kTypeText, 0}, SearchCase{kTypeText, kFieldIndexed},
                                         SearchCase{kTypeText, kFieldIndexed | kFieldCompressed}),
                         Name);

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// A hash index written before hashes followed the collation (its header's
// reserved fields are zero) would miss texts equal to a search text: at
// open the field drops it, and the next use builds it again.
TEST_F(StringFieldTest, AHashIndexOfAnOlderHashingIsBuiltAgainAtOpen) {
    ZString* f = NewString("h", kTypeVarChar, kFieldIndexed | kFieldIndexHashed, 40);
    ASSERT_TRUE(f);
    for (std::u16string t : {u"\u00E9", u"e\u0301", u"x"}) Append(f, &t);
    smart_ptr<I_Index> index = f->get_Storage()->get_IndexFile(true);
    ASSERT_TRUE(index && index->get_IsHashed());
    ASSERT_TRUE(index->get_IsGood());
    index->Flush();
    auto* lf = static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID));
    ASSERT_TRUE(lf);
    lf->Write_ullong(20, 0);
    lf->Write_ulong(28, 0);
    index = nullptr;
    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    fs->Close();
    fs->Open();
    index = f->get_Storage()->get_IndexFile(true);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->get_IsGood());
    smart_ptr<BitSet> found = f->FindValue(Probe(f, u"\u00E9"), nullptr, kSearchUseIndex);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_Count(), 2u);
}

}  // namespace
}  // namespace orx::test
