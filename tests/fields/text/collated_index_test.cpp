// An indexed VarChar field under an en_US collation beside SQLite with the
// field's own ICU collator as the column's collation: equality finds the
// same rows, the index counts the same distinct values, prefix searches by
// index and by scan agree; before and after updates and a reopen. Texts
// mix case, accents, canonical equivalents (precomposed and combining) and
// an ignorable unit, and some are as long as an index key keeps whole, or
// longer. Also: a unique index refuses a text its collation takes as equal
// to a stored one, and an index of the earlier key form is made again.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <random>
#include <set>

#include "fields/text/string_fixture.h"
#include "indexes/kinds/index_string.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/fld_storage.h"
#include "storage/files/i_logical_file.h"
#include "zshared/strings/i_collator.h"

namespace orx::test {
namespace {

int Collate(void* coll, int na, void const* a, int nb, void const* b) {
    return ucol_strcoll(static_cast<UCollator const*>(coll), static_cast<UChar const*>(a), na / 2,
                        static_cast<UChar const*>(b), nb / 2);
}

class CollatedIndex : public StringFieldTest {
protected:
    void TearDown() override {
        if (lite) sqlite3_close(lite);
        StringFieldTest::TearDown();
    }

    ZString* NewField(std::uint16_t flags) {
        ZString* f = NewString("s", kTypeVarChar, flags, 200, "en_US");
        if (!f) return nullptr;
        I_Collator* c = Loc(f)->get_Collator();
        if (!c || !c->get_Imp()) return nullptr;
        sqlite3_open(":memory:", &lite);
        sqlite3_create_collation(lite, "ICU", SQLITE_UTF16, const_cast<UCollator*>(c->get_Imp()), &Collate);
        sqlite3_exec(lite, "CREATE TABLE t(v TEXT COLLATE ICU); CREATE INDEX ti ON t(v);", nullptr, nullptr, nullptr);
        return f;
    }

    // Case, accents, "é" both ways, and U+0001, which the collation ignores.
    static constexpr char16_t kAlphabet[] = u"aAeE\u00E9\u00C9\u0301\u0001b";
    std::u16string RandomText(std::mt19937& rng) {
        std::u16string t;
        // Some texts reach or pass the units a key keeps whole.
        std::uint32_t base = rng() % 10 == 0 ? Value_string::kIndexKeyMaxUnits - 2 + rng() % 4 : 0;
        t.assign(base, u'a');
        for (std::uint32_t k = 0, n = rng() % 5; k < n; ++k) t += kAlphabet[rng() % (std::size(kAlphabet) - 1)];
        return t;
    }

