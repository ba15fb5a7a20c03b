// The schema objects of an SQLite database carried over after its tables:
// CHECK constraints found among the tokens of each CREATE TABLE text,
// foreign keys as links on values, views and triggers with their SQLite
// text. No SQLite SQL is parsed beyond a few words among its tokens.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_view.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/i_trigger.h"
#include "links/link_factory.h"
#include "schema/i_constraint.h"
#include "sql/grammar/lexer/zlexer_with_allocator.h"
#include "sql/sqlite/sqlite_conversion_steps.h"
#include "values/array_forms.h"
#include "zshared/system/property_container.h"

namespace orx::sqlite_conversion {

namespace {

struct Token {
    std::string text;
    std::size_t end;  // the offset just past it in the SQL text
};

// The significant tokens of an SQL text.
std::vector<Token> TokensAt(std::string const& sql) {
    zsql::ZLexerWithAllocator lexer;
    lexer.put_SqlString(sql.data(), sql.data() + sql.size());
    lexer.GetAllTokens();
    std::vector<Token> out;
    for (auto const* t : lexer.get_SignificantTokens())
        if (t && t->length > 0)
            out.push_back({std::string(t->start, t->length), static_cast<std::size_t>(t->start - sql.data()) + t->length});
    return out;
}

// The texts of the significant tokens of an SQL text.
std::vector<std::string> Tokens(std::string const& sql) {
    std::vector<std::string> out;
    for (Token& t : TokensAt(sql)) out.push_back(std::move(t.text));
    return out;
}

bool Is(std::string const& token, char const* word) {
    std::string const w(word);
    if (token.size() != w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(token[i])) != std::toupper(static_cast<unsigned char>(w[i])))
            return false;
    return true;
}

// A name as SQLite writes it, without its quotes.
std::string Unquoted(std::string const& token) {
    if (token.size() < 2) return token;
    char const open = token.front(), close = token.back();
    if ((open == '"' && close == '"') || (open == '`' && close == '`') || (open == '[' && close == ']') ||
        (open == '\'' && close == '\'')) {
        std::string out;
        for (std::size_t i = 1; i + 1 < token.size(); ++i) {
            out += token[i];
            if (token[i] == open && open != '[' && token[i + 1] == open) ++i;
        }
        return out;
    }
    return token;
}

// An expression here names no collation, a field's being given with its
// definition: a COLLATE among an expression's tokens fails the object, as
// dropping it would compare otherwise than the source.
void RefuseCollateIn(std::vector<std::string> const& tokens, std::string const& object) {
    for (std::size_t p = 0; p + 1 < tokens.size(); ++p)
        if (Is(tokens[p], "COLLATE"))
            throw StepFailure{object, "COLLATE " + Unquoted(tokens[p + 1]) +
                                          " inside an expression, where a collation is named only for a column"};
}

// Lines under a step's heading, the heading's "Done" after them.
void LogNotes(ConversionLog& log, std::vector<std::string> const& notes) {
    if (notes.empty()) return;
    log << "\n";
    for (std::string const& n : notes) log << "\t\t" << n << "\n";
    log << "\t";
}

}  // namespace

std::vector<std::string> ColumnCollations(zsql::I_SqliteDatabase& source, std::string const& table) {
    std::vector<SourceRow> rows =
        QueryRows(source, "SELECT sql FROM sqlite_master WHERE name = " + Literal(table) + " AND type = 'table'");
    std::vector<std::string> out;
    if (rows.empty() || IsNull(rows[0][0])) return out;
    std::vector<std::string> const tokens = Tokens(Text(rows[0][0]));
    std::size_t p = 0;
    while (p < tokens.size() && tokens[p] != "(") ++p;
    // Each column definition runs to a comma at the outer depth; the table's
    // constraints follow the last column.
    int depth = 0;
    bool atStart = true, column = false;
    for (++p; p < tokens.size(); ++p) {
        std::string const& t = tokens[p];
        if (t == "(") {
            ++depth;
        } else if (t == ")") {
            if (depth-- == 0) break;
        } else if (depth == 0 && t == ",") {
            atStart = true;
            continue;
        }
        if (atStart) {
            atStart = false;
            if (Is(t, "CONSTRAINT") || Is(t, "PRIMARY") || Is(t, "UNIQUE") || Is(t, "CHECK") || Is(t, "FOREIGN")) break;
            column = true;
            out.emplace_back();
        } else if (column && depth == 0 && Is(t, "COLLATE") && p + 1 < tokens.size()) {
            std::string name = Unquoted(tokens[++p]);
            for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            out.back() = name;
        }
    }
    return out;
}

