// A host declares objects on a database object that was never opened, and
// its Open over files that lack one of them fails part way. The object is
// then as it was before the Open: what it declared keeps its names, so a
// second declaration of one of them is refused as it is before any open;
// what the open read of the files is forgotten; and a Create after it
// makes a database that opens again and passes diagnose, holding each
// declared object once. A declared object dropped before the Create takes
// with it what was declared over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "database/database_imp.h"
#include "links/i_link.h"
#include "links/link_fixture.h"
#include "support/diagnose_report.h"

namespace orx::test {
namespace {

// One call of the host and the code it must answer (0: taken).
struct Step {
    enum Op { kTable, kField, kLink, kDropTable, kOpen, kCreate, kClose, kCaseSensitive, kLocation, kHoldFiles } op;
    char const* name = "";
    char const* left = "";  // a field's table, a link's tables
    char const* right = "";
    std::uint32_t code = 0;
};

struct Sequence {
    char const* name;
    // The files hold C(n) and D(n) with one record each and, when asked,
    // compare names with letter case.
    bool filesCaseSensitive;
    std::vector<Step> steps;
    // What a new object over the files reads after the sequence: each
    // table with its fields, and the links.
    std::map<std::string, std::vector<std::string>> tables;
    std::vector<std::string> links;
};

void PrintTo(Sequence const& s, std::ostream* os) { *os << s.name; }

using S = Step;
constexpr std::uint32_t kTableUsed = 0x70506, kNoTable = 0x70503, kLinkUsed = 0x81501, kFieldUsed = 0x80501,
                        kNoLink = 0x81502, kFileRefused = 0x59504, kClosed = 0x59505;

std::vector<Sequence> Sequences() {
    return {
        // The fault the host API fuzzing found: the second declaration was
        // taken, and the Create made both tables' files, one of them owned
        // by no table of the schema.
        {"ATableDeclaredAgainAfterAFailedOpen",
         false,
         {{S::kTable, "x_y"}, {S::kOpen, "", "", "", kNoTable}, {S::kTable, "x_y", "", "", kTableUsed}, {S::kCreate}},
         {{"x_y", {}}},
         {}},
        {"ATableDeclaredAgainBeforeAnyOpen",
         false,
         {{S::kTable, "x_y"}, {S::kTable, "x_y", "", "", kTableUsed}, {S::kCreate}},
         {{"x_y", {}}},
         {}},
        {"ATableDeclaredAgainAfterTwoFailedOpens",
         false,
         {{S::kTable, "x_y"},
          {S::kField, "a", "x_y"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kOpen, "", "", "", kNoTable},
          {S::kTable, "x_y", "", "", kTableUsed},
          {S::kField, "b", "x_y"},
          {S::kCreate}},
         {{"x_y", {"a", "b"}}},
         {}},
        {"AFieldDeclaredAgainAfterAFailedOpen",
         false,
         {{S::kTable, "x_y"},
          {S::kField, "a", "x_y"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kField, "a", "x_y", "", kFieldUsed},
          {S::kCreate}},
         {{"x_y", {"a"}}},
         {}},
        // Tables and links share their names.
        {"ALinkDeclaredAgainAfterAFailedOpen",
         false,
         {{S::kTable, "x_y"},
          {S::kTable, "z"},
          {S::kLink, "l", "x_y", "z"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kLink, "l", "x_y", "z", kLinkUsed},
          {S::kTable, "l", "", "", kTableUsed},
          {S::kLink, "z", "x_y", "z", kLinkUsed},
          {S::kCreate}},
         {{"x_y", {}}, {"z", {}}},
         {"l"}},
        // The open's check of the links comes after that of the tables.
        {"ALinkTheFilesLack",
         false,
         {{S::kTable, "C"},
          {S::kField, "n", "C"},
          {S::kTable, "D"},
          {S::kField, "n", "D"},
          {S::kLink, "l", "C", "D"},
          {S::kOpen, "", "", "", kNoLink}},
         {{"C", {"n"}}, {"D", {"n"}}},
         {}},
        // What the open read of the files went with its failure: their
        // table's name is free again, and the Create makes it anew.
        {"ATableOfTheFilesDeclaredAfterAFailedOpen",
         false,
         {{S::kTable, "x_y"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kTable, "C"},
          {S::kTable, "c", "", "", kTableUsed},
          {S::kCreate}},
         {{"C", {}}, {"x_y", {}}},
         {}},
        // A declared table the open found in the files holds their item:
        // its definitions wait for an open, as the files do.
        {"ATableOfTheFilesTheFailedOpenRead",
         false,
         {{S::kTable, "C"},
          {S::kField, "n", "C"},
          {S::kTable, "x_y"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kField, "m", "C", "", kClosed},
          {S::kDropTable, "C", "", "", kClosed},
          {S::kDropTable, "x_y"},
          {S::kOpen},
          {S::kField, "m", "C"}},
         {{"C", {"m", "n"}}, {"D", {"n"}}},
         {}},
        // A table dropped after the failed open frees its name, once.
        {"ATableDroppedAfterAFailedOpen",
         false,
         {{S::kTable, "x_y"},
          {S::kTable, "z"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kDropTable, "x_y"},
          {S::kDropTable, "x_y", "", "", kNoTable},
          {S::kTable, "x_y"},
          {S::kTable, "z", "", "", kTableUsed},
          {S::kCreate}},
         {{"x_y", {}}, {"z", {}}},
         {}},
        // A binary link declared over a table dropped before the Create
        // goes with it: the Create wrote the link over the table gone.
        {"ABinaryLinkGoesWithItsDeclaredTable",
         false,
         {{S::kTable, "C"}, {S::kTable, "x_y"}, {S::kLink, "l", "C", "x_y"}, {S::kDropTable, "x_y"}, {S::kCreate}},
         {{"C", {}}},
         {}},
        {"ABinaryLinkGoesWithItsDeclaredTableAfterAFailedOpen",
         false,
         {{S::kTable, "x_y"},
          {S::kTable, "z"},
          {S::kLink, "l", "x_y", "z"},
          {S::kLink, "m", "z", "x_y"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kDropTable, "z"},
          {S::kTable, "z"},
          {S::kLink, "l", "x_y", "z"},
          {S::kCreate}},
         {{"x_y", {}}, {"z", {}}},
         {"l"}},
        // Files that compare names with letter case: the failed open read
        // that setting, and the object (and the database its Create makes)
        // compares without case again, as it did before the open.
        {"TheFilesCaseRuleGoesWithAFailedOpen",
         true,
         {{S::kTable, "X"},
          {S::kField, "a", "X"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kTable, "x", "", "", kTableUsed},
          {S::kField, "A", "X", "", kFieldUsed},
          {S::kCreate}},
         {{"X", {"a"}}},
         {}},
        // The case rule the host chose before the open is kept.
        {"TheHostsCaseRuleStaysAfterAFailedOpen",
         false,
         {{S::kCaseSensitive},
          {S::kTable, "X"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kTable, "x"},
          {S::kTable, "X", "", "", kTableUsed},
          {S::kCreate}},
         {{"X", {}}, {"x", {}}},
         {}},
        // An open that found no files at all read nothing.
        {"ATableDeclaredAgainAfterAnOpenOfNoFiles",
         false,
         {{S::kLocation, "none"},
          {S::kTable, "x_y"},
          {S::kOpen, "", "", "", kFileRefused},
          {S::kTable, "x_y", "", "", kTableUsed},
          {S::kLocation, "db"},
          {S::kCreate}},
         {{"x_y", {}}},
         {}},
        // A Create that failed made nothing the object keeps: the next one
        // makes each declared object once.
        {"ATableDeclaredAgainAfterACreateWithoutAFolder",
         false,
         {{S::kTable, "x_y"},
          {S::kField, "a", "x_y"},
          {S::kLocation, "no/such/folder/db"},
          {S::kCreate, "", "", "", kFileRefused},
          {S::kTable, "x_y", "", "", kTableUsed},
          {S::kField, "a", "x_y", "", kFieldUsed},
          {S::kLocation, "db"},
          {S::kCreate}},
         {{"x_y", {"a"}}},
         {}},
        {"ACreateOverFilesAnotherObjectHolds",
         false,
         {{S::kHoldFiles},
          {S::kTable, "x_y"},
          {S::kCreate, "", "", "", kFileRefused},
          {S::kTable, "x_y", "", "", kTableUsed},
          {S::kOpen, "", "", "", kFileRefused}},
         {{"C", {"n"}}, {"D", {"n"}}},
         {}},
        // A Create after the failed open, then a Close: the object is used
        // now, and defines nothing more while closed.
        {"ACloseAfterTheCreate",
         false,
         {{S::kTable, "x_y"},
          {S::kOpen, "", "", "", kNoTable},
          {S::kCreate},
          {S::kTable, "z"},
          {S::kClose},
          {S::kTable, "w", "", "", kClosed},
          {S::kOpen},
          {S::kTable, "x_y", "", "", kTableUsed}},
         {{"x_y", {}}, {"z", {}}},
         {}},
    };
}

class FailedOpen : public LinkTest, public ::testing::WithParamInterface<Sequence> {
protected:
    // The files: C(n) and D(n) with one record each.
    void MakeFiles(bool caseSensitive) {
        if (caseSensitive) Imp(db).put_IdentsCaseSensitive(true);
        for (char const* name : {"C", "D"}) {
            smart_ptr<I_TableEx> t = db->CreateTable(String(name));
            AddField(t.get(), "n", kTypeLong, kFieldNullable);
            Add(t.get(), {{"n", "1"}});
        }
        db->Close();
        db = NewDatabase();
    }