    void Write(ZString* f, RecID r, std::u16string const& t, bool fresh) {
        if (fresh) {
            Append(f, &t);
        } else {
            table->record->current = r;
            f->ReadValue(r);
            f->DeleteFromIndex(r, false);
            f->get_Value(kValueAccessUpdate)->put_String(t.data(), t.data() + t.size());
            f->WriteValue(r);
            f->AddToIndex(r);
            f->put_IsDirty(false);
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(lite, "INSERT OR REPLACE INTO t(rowid, v) VALUES(?, ?)", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, r);
        sqlite3_bind_text16(st, 2, t.data(), static_cast<int>(2 * t.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }

    std::set<RecID> Rows(char const* sql, std::u16string const* p = nullptr) {
        std::set<RecID> rows;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(lite, sql, -1, &st, nullptr);
        if (p) sqlite3_bind_text16(st, 1, p->data(), static_cast<int>(2 * p->size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) rows.insert(static_cast<RecID>(sqlite3_column_int64(st, 0)));
        sqlite3_finalize(st);
        return rows;
    }
    std::uint32_t Count(char const* sql) {
        std::set<RecID> one = Rows(sql);
        return one.empty() ? 0 : static_cast<std::uint32_t>(*one.begin());
    }
    static std::set<RecID> Members(smart_ptr<BitSet> const& s, RecID n) {
        std::set<RecID> out;
        for (RecID r = 1; s && r <= n; ++r)
            if (s->Contains(r)) out.insert(r);
        return out;
    }
    static std::string Hex(std::u16string const& t) {
        std::string out;
        for (char16_t u : t) out += std::to_string(unsigned(u)) + " ";
        return out;
    }

    void CheckAll(ZString* f, std::vector<std::u16string> const& texts, std::mt19937& rng) {
        RecID n = static_cast<RecID>(texts.size());
        smart_ptr<I_Index> index = f->get_Storage()->get_IndexFile(true);
        ASSERT_TRUE(index);
        EXPECT_TRUE(index->Diagnose(nullptr, 3));
        auto* text = dynamic_cast<Index_String*>(index.get());
        ASSERT_TRUE(text && text->get_HasExactKeys());
        // Texts that share the units a key keeps are one value of the index.
        EXPECT_EQ(index->get_DistinctValuesCount(),
                  Count("SELECT count(DISTINCT substr(v, 1, 127) COLLATE ICU) FROM t"));
        for (int i = 0; i < 40; ++i) {
            std::u16string p = i % 2 ? texts[rng() % n] : RandomText(rng);
            smart_ptr<I_Value> v = Probe(f, p);
            std::set<RecID> want = Rows("SELECT rowid FROM t WHERE v = ?", &p);
            ASSERT_EQ(Members(f->FindValue(v, nullptr, kSearchUseIndex), n), want) << "equal '" << Hex(p) << "'";
            ASSERT_EQ(Members(f->FindValue(v, nullptr, kSearchScan), n), want) << "scan '" << Hex(p) << "'";
            // A cut key holds every text that starts with its units.
            if (p.size() < Value_string::kIndexKeyMaxUnits) {
                std::uint32_t count = 0;
                ASSERT_EQ(index->ValueExists(*v, &count), !want.empty()) << Hex(p);
                ASSERT_EQ(count, want.size()) << Hex(p);
                ASSERT_EQ(index->ValueExists(*v, nullptr), !want.empty()) << Hex(p);
            }
            std::u16string prefix = p.substr(0, 1 + rng() % 3);
            smart_ptr<I_Value> pv = Probe(f, prefix);
            ASSERT_EQ(Members(Str(f)->FindStartsWith(pv, nullptr, kSearchUseIndex), n),
                      Members(Str(f)->FindStartsWith(pv, nullptr, kSearchScan), n))
                << "prefix '" << Hex(prefix) << "'";
        }
    }

    sqlite3* lite = nullptr;
};

TEST_F(CollatedIndex, SearchesAgreeWithSQLiteAcrossUpdatesAndAReopen) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        if (seed > 1) {
            sqlite3_close(lite);
            lite = nullptr;
            NewTable(7 + seed);
        }
        std::mt19937 rng(seed);
        ZString* f = NewField(kFieldIndexed);
        ASSERT_TRUE(f);
        std::vector<std::u16string> texts;
        for (RecID r = 1; r <= 600; ++r) {
            texts.push_back(RandomText(rng));
            Write(f, r, texts.back(), true);
        }
        CheckAll(f, texts, rng);
        // Updates move texts between keys of one value and between values.
        for (int i = 0; i < 150; ++i) {
            RecID r = 1 + rng() % texts.size();
            texts[r - 1] = RandomText(rng);
            Write(f, r, texts[r - 1], false);
        }
        CheckAll(f, texts, rng);
        auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
        fs->Close();
        fs->Open();
        CheckAll(f, texts, rng);
        if (HasFatalFailure()) return;
    }
}

// Each spelling is a key of its own; a unique index still takes one of
// them, and a refused record leaves the index as it was.
TEST_F(CollatedIndex, AUniqueIndexRefusesATextItsCollationTakesAsEqual) {
    ZString* f = NewField(kFieldIndexed | kFieldUnique);
    ASSERT_TRUE(f);
    std::u16string first = u"caf\u00E9", same = u"cafe\u0301", other = u"Caf\u00E9";
    Write(f, 1, first, true);
    Write(f, 2, other, true);
    smart_ptr<I_Index> index = f->get_Storage()->get_IndexFile(true);
    ASSERT_TRUE(index);
    RecID r = table->AddRecord();
    f->get_Value(kValueAccessNew)->put_String(same.data(), same.data() + same.size());
    f->WriteValue(r);
    try {
        f->AddToIndex(r);
        FAIL() << "a second text of one value was taken";
    } catch (xException const& e) {
        EXPECT_NE(e.get_ErrorCode(), 0u);
    }
    EXPECT_EQ(index->get_RecordCount(), 2u);
    EXPECT_EQ(index->get_DistinctValuesCount(), 2u);
    EXPECT_TRUE(index->Diagnose(nullptr, 3));
    EXPECT_EQ(Members(f->FindValue(Probe(f, same), nullptr, kSearchUseIndex), 3), std::set<RecID>{1});
}

// An index written with one key for all the texts a collation takes as
// equal carries the earlier mark: at open the field drops it, and the next
// use builds it with exact keys.
TEST_F(CollatedIndex, AnIndexOfTheEarlierKeyFormIsBuiltAgainAtOpen) {
    gIndex_ExactTextKeys = false;
    ZString* f = NewField(kFieldIndexed);
    ASSERT_TRUE(f);
    std::vector<std::u16string> texts = {u"\u00E9t\u00E9", u"e\u0301te\u0301", u"\u00C9T\u00C9", u"ete", u"e\u0001te"};
    for (RecID r = 1; r <= texts.size(); ++r) Write(f, r, texts[r - 1], true);
    smart_ptr<I_Index> index = f->get_Storage()->get_IndexFile(true);
    ASSERT_TRUE(index);
    auto* old = dynamic_cast<Index_String*>(index.get());
    ASSERT_TRUE(old && !old->get_HasExactKeys());
    // One key for the two spellings of "été", and one for the two of "ete".
    EXPECT_EQ(index->get_DistinctValuesCount(), 3u);
    index->Flush();
    index = nullptr;
    gIndex_ExactTextKeys = true;
    auto* fs = static_cast<FldStorage*>(f->get_Storage().get());
    fs->Close();
    fs->Open();
    index = f->get_Storage()->get_IndexFile(true);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->get_IsGood());
    auto* exact = dynamic_cast<Index_String*>(index.get());
    ASSERT_TRUE(exact && exact->get_HasExactKeys());
    EXPECT_TRUE(index->Diagnose(nullptr, 3));
    EXPECT_EQ(index->get_DistinctValuesCount(), 3u);
    EXPECT_EQ(Members(f->FindValue(Probe(f, u"\u00E9t\u00E9"), nullptr, kSearchUseIndex), 5), (std::set<RecID>{1, 2}));
    EXPECT_EQ(Members(Str(f)->FindStartsWith(Probe(f, u"e\u0301"), nullptr, kSearchUseIndex), 5),
              (std::set<RecID>{1, 2}));
    std::mt19937 rng(3);
    CheckAll(f, texts, rng);
}

}  // namespace
}  // namespace orx::test
