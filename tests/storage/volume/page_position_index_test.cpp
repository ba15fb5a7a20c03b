#include "storage/volume/page_position_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "storage/volume/page_cache.h"

namespace orx {
namespace {

// Against an ordered map, through growth, removals that shift entries back
// across the table's wrap, replaced entries and removals naming another page.
TEST(PagePositionIndex, AgreesWithAnOrderedMap) {
    std::vector<PageHeader> headers(64);
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        PagePositionIndex index;
        std::map<std::uint64_t, PageHeader*> model;
        // Few distinct positions, so collisions and removals meet often;
        // runs side by side as files cache them, and scattered ones.
        std::uint32_t span = seed % 2 ? 300 : 3000000;
        for (int step = 0; step < 4000; ++step) {
            std::uint64_t pos = std::uint64_t(random() % span) * kPageSize;
            PageHeader* page = &headers[random() % headers.size()];
            switch (random() % 5) {
                case 0:
                case 1:
                    index.Put(pos, page);
                    model[pos] = page;
                    break;
                case 2:
                    if (auto it = model.find(pos); it != model.end()) {
                        index.Remove(pos, it->second);
                        model.erase(it);
                    }
                    break;
                case 3: {
                    // A removal that names another page leaves the entry.
                    auto it = model.find(pos);
                    if (it == model.end() || it->second != page) index.Remove(pos, page);
                    break;
                }
                default:
                    if (step % 997 == 0) {
                        index.Clear();
                        model.clear();
                    }
                    break;
            }
            ASSERT_EQ(index.get_Count(), model.size()) << "seed " << seed << " step " << step;
            std::uint64_t probe = std::uint64_t(random() % span) * kPageSize;
            auto it = model.find(probe);
            ASSERT_EQ(index.Find(probe), it == model.end() ? nullptr : it->second)
                << "seed " << seed << " step " << step;
        }
        for (auto const& [pos, page] : model) ASSERT_EQ(index.Find(pos), page) << "seed " << seed;
    }
}

TEST(PagePositionIndex, EmptyAndClearedFindNothing) {
    PagePositionIndex index;
    EXPECT_EQ(index.Find(0), nullptr);
    index.Remove(0, nullptr);
    PageHeader page;
    index.Put(0, nullptr);  // no page, no entry
    EXPECT_EQ(index.get_Count(), 0u);
    index.Put(4096, &page);
    EXPECT_EQ(index.Find(4096), &page);
    EXPECT_EQ(index.Find(0), nullptr);
    index.Clear();
    EXPECT_EQ(index.Find(4096), nullptr);
    index.Put(4096, &page);
    EXPECT_EQ(index.Find(4096), &page);
}

}  // namespace
}  // namespace orx
