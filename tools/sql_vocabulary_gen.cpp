// Generates, from the one vocabulary source (src/sql/grammar/lexer/sql_vocabulary.txt),
// everything that must agree on token numbers:
//   ZSQLTokenTypes.txt      the vocabulary the parser grammar imports (runantlr's
//                           importVocab format: NAME=n, NAME("paraphrase")=n,
//                           NAME="literal"=n);
//   ZSQLTreeTokenTypes.txt  the tree builder's: the same and CONST_BIT after it;
//   token_types.h           the constants for C++ code (orx::zsql::tok);
//   token_names.cpp         the display names of both tables;
//   keyword_entries.cpp     the keyword table, sorted in strcmp order.
// It refuses a source whose numbers are not 0..N-1 in order, whose names
// repeat, or whose keywords repeat or do not name literals.
//
//   usage: sql_vocabulary_gen SOURCE OUTPUT_FOLDER
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
    int number = 0;
    std::string name;
    std::string display;  // as stored in the table of names
    std::string vocab;    // the entry of the ANTLR vocabulary, after the name
    std::string keyword;  // the keyword table's word, empty when none
};

[[noreturn]] void Fail(std::string const& why, int line = 0) {
    std::cerr << "sql_vocabulary_gen: " << why;
    if (line) std::cerr << " (line " << line << ")";
    std::cerr << "\n";
    std::exit(1);
}

