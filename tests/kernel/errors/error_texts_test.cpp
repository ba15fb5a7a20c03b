// Every error the system raises says what happened: each code of the two
// error tables has an English text, each code of the resource files is in
// the table its file fills, and every place in the sources that raises a
// code with a text gives as many arguments as the text names (a "%1" left
// unfilled reads as an empty word). The raising places are found in the
// sources themselves: a constructor of an x... exception class whose first
// argument is a hexadecimal code or a kErr... constant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/errors/error_resources.h"
#include "kernel/process/startup.h"
#include "zshared/errors/error_map.h"

namespace orx {
namespace {

namespace fs = std::filesystem;

std::string const kSource = ZK_SOURCE_DIR;

std::string ReadFile(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The English texts of one resource file, by code.
std::map<std::uint32_t, std::string> ResourceTexts(char const* file) {
    std::map<std::uint32_t, std::string> texts;
    std::string const xml = ReadFile(kSource + "/resources/zresources/en/" + file);
    std::regex const entry(R"re(code="(0x[0-9A-Fa-f]+)">\s*<MESSAGE>([^<]*)</MESSAGE>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), entry), end; it != end; ++it)
        texts[static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16))] = (*it)[2].str();
    return texts;
}

// How many arguments a text needs: the highest %1 to %4 it names (a
// detail in parentheses, " (%2)", is left out when its argument is
// missing, so it needs none), and at least one for each %s.
int ArgumentsNeeded(std::string const& text) {
    std::string const plain = std::regex_replace(text, std::regex(R"re( \(%[1-4]\))re"), "");
    int needed = 0, inTurn = 0;
    for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
        if (plain[i] != '%') continue;
        char const c = plain[i + 1];
        if (c >= '1' && c <= '4') needed = std::max(needed, c - '0');
        else if (c == 's' || c == 'S' || (c == 'l' && i + 2 < plain.size() && plain[i + 2] == 's')) ++inTurn;
        else if (c == '%') ++i;
    }
    return std::max(needed, inTurn);
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The number of arguments of the call whose "(" is at `open` (commas at the
// top level, past strings, characters and comments); -1 when it never closes.
int ArgumentCount(std::string const& text, std::size_t open) {
    int depth = 0, commas = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos) return -1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i);
            if (i == std::string::npos) return -1;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) return commas + 1;
        } else if (c == ',' && depth == 1) {
            ++commas;
        }
    }
    return -1;
}

struct RaiseSite {
    std::string where;  // file:line
    std::uint32_t code;
    int arguments;      // the text arguments after the code
};

// Every raising place of the sources with a literal or named code.
std::vector<RaiseSite> RaiseSites() {
    std::vector<fs::path> files;
    for (auto const& e : fs::recursive_directory_iterator(kSource + "/src"))
        if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h"))
            files.push_back(e.path());
    // The named codes: "inline constexpr std::uint32_t kErrX = 0x...;".
    std::map<std::string, std::uint32_t> named;
    std::regex const constant(R"re(inline constexpr std::uint32_t (kErr\w+) = (0x[0-9A-Fa-f]+);)re");
    for (fs::path const& f : files) {
        if (f.extension() != ".h") continue;
        std::string const text = ReadFile(f);
        for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
            named[(*it)[1].str()] = static_cast<std::uint32_t>(std::stoul((*it)[2].str(), nullptr, 16));
    }
    std::vector<RaiseSite> sites;
    std::regex const call(R"re(\b(x[A-Z]\w*)\(\s*(0x[0-9A-Fa-f]+|kErr\w+)\s*[,)])re");
    for (fs::path const& f : files) {
        std::string const text = ReadFile(f);
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            std::size_t const at = static_cast<std::size_t>(it->position(0));
            if (at > 0 && IsWordChar(text[at - 1])) continue;
            std::string const token = (*it)[2].str();
            std::uint32_t code = 0;
            if (token.rfind("kErr", 0) == 0) {
                auto found = named.find(token);
                if (found == named.end()) continue;
                code = found->second;
            } else {
                code = static_cast<std::uint32_t>(std::stoul(token, nullptr, 16));
            }
            int const count = ArgumentCount(text, at + (*it)[1].length());
            std::size_t const line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
            sites.push_back({fs::relative(f, kSource).string() + ":" + std::to_string(line), code, count - 1});
        }
    }
    return sites;
}

