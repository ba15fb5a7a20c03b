// String and VarChar fields on random data: every search answers the same
// through the index as by a scan, and both agree with a model of the
// stored texts, for nullable and non-nullable fields, before and after
// updates and a reopen.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "fields/string_fixture.h"
#include "storage/fld_storage.h"

namespace orx::test {
namespace {

// Each case fills one field with random texts and keeps the same texts in a vector, the model,
// where record r is at r - 1 and NULL is an empty optional. CheckAll then runs random probes
// through the field, once by index and once by scan, and compares each record with a plain string
// test on the model. It runs three times: after the fill, after the updates and after the reopen.
// A change to the field must therefore be made in the model too. One generator supplies texts,
// probes and updates, so adding a draw anywhere changes all the data after it.
struct SearchCase {
    std::uint32_t type;
    std::uint16_t flags;
};

// Gtest needs a distinct name for each case, so each flag that tells cases apart has to add its
// own word, as in "VarCharIndexedHashedNullable".
std::string Name(testing::TestParamInfo<SearchCase> const& info) {
    std::string s = info.param.type == kTypeString ? "String" : "VarChar";
    if (info.param.flags & kFieldIndexed) s += "Indexed";
    if (info.param.flags & kFieldIndexHashed) s += "Hashed";
    if (info.param.flags & kFieldNullable) s += "Nullable";
    return s;
}

class StringSearches : public StringFieldTest, public testing::WithParamInterface<SearchCase> {
protected:
    using Model = std::vector<std::optional<std::u16string>>;

    std::u16string RandomText(std::mt19937& rng, std::uint32_t maxLen) {
        static char16_t const alphabet[] = u"abcABé ";
        std::u16string t;
        // The length is 0 to maxLen. The alphabet has seven characters, and % 7 keeps the
        // terminating zero out of the texts. So few characters make short probes hit often.
        for (std::uint32_t k = 0, n = rng() % (maxLen + 1); k < n; ++k) t += alphabet[rng() % 7];
        return t;
    }