void ConvertChecks(zsql::I_SqliteDatabase& source, I_TableEx& table, ConversionLog&) {
    std::string const name = table.get_Name().toUtf8();
    std::vector<SourceRow> rows =
        QueryRows(source, "SELECT sql FROM sqlite_master WHERE name = " + Literal(name) + " AND type = 'table'");
    if (rows.empty() || IsNull(rows[0][0])) return;
    std::vector<std::string> const tokens = Tokens(Text(rows[0][0]));
    int unnamed = 0;
    for (std::size_t p = 0; p < tokens.size(); ++p) {
        std::string constraint;
        if (Is(tokens[p], "CONSTRAINT") && p + 1 < tokens.size()) {
            constraint = Unquoted(tokens[p + 1]);
            p += 2;
            if (p >= tokens.size()) break;
        }
        if (!Is(tokens[p], "CHECK")) continue;
        std::string expression;
        std::vector<std::string> words;
        int depth = 0;
        std::size_t q = p + 1;
        for (; q < tokens.size(); ++q) {
            std::string const& t = tokens[q];
            if (t == "(") {
                if (depth++ == 0) continue;
            } else if (t == ")") {
                if (--depth == 0) break;
            }
            expression += t + " ";
            words.push_back(t);
        }
        p = q;
        // An unnamed CHECK gets a name of its own: its text is no name.
        if (constraint.empty()) constraint = "ck_" + name + "_" + std::to_string(++unnamed);
        RefuseCollateIn(words, "CHECK " + constraint + " (" + expression + ")");
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_Simple(String("METHOD_TEXT"), String::fromUtf8(expression)));
        try {
            table.CreateConstraint(String::fromUtf8(constraint), kConstraint_Check, false,
                                   smart_ptr<I_PropertyContainer const>(props.get()));
        } catch (...) {
            throw StepFailure{"CHECK " + constraint + " (" + expression + ")", CurrentReason()};
        }
    }
}

namespace {

std::uint32_t RuleOf(std::string const& action) {
    std::string const a = action;
    if (Is(a, "SET NULL")) return 1;
    if (Is(a, "CASCADE")) return 2;
    if (Is(a, "SET DEFAULT")) return 4;
    return 3;
}

}  // namespace