class ErrorTexts : public ::testing::Test {
protected:
    void SetUp() override { ZephrineInit(8u << 20); }
    void TearDown() override { ZephrineShutDown(); }
};

// Formatting with four arguments fills every placeholder; with none the
// text is still there.
TEST_F(ErrorTexts, EveryCodeOfTheTablesHasAText) {
    char16_t const* const four[4] = {u"a", u"b", u"c", u"d"};
    char16_t const* const none[4] = {nullptr, nullptr, nullptr, nullptr};
    auto check = [&](ErrorEntry const* table, std::size_t size, char const* which) {
        for (std::size_t i = 0; i < size; ++i) {
            ErrorEntry const& e = table[i];
            SCOPED_TRACE(std::string(which) + " " + std::to_string(e.mCode));
            char16_t const* bare = FormatErrorMessageU(&e, none);
            ASSERT_NE(bare, nullptr) << "no text";
            EXPECT_NE(std::u16string(bare), u"");
            std::u16string const filled = FormatErrorMessageU(&e, four);
            for (std::size_t k = 0; k + 1 < filled.size(); ++k)
                EXPECT_FALSE(filled[k] == u'%' && filled[k + 1] >= u'1' && filled[k + 1] <= u'4')
                    << String(filled.c_str()).toUtf8();
        }
    };
    check(gErrorMap, gErrorMapSize, "kernel");
    check(zsql::gErrorMap, zsql::gErrorMapSize, "sql");
}

TEST_F(ErrorTexts, EveryCodeOfTheResourcesIsInTheTableItsFileFills) {
    for (auto const& [code, text] : ResourceTexts("kernel_errors.xml"))
        EXPECT_NE(FindErrorEntry(code), nullptr) << std::hex << code << " " << text;
    for (auto const& [code, text] : ResourceTexts("sql_errors.xml"))
        EXPECT_NE(zsql::FindErrorEntry(code), nullptr) << std::hex << code << " " << text;
}

TEST_F(ErrorTexts, EveryRaiseSiteGivesTheArgumentsItsTextNames) {
    std::map<std::uint32_t, std::string> texts = ResourceTexts("kernel_errors.xml");
    for (auto const& [code, text] : ResourceTexts("sql_errors.xml")) texts[code] = text;
    std::vector<RaiseSite> const sites = RaiseSites();
    // The scan finds the raising places (a broken scan would pass vacuously).
    EXPECT_GT(sites.size(), 1000u);
    for (RaiseSite const& site : sites) {
        SCOPED_TRACE(site.where);
        ASSERT_GE(site.arguments, 0) << "the call does not close";
        auto const text = texts.find(site.code);
        ASSERT_NE(text, texts.end()) << "code " << std::hex << site.code << " has no text";
        EXPECT_TRUE(FindErrorEntry(site.code) || zsql::FindErrorEntry(site.code))
            << "code " << std::hex << site.code << " is in no table";
        EXPECT_GE(site.arguments, ArgumentsNeeded(text->second)) << text->second;
    }
}

TEST(ErrorTextArguments, CountWhatATextNames) {
    struct Case {
        char const* text;
        int needed;
    } const cases[] = {
        {"Wrong number of bound parameters.", 0},
        {"Warning: %1", 1},
        {"Table '%1' already has a primary key (%3); cannot add '%2'.", 2},
        {"Integrity constraint violation: the change is refused (%1).", 0},
        {"%3 constraint violation: '%1' (%2).", 3},
        {"%s and %s", 2},
        {"100%% sure", 0},
    };
    for (Case const& c : cases) EXPECT_EQ(ArgumentsNeeded(c.text), c.needed) << c.text;
}

TEST(ErrorTextArguments, CountTheArgumentsOfACall) {
    struct Case {
        char const* call;
        int arguments;
    } const cases[] = {
        {"x(0x1)", 1},
        {"x(0x1, a, b)", 3},
        {"x(0x1, f(a, b), \"c, d\", ',')", 4},
        {"x(0x1, String(\"(\") << a, {1, 2}) /* , */", 3},
        {"x(0x1, a // , b\n)", 2},
        {"x(0x1, a", -1},
    };
    for (Case const& c : cases) EXPECT_EQ(ArgumentCount(c.call, 1), c.arguments) << c.call;
}

}  // namespace
}  // namespace orx