// Splits a line into words; a quoted part ('...' or "...") is one word.
std::vector<std::string> Words(std::string const& line, int number) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::size_t start = i;
        if (line[i] == '\'' || line[i] == '"') {
            std::size_t close = line.find(line[i], i + 1);
            if (close == std::string::npos) Fail("unterminated quote", number);
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        }
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool IsName(std::string const& s) {
    if (s.empty() || !(std::isupper(static_cast<unsigned char>(s[0])))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::vector<Token> Read(char const* path) {
    std::ifstream in(path);
    if (!in) Fail(std::string("cannot read ") + path);
    std::vector<Token> tokens;
    std::set<std::string> names, keywords;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> w = Words(line, lineNo);
        if (w.size() < 2) Fail("a token needs a number and a name", lineNo);
        Token t;
        t.number = std::atoi(w[0].c_str());
        if (std::to_string(t.number) != w[0] || t.number != static_cast<int>(tokens.size()))
            Fail("token numbers must run from 0 in order", lineNo);
        t.name = w[1];
        std::size_t k = 2;
        bool literal = false;
        if (k < w.size() && w[k] != "keyword") {
            std::string const& d = w[k++];
            t.display = d;
            if (d[0] == '"') {
                literal = true;
                t.vocab = "=" + d;
            } else if (d[0] == '\'') {
                t.vocab = "(\"" + d + "\")";
            } else {
                t.vocab = "(\"" + d + "\")";
            }
        } else {
            t.display = t.name;
        }
        if (k < w.size()) {
            if (w[k] != "keyword") Fail("unknown word " + w[k], lineNo);
            if (!literal) Fail("only a literal has a keyword entry", lineNo);
            ++k;
            t.keyword = k < w.size() ? w[k++] : t.display.substr(1, t.display.size() - 2);
            for (char c : t.keyword)
                if (c >= 'A' && c <= 'Z') Fail("keywords are lower case", lineNo);
            if (!keywords.insert(t.keyword).second) Fail("keyword repeated: " + t.keyword, lineNo);
        }
        if (k != w.size()) Fail("too many words", lineNo);
        if (t.number >= 4 && !IsName(t.name)) Fail("not a token name: " + t.name, lineNo);
        if (!names.insert(t.name).second) Fail("name repeated: " + t.name, lineNo);
        tokens.push_back(t);
    }
    if (tokens.size() < 4) Fail("the runtime's four types are missing");
    return tokens;
}

// A C string literal of the text.
std::string CString(std::string const& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void Write(std::string const& path, std::string const& text) {
    // An unchanged file keeps its time, so nothing that includes it rebuilds.
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::stringstream s;
        s << old.rdbuf();
        if (s.str() == text) return;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) Fail("cannot write " + path);
}

std::string Vocabulary(std::vector<Token> const& tokens, char const* name, bool tree) {
    std::ostringstream o;
    o << "// Generated from sql_vocabulary.txt: do not edit.\n" << name << "    // output token vocab name\n";
    for (Token const& t : tokens)
        if (t.number >= 4) o << t.name << t.vocab << "=" << t.number << "\n";
    if (tree) o << "CONST_BIT=" << tokens.size() << "\n";
    return o.str();
}

std::string Header(std::vector<Token> const& tokens) {
    std::ostringstream o;
    o << "// Generated from src/sql/grammar/lexer/sql_vocabulary.txt: do not edit.\n"
         "// The token types of the SQL dialect, as the lexer, the parser and the\n"
         "// tree builder number them.\n"
         "#pragma once\n\n#include <cstdint>\n\nnamespace orx::zsql {\n\nnamespace tok {\n"
         "enum TokenType : int {\n    INVALID_TYPE = 0,\n    EOF_ = 1,\n    NULL_TREE_LOOKAHEAD = 3,\n";
    for (Token const& t : tokens)
        if (t.number >= 4) o << "    " << t.name << " = " << t.number << ",\n";
    o << "    CONST_BIT = " << tokens.size() << ",\n};\n}  // namespace tok\n\n";
    o << "// The parser's table has " << tokens.size() << " types, the tree builder's one more.\n"
      << "inline constexpr int kParserTokenCount = " << tokens.size() << ";\n"
      << "inline constexpr int kTreeTokenCount = " << tokens.size() + 1 << ";\n\n"
      << "// Display names by type: the parser's (kParserTokenCount entries) and the\n"
         "// tree builder's (kTreeTokenCount entries).\n"
      << "extern char const* const kParserTokenNames[];\nextern char const* const kTreeTokenNames[];\n\n"
      << "}  // namespace orx::zsql\n";
    return o.str();
}

std::string Names(std::vector<Token> const& tokens) {
    std::ostringstream o;
    o << "// Generated from src/sql/grammar/lexer/sql_vocabulary.txt: do not edit.\n"
         "#include \"sql/grammar/token_types.h\"\n\nnamespace orx::zsql {\n\n";
    for (int tree = 0; tree < 2; ++tree) {
        o << "char const* const " << (tree ? "kTreeTokenNames" : "kParserTokenNames") << "[] = {\n";
        for (Token const& t : tokens) o << "    " << CString(t.display) << ",\n";
        if (tree) o << "    \"CONST_BIT\",\n";
        o << "};\n\n";
    }
    o << "}  // namespace orx::zsql\n";
    return o.str();
}

std::string Keywords(std::vector<Token> const& tokens) {
    std::vector<Token const*> kw;
    for (Token const& t : tokens)
        if (!t.keyword.empty()) kw.push_back(&t);
    std::sort(kw.begin(), kw.end(), [](Token const* a, Token const* b) {
        return std::strcmp(a->keyword.c_str(), b->keyword.c_str()) < 0;
    });
    std::ostringstream o;
    o << "// Generated from src/sql/grammar/lexer/sql_vocabulary.txt: do not edit.\n"
         "#include \"sql/grammar/lexer/keyword_table.h\"\n\nnamespace orx::zsql {\n\n"
         "ScanKeyword const ScanKeywords_ZDB[] = {\n";
    for (Token const* t : kw)
        o << "    {" << CString(t->keyword) << ", " << t->keyword.size() << ", " << t->number << ", 0},\n";
    o << "};\n\nstd::uint32_t const NumScanKeywords = " << kw.size() << ";\n\n}  // namespace orx::zsql\n";
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) Fail("usage: sql_vocabulary_gen SOURCE OUTPUT_FOLDER");
    std::vector<Token> tokens = Read(argv[1]);
    std::string dir = std::string(argv[2]) + "/";
    Write(dir + "ZSQLTokenTypes.txt", Vocabulary(tokens, "ZSQL", false));
    Write(dir + "ZSQLTreeTokenTypes.txt", Vocabulary(tokens, "ZSQLTree", true));
    Write(dir + "token_types.h", Header(tokens));
    Write(dir + "token_names.cpp", Names(tokens));
    Write(dir + "keyword_entries.cpp", Keywords(tokens));
    return 0;
}