namespace {

// A foreign key over several columns as one link on values over the column
// pairs, when the referenced columns are a unique key of their table as
// they stand (SQLite asks as much of them); else a note that leaves it out.
void ConvertCompoundForeignKey(zsql::I_SqliteDatabase& source, I_Database& target, I_TableEx& table,
                               std::vector<SourceRow> pairs, std::string& note, std::string& current) {
    // In the order of the key's columns.
    std::stable_sort(pairs.begin(), pairs.end(), [](SourceRow const& a, SourceRow const& b) {
        return (IsNull(a[1]) ? 0 : a[1]->get_LLong()) < (IsNull(b[1]) ? 0 : b[1]->get_LLong());
    });
    std::string const tableName = table.get_Name().toUtf8();
    std::string const refTable = Text(pairs.front()[2]);
    std::string columns;
    for (SourceRow const& row : pairs) columns += (columns.empty() ? "" : "_") + Text(row[3]);
    std::string const linkName = "fk_" + tableName + ":" + columns + "_" + refTable;
    current = "Copying Foreign Keys (FK name: " + linkName + ", key: " + refTable + ", ptr: " + columns + ")";
    try {
        smart_ptr<I_TableEx> referenced = target.get_Table(String::fromUtf8(refTable));
        if (!referenced) throw StepFailure{"", "no table " + refTable};
        // Without a column list the key is the referenced table's primary key.
        std::vector<std::string> keyNames;
        for (SourceRow const& row : pairs) keyNames.push_back(IsNull(row[4]) ? std::string() : Text(row[4]));
        if (keyNames.front().empty()) {
            keyNames.clear();
            for (SourceRow const& row : QueryRows(source, "SELECT name FROM pragma_table_info(" + Literal(refTable) +
                                                              ") WHERE pk > 0 ORDER BY pk"))
                keyNames.push_back(Text(row[0]));
        }
        if (keyNames.size() != pairs.size()) throw StepFailure{"", "no key of " + std::to_string(pairs.size()) +
                                                                       " columns in " + refTable};
        std::vector<I_FieldEx*> keys, ptrs;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            I_FieldEx* ptr = table.get_Field(String::fromUtf8(Text(pairs[i][3])));
            if (!ptr) throw StepFailure{"", "no field " + Text(pairs[i][3]) + " in " + tableName};
            I_FieldEx* key = referenced->get_Field(String::fromUtf8(keyNames[i]));
            if (!key) throw StepFailure{"", "no key field " + keyNames[i] + " in " + refTable};
            keys.push_back(key);
            ptrs.push_back(ptr);
        }
        bool unique = AreUniqueTogether(keys);
        for (I_FieldEx* key : keys) unique = unique || key->get_Unique();
        if (!unique) {
            note = "foreign key " + linkName + " left out: its columns in " + refTable + " are no unique key";
            return;
        }
        using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;
        smart_ptr<FieldArray> keyArray(new FieldArray(static_cast<std::uint32_t>(keys.size()), kOwnItems));
        smart_ptr<FieldArray> ptrArray(new FieldArray(static_cast<std::uint32_t>(ptrs.size()), kOwnItems));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i]->get_Indexed()) keys[i]->put_Indexed(true);
            if (!ptrs[i]->get_Indexed()) ptrs[i]->put_Indexed(true);
            keyArray->AddItem(smart_ptr<I_FieldEx>(keys[i]));
            ptrArray->AddItem(smart_ptr<I_FieldEx>(ptrs[i]));
        }
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_Simple(String("Keys"), smart_ptr<I_Unknown>(keyArray.get())));
        props->Add(new Prop_Simple(String("Ptrs"), smart_ptr<I_Unknown>(ptrArray.get())));
        props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(RuleOf(Text(pairs.front()[6])))));
        props->Add(new Prop_Simple(String("OnUpdate"), static_cast<long long>(RuleOf(Text(pairs.front()[5])))));
        if (!target.CreateLink(String::fromUtf8(linkName), kLink_OnValues,
                               smart_ptr<I_PropertyContainer const>(props.get()), false, true))
            throw StepFailure{"", "the database refused the link"};
    } catch (StepFailure const& f) {
        throw StepFailure{current, f.reason};
    } catch (...) {
        throw StepFailure{current, CurrentReason()};
    }
}

}  // namespace

