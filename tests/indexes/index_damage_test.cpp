// Damaged index files: a volume holding a unique, a not-unique, an ordered
// and a hash index gets one 512-byte sector zeroed or one 32-bit word
// changed, seed by seed. Whatever the damage, the indexes answer or refuse
// with a coded error, and whenever the damage shows in their answers (pairs
// lost or gained, a walk and the searches that disagree, an operation that
// fails) their diagnosis fails too. A key or record id changed in place, with
// the order kept, leaves a sound index of other contents; only a hash index,
// which reads its records' values, can tell that apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "fields/field_imp.h"
#include "indexes/kinds/index_hash.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_not_unique_with_order.h"
#include "indexes/kinds/index_unique.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/volume.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/file_ram.h"
#include "values/value_numeric.h"

namespace orx {
namespace {

using Pairs = std::vector<std::pair<std::uint32_t, RecID>>;

// The records' values of the hash index's column, as a table would hold them.
class ValuesField : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    ValuesField() : Field_Imp(String(u"v")) {}
    std::map<RecID, std::uint32_t> values;

    std::uint32_t ReadValue(RecID id, I_Value* value) const override {
        auto it = values.find(id);
        // A record the table does not have reads as no value of the column.
        value->put_ULong(it == values.end() ? 0xFFFFFFFFu : it->second);
        return 0;
    }
};

enum Kind { kUnique, kNotUnique, kWithOrder, kHash, kKinds };
char const* const kKindNames[] = {"unique", "not unique", "with order", "hash"};

smart_ptr<I_Value> Key(std::uint32_t k) {
    smart_ptr<I_Value> v(new Value_ulong());
    v->put_ULong(k);
    return v;
}

smart_ptr<I_Index> MakeIndex(Kind kind, smart_ptr<I_File> file, ValuesField* field) {
    switch (kind) {
        case kUnique: return CreateIndex_Unique(Key(0), file, 1, String(u"u"));
        case kNotUnique: return CreateIndex_NotUnique(Key(0), file, 2, String(u"n"));
        case kWithOrder: return CreateIndex_NotUnique_WithOrder(Key(0), file, 3, String(u"o"));
        default: return CreateIndex_Hash(Key(0), field, file, 4, String(u"h"), false);
    }
}

// The pairs each index is given: spread keys, and for the kinds that keep
// them, a hot key whose records fill a big group of pages.
Pairs PairsOf(Kind kind) {
    std::mt19937 rng(7 + kind);
    Pairs pairs;
    RecID next = 0;
    if (kind == kUnique) {
        for (int i = 0; i < 2500; ++i) pairs.emplace_back(static_cast<std::uint32_t>(rng() % 1000000), ++next);
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end(),
                                [](auto const& a, auto const& b) { return a.first == b.first; }),
                    pairs.end());
        std::shuffle(pairs.begin(), pairs.end(), rng);
        return pairs;
    }
    for (int i = 0; i < 2500; ++i) {
        std::uint32_t k = i % 3 == 0 ? 5000u : static_cast<std::uint32_t>(rng() % 700) * 13;
        pairs.emplace_back(k, ++next);
    }
    return pairs;
}

// What the index answers: a walk in key order both ways (not for the hash
// index), and for each key its records and its count. An operation that
// fails, or a walk that runs far past the pairs there were, is noted.
struct Answers {
    bool failed = false;
    Pairs walk;
    std::vector<RecID> back;
    std::map<std::uint32_t, std::vector<RecID>> found;
    std::map<std::uint32_t, std::uint32_t> counts;

    bool operator==(Answers const& o) const {
        return failed == o.failed && walk == o.walk && back == o.back && found == o.found && counts == o.counts;
    }
};

