/*
 * Rewrites names inside stored SQL by replacing single tokens and copying the text between them
 * byte for byte. RenameInText serves conditions, where the next and previous token decide;
 * RenameTableInText serves whole statements and also follows which parenthesis level is in a FROM
 * list. OnNameChanged drives both once InstallNameChangeHook has set it: first the checks of the
 * table, then the triggers on the table or view, and for a new table or view name finally all SQL
 * triggers and views. In checks, trigger bodies and view queries a text is stored again only when
 * it differs.
 */
#include "sql/definition/column_rename_in_text.h"

#include <cctype>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "schema/name_change_hooks.h"
#include "schema/constraints/i_check_text.h"
#include "schema/i_constraint.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer.h"
#include "sql/sql_trigger.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

namespace {

// Whether the token is a word or delimited name equal to the name (letter
// case by caseSensitive).
bool IsName(ZLexer::Token const& token, String const& name, bool caseSensitive) {
    // Keywords are let through because a column may bear a keyword's name, such as date, without
    // being delimited.
    if (token.type != tok::IDENTIFIER && !token.keyword) return false;
    char const* begin = token.start + (token.delimited ? 1 : 0);
    char const* end = token.end - (token.delimited ? 1 : 0);
    // A delimited token of a single character would leave the end before the beginning, which is
    // no valid range for the string below.
    if (end < begin) return false;
    String const text = String::fromUtf8(std::string(begin, end));
    return caseSensitive ? text == name : text.caseCompare(name) == 0;
}

// The text with each word or delimited name equal to oldName written as
// newName, delimited: as a qualifier (followed by ".") when qualifiers is
// set, else as a column (neither a qualifier, nor a function's name, nor a
// keyword that begins a typed literal).
String RenameInText(String const& text, String const& oldName, String const& newName, bool caseSensitive,
                    bool qualifiers) {
    // The tokens point into this string, so it must stay alive and unaltered until the last piece
    // is copied.
    std::string const source = text.toUtf8();
    std::vector<ZLexer::Token> const tokens = SignificantTokens(source);
    auto sameName = [&](ZLexer::Token const& token) { return IsName(token, oldName, caseSensitive); };
    std::string const written = DelimitedName(newName);
    std::string out;
    char const* copied = source.data();
    bool changed = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        ZLexer::Token const& token = tokens[i];
        if (!sameName(token)) continue;
        // Type 0 stands for no neighbour at either end of the text.
        std::uint32_t const next = i + 1 < tokens.size() ? tokens[i + 1].type : 0;
        std::uint32_t const before = i > 0 ? tokens[i - 1].type : 0;
        if (qualifiers) {
            // With t renamed to u, t.qty > 0 becomes "u".qty > 0, while the t in s.t.qty follows a
            // dot and stays.
            if (next != tok::DOT || before == tok::DOT) continue;
        } else {
            // With price renamed to cost, price > 0 AND t.price < 9 becomes "cost" > 0 AND
            // t."cost" < 9: a column after its qualifier is renamed too.
            if (next == tok::DOT || next == tok::LEFT_PAREN) continue;
            if (token.keyword && !token.delimited && next == tok::STRING_LITERAL) continue;
        }
        out.append(copied, token.start);
        out += written;
        copied = token.end;
        changed = true;
    }
    // Returning the text as given lets the callers' comparison see that nothing is to be stored.
    if (!changed) return text;
    out.append(copied, source.data() + source.size());
    return String::fromUtf8(out);
}

// Whether a token is the word (a keyword or a name not delimited), in any
// letter case.
bool IsWord(ZLexer::Token const& token, char const* word) {
    // Only the token's letters are lowered, so `word` has to be given in lower case.
    if (token.delimited) return false;
    std::size_t const length = static_cast<std::size_t>(token.end - token.start);
    if (length != std::char_traits<char>::length(word)) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(token.start[i])) != word[i]) return false;
    return true;
}

// A table without a database counts as not case sensitive.
bool CaseSensitive(I_TableEx& table) {
    I_DatabaseEx* db = table.get_DatabaseEx();
    return db && db->get_IdentsCaseSensitive();
}