void ConvertForeignKeys(zsql::I_SqliteDatabase& source, I_Database& target, std::vector<std::string> const& tables,
                        ConversionLog& log, std::string& current) {
    std::vector<std::string> notes;
    for (std::string const& tableName : tables) {
        smart_ptr<I_TableEx> table = target.get_Table(String::fromUtf8(tableName));
        if (!table) continue;
        // One foreign key, several rows when it pairs several columns.
        std::map<std::int64_t, std::vector<SourceRow>> keys;
        for (SourceRow& row : QueryRows(source, "PRAGMA foreign_key_list(" + Literal(tableName) + ")"))
            keys[IsNull(row[0]) ? 0 : row[0]->get_LLong()].push_back(std::move(row));
        for (auto const& [id, pairs] : keys) {
            SourceRow const& first = pairs.front();
            std::string const refTable = Text(first[2]);
            std::string const column = Text(first[3]);
            std::string const refColumn = Text(first[4]);
            std::string const linkName = "fk_" + tableName + ":" + column + "_" + refTable;
            current = "Copying Foreign Keys (FK name: " + linkName + ", key: " + refTable + ", ptr: " + column + ")";
            if (pairs.size() > 1) {
                std::string note;
                ConvertCompoundForeignKey(source, target, *table, pairs, note, current);
                if (!note.empty()) notes.push_back(note);
                continue;
            }
            try {
                smart_ptr<I_TableEx> referenced = target.get_Table(String::fromUtf8(refTable));
                if (!referenced) throw StepFailure{"", "no table " + refTable};
                I_FieldEx* ptr = table->get_Field(String::fromUtf8(column));
                if (!ptr) throw StepFailure{"", "no field " + column + " in " + tableName};
                // A foreign key without a column list names the primary key.
                I_FieldEx* key = nullptr;
                if (!refColumn.empty()) {
                    key = referenced->get_Field(String::fromUtf8(refColumn));
                } else if (smart_ptr<I_Constraint> pk = referenced->get_PrimaryKey()) {
                    key = pk->get_FieldEx(1);
                }
                if (!key) throw StepFailure{"", "no key field " + refColumn + " in " + refTable};
                if (!ptr->get_Indexed()) ptr->put_Indexed(true);
                if (!key->get_Unique()) key->put_Unique(true);
                if (!key->get_Indexed()) key->put_Indexed(true);
                smart_ptr<PropertyContainer> props = new PropertyContainer;
                props->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(key)));
                props->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(ptr)));
                props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(RuleOf(Text(first[6])))));
                props->Add(new Prop_Simple(String("OnUpdate"), static_cast<long long>(RuleOf(Text(first[5])))));
                target.CreateLink(String::fromUtf8(linkName), kLink_OnValues,
                                  smart_ptr<I_PropertyContainer const>(props.get()), false, true);
            } catch (StepFailure const& f) {
                throw StepFailure{current, f.reason};
            } catch (...) {
                throw StepFailure{current, CurrentReason()};
            }
        }
    }
    LogNotes(log, notes);
}

void ConvertViews(zsql::I_SqliteDatabase& source, I_Database& target, ConversionLog&) {
    for (SourceRow const& row : QueryRows(source, "SELECT name, sql  FROM sqlite_master WHERE type = 'view'")) {
        std::string const name = Text(row[0]);
        RefuseCollateIn(Tokens(Text(row[1])), "view " + name);
        try {
            target.CreateView(String::fromUtf8(name), row[1]->get_String(), nullptr, nullptr, false);
        } catch (...) {
            throw StepFailure{"view " + name, CurrentReason()};
        }
    }
}

