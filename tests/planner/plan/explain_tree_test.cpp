// The EXPLAIN tree: the exact line each entry dumps, indentation of
// children, copies of trees, the statement header and the tick clock.
// The golden lines are written from the line format, piece by piece.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "kernel/logs/log_time_stamp.h"
#include "kernel/logs/logs.h"
#include "kernel/logs/logs_folder.h"
#include "planner/plan/dump_explain_header.h"
#include "planner/plan/node_explain_imp.h"
#include "support/temp_folder.h"
#include "zshared/streams/string_stream.h"

namespace orx {
namespace {

namespace fs = std::filesystem;

// Explain entries are dumped into a string stream and compared with lines written by hand, first
// one entry at a time, then as trees and as copies of trees. SmallTree and kSmallTreeDump are a
// pair: the tree and the text it must give, used by both the indentation and the copying tests.
// The header tests call DumpExplainHeader and look at its two outputs, the array given to
// InitQueryOptions and the tunes log, whose settings are global and are reset around each test.
// The last test measures the tick clock against steady_clock.
std::string DumpOf(Node_Explain& entry) {
    String_Stream stream;
    entry.Dump(stream);
    return stream.get_String().toUtf8();
}

struct LineCase {
    char const* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and work solely on
    // the entry passed in.
    void (*fill)(Node_Explain_Imp&);
    char const* line;
};

// TIME is written in every case, even for an empty entry, while the other pieces depend on a text
// being set or on a known flag. The line ends with " : " when no row count follows TIME.
LineCase const kLines[] = {
    {"empty entry", [](Node_Explain_Imp&) {}, "TIME = 0 : \n"},
    {"table step with rows",
     [](Node_Explain_Imp& e) {
         e.target = String("Table");
         e.detail = String("T1");
         e.action = String("resolve WHERE statement");
         e.start_time = 100;
         e.end_time = 103;
         e.rows = 7;
         e.rows_known = true;
     },
     "FOR Table [T1]  DO resolve WHERE statement : TIME = 3 : ROWS = 7\n"},
    {"uses index known and false",
     [](Node_Explain_Imp& e) {
         e.target = String("Field");
         e.detail = String("f");
         e.action = String("FindValue(5)");
         // A false answer is still an answer: the known flag, not the value, decides that the
         // piece is written.
         e.uses_index = false;
         e.uses_index_known = true;
     },
     "FOR Field [f]  DO FindValue(5) :  USES INDEX = FALSE : TIME = 0 : \n"},
    {"uses index true but not known",
     [](Node_Explain_Imp& e) {
         e.action = String("FindNulls");
         e.uses_index = true;
     },
     " DO FindNulls : TIME = 0 : \n"},
    {"rows 0 known", [](Node_Explain_Imp& e) { e.rows_known = true; }, "TIME = 0 : ROWS = 0\n"},
    {"rows set but not known", [](Node_Explain_Imp& e) { e.rows = 5; }, "TIME = 0 : \n"},
    {"rows to scan known",
     [](Node_Explain_Imp& e) {
         e.rows_to_scan = 12;
         e.rows_to_scan_known = true;
     },
     "ROWS TO SCAN = 12 : TIME = 0 : \n"},
    {"clock wrapped between start and end",
     [](Node_Explain_Imp& e) {
         // The difference is taken in 32-bit unsigned arithmetic, so a wrapped clock still gives
         // the true span: 16 ticks up to the wrap and 16 after it make 32. By the same rule an end
         // left at 0 after a start of 1 gives 4294967295.
         e.start_time = 0xFFFFFFF0u;
         e.end_time = 0x10u;
     },
     "TIME = 32 : \n"},
    {"never finished after a start",
     [](Node_Explain_Imp& e) { e.start_time = 1; },
     "TIME = 4294967295 : \n"},
    {"target only", [](Node_Explain_Imp& e) { e.target = String("SQL QUERY"); }, "FOR SQL QUERY TIME = 0 : \n"},
    {"detail only", [](Node_Explain_Imp& e) { e.detail = String("AND"); }, "[AND] TIME = 0 : \n"},
    {"every piece",
     [](Node_Explain_Imp& e) {
         // Every piece at once fixes their order: target, detail, action, index use, rows to scan,
         // time, rows.
         e.target = String("Table");
         e.detail = String("t");
         e.action = String("a");
         e.uses_index = true;
         e.uses_index_known = true;
         e.rows_to_scan = 9;
         e.rows_to_scan_known = true;
         e.start_time = 40;
         e.end_time = 42;
         e.rows = 4;
         e.rows_known = true;
     },
     "FOR Table [t]  DO a :  USES INDEX = TRUE : ROWS TO SCAN = 9 : TIME = 2 : ROWS = 4\n"},
    {"texts are written as stored",
     [](Node_Explain_Imp& e) {
         // Separators and brackets inside a text are not escaped, so a dumped line cannot always
         // be split back into its pieces.
         e.target = String("Fi : eld");
         e.detail = String(u"caf\u00e9 [x]");
     },
     "FOR Fi : eld [caf\xc3\xa9 [x]] TIME = 0 : \n"},
};

TEST(ExplainTree, EachEntryDumpsItsFixedLine) {
    for (LineCase const& c : kLines) {
        // A new entry for each case keeps values set by one fill from reaching the next.
        smart_ptr<Node_Explain_Imp> entry(new Node_Explain_Imp);
        c.fill(*entry);
        EXPECT_EQ(DumpOf(*entry), c.line) << c.name;
    }
}

TEST(ExplainTree, SettersOfTheLowerLayersDecideWhatIsDumped) {
    smart_ptr<Node_Explain_Imp> root(new Node_Explain_Imp);
    // The calls go through the base type, as code that knows only Node_Explain would make them.
    Node_Explain& face = *root;
    face.put_Target(String("Field"));
    face.put_Detail(String("name"));
    face.put_Action(String("FindLike"));
    face.put_StartTime(7);
    face.put_EndTime(9);
    // This setter takes no known flag; calling it is enough to have the piece written, even with
    // false. The two row setters below take the flag as their second argument.
    face.put_UsesIndex(false);
    face.put_RowsToScan(30, false);
    face.put_Rows(3, true);
    EXPECT_EQ(DumpOf(face), "FOR Field [name]  DO FindLike :  USES INDEX = FALSE : TIME = 2 : ROWS = 3\n");
    // Passing false withdraws a count that was known before, so ROWS goes and ROWS TO SCAN comes
    // in.
    face.put_Rows(3, false);
    face.put_RowsToScan(30, true);
    EXPECT_EQ(DumpOf(face), "FOR Field [name]  DO FindLike :  USES INDEX = FALSE : ROWS TO SCAN = 30 : TIME = 2 : \n");
}

// root > (a > (a1 > a11), b): children in the order made, a level deeper each.
smart_ptr<Node_Explain_Imp> SmallTree() {
    smart_ptr<Node_Explain_Imp> root(new Node_Explain_Imp);
    root->target = String("SQL QUERY");
    Node_Explain* a = root->MakeNewChild();
    a->put_Action(String("a"));
    Node_Explain* a1 = a->MakeNewChild();
    a1->put_Action(String("a1"));
    a1->MakeNewChild()->put_Action(String("a11"));
    // Made after the whole branch of a, yet directly under root, so it dumps last and at one tab.
    root->MakeNewChild()->put_Action(String("b"));
    return root;
}

// A std::string rather than a literal, since the copy test cuts off its first line and joins the
// rest to another. An entry at depth n starts with n tabs.
std::string const kSmallTreeDump =
    "FOR SQL QUERY TIME = 0 : \n"
    "\t DO a : TIME = 0 : \n"
    "\t\t DO a1 : TIME = 0 : \n"
    "\t\t\t DO a11 : TIME = 0 : \n"
    "\t DO b : TIME = 0 : \n";

TEST(ExplainTree, ChildrenDumpOneLevelDeeperInTheOrderMade) {
    smart_ptr<Node_Explain_Imp> root = SmallTree();
    EXPECT_EQ(DumpOf(*root), kSmallTreeDump);

    // Only the children, and the stream's own indentation is where they start.
    String_Stream stream;
    // The stream starts one level in and DumpChilds adds one more, so a and b stand at two tabs
    // and a11 at four.
    stream.IndentRight();
    root->DumpChilds(stream);
    EXPECT_EQ(stream.get_String().toUtf8(),
              "\t\t DO a : TIME = 0 : \n\t\t\t DO a1 : TIME = 0 : \n\t\t\t\t DO a11 : TIME = 0 : \n"
              "\t\t DO b : TIME = 0 : \n");

    // A leaf leaves the indentation as it found it.
    String_Stream leafStream;
    smart_ptr<Node_Explain_Imp> leaf(new Node_Explain_Imp);
    leaf->DumpChilds(leafStream);
    // Had DumpChilds left the stream indented, this line would begin with a tab.
    leaf->Dump(leafStream);
    EXPECT_EQ(leafStream.get_String().toUtf8(), "TIME = 0 : \n");
}

TEST(ExplainTree, ChildrenArrayIsMadeOnFirstUseWithRoomForTen) {
    smart_ptr<Node_Explain_Imp> root(new Node_Explain_Imp);
    EXPECT_FALSE(root->children);
    root->MakeNewChild();
    ASSERT_TRUE(root->children);
    EXPECT_EQ(root->children->get_Capacity(), 10u);
    // The array has to grow past its first capacity of ten without losing entries. One child was
    // made before the loop, so the value i lands at item i + 2, and the last one, 24, at item 26;
    // items count from 1.
    for (int i = 0; i < 25; ++i) root->MakeNewChild()->put_Rows(static_cast<std::uint32_t>(i), true);
    EXPECT_EQ(root->children->get_Count(), 26u);
    EXPECT_EQ(root->children->get_ItemAt(26)->rows, 24u);
}

TEST(ExplainTree, CloneDumpsLikeItsSourceAndIsIndependent) {
    smart_ptr<Node_Explain_Imp> source = SmallTree();
    source->rows = 11;
    source->rows_known = true;
    source->start_time = 5;
    source->end_time = 8;
    smart_ptr<I_Node> copy = source->Clone();
    // Clone answers with the general node type, so the cast also checks that the copy kept the
    // concrete one. The pointer is borrowed from copy, which must outlive its use.
    auto* clone = dynamic_cast<Node_Explain_Imp*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(DumpOf(*clone), DumpOf(*source));
    ASSERT_TRUE(clone->children);
    EXPECT_NE(clone->children.get(), source->children.get());
    // Different children as well as a different array: a copy of the array alone would still share
    // the entries in it.
    EXPECT_NE(clone->children->get_ItemAt(1).get(), source->children->get_ItemAt(1).get());

    // One change at each place where sharing could show: the root's own text, a child's text and
    // the number of children.
    clone->target = String("Other");
    clone->children->get_ItemAt(1)->action = String("changed");
    clone->MakeNewChild();
    // The source keeps its own first line, with 8 - 5 = 3 ticks and 11 rows; the lines below it
    // are those of the golden text.
    EXPECT_EQ(DumpOf(*source),
              "FOR SQL QUERY TIME = 3 : ROWS = 11\n" + kSmallTreeDump.substr(std::string("FOR SQL QUERY TIME = 0 : \n").size()));
}

TEST(ExplainTree, AnEntrySharedInTheTreeStaysSharedInTheCopy) {
    smart_ptr<Node_Explain_Imp> root(new Node_Explain_Imp);
    smart_ptr<Node_Explain_Imp> shared(new Node_Explain_Imp);
    shared->action = String("shared");
    // The same entry is added as items 1 and 3, with another between them. A copy that cloned each
    // item separately would dump the same text, so the pointers are compared too.
    root->AddChild(shared);
    root->MakeNewChild()->put_Action(String("own"));
    root->AddChild(shared);
    smart_ptr<I_Node> copy = root->Clone();
    auto* clone = dynamic_cast<Node_Explain_Imp*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->children->get_Count(), 3u);
    EXPECT_EQ(clone->children->get_ItemAt(1).get(), clone->children->get_ItemAt(3).get());
    // Shared within the copy, but not with the source.
    EXPECT_NE(clone->children->get_ItemAt(1).get(), shared.get());
    EXPECT_EQ(DumpOf(*clone), DumpOf(*root));
}

// Query options, the tunes mode and the log location outlive a test, so Reset runs both before and
// after each one. TearDown comes before the members are destroyed, so the cleanup runs while the
// temporary folder still exists.
class ExplainHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        SetLogsCatalogLocation(String(mFolder.str().c_str()));
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        InitQueryOptions(nullptr, nullptr, nullptr);
        gTunesMode.set_global_value(0);
        GlobalsEx_Cleanup();
    }
    std::string TunesLogText() const {
        // The log is read through a second stream, so what the writer still buffers must be
        // flushed first. Without an open log there is nothing to flush, and a file that cannot be
        // opened reads as an empty text.
        if (I_OStream* log = GetTunesLog()) log->Flush();
        std::ifstream in(mFolder.path() / ("Tunes_" + std::string(GetLogTimeStamp(true)) + ".log"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    test::TempFolder mFolder;
};

TEST_F(ExplainHeaderTest, AppendsTheTextAndPoolAnswerToTheTunesArray) {
    LogArrayPtr tunes(new LogArray(0, kNotOwnItems));
    // The tunes array is the second of the three options; the other two stay null.
    InitQueryOptions(nullptr, tunes, nullptr);
    DumpExplainHeader(String("SELECT * FROM t"), false);
    DumpExplainHeader(String(u"SELECT caf\u00e9"), true);
    ASSERT_EQ(tunes->get_Count(), 2u);
    EXPECT_EQ(tunes->get_ItemAt(1).toUtf8(), "SELECT * FROM t\n\nFOUND in the QueryPool: NO");
    EXPECT_EQ(tunes->get_ItemAt(2).toUtf8(), "SELECT caf\xc3\xa9\n\nFOUND in the QueryPool: YES");
    // The array alone writes no file.
    EXPECT_TRUE(fs::is_empty(mFolder.path()));
}

TEST_F(ExplainHeaderTest, WritesTheFramedHeaderToTheTunesLogWhenItsBitIsSet) {
    gTunesMode.set_global_value(kLogModeToFile);
    DumpExplainHeader(String("SELECT 1"), false);
    std::string const rule(51, '=');
    std::string const framed = "\n" + rule + "\nSELECT 1\n\nFOUND in the QueryPool: NO\n" + rule + "\n";
    std::string const text = TunesLogText();
    // Checked first because the sizes are unsigned: with a shorter text the subtraction below
    // would wrap and substr would throw. Only the tail is compared, so text ahead of the header
    // does not matter.
    ASSERT_GE(text.size(), framed.size());
    EXPECT_EQ(text.substr(text.size() - framed.size()), framed);
}

TEST_F(ExplainHeaderTest, ArrayAndLogAreFedByOneCall) {
    LogArrayPtr tunes(new LogArray(0, kNotOwnItems));
    InitQueryOptions(nullptr, tunes, nullptr);
    // The file bit is added to the bits already set, which a plain assignment would drop. The cast
    // is needed because the | yields an int.
    gTunesMode.set_global_value(static_cast<unsigned short>(gTunesMode.get_value() | kLogModeToFile));
    DumpExplainHeader(String("x"), true);
    EXPECT_EQ(tunes->get_Count(), 1u);
    EXPECT_NE(TunesLogText().find("x\n\nFOUND in the QueryPool: YES\n"), std::string::npos);
}

TEST_F(ExplainHeaderTest, HeadersFromManyThreadsAllArriveWhole) {
    LogArrayPtr tunes(new LogArray(0, kNotOwnItems));
    InitQueryOptions(nullptr, tunes, nullptr);
    // hardware_concurrency may answer 0, and the addition still leaves three threads to compete.
    // With 8 it makes 11 threads and 2200 headers.
    unsigned const threads = std::thread::hardware_concurrency() + 3;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([] {
            for (int i = 0; i < 200; ++i) DumpExplainHeader(String("q"), false);
        });
    // All writers must be done before the array is counted and read.
    for (std::thread& t : pool) t.join();
    ASSERT_EQ(tunes->get_Count(), threads * 200);
    // Every thread writes the same text, so the order of arrival does not matter and a torn or
    // mixed entry shows at once.
    for (std::uint32_t i = 1; i <= tunes->get_Count(); ++i)
        ASSERT_EQ(tunes->get_ItemAt(i).toUtf8(), "q\n\nFOUND in the QueryPool: NO");
}

TEST(ExplainClock, CountsSixtiethsOfASecond) {
    using namespace std::chrono;
    // The steady clock is read outside both tick readings, so its span covers theirs and can serve
    // as the upper bound.
    auto const before = steady_clock::now();
    std::uint32_t const start = GetMiliseconds();
    std::this_thread::sleep_for(milliseconds(250));
    std::uint32_t const end = GetMiliseconds();
    auto const after = steady_clock::now();
    double const elapsedTicks = duration<double>(after - before).count() * 60.0;
    // Unsigned subtraction stays right even if the tick counter wraps between the readings.
    std::uint32_t const ticks = end - start;
    // At least the sleep's 15 ticks, and not more than the time that passed
    // around the two readings (plus one for the rounding at each end).
    EXPECT_GE(ticks, 14u);
    EXPECT_LE(static_cast<double>(ticks), elapsedTicks + 2.0);
}

}  // namespace
}  // namespace orx
