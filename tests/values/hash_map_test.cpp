// HashMap and SuperFastHash: reference hashes worked out from the algorithm,
// ordering, duplicates, the case rules, and names that share a hash.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "values/hash_map.h"

namespace orx {
namespace {

// The rows cover the ways a length can divide into four-byte blocks: tails of one, two and three
// bytes alone, one full block, a block with a tail, and 11 bytes as two blocks and three over.
// Null input and lengths of zero or less must give 0. The length is passed separately, so the row
// of eight zero bytes is hashed in full, and its result is not zero because the length seeds the
// hash.
TEST(SuperFastHash, ReferenceValues) {
    struct Case {
        char const* bytes;
        int n;
        std::uint32_t hash;
    };
    Case const cases[] = {
        {nullptr, 5, 0},
        {"abc", 0, 0},
        {"abc", -1, 0},
        {"a", 1, 0x4866210Bu},
        {"\xff", 1, 0},  // the byte counts as -1 and cancels the length
        {"ab", 2, 0x8D55535Eu},
        {"abc", 3, 0x1D272C17u},
        {"ab\xe9", 3, 0xE74E9F66u},  // third byte sign-extended
        {"abcd", 4, 0x1CB7712Cu},
        {"abcde", 5, 0x257DC0DAu},
        {"hello world", 11, 0x0721B312u},
        {"\0\0\0\0\0\0\0\0", 8, 0x952885B5u},
    };
    // Streaming a null char pointer is not allowed, so the failure message substitutes a text for
    // the null row.
    for (Case const& c : cases)
        EXPECT_EQ(SuperFastHash(c.bytes, c.n), c.hash) << (c.bytes ? c.bytes : "(null)") << " n=" << c.n;
}

// A new map ignores case, so names are lower-cased before hashing. A length of -1 means the name
// runs to its terminator, and a null name hashes to 0 whatever length is given.
TEST(HashMap, HashOfANameFollowsTheCaseFlag) {
    HashMap map;
    EXPECT_EQ(map.GetHashOf(u"t", 1), 0x8EA531A0u);
    EXPECT_EQ(map.GetHashOf(u"T", 1), 0x8EA531A0u);
    EXPECT_EQ(map.GetHashOf(u"Table1", -1), map.GetHashOf(u"tABLE1", 6));
    EXPECT_EQ(map.GetHashOf(nullptr, 3), 0u);

    // Names beyond plain ASCII and long names take the full lower-casing.
    EXPECT_EQ(map.GetHashOf(u"\u00c4RGER", -1), map.GetHashOf(u"\u00e4rger", -1));
    EXPECT_NE(map.GetHashOf(u"\u00c4RGER", -1), map.GetHashOf(u"\u00c4rger", -1) + 1);
    std::u16string longUpper(300, u'Q');
    std::u16string longLower(300, u'q');
    // The hash runs over the bytes of the lower-cased UTF-16 units, so 300 units make 600 bytes.
    EXPECT_EQ(map.GetHashOf(longUpper.c_str(), 300),
              SuperFastHash(reinterpret_cast<char const*>(longLower.c_str()), 600));
    // U+0130 lower-cases to two units; only as many as the name has are hashed.
    EXPECT_EQ(map.GetHashOf(u"\u0130", 1), map.GetHashOf(u"i", 1));

    // The flag is read at the time of hashing. The hash of "t" stays what it was, since
    // lower-casing did not change it, while "T" now gets a hash of its own.
    map.mCaseSensitive = true;
    EXPECT_EQ(map.GetHashOf(u"t", 1), 0x8EA531A0u);
    EXPECT_EQ(map.GetHashOf(u"T", 1), 0x2134E72Eu);
    EXPECT_EQ(map.GetHashOf(u"Tx", 1), 0x2134E72Eu);  // only the given length counts
}

// Small maps and large ones (whose newer entries wait unsorted until they
// are sorted in): once BSearch has looked, the entries are in hash order.
TEST(HashMap, EntriesStaySortedByHash) {
    for (int n : {200, 5000}) {
        HashMap map;
        std::mt19937 rng(7);
        std::vector<int> objects(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // At most 1000 different names are drawn, so the run of 5000 must repeat some. The
            // count checked below shows that Add files a repeated name as a further entry.
            String name = String::fromUtf8("name" + std::to_string(rng() % 1000));
            map.Add(name, &objects[static_cast<std::size_t>(i)]);
        }
        ASSERT_EQ(map.get_Count(), static_cast<std::uint32_t>(n));
        std::uint32_t position = 0;
        // Called for its effect: the search makes the map sort in any waiting entries. The
        // position it returns is not used.
        map.BSearch(0, position);
        // get_ItemAt counts from 1, so the loop stops one short of the count and i + 1 is still a
        // valid entry. Equal neighbours are allowed because repeated names have equal hashes.
        for (std::uint32_t i = 1; i < map.get_Count(); ++i)
            EXPECT_LE(map.get_ItemAt(i)->mHash, map.get_ItemAt(i + 1)->mHash) << n;
    }
}

// Seeded adds, removes, renames and finds, with names that repeat in other
// cases and names that share a hash, against a plain list of what is filed:
// Find answers the newest entry of that name, Remove takes the newest entry
// of that name's hash that holds the object. Sizes below and far above the
// one where new entries stop going straight to their place.
TEST(HashMap, LargeMapsAnswerAsAListOfTheirEntries) {
    struct Entry {
        String name;
        void* object;
    };
    String const names[] = {String(u"biad"), String(u"duzu")};  // one hash
    for (unsigned seed : {1u, 2u, 3u}) {
        for (int size : {100, 1000, 4000}) {
            HashMap map;
            std::vector<Entry> list;  // oldest first
            // With only 64 objects, the same object gets filed under many names, so a removal has
            // to match on both the name's hash and the object.
            std::vector<int> objects(64);
            std::mt19937 rng(seed);
            // Upper-casing some first letters makes names recur in another case. With size 100, a
            // draw of 7 gives "F7" and a draw of 107 gives "f7", which a map that ignores case
            // must treat as one name.
            auto nameOf = [&](std::uint32_t r) {
                if (r % 50 == 0) return names[r % 2];
                std::string text = "f" + std::to_string(r % static_cast<std::uint32_t>(size));
                if (r % 7 == 0) text[0] = 'F';
                return String::fromUtf8(text);
            };
            // Walking from the back finds the newest entry first. Names are compared as text, so
            // an entry that merely shares the hash is passed over.
            auto find = [&](String const& name) -> void* {
                for (auto it = list.rbegin(); it != list.rend(); ++it)
                    if (it->name.caseCompare(name) == 0) return it->object;
                return nullptr;
            };
            // Unlike find, this matches on hash and object without comparing names, which is the
            // rule stated for Remove above. The hash comes from the map under test, so both sides
            // fold case alike.
            auto remove = [&](String const& name, void* object) {
                std::uint32_t const hash = map.GetHashOf(name.c_str(), name.length());
                for (auto it = list.rbegin(); it != list.rend(); ++it)
                    if (it->object == object && map.GetHashOf(it->name.c_str(), it->name.length()) == hash) {
                        // A reverse iterator's base() points one element past the one it refers
                        // to. Stepping once more before taking base() gives the forward iterator
                        // to the matched element: in a list of three, a match at rbegin() erases
                        // index 2.
                        list.erase(std::next(it).base());
                        return true;
                    }
                return false;
            };
            // Seven of the ten cases add, two remove and one renames, so the map keeps growing
            // through the run while entries also leave it.
            for (int step = 0; step < 2 * size; ++step) {
                std::uint32_t const r = rng();
                String const name = nameOf(rng());
                void* const object = &objects[r % objects.size()];
                switch (r % 10) {
                    case 0:
                    case 1:
                        ASSERT_EQ(map.Remove(name, object), remove(name, object)) << name.toUtf8();
                        break;
                    case 2: {
                        String const to = nameOf(rng());
                        // The list gives up the old entry first, and the result says what Change
                        // must return. If nothing matched, neither side gains an entry. If
                        // something did, the renamed entry goes to the back of the list, as Change
                        // makes it the newest of its name.
                        bool const had = remove(name, object);
                        ASSERT_EQ(map.Change(name, to, object), had);
                        if (had) list.push_back({to, object});
                        break;
                    }
                    default:
                        map.Add(name, object);
                        list.push_back({name, object});
                }
                ASSERT_EQ(map.get_Count(), list.size());
                String const probe = nameOf(rng());
                // Looking up after every step mixes searches with additions, so a lookup also has
                // to answer right while new entries may still be waiting unsorted. The seed and
                // step in the message are enough to replay a failure.
                ASSERT_EQ(map.Find(probe), find(probe)) << "seed " << seed << ", step " << step << ": " << probe.toUtf8();
            }
            for (Entry const& e : list) ASSERT_EQ(map.Find(e.name), find(e.name));
            // The entries go but the objects stay, as they are elements of a local vector that the
            // map must not free. The lookup that follows checks that a name filed before can no
            // longer be found.
            map.DisposeItems();
            EXPECT_EQ(map.get_Count(), 0u);
            EXPECT_EQ(map.Find(list.empty() ? String(u"x") : list.front().name), nullptr);
        }
    }
}

// BSearch returns whether the hash is present and sets the position, counted from 1, of the first
// entry whose hash is not smaller. When every entry is smaller, that is the count plus one. An
// empty map gives 0.
TEST(HashMap, BSearchGivesTheLowerBound) {
    HashMap map;
    // Starting from 99 shows that the search on an empty map really writes 0.
    std::uint32_t position = 99;
    EXPECT_FALSE(map.BSearch(5, position));
    EXPECT_EQ(position, 0u);

    int a = 0, b = 0, c = 0;
    map.Add(String(u"a"), &a);
    std::uint32_t h = map.get_ItemAt(1)->mHash;
    EXPECT_TRUE(map.BSearch(h, position));
    EXPECT_EQ(position, 1u);
    // With one entry, a hash just above it belongs after it, at 2, and one just below it belongs
    // at 1, where the entry itself stands.
    EXPECT_FALSE(map.BSearch(h + 1, position));
    EXPECT_EQ(position, 2u);
    EXPECT_FALSE(map.BSearch(h - 1, position));
    EXPECT_EQ(position, 1u);

    map.Add(String(u"b"), &b);
    map.Add(String(u"c"), &c);
    for (std::uint32_t i = 1; i <= 3; ++i) {
        std::uint32_t hi = map.get_ItemAt(i)->mHash;
        // The three names have different hashes, so looking up an entry's own hash must lead back
        // to exactly its position.
        EXPECT_TRUE(map.BSearch(hi, position));
        EXPECT_EQ(position, i);
    }
    EXPECT_FALSE(map.BSearch(map.get_ItemAt(3)->mHash + 1, position));
    EXPECT_EQ(position, 4u);
    EXPECT_FALSE(map.BSearch(0, position));
    EXPECT_EQ(position, 1u);
}

TEST(HashMap, AddFindRemove) {
    HashMap map;
    int t1 = 0, t2 = 0;
    EXPECT_EQ(map.Find(String(u"x")), nullptr);
    // An empty name is not filed: the count stays 0, and looking up an empty name finds nothing.
    map.Add(String(), &t1);
    EXPECT_EQ(map.get_Count(), 0u);
    map.Add(String(u"Customers"), &t1);
    map.Add(String(u"Orders"), &t2);
    EXPECT_EQ(map.Find(String()), nullptr);
    EXPECT_EQ(map.Find(String(u"Customers")), &t1);
    EXPECT_EQ(map.Find(String(u"CUSTOMERS")), &t1);
    EXPECT_EQ(map.Find(u"orders", -1), &t2);
    // Only the first six characters count, so the trailing XYZ does not spoil the match.
    EXPECT_EQ(map.Find(u"ordersXYZ", 6), &t2);
    EXPECT_EQ(map.Find(nullptr, -1), nullptr);
    EXPECT_EQ(map.Find(String(u"Order")), nullptr);

    // Remove needs the object to match as well as the name, and a failed call leaves the entry in
    // place for the successful removal below.
    EXPECT_FALSE(map.Remove(String(u"Orders"), &t1));  // another object
    EXPECT_FALSE(map.Remove(String(u"Nothing"), &t2));
    EXPECT_TRUE(map.Remove(String(u"ORDERS"), &t2));
    EXPECT_EQ(map.Find(String(u"Orders")), nullptr);
    EXPECT_EQ(map.get_Count(), 1u);
}

TEST(HashMap, DuplicateNamesKeepBothEntries) {
    HashMap map;
    int older = 0, newer = 0;
    map.Add(String(u"t"), &older);
    map.Add(String(u"T"), &newer);
    EXPECT_EQ(map.get_Count(), 2u);
    EXPECT_EQ(map.Find(String(u"t")), &newer);
    // The argument says whether case counts. Ignoring it, "t" and "T" are duplicates and the newer
    // object is reported; with exact comparison they are two different names.
    EXPECT_EQ(map.FindNotUniqueItem(false), &newer);
    EXPECT_EQ(map.FindNotUniqueItem(true), nullptr);
    // Naming the older object removes that entry, although a newer one with the same hash exists.
    EXPECT_TRUE(map.Remove(String(u"t"), &older));
    ASSERT_EQ(map.get_Count(), 1u);
    EXPECT_EQ(map.get_ItemAt(1)->mObject, &newer);
    EXPECT_EQ(map.get_ItemAt(1)->mName, String(u"T"));  // the name as given
    EXPECT_EQ(map.FindNotUniqueItem(false), nullptr);
}

TEST(HashMap, DifferentNamesWithOneHashAreBothReachable) {
    // "biad" and "duzu" share a hash.
    HashMap map;
    // The rest of the test means something only while these two names collide, so it stops here if
    // the hash ever changes.
    ASSERT_EQ(map.GetHashOf(u"biad", 4), map.GetHashOf(u"duzu", 4));
    int first = 0, second = 0;
    map.Add(String(u"biad"), &first);
    map.Add(String(u"duzu"), &second);
    EXPECT_EQ(map.Find(String(u"biad")), &first);
    EXPECT_EQ(map.Find(String(u"duzu")), &second);
    // Entries that share a hash but not a name are not duplicates.
    EXPECT_EQ(map.FindNotUniqueItem(false), nullptr);
    EXPECT_TRUE(map.Remove(String(u"biad"), &first));
    // The hash is still present through "duzu", so only the comparison of names can give null
    // here.
    EXPECT_EQ(map.Find(String(u"biad")), nullptr);
    EXPECT_TRUE(map.Remove(String(u"duzu"), &second));
    EXPECT_EQ(map.get_Count(), 0u);
}

// Here the spelling is hashed as given, so a lookup in another case misses.
TEST(HashMap, CaseSensitiveMapHashesExactCharacters) {
    HashMap map;
    map.mCaseSensitive = true;
    int obj = 0;
    map.Add(String(u"Select"), &obj);
    EXPECT_EQ(map.Find(String(u"Select")), &obj);
    EXPECT_EQ(map.Find(String(u"select")), nullptr);
    EXPECT_EQ(map.Find(String(u"SELECT")), nullptr);
}

// These two spellings differ only in case and share a hash: a case-sensitive
// map (the plan pool keyed by SQL text) must still tell them apart.
TEST(HashMap, CaseSensitiveMapComparesNamesExactly) {
    String const a(u"aBCdefghijklmnopqr");
    String const b(u"abcDefghijklmnopqr");
    HashMap map;
    map.mCaseSensitive = true;
    ASSERT_EQ(map.GetHashOf(a.c_str(), a.length()), map.GetHashOf(b.c_str(), b.length()));
    int objA = 0, objB = 0;
    map.Add(a, &objA);
    EXPECT_EQ(map.Find(a), &objA);
    // Only the first spelling is filed, and the second reaches it by hash. A lookup that trusted
    // the hash or ignored case would return objA.
    EXPECT_EQ(map.Find(b), nullptr);
    map.Add(b, &objB);
    EXPECT_EQ(map.Find(a), &objA);
    EXPECT_EQ(map.Find(b), &objB);
    // The argument decides how names are compared, not the map's own flag: even in this
    // case-sensitive map, passing false reports the two spellings as duplicates.
    EXPECT_EQ(map.FindNotUniqueItem(true), nullptr);
    EXPECT_NE(map.FindNotUniqueItem(false), nullptr);
}

TEST(HashMap, ChangeAndAddOrReplace) {
    HashMap map;
    int obj = 0;
    // Change does nothing and returns false when the old entry is missing, whereas AddOrReplace
    // files the new name in that case.
    EXPECT_FALSE(map.Change(String(u"old"), String(u"new"), &obj));
    EXPECT_EQ(map.get_Count(), 0u);
    map.AddOrReplace(String(u"old"), String(u"new"), &obj);
    EXPECT_EQ(map.Find(String(u"new")), &obj);

    EXPECT_TRUE(map.Change(String(u"new"), String(u"newer"), &obj));
    EXPECT_EQ(map.Find(String(u"new")), nullptr);
    EXPECT_EQ(map.Find(String(u"newer")), &obj);
    EXPECT_EQ(map.get_Count(), 1u);

    EXPECT_TRUE(map.Change(String(), String(u"second"), &obj));  // no old name: just adds
    EXPECT_EQ(map.get_Count(), 2u);
    // Here the old entry exists, so AddOrReplace renames it and the count stays at 2.
    map.AddOrReplace(String(u"second"), String(u"third"), &obj);
    EXPECT_EQ(map.Find(String(u"second")), nullptr);
    EXPECT_EQ(map.Find(String(u"third")), &obj);
    EXPECT_EQ(map.get_Count(), 2u);
}

// A duplicate takes two entries, so an empty map and a map of one must both answer null.
TEST(HashMap, FindNotUniqueItemOnSmallMaps) {
    HashMap map;
    EXPECT_EQ(map.FindNotUniqueItem(false), nullptr);
    int obj = 0;
    map.Add(String(u"only"), &obj);
    EXPECT_EQ(map.FindNotUniqueItem(false), nullptr);
    EXPECT_EQ(map.FindNotUniqueItem(true), nullptr);
}

TEST(HashMap, IsAnArrayThatOwnsItsEntries) {
    smart_ptr<HashMap> map(new HashMap);
    EXPECT_EQ(map->get_Capacity(), 10u);
    // Ownership covers the map's entries, not the objects they point to, which in this test belong
    // to a vector.
    EXPECT_EQ(map->get_Ownership(), kOwnItems);
    EXPECT_EQ(map->QueryInterface(1), static_cast<I_Unknown*>(map.get()));
    std::vector<int> objects(25);
    // Adding 25 names outgrows the initial capacity of 10, so the lookups below also check that
    // entries survive the growth. The vector has its full size beforehand, which keeps the stored
    // addresses valid.
    for (int i = 0; i < 25; ++i) map->Add(String::fromUtf8("n" + std::to_string(i)), &objects[i]);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(map->Find(String::fromUtf8("N" + std::to_string(i))), &objects[i]);
    map = nullptr;  // entries go with the map; ASan reports leaks
}

}  // namespace
}  // namespace orx