namespace {

// SQLite's CREATE TRIGGER text with what SQLite takes as said written out,
// as this engine's SQL asks for it: BEFORE when no time is named, FOR EACH
// ROW after the table's name. The text as it was when it holds neither gap.
std::string WithDefaultsWritten(std::string const& sql) {
    std::vector<Token> const tokens = TokensAt(sql);
    std::size_t event = 0;
    bool timed = false;
    for (; event < tokens.size(); ++event) {
        std::string const& t = tokens[event].text;
        if (Is(t, "BEFORE") || Is(t, "AFTER") || Is(t, "INSTEAD")) timed = true;
        if (Is(t, "INSERT") || Is(t, "DELETE") || Is(t, "UPDATE")) break;
    }
    if (event == 0 || event >= tokens.size()) return sql;
    std::size_t on = event + 1;
    while (on < tokens.size() && !Is(tokens[on].text, "ON")) ++on;
    std::size_t name = on + 1;
    if (name + 2 < tokens.size() && tokens[name + 1].text == ".") name += 2;
    if (name >= tokens.size()) return sql;
    std::string out = sql;
    if (name + 1 >= tokens.size() || !Is(tokens[name + 1].text, "FOR"))
        out.insert(tokens[name].end, " FOR EACH ROW");
    if (!timed) out.insert(tokens[event - 1].end, " BEFORE");
    return out;
}

// A change a trigger's body makes: its table, its kind (1 insert, 2 delete,
// 4 update; a REPLACE both 1 and 2) and, for an UPDATE, the columns it sets.
struct BodyChange {
    std::string table;
    std::uint16_t kind = 0;
    std::vector<std::string> set;
};

// What the conversion needs of a trigger to tell what fires it: its table,
// time (1 before, 2 after, 3 instead of), event, the columns UPDATE OF names
// (empty: every column), and the changes its body makes.
struct TriggerShape {
    std::string name;
    std::string on;
    std::uint32_t time = 0;
    std::uint16_t events = 0;
    std::vector<std::string> watched;
    std::vector<BodyChange> changes;
};

TriggerShape ShapeOf(std::string const& sql, std::string name, std::string on, std::uint32_t time,
                     std::uint16_t events) {
    TriggerShape shape{std::move(name), std::move(on), time, events, {}, {}};
    std::vector<std::string> const t = Tokens(sql);
    auto tableAt = [&](std::size_t i) {
        if (i + 2 < t.size() && t[i + 1] == ".") i += 2;  // main.items
        return Unquoted(t[i]);
    };
    std::size_t body = 0;
    for (std::size_t i = 0; i < t.size() && !body; ++i) {
        if (Is(t[i], "UPDATE") && i + 1 < t.size() && Is(t[i + 1], "OF"))
            for (std::size_t k = i + 2; k < t.size() && !Is(t[k], "ON"); ++k)
                if (t[k] != ",") shape.watched.push_back(Unquoted(t[k]));
        if (Is(t[i], "BEGIN")) body = i + 1;
    }
    for (std::size_t i = body; body && i < t.size(); ++i) {
        std::size_t name = i + 1;
        BodyChange change;
        if (Is(t[i], "UPDATE")) {
            change.kind = 4;
            if (name < t.size() && Is(t[name], "OR")) name += 2;
        } else if (Is(t[i], "INSERT") || Is(t[i], "REPLACE")) {
            change.kind = Is(t[i], "REPLACE") ? 1 | 2 : 1;
            while (name < t.size() && !Is(t[name], "INTO")) ++name;
            ++name;
        } else if (Is(t[i], "DELETE") && name < t.size() && Is(t[name], "FROM")) {
            change.kind = 2;
            ++name;
        }
        if (!change.kind || name >= t.size()) continue;
        change.table = tableAt(name);
        if (change.kind == 4)
            for (std::size_t k = name + 1; k + 1 < t.size() && !Is(t[k], "WHERE") && t[k] != ";"; ++k)
                if ((Is(t[k - 1], "SET") || t[k - 1] == ",") && t[k + 1] == "=") change.set.push_back(Unquoted(t[k]));
        shape.changes.push_back(std::move(change));
    }
    return shape;
}

// Whether the change fires the trigger: a BEFORE trigger by any change of
// its table, others by a change of their own event (an UPDATE of one of the
// columns an UPDATE OF trigger names).
bool Fires(BodyChange const& change, TriggerShape const& trigger) {
    if (!Is(change.table, trigger.on.c_str())) return false;
    if (trigger.time == 1) return true;
    if ((change.kind & trigger.events) == 0) return false;
    if (change.kind != 4 || trigger.watched.empty()) return true;
    for (std::string const& column : change.set)
        for (std::string const& w : trigger.watched)
            if (Is(column, w.c_str())) return true;
    return false;
}

// For each trigger, why turning it on would let it fire itself, directly or
// through other triggers; empty where it would not. SQLite does not fire a
// trigger from within itself unless asked to; here such a trigger nests
// until the depth limit refuses the change, so it is kept off. One that
// fires itself directly is off first; of the rest, those on a cycle through
// each other (all of its members: none is a better choice than another).
std::vector<std::string> FiringCycles(std::vector<TriggerShape> const& triggers) {
    std::size_t const n = triggers.size();
    // fired[a]: the triggers a's body fires.
    std::vector<std::vector<std::size_t>> fired(n);
    for (std::size_t a = 0; a < n; ++a)
        for (BodyChange const& change : triggers[a].changes)
            for (std::size_t b = 0; b < n; ++b)
                if (Fires(change, triggers[b])) fired[a].push_back(b);
    std::vector<std::string> reasons(n);
    char const* const why = " (SQLite does not fire a trigger from within itself)";
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t const b : fired[a])
            if (b == a && reasons[a].empty())
                reasons[a] = "its body changes " + triggers[a].on + ", which fires it again here" + why;
    std::vector<bool> const direct = [&] {
        std::vector<bool> d(n);
        for (std::size_t a = 0; a < n; ++a) d[a] = !reasons[a].empty();
        return d;
    }();
    for (std::size_t a = 0; a < n; ++a) {
        if (direct[a]) continue;
        std::vector<bool> seen(n, false);
        std::vector<std::pair<std::size_t, std::size_t>> queue;  // trigger, the first hop that reached it
        for (std::size_t h = 0; h < fired[a].size(); ++h) {
            std::size_t const b = fired[a][h];
            if (!direct[b] && !seen[b]) {
                seen[b] = true;
                queue.emplace_back(b, h);
            }
        }
        for (std::size_t q = 0; q < queue.size() && reasons[a].empty(); ++q)
            for (std::size_t const c : fired[queue[q].first]) {
                if (direct[c]) continue;
                if (c == a) {
                    TriggerShape const& hop = triggers[fired[a][queue[q].second]];
                    reasons[a] = "its body changes " + hop.on + ", which fires trigger " + hop.name +
                                 ", and so it again here" + why;
                    break;
                }
                if (!seen[c]) {
                    seen[c] = true;
                    queue.emplace_back(c, queue[q].second);
                }
            }
    }
    return reasons;
}

}  // namespace

