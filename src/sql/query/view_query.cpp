/*
 * Turns a view's stored definition into a query tree that a statement can prepare on its own.
 * PrepareView calls CompileViewQuery, which reuses the parsed query the view keeps or cuts the
 * stored text with SplitViewText and parses the remainder, and then hands out a copy. That copy is
 * prepared under a StViewExpansion guard, and only after this succeeds are the dependencies and
 * the prepared query recorded in the view.
 */
#include "sql/query/view_query.h"

#include "expressions/name_lists.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_consumer.h"
#include "sql/query/copy_node.h"
#include "sql/i_sql_database.h"
#include "sql/query/node_select.h"
#include "sql/query/view_expansion.h"
#include "sql/sql_environment.h"
#include "sql/sql_parser.h"

namespace orx::zsql {

namespace {

// Characters above 127 count as part of a word, so an accented letter next to AS keeps it from
// being taken for the keyword.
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

// One pass over the text: CREATE VIEW v (a, "b,c") AS SELECT 1 gives the columns a and b,c and the
// query " SELECT 1" with its leading space. On false, query is untouched but columns may already
// hold names.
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
            // Quote marks stay in the column text because Trimmed needs them to recognise a quoted
            // name; a comma between them does not end the name.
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
        // AS counts only as a whole word outside parentheses, so neither BASE nor ASSET matches.
        // The first match ends the scan, which leaves the AS of a later alias inside the query
        // text.
        if (depth == 0 && (c == u'A' || c == u'a') && i + 1 < s.size() && (s[i + 1] == u'S' || s[i + 1] == u's') &&
            (i == 0 || !IsWordChar(s[i - 1])) && (i + 2 == s.size() || !IsWordChar(s[i + 2]))) {
            query = String(s.substr(i + 2).c_str());
            return true;
        }
    }
    return false;
}

namespace {

std::vector<String> NamesOf(I_Node* list) {
    std::vector<String> names;
    if (auto* columns = dynamic_cast<ColumnName_List*>(list))
        for (std::uint32_t i = 1; i <= columns->get_Count(); ++i)
            if (String const* name = columns->get_Name(i)) names.push_back(*name);
    return names;
}

}  // namespace

ViewQuery CompileViewQuery(SqlEnvironment& env, I_View& view) {
    ViewQuery result;
    smart_ptr<I_Node> stored = view.get_Query();
    auto* query = dynamic_cast<Node_QueryExpr*>(stored.get());
    if (!query) {
        // Read from the schema, or its text changed: the text gives the
        // query, which the view keeps until something it reads changes.
        String text;
        std::vector<String> columns;
        if (!SplitViewText(view.get_Text(), text, columns)) throw xFeatureError(0xA000, String("View text without a query: ") << view.get_Name());
        SqlParser parser;
        smart_ptr<I_SqlNode> node = parser.ParseSingleCommand(env.get_SqlDatabase(), text);
        auto* select = dynamic_cast<Node_Select*>(node.get());
        if (!select || !select->get_Query()) throw xFeatureError(0xA000, String("View text without a query: ") << view.get_Name());
        smart_ptr<ColumnName_List> list;
        if (!columns.empty()) {
            list = new ColumnName_List();
            for (String const& name : columns) list->Add(name);
        }
        // Takes a reference of its own, because parser and node end with this block while query is
        // still copied below.
        stored = smart_ptr<I_Node>(select->get_Query());
        view.put_Query(stored);
        // A definition without columns stores null here, which NamesOf turns back into an empty
        // vector.
        view.put_ColumnNameList(smart_ptr<I_Node>(list.get()));
        query = select->get_Query();
    }
    // Each use prepares a copy of its own: the kept query stays as parsed.
    result.query = CopyNode(query);
    result.columns = NamesOf(view.get_ColumnNameList().get());
    return result;
}

PreparedView PrepareView(SqlEnvironment& env, I_View& view) {
    ViewQuery compiled = CompileViewQuery(env, view);
    PreparedView prepared{compiled.query, OwnEnvironment(env), std::move(compiled.columns)};
    prepared.env->mKeepsNoResult = true;
    // Must exist before PreprocessSql, since preparing the query is what reaches nested views. If
    // that throws, unwinding removes the entry again.
    StViewExpansion expanding(env.get_Database(), view.get_Name());
    try {
        prepared.query->PreprocessSql(*prepared.env);
    } catch (xTableError const& e) {
        // A view whose table went says so with both names.
        if (e.get_ErrorCode() != 0x70503) throw;
        char16_t const* missing = e.get_Arg(0);
        throw xViewError(0x88508, view.get_Name(), missing ? String(missing) : String());
    }
    SetViewDependency(*prepared.env, view);
    view.put_PreprocessedQuery(smart_ptr<I_Node>(prepared.query.get()));
    return prepared;
}

void SetViewDependency(SqlEnvironment& env, I_View& view) {
    // A view that does not offer I_Consumer is passed over without an error.
    if (auto* consumer = static_cast<I_Consumer*>(view.QueryInterface(I_Consumer::kIID))) SetDependency(env, *consumer);
}

}  // namespace orx::zsql