// Each check of the table (over the column, or all when null) with its text
// as the change gives it.
template <class Change>
void RewriteChecks(I_TableEx& table, I_FieldEx const* column, Change change) {
    auto* list = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
    for (std::uint16_t i = 1; list && i <= list->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = list->get_Constraint(i);
        // A null column takes every check, so a caller that means one column must not pass null by
        // accident.
        if (!c || c->get_Kind() != kConstraint_Check || (column && !c->get_DependOn(column))) continue;
        auto* check = dynamic_cast<I_CheckText*>(c.get());
        if (!check) continue;
        String const text = change(check->get_Text());
        if (text != check->get_Text()) check->put_Text(text);
    }
}

// Every trigger's body and every view's query that names the renamed table
// or view names it by its new name.
void RenameInStoredTexts(I_Database& face, String const& oldName, String const& newName, bool caseSensitive) {
    // Triggers that are not SqlTrigger objects are passed over, as no text can be read from them
    // here.
    for (std::uint32_t i = 1, n = face.get_TriggerCount(); i <= n; ++i) {
        auto* sql = dynamic_cast<SqlTrigger*>(face.get_Trigger(i).get());
        if (!sql) continue;
        String const text = RenameTableInText(sql->get_Text(), oldName, newName, caseSensitive);
        if (text != sql->get_Text()) sql->put_Text(text);
    }
    for (std::uint32_t i = 1, n = face.get_ViewCount(); i <= n; ++i) {
        smart_ptr<I_View> view = face.get_View(i);
        if (!view) continue;
        String const text = RenameTableInText(view->get_Text(), oldName, newName, caseSensitive);
        if (text != view->get_Text()) view->put_Text(text);
    }
}

// The arguments tell what was renamed: a column with its table, a table alone, or a view.
// `database` must not be null.
void OnNameChanged(I_DatabaseEx* database, I_TableEx* table, I_View* view, I_FieldEx* column, String const& oldName,
                   String const& newName) {
    if (column && table) RenameColumnInChecks(*table, column, oldName, newName);
    if (!column && table) RenameTableInChecks(*table, oldName, newName);
    // The triggers on the table or view name it after their ON, and its
    // columns through NEW and OLD.
    auto* face = static_cast<I_Database*>(database->QueryInterface(I_Database::kIID));
    bool const caseSensitive = database->get_IdentsCaseSensitive();
    for (std::uint32_t i = 1, n = face ? face->get_TriggerCount() : 0; i <= n; ++i) {
        smart_ptr<I_Trigger> trigger = face->get_Trigger(i);
        auto* sql = dynamic_cast<SqlTrigger*>(trigger.get());
        if (!sql) continue;
        // Only triggers set on the renamed table or view, or on the column's table, get past this
        // test.
        if (!((table && sql->get_TriggeringTable() == table) || (view && sql->get_TriggeringView() == view)))
            continue;
        if (column)
            sql->RenameColumnInTriggerText(oldName, newName, caseSensitive);
        else
            sql->FixTriggerText(newName);
    }
    // A column's new name is not carried into other triggers or into views; only a table's or
    // view's new name goes through all stored texts.
    if (!column && face) RenameInStoredTexts(*face, oldName, newName, caseSensitive);
}

}  // namespace

// Even a plain name is delimited, so a new name that is also a keyword, such as order, still reads
// as a name.
std::string DelimitedName(String const& name) {
    std::string const text = name.toUtf8();
    char const delimiter = text.find('"') == std::string::npos ? '"' : '`';
    return delimiter + text + delimiter;
}

// Until this is called, a rename does not reach the texts through OnNameChanged.
void InstallNameChangeHook() { pNameChanged = &OnNameChanged; }

String RenameColumnInText(String const& text, String const& oldName, String const& newName, bool caseSensitive) {
    return RenameInText(text, oldName, newName, caseSensitive, false);
}

String RenameQualifierInText(String const& text, String const& oldName, String const& newName, bool caseSensitive) {
    return RenameInText(text, oldName, newName, caseSensitive, true);
}