    std::uint32_t Run(Step const& s) {
        return ErrorOf([&] {
            switch (s.op) {
                case Step::kTable: held.push_back(db->CreateTable(String(s.name))); break;
                case Step::kField: {
                    smart_ptr<I_TableEx> t = Declared(s.left);
                    ASSERT_TRUE(t) << s.left;
                    AddField(t.get(), s.name, kTypeLong, kFieldNullable);
                    break;
                }
                case Step::kLink: {
                    smart_ptr<I_TableEx> l = Declared(s.left), r = Declared(s.right);
                    ASSERT_TRUE(l && r) << s.left << " " << s.right;
                    links.push_back(db->CreateLink(String(s.name), kLink_Binary, BinaryLink(l.get(), r.get()), false,
                                                   true));
                    break;
                }
                case Step::kDropTable: {
                    smart_ptr<I_TableEx> t = Declared(s.name);
                    ASSERT_TRUE(t) << s.name;
                    db->DropTable(t);
                    break;
                }
                case Step::kOpen: db->Open(); break;
                case Step::kCreate: db->Create(); break;
                case Step::kClose: db->Close(); break;
                case Step::kCaseSensitive: Imp(db).put_IdentsCaseSensitive(true); break;
                case Step::kLocation: db->put_Location(CreateDiskLocation(String::fromUtf8(Path(s.name)))); break;
                case Step::kHoldFiles:
                    other = NewDatabase();
                    other->Open();
                    break;
            }
        });
    }

