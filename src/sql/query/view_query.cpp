#include "sql/query/view_query.h"

#include "kernel/errors/exceptions.h"
#include "sql/i_sql_database.h"
#include "sql/query/node_select.h"
#include "sql/sql_environment.h"
#include "sql/sql_parser.h"

namespace orx::zsql {

namespace {

bool IsWordChar(char16_t c) { return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 127; }

String Trimmed(std::u16string const& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\n' || s[b] == u'\r')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\n' || s[e - 1] == u'\r')) --e;
    // A quoted name loses its quotes.
    if (e - b >= 2 && (s[b] == u'"' || s[b] == u'`' || s[b] == u'[')) ++b, --e;
    return String(s.substr(b, e - b).c_str());
}

}  // namespace

bool SplitViewText(String const& text, String& query, std::vector<String>& columns) {
    std::u16string const s(text.c_str(), text.length());
    columns.clear();
    int depth = 0;
    char16_t quote = 0;
    std::size_t columnsStart = std::u16string::npos;
    std::u16string column;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            if (depth == 1 && columnsStart != std::u16string::npos) column += c;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            if (depth == 1 && columnsStart != std::u16string::npos) column += c;
            continue;
        }
        if (c == u'(') {
            if (depth++ == 0) columnsStart = i;
            continue;
        }
        if (c == u')') {
            if (--depth == 0 && columnsStart != std::u16string::npos) {
                columns.push_back(Trimmed(column));
                column.clear();
            }
            continue;
        }
        if (depth == 1) {
            if (c == u',') {
                columns.push_back(Trimmed(column));
                column.clear();
            } else {
                column += c;
            }
            continue;
        }
        if (depth == 0 && (c == u'A' || c == u'a') && i + 1 < s.size() && (s[i + 1] == u'S' || s[i + 1] == u's') &&
            (i == 0 || !IsWordChar(s[i - 1])) && (i + 2 == s.size() || !IsWordChar(s[i + 2]))) {
            query = String(s.substr(i + 2).c_str());
            return true;
        }
    }
    return false;
}

ViewQuery CompileViewQuery(SqlEnvironment& env, I_View& view) {
    ViewQuery result;
    String text;
    if (!SplitViewText(view.get_Text(), text, result.columns)) throw xFeatureError(0xA000, String("View text without a query: ") << view.get_Name());
    SqlParser parser;
    smart_ptr<I_SqlNode> node = parser.ParseSingleCommand(env.get_SqlDatabase(), text);
    auto* select = dynamic_cast<Node_Select*>(node.get());
    if (!select || !select->get_Query()) throw xFeatureError(0xA000, String("View text without a query: ") << view.get_Name());
    result.query = select->get_Query();
    return result;
}

}  // namespace orx::zsql
