#include "storage/volume/open_file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace orx {
namespace {

// The list never touches its files: distinct addresses stand for them.
I_File_Embedded* Fake(std::size_t i) {
    static char slots[4000];
    return reinterpret_cast<I_File_Embedded*>(&slots[i]);
}

// Removals in the orders a volume sees (first opened first closed, last
// first, scattered) keep the remaining files in registration order, across
// the squeezes that removal and walks make.
TEST(OpenFileList, KeepsRegistrationOrderWhateverTheRemovalOrder) {
    enum class Order { FirstFirst, LastFirst, Scattered };
    for (Order order : {Order::FirstFirst, Order::LastFirst, Order::Scattered}) {
        SCOPED_TRACE(static_cast<int>(order));
        OpenFileList list;
        std::vector<I_File_Embedded*> expected;
        for (std::size_t i = 0; i < 600; ++i) {
            list.Add(Fake(i));
            expected.push_back(Fake(i));
        }
        std::vector<I_File_Embedded*> removal = expected;
        if (order == Order::LastFirst) std::reverse(removal.begin(), removal.end());
        if (order == Order::Scattered) std::shuffle(removal.begin(), removal.end(), std::mt19937(7));
        for (std::size_t n = 0; n < removal.size(); ++n) {
            list.Remove(removal[n]);
            expected.erase(std::find(expected.begin(), expected.end(), removal[n]));
            ASSERT_EQ(list.Count(), expected.size());
            ASSERT_FALSE(list.Contains(removal[n]));
            if (n % 37 == 0) {
                ASSERT_EQ(list.Items(), expected) << "after " << n + 1 << " removals";
            }
            if (n == 300) {
                // Files opened meanwhile go to the end.
                list.Add(Fake(900));
                expected.push_back(Fake(900));
            }
        }
        EXPECT_EQ(list.Items(), expected);
    }
}

// Random additions and removals, checked against a plain model: the place
// table must find every file, whatever moved in it at removals and growth.
TEST(OpenFileList, RandomAddsAndRemovesAgreeWithAModel) {
    std::mt19937 rng(11);
    OpenFileList list;
    std::vector<I_File_Embedded*> model;
    for (int step = 0; step < 20000; ++step) {
        I_File_Embedded* f = Fake(rng() % 4000);
        bool listed = std::find(model.begin(), model.end(), f) != model.end();
        ASSERT_EQ(list.Contains(f), listed) << step;
        if (rng() % 3 != 0) {
            list.Add(f);
            if (!listed) model.push_back(f);
        } else {
            list.Remove(f);
            if (listed) model.erase(std::find(model.begin(), model.end(), f));
        }
        ASSERT_EQ(list.Count(), model.size()) << step;
        if (step % 997 == 0) {
            ASSERT_EQ(list.Items(), model) << step;
        }
    }
    EXPECT_EQ(list.Items(), model);
}

TEST(OpenFileList, UnknownRemovalsAndRepeatedRegistrationsChangeNothing) {
    OpenFileList list;
    list.Add(Fake(1));
    list.Add(Fake(2));
    list.Add(Fake(1));
    list.Remove(Fake(3));
    list.Remove(nullptr);
    list.Add(nullptr);
    EXPECT_EQ(list.Items(), (std::vector<I_File_Embedded*>{Fake(1), Fake(2)}));
    list.Remove(Fake(1));
    list.Remove(Fake(1));
    list.Add(Fake(1));
    EXPECT_EQ(list.Items(), (std::vector<I_File_Embedded*>{Fake(2), Fake(1)}));
}

}  // namespace
}  // namespace orx