Answers Ask(I_Index& index, Kind kind, std::set<std::uint32_t> keys, std::size_t pairs) {
    Answers a;
    try {
        if (kind != kHash) {
            smart_ptr<I_IndexIterator> it = index.MakeNewIndexIterator();
            smart_ptr<I_Value> key = Key(0);
            for (RecID r = it->FirstPair(); r != 0 && !a.failed; r = it->NextPair()) {
                it->get_Value(*key);
                a.walk.emplace_back(key->get_ULong(), r);
                keys.insert(key->get_ULong());
                a.failed = a.walk.size() > 4 * pairs + 16;
            }
            for (RecID r = it->LastPair(); r != 0 && !a.failed; r = it->PrevPair()) {
                a.back.push_back(r);
                a.failed = a.back.size() > 4 * pairs + 16;
            }
        }
        for (std::uint32_t k : keys) {
            smart_ptr<ArraySet> s = index.FindAsArraySet(*Key(k), 0xFFFFFFFFu);
            std::vector<RecID> ids = s ? std::vector<RecID>(s->begin(), s->end()) : std::vector<RecID>();
            std::sort(ids.begin(), ids.end());
            std::uint32_t count = 0;
            index.ValueExists(*Key(k), &count);
            if (!ids.empty()) a.found[k] = ids;
            if (count) a.counts[k] = count;
        }
    } catch (xException const&) {
        a.failed = true;
    }
    return a;
}

// Damage that a reader of the index can see without knowing the table:
// pairs lost or gained, a walk one way that is not the walk the other way,
// searches that disagree with the walk or with the counts.
bool Inconsistent(Answers const& a, std::size_t pairs, Kind kind) {
    if (a.failed) return true;
    std::size_t searched = 0;
    for (auto const& [k, ids] : a.found) {
        searched += ids.size();
        auto c = a.counts.find(k);
        if (c == a.counts.end() || c->second != ids.size()) return true;
    }
    for (auto const& [k, n] : a.counts)
        if (!a.found.count(k)) return true;
    if (kind == kHash) return searched != pairs;
    if (a.walk.size() != pairs || a.back.size() != pairs || searched != pairs) return true;
    for (std::size_t i = 0; i < pairs; ++i)
        if (a.back[pairs - 1 - i] != a.walk[i].second) return true;
    std::map<std::uint32_t, std::vector<RecID>> byKey;
    for (auto const& [k, r] : a.walk) byKey[k].push_back(r);
    for (auto& [k, ids] : byKey) std::sort(ids.begin(), ids.end());
    return byKey != a.found;
}

class DamagedIndexes : public ::testing::Test {
protected:
    void SetUp() override {
        smart_ptr<File_RAM> ram(new File_RAM);
        smart_ptr<VolumeOnFile> volume = Create_VolumeOver(kVolumeIndexes, smart_ptr<I_File>(ram.get()), &cache);
        volume->put_SegmentSize(4096);
        volume->Create();
        for (int k = 0; k < kKinds; ++k) {
            Kind kind = static_cast<Kind>(k);
            pairs[k] = PairsOf(kind);
            if (kind == kHash)
                for (auto const& [key, r] : pairs[k]) field->values[r] = key;
            smart_ptr<I_File> file = volume->MakeNewEmbeddedFile(k + 1);
            file->Create();
            smart_ptr<I_Index> index = MakeIndex(kind, file, field.get());
            index->Create();
            for (auto const& [key, r] : pairs[k]) index->AddPair(Key(key).get(), r);
            for (auto const& [key, r] : pairs[k]) keys[k].insert(key);
            index->Close();
        }
        volume->Close();
        auto* p = reinterpret_cast<unsigned char*>(ram->get_Address(0));
        bytes.assign(p, p + ram->get_Length());
        ASSERT_FALSE(bytes.empty());
        Open(bytes, [&](Kind kind, I_Index* index) {
            ASSERT_TRUE(index) << kKindNames[kind];
            baseline[kind] = Ask(*index, kind, keys[kind], pairs[kind].size());
            ASSERT_FALSE(Inconsistent(baseline[kind], pairs[kind].size(), kind))
                << kKindNames[kind];
        });
    }