String RenameTableInText(String const& text, String const& oldName, String const& newName, bool caseSensitive) {
    std::string const source = text.toUtf8();
    std::vector<ZLexer::Token> const tokens = SignificantTokens(source);
    auto sameName = [&](ZLexer::Token const& token) { return IsName(token, oldName, caseSensitive); };
    // One alias anywhere leaves the whole text alone: with t renamed, SELECT t.a FROM s AS t is
    // returned as it came. The search starts at 1 because it looks at the token before.
    for (std::size_t i = 1; i < tokens.size(); ++i)
        if (sameName(tokens[i]) && IsWord(tokens[i - 1], "as")) return text;
    // Whether the clause open at each depth of parentheses is a FROM list.
    std::vector<bool> inFrom(1, false);
    std::vector<std::size_t> renamed;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        ZLexer::Token const& token = tokens[i];
        if (token.type == tok::LEFT_PAREN) {
            // Each parenthesis starts outside a FROM list and the level around it resumes at the
            // closing one. In FROM a, (SELECT x, t FROM b), t the inner t is taken for a column
            // and the last one for a table.
            inFrom.push_back(false);
            continue;
        }
        if (token.type == tok::RIGHT_PAREN) {
            // The outermost level is never removed, so a stray closing parenthesis cannot leave
            // back() without an element.
            if (inFrom.size() > 1) inFrom.pop_back();
            continue;
        }
        if (token.type == tok::SEMICOLON) {
            // A trigger's body can hold several statements, and a FROM list must not run on into
            // the next.
            inFrom.back() = false;
            continue;
        }
        if (!token.delimited && token.keyword) {
            static char const* const kEnds[] = {"where", "group", "order", "having", "limit", "union", "except",
                                                "intersect", "select", "set", "values", "on", "using", "window"};
            if (IsWord(token, "from")) {
                inFrom.back() = true;
                continue;
            }
            bool ends = false;
            for (char const* word : kEnds) ends = ends || IsWord(token, word);
            // JOIN is not among these words, so the list goes on after it.
            if (ends) {
                inFrom.back() = false;
                continue;
            }
        }
        if (!sameName(token)) continue;
        ZLexer::Token const* before = i > 0 ? &tokens[i - 1] : nullptr;
        bool const afterDot = before && before->type == tok::DOT;
        bool const qualifier = i + 1 < tokens.size() && tokens[i + 1].type == tok::DOT;
        bool named = false;
        if (before && !afterDot) {
            for (char const* word : {"from", "join", "into", "update", "table"})
                named = named || IsWord(*before, word);
            // A comma separates tables only inside a FROM list; in a select list the name after it
            // is a column.
            named = named || (before->type == tok::COMMA && inFrom.back());
        }
        // With t renamed to u, SELECT t.a, t FROM t becomes SELECT "u".a, t FROM "u".
        if ((qualifier && !afterDot) || named) renamed.push_back(i);
    }
    if (renamed.empty()) return text;
    return String::fromUtf8(ReplaceTokens(source, tokens, renamed, newName));
}

// The tokens must point into this very `source`, not an equal copy, because pieces are cut between
// their pointers. A position given twice or out of order would make such a piece end before it
// begins.
std::string ReplaceTokens(std::string const& source, std::vector<ZLexer::Token> const& tokens,
                          std::vector<std::size_t> const& at, String const& newName) {
    std::string const written = DelimitedName(newName);
    std::string out;
    char const* copied = source.data();
    for (std::size_t i : at) {
        out.append(copied, tokens[i].start);
        out += written;
        copied = tokens[i].end;
    }
    out.append(copied, source.data() + source.size());
    return out;
}

void RenameColumnInChecks(I_TableEx& table, I_FieldEx const* column, String const& oldName, String const& newName) {
    // Passed on, null would make RewriteChecks go through all checks of the table.
    if (!column) return;
    bool const caseSensitive = CaseSensitive(table);
    RewriteChecks(table, column, [&](String const& text) {
        return RenameColumnInText(text, oldName, newName, caseSensitive);
    });
}

void RenameTableInChecks(I_TableEx& table, String const& oldName, String const& newName) {
    bool const caseSensitive = CaseSensitive(table);
    RewriteChecks(table, nullptr, [&](String const& text) {
        // Only qualifiers change, so a column that bears the table's old name keeps it.
        return RenameQualifierInText(text, oldName, newName, caseSensitive);
    });
}

}  // namespace orx::zsql