    // Every search of the field against the model, by index and by scan.
    void CheckAll(I_FieldEx* f, Model const& model, std::mt19937& rng) {
        // find runs the search for the route it is given, and want tells whether a stored text
        // should match. A missing result counts as empty.
        auto check = [&](char const* what, std::u16string const& p, auto&& find, auto&& want) {
            smart_ptr<BitSet> byIndex = find(kSearchUseIndex), byScan = find(kSearchScan);
            for (RecID r = 1; r <= model.size(); ++r) {
                // want is called only for a stored text, so a NULL record is expected in no
                // result, not even for an empty probe.
                bool expected = model[r - 1] && want(*model[r - 1]);
                ASSERT_EQ(byScan && byScan->Contains(r), expected) << what << " scan '" << String(p.c_str()).toUtf8()
                                                                   << "' record " << r;
                ASSERT_EQ(byIndex && byIndex->Contains(r), expected) << what << " index '"
                                                                     << String(p.c_str()).toUtf8() << "' record " << r << " '"
                                                                     << (model[r - 1] ? String(model[r - 1]->c_str()).toUtf8() : "NULL") << "'";
            }
        };
        I_FldString* s = Str(f);
        for (int i = 0; i < 12; ++i) {
            // The first probe is empty: it equals only empty texts, but every text that is not
            // NULL starts with, ends with and contains it. Probes 1 to 5 have at most two
            // characters, to hit often, and the later ones up to five.
            std::u16string p = i == 0 ? std::u16string() : RandomText(rng, i < 6 ? 2 : 5);
            smart_ptr<I_Value> v = Probe(f, p);
            check("equal", p, [&](ESearch k) { return f->FindValue(v, nullptr, k); },
                  [&](std::u16string const& t) { return t == p; });
            check("starts", p, [&](ESearch k) { return s->FindStartsWith(v, nullptr, k); },
                  [&](std::u16string const& t) { return t.rfind(p, 0) == 0; });
            check("ends", p, [&](ESearch k) { return s->FindEndsWith(v, nullptr, k); },
                  [&](std::u16string const& t) {
                      // The size is tested first because the subtraction would wrap around for a
                      // probe longer than the text, and compare would then throw.
                      return t.size() >= p.size() && t.compare(t.size() - p.size(), p.size(), p) == 0;
                  });
            check("contains", p, [&](ESearch k) { return s->FindContains(v, nullptr, k); },
                  [&](std::u16string const& t) { return t.find(p) != std::u16string::npos; });
        }
        // Within a selection: only the selected records answer.
        smart_ptr<BitSet> odd(new BitSet(static_cast<RecID>(model.size())));
        for (RecID r = 1; r <= model.size(); r += 2) odd->Include(r);
        std::u16string p = RandomText(rng, 1);
        for (ESearch k : {kSearchUseIndex, kSearchScan}) {
            // Each search gets its own copy of the selection, so what one route does to it cannot
            // affect the other or the expected result.
            smart_ptr<BitSet> hit = s->FindStartsWith(Probe(f, p), smart_ptr<BitSet>(new BitSet(*odd)), k);
            for (RecID r = 1; r <= model.size(); ++r)
                ASSERT_EQ(hit && hit->Contains(r), r % 2 == 1 && model[r - 1] && model[r - 1]->rfind(p, 0) == 0) << r;
        }
        for (ESearch k : {kSearchUseIndex, kSearchScan}) {
            // The result must be exactly the empty optionals. For a field that is not nullable
            // that is no record at all.
            smart_ptr<BitSet> nulls = f->FindNulls(nullptr, k);
            for (RecID r = 1; r <= model.size(); ++r) ASSERT_EQ(nulls && nulls->Contains(r), !model[r - 1]) << r;
        }
    }
};

TEST_P(StringSearches, IndexAndScanAgreeWithTheModel) {
    SearchCase const& c = GetParam();
    // A String field is limited to 8 characters, enough for the texts of up to 6 that it is given.
    std::uint32_t maxLen = c.type == kTypeString ? 8 : 300;
    ZString* f = NewString("s", c.type, c.flags, maxLen);
    // Full strength: case and accents count, as in the model.
    Loc(f)->put_CollationAttribute(UCOL_STRENGTH, UCOL_IDENTICAL);
    bool nullable = (c.flags & kFieldNullable) != 0;
    std::mt19937 rng(c.type * 31 + c.flags);
    Model model;
    for (int i = 0; i < 400; ++i) {
        // The draw for NULL is made for nullable fields only, and about one record in eight
        // becomes NULL.
        if (nullable && rng() % 8 == 0) {
            // An empty optional is not the same as an empty text, which RandomText can also
            // return. The two must stay apart in the field as well.
            model.emplace_back();
            Append(f, nullptr);
        } else {
            // A few long texts for the VarChar field, past what an index keeps whole.
            std::u16string t = RandomText(rng, c.type == kTypeVarChar && i % 50 == 0 ? 300 : 6);
            model.emplace_back(t);
            Append(f, &t);
        }
    }
    if ((c.flags & kFieldIndexed) != 0) {
        // Without this check an index that was not made could go unnoticed, as the searches might
        // still give the right records.
        ASSERT_TRUE(f->get_Storage()->get_IndexFile(true));
    }
    CheckAll(f, model, rng);
    if ((c.flags & kFieldIndexHashed) != 0) {
        // A hash index keeps no order: text searches never ask it.
        std::uint64_t asked = f->get_Statistics().counters[Field_Statistics::kIndexSearches];
        // The results are dropped because CheckAll has already compared them. Here only the
        // counter matters, and it must not move.
        Str(f)->FindStartsWith(Probe(f, u"a"), nullptr, kSearchUseIndex);
        Str(f)->FindContains(Probe(f, u"a"), nullptr, kSearchUseIndex);
        EXPECT_EQ(f->get_Statistics().counters[Field_Statistics::kIndexSearches], asked);
    }

    // Updates go through the index as a table makes them.
    for (int i = 0; i < 60; ++i) {
        RecID r = 1 + rng() % model.size();
        table->record->current = r;
        // The old text is read first so that the field holds it while its index entry is removed.
        // The new text is set only after that, then written and added to the index.
        f->ReadValue(r);
        if (f->get_Indexed()) f->DeleteFromIndex(r, false);
        std::u16string t = RandomText(rng, 6);
        // The text is passed by its two ends. An empty one must be stored as an empty text, not as
        // NULL, since the model then holds a text for this record.
        f->get_Value(kValueAccessUpdate)->put_String(t.data(), t.data() + t.size());
        f->WriteValue(r);
        if (f->get_Indexed()) f->AddToIndex(r);
        f->put_IsDirty(false);
        // A NULL record may gain a text here, but no update makes one NULL. The same record can be
        // drawn more than once, and the last text counts.
        model[r - 1] = t;
    }
    CheckAll(f, model, rng);

    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    fs->Close();
    fs->Open();
    // Each record is read directly before the searches run again, so a text that did not survive
    // the reopen shows up here and not as a failed search.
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
                                         SearchCase{kTypeVarChar, kFieldIndexed | kFieldIndexHashed | kFieldNullable}),
                         Name);

}  // namespace
}  // namespace orx::test
