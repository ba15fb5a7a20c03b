// The generated vocabulary as the grammar tool reads it: a probe parser and
// tree parser that import it get exactly the display names and numbers the
// lexer and the keyword table use. Skipped where the tool is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sql/grammar/token_types.h"
#include "support/temp_folder.h"

namespace orx::zsql {
namespace {

// The entries of `array` in a generated source: one C string a line up to "0".
std::vector<std::string> GeneratedNames(std::string const& source, std::string const& array) {
    std::vector<std::string> names;
    std::size_t at = source.find(array);
    if (at == std::string::npos) return names;
    std::istringstream lines(source.substr(at));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::size_t open = line.find('"');
        if (open == std::string::npos) break;
        std::size_t close = line.rfind('"');
        std::string name;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\') ++i;
            name += line[i];
        }
        names.push_back(name);
    }
    return names;
}

TEST(TokenVocabulary, TheGrammarToolImportsItWithTheSameNumbersAndNames) {
    if (std::system("command -v runantlr >/dev/null 2>&1") != 0) GTEST_SKIP() << "runantlr is not installed";
    test::TempFolder dir;
    for (char const* file : {"ZSQLTokenTypes.txt", "ZSQLTreeTokenTypes.txt"}) {
        std::ifstream in(std::string(ZK_SQL_VOCAB_DIR) + "/" + file);
        ASSERT_TRUE(in) << file;
        std::stringstream s;
        s << in.rdbuf();
        dir.Write(file, s.str());
    }
    dir.Write("probe.g",
              "options { language=\"Cpp\"; }\n"
              "class ProbeParser extends Parser;\n"
              "options { importVocab=ZSQL; k=2; buildAST=true; defaultErrorHandler=false; }\n"
              "probe : \"select\" IDENTIFIER SEMICOLON \"ParentDirection\" ASSIGN_OP ;\n"
              "class ProbeTree extends TreeParser;\n"
              "options { importVocab=ZSQLTree; }\n"
              "probet : CONST_BIT ;\n");
    std::string cmd = "cd '" + dir.str() + "' && runantlr probe.g > tool.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << dir.str() << "/tool.log";
    auto read = [&](char const* file) {
        std::ifstream in(dir.path() / file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::vector<std::string> parser = GeneratedNames(read("ProbeParser.cpp"), "ProbeParser::tokenNames[]");
    std::vector<std::string> tree = GeneratedNames(read("ProbeTree.cpp"), "ProbeTree::tokenNames[]");
    ASSERT_EQ(parser.size(), static_cast<std::size_t>(kParserTokenCount));
    ASSERT_EQ(tree.size(), static_cast<std::size_t>(kTreeTokenCount));
    for (int i = 0; i < kParserTokenCount; ++i) EXPECT_EQ(parser[i], kParserTokenNames[i]) << i;
    for (int i = 0; i < kTreeTokenCount; ++i) EXPECT_EQ(tree[i], kTreeTokenNames[i]) << i;
    // The constants the tool gives the grammar's names are ours.
    std::string types = read("ProbeParserTokenTypes.hpp");
    EXPECT_NE(types.find("SEMICOLON = " + std::to_string(tok::SEMICOLON)), std::string::npos);
    EXPECT_NE(types.find("LITERAL_ParentDirection = " + std::to_string(tok::LITERAL_ParentDirection)),
              std::string::npos);
    EXPECT_NE(read("ProbeTreeTokenTypes.hpp").find("CONST_BIT = 717"), std::string::npos);
}

}  // namespace
}  // namespace orx::zsql
