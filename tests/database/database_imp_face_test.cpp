// The kernel's database object behind its host face: what the statements
// ask at every run answers as a dynamic_cast would, for every kind of
// database and for none.
#include "database/database_fixture.h"
#include "database/i_database_ex.h"

namespace orx::test {
namespace {

class DatabaseFace : public DatabaseTest {};

TEST_F(DatabaseFace, ImpOfAnswersTheDatabaseObjectBehindEachFace) {
    EXPECT_EQ(ImpOf(nullptr), nullptr);
    for (EStorageType type : {kStorage_Default, kStorage_RAM}) {
        smart_ptr<I_Database> db = NewDatabase(type == kStorage_RAM ? "ram" : "disk", type);
        auto* face = static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID));
        ASSERT_NE(face, nullptr);
        Database_imp* expected = dynamic_cast<Database_imp*>(face);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(ImpOf(face), expected);
        EXPECT_EQ(ImpOf(face), &Imp(db));
    }
}

}  // namespace
}  // namespace orx::test
