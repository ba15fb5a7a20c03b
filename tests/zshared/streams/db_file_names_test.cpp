// Names of a database's volume files.
#include <gtest/gtest.h>

#include <set>

#include "zshared/streams/db_file_names.h"

namespace orx {
namespace {

// Derived names must not collide with the description or each other, whatever the description
// looks like: no ending, several dots, or nothing before the dot.
TEST(DbFileNames, DerivesDistinctNamesFromTheDescription) {
    SetDefaultExtentions();
    for (char const* name : {"shop.vdb", "shop", "a.b.c", ".vdb", "x.dat"}) {
        DbFileNames n = MakeDbFileNames(String(name));
        EXPECT_EQ(n.description.toUtf8(), name);
        std::set<std::string> all = {n.description.toUtf8(), n.data.toUtf8(), n.blobs.toUtf8(),
                                     n.indexes.toUtf8(), n.temporary.toUtf8()};
        // The set drops duplicates, so five entries mean five different names.
        EXPECT_EQ(all.size(), 5u) << name;
    }
    DbFileNames n = MakeDbFileNames(String("shop.vdb"));
    EXPECT_EQ(n.data.toUtf8(), "shop.dat");
    EXPECT_EQ(n.temporary.toUtf8(), "shop.tmp");
}

}  // namespace
}  // namespace orx