    // The last table the host got under that name, found or declared.
    smart_ptr<I_TableEx> Declared(char const* name) {
        if (smart_ptr<I_TableEx> t = Table(name)) return t;
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            if (*it && (*it)->get_Name() == String(name)) return *it;
        return nullptr;
    }

    std::vector<smart_ptr<I_TableEx>> held;
    std::vector<smart_ptr<I_Link>> links;
    smart_ptr<I_Database> other;  // a second object with the files open
};

TEST_P(FailedOpen, LeavesTheObjectAsItWasBefore) {
    Sequence const& sequence = GetParam();
    MakeFiles(sequence.filesCaseSensitive);
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        Step const& s = sequence.steps[i];
        EXPECT_EQ(Run(s), s.code) << std::hex << "step " << i << " " << s.name;
    }
    // A created database takes a record into each table it holds.
    if (db->get_IsOpen())
        for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = db->get_TableEx(i);
            if (t->get_FieldCount() == 0) continue;
            std::string const field = t->get_FieldEx(1)->get_Name().toUtf8();
            Add(t.get(), {{field.c_str(), "5"}});
        }
    if (db->get_IsOpen()) db->Close();
    if (other) other->Close();
    other = nullptr;
    held.clear();
    links.clear();
    // Twice: the first reopen may mend what the second one finds.
    for (int round = 0; round < 2; ++round) {
        db = NewDatabase();
        db->Open();
        EXPECT_EQ(DiagnoseReport(*db, kVerbose_Low), "") << "round " << round;
        std::map<std::string, std::vector<std::string>> tables;
        for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = db->get_TableEx(i);
            std::vector<std::string>& fields = tables[t->get_Name().toUtf8()];
            for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) fields.push_back(t->get_FieldEx(f)->get_Name().toUtf8());
            std::sort(fields.begin(), fields.end());
        }
        EXPECT_EQ(tables, sequence.tables) << "round " << round;
        std::vector<std::string> names;
        for (std::uint32_t i = 1; i <= db->get_LinkCount(); ++i) names.push_back(db->get_Link(i)->get_LinkName().toUtf8());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, sequence.links) << "round " << round;
        db->Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, FailedOpen, ::testing::ValuesIn(Sequences()),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