void ConvertTriggers(zsql::I_SqliteDatabase& source, I_Database& target, ConversionLog& log) {
    std::vector<std::string> notes;
    std::vector<TriggerShape> made;
    std::vector<smart_ptr<I_Trigger>> triggers;
    std::vector<String> texts;
    for (SourceRow const& row :
         QueryRows(source, "SELECT name, tbl_name, sql  FROM sqlite_master WHERE type = 'trigger'")) {
        std::string const name = Text(row[0]);
        std::string const on = Text(row[1]);
        String const text = row[2]->get_String();
        std::uint32_t time = 0;
        std::uint16_t events = 0;
        for (std::string const& t : Tokens(text.toUtf8())) {
            if (Is(t, "BEFORE")) time = 1;
            else if (Is(t, "AFTER")) time = 2;
            else if (Is(t, "INSTEAD")) time = 3;
            else if (Is(t, "INSERT")) events = 1;
            else if (Is(t, "DELETE")) events = 2;
            else if (Is(t, "UPDATE")) events = 4;
            if (events) break;
        }
        // A trigger without a time word runs before its event, as in SQLite.
        if (time == 0) time = 1;
        smart_ptr<I_Trigger> trigger;
        try {
            auto const when = static_cast<ETriggerActionTime>(time);
            if (smart_ptr<I_TableEx> table = target.get_Table(String::fromUtf8(on)))
                trigger = target.CreateTrigger(String::fromUtf8(name), table, true, text, false, when, events);
            else
                trigger = target.CreateTrigger(String::fromUtf8(name), target.get_View(String::fromUtf8(on)), true,
                                               text, false, when, events);
        } catch (xTriggerError const& e) {
            // SQLite takes several triggers of one table, time and event;
            // the table here keeps one of each.
            if (e.get_ErrorCode() != 0x91506) throw StepFailure{"trigger " + name, CurrentReason()};
            notes.push_back("trigger " + name + " left out: " + CurrentReason());
            continue;
        } catch (...) {
            throw StepFailure{"trigger " + name, CurrentReason()};
        }
        if (!trigger) continue;
        made.push_back(ShapeOf(text.toUtf8(), name, on, time, events));
        triggers.push_back(trigger);
        texts.push_back(text);
    }
    // Made off, then on when its SQLite text compiles here and it cannot
    // fire itself: a trigger on whose body does not compile would refuse
    // every change it fires on.
    std::vector<std::string> const cycles = FiringCycles(made);
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        std::string const& name = made[i].name;
        if (!cycles[i].empty()) {
            notes.push_back("trigger " + name + " kept disabled: " + cycles[i]);
            continue;
        }
        std::string const ours = WithDefaultsWritten(texts[i].toUtf8());
        try {
            if (ours != texts[i].toUtf8()) triggers[i]->put_Text(String::fromUtf8(ours));
            triggers[i]->Prepare();
            triggers[i]->put_Enabled(true);
        } catch (...) {
            notes.push_back("trigger " + name + " kept disabled: " + CurrentReason());
            try {
                triggers[i]->put_Text(texts[i]);
            } catch (...) {
                throw StepFailure{"trigger " + name, CurrentReason()};
            }
        }
    }
    LogNotes(log, notes);
}

}  // namespace orx::sqlite_conversion
