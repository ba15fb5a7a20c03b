// The build step that joins the grammar's files and runs the tool: the
// grammar as it stands builds, and a rule defined twice, a rule used and
// not defined, or a token outside the imported vocabulary stop it with the
// reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace orx::zsql {
namespace {

std::string const kGrammarDir = std::string(ZK_SOURCE_DIR) + "/src/sql/grammar/parser/";

// The real rules files in the order the build joins them (sorted, the
// stand-ins last), separated by ";" and ending with one.
std::string RealRules() {
    std::vector<std::string> files;
    for (auto const& e : std::filesystem::directory_iterator(kGrammarDir)) {
        std::string n = e.path().filename().string();
        if (n.starts_with("zsql_rules_") && n.ends_with(".g")) files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    std::string joined;
    for (std::string const& f : files) joined += f + ";";
    return joined;
}

// Runs the build step over the real head and the given rules files; answers
// the exit status and leaves the step's output in `log`.
int RunStep(test::TempFolder& dir, std::string const& rules, std::string& log) {
    std::string cmd = "cmake -DHEAD='" + kGrammarDir + "zsql_parser_head.g' '-DRULES=" + rules + "' -DVOCAB='" +
                      std::string(ZK_SQL_VOCAB_DIR) + "/ZSQLTokenTypes.txt' -DOUT='" + dir.str() + "/out' -DRUNANTLR='" +
                      ZK_RUNANTLR + "' -P '" + ZK_SOURCE_DIR + "/tools/sql_grammar_build.cmake' > '" + dir.str() +
                      "/step.log' 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream in(dir.path() / "step.log");
    std::stringstream s;
    s << in.rdbuf();
    log = s.str();
    return rc;
}

TEST(GrammarBuild, TheRulesFilesBuildAndEachFaultStopsTheStepWithItsReason) {
    test::TempFolder dir;
    std::string log;
    ASSERT_EQ(RunStep(dir, RealRules() + kGrammarDir + "zsql_rule_stubs.g", log), 0) << log;
    EXPECT_TRUE(std::ifstream(dir.path() / "out" / "ZSQL_Parser.cpp").good());

    struct Case {
        char const* extra;  // a rules file added to the real ones
        char const* reason;
    } const cases[] = {
        // A real rule written while its stand-in is still there.
        {"sql_statement\n    : \"select\" UINT\n    ;\n", "rule 'sql_statement' is defined twice"},
        {"extra_rule : missing_rule ;\n", "Rule 'missing_rule' is not defined"},
        {"extra_rule : \"nosuchkeyword\" ;\n", "the SQL vocabulary lacks"},
    };
    for (Case const& c : cases) {
        test::TempFolder step;
        step.Write("zsql_rules_extra.g", c.extra);
        std::string rules = RealRules() + step.str() + "/zsql_rules_extra.g;" + kGrammarDir + "zsql_rule_stubs.g";
        EXPECT_NE(RunStep(step, rules, log), 0) << c.extra;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.extra << log;
    }
}

}  // namespace
}  // namespace orx::zsql