    // Opens the volume and each index over the bytes and hands each on,
    // null when the volume or the index is refused at open.
    template <class F>
    void Open(std::vector<unsigned char> const& image, F&& each) {
        smart_ptr<File_RAM> ram(new File_RAM);
        ram->Create();
        ram->Write(reinterpret_cast<char const*>(image.data()), 0, static_cast<std::uint32_t>(image.size()));
        ram->Close();
        smart_ptr<VolumeOnFile> volume = Create_VolumeOver(kVolumeIndexes, smart_ptr<I_File>(ram.get()), &cache);
        try {
            volume->Open();
        } catch (xException const&) {
            for (int k = 0; k < kKinds; ++k) each(static_cast<Kind>(k), nullptr);
            return;
        }
        for (int k = 0; k < kKinds; ++k) {
            Kind kind = static_cast<Kind>(k);
            smart_ptr<I_Index> index;
            try {
                smart_ptr<I_File> file = volume->MakeNewEmbeddedFile(k + 1);
                file->Open();
                index = MakeIndex(kind, file, field.get());
                index->Open();
            } catch (xException const&) {
                index = nullptr;
            }
            if (!index) {
                each(kind, nullptr);
                continue;
            }
            each(kind, index.get());
            try {
                index->Close();
            } catch (xException const&) {
            }
        }
        try {
            volume->Close();
        } catch (xException const&) {
        }
    }

    Cache cache{256 * 4096, 4096, Cache::kMain};
    smart_ptr<ValuesField> field{new ValuesField()};
    Pairs pairs[kKinds];
    std::set<std::uint32_t> keys[kKinds];
    Answers baseline[kKinds];
    std::vector<unsigned char> bytes;
};

TEST_F(DamagedIndexes, DiagnoseFailsWheneverTheAnswersShowTheDamage) {
#ifdef ZK_SANITIZED
    constexpr int kSeeds = 40;
#else
    constexpr int kSeeds = 300;
#endif
    std::vector<int> seeds;
    for (int seed = 1; seed <= kSeeds; ++seed) seeds.push_back(seed);
    // Seeds that once found a fault: a page whose lock failed was taken
    // for loaded on its next visit.
    seeds.push_back(2029);
    int shown = 0, contentOnly = 0;
    for (int seed : seeds) {
        std::mt19937 rng(seed);
        std::vector<unsigned char> image = bytes;
        // Most of the volume is index pages; the rest is its header, map and
        // files table, which the damage reaches too.
        std::size_t at = rng() % image.size();
        char const* how;
        if (seed % 2 == 0) {
            how = "sector zeroed";
            at -= at % 512;
            std::fill(image.begin() + at, image.begin() + std::min(image.size(), at + 512), 0);
        } else {
            at -= at % 4;
            std::uint32_t word;
            std::memcpy(&word, &image[at], 4);
            switch (rng() % 3) {
                case 0: how = "word replaced", word = rng(); break;
                case 1: how = "bit flipped", word ^= 1u << (rng() % 32); break;
                default: how = "word stepped", word += rng() % 2 ? 1 : 0xFFFFFFFFu; break;
            }
            std::memcpy(&image[at], &word, 4);
        }
        Open(image, [&](Kind kind, I_Index* index) {
            if (!index) {
                ++shown;  // refused at open: the damage is reported there
                return;
            }
            Answers a = Ask(*index, kind, keys[kind], pairs[kind].size());
            bool diagnosed = !index->Diagnose(nullptr, 4);
            if (a == baseline[kind]) return;
            bool visible = kind == kHash || Inconsistent(a, pairs[kind].size(), kind);
            if (visible) {
                ++shown;
                EXPECT_TRUE(diagnosed) << kKindNames[kind] << " index, seed " << seed << ", " << how << " at " << at;
            } else {
                ++contentOnly;
            }
        });
        if (HasFailure()) break;
    }
    // The damage reached the indexes' answers often enough to mean something.
    EXPECT_GT(shown, kSeeds / 10);
    RecordProperty("shown", shown);
    RecordProperty("contentOnly", contentOnly);
}

}  // namespace
}  // namespace orx
