// One SQLite table into a table of this engine: a field per column, chosen
// by the column's declared type as SQLite's affinity rules read it, the
// NOT NULL flags and defaults, the primary key, the indexes, and
// then every row.
//
// A value keeps its meaning or the table fails: each cell must fit its
// field (an integer in an integer field, a number in a real one, a text in
// a text field, bytes in a BLOB), dates and date-times are read by SQLite's
// own date functions (an integer as Unix time, a real as a Julian day, a
// text in any of SQLite's date forms), and a cell that fits nothing fails
// the table with the column, the row and the reason.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_constraint.h"
#include "sql/sqlite/sqlite_conversion_steps.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::sqlite_conversion {

namespace {

constexpr std::uint32_t kVarCharMax = 2044;  // a VarChar field made without properties

struct SourceColumn {
    std::string name;
    std::string declared;  // upper case
    bool notNull = false;
    smart_ptr<I_Value> defaultValue;  // as SQLite reports the DEFAULT clause, or NULL
    std::int64_t keyPosition = 0;
    std::uint32_t type = 0;
    I_FieldEx* field = nullptr;
    std::size_t dateColumn = 0;  // the converted date's place in the records query
    std::size_t dateLossColumn = 0;  // what the date would lose, or NULL
    std::size_t bytesColumn = 0;  // a text's stored bytes' place in the records query
    std::string collation;  // as its definition names it, upper case; empty for none
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// SQLite's date functions read the text 'now' as the moment they run: the
// value a row holds is that text, not the moment of the conversion.
std::string NowText(std::string const& id) { return "lower(" + id + ") = 'now'"; }

// SQLite's affinity rules, applied from the weakest to the strongest so the
// strongest wins; DATE and DATETIME only as the whole type.
std::uint32_t TypeByDeclared(std::string const& t) {
    auto has = [&](char const* s) { return t.find(s) != std::string::npos; };
    std::uint32_t code = 0;
    if (has("REAL") || has("DOUB") || has("FLOA")) code = kTypeDouble;
    if (has("BLOB") || t.empty()) code = kTypeBLOB;
    if (has("CHAR") || has("TEXT") || has("CLOB")) code = kTypeVarChar;
    if (has("INT")) code = kTypeLLong;
    if (t == "DATE") code = kTypeDate;
    if (t == "DATETIME") code = kTypeDateTime;
    return code ? code : kTypeDouble2;
}

char const* TypeName(std::uint32_t type) {
    switch (type) {
        case kTypeLLong: return "integer";
        case kTypeDouble:
        case kTypeDouble2: return "double";
        case kTypeVarChar: return "VarChar";
        case kTypeText: return "Text";
        case kTypeBLOB: return "BLOB";
        case kTypeDate: return "date";
        case kTypeDateTime: return "date-time";
        default: return "field";
    }
}

char const* ClassName(std::uint32_t valueType) {
    switch (valueType) {
        case kTypeLLong: return "integer";
        case kTypeDouble: return "real";
        case kTypeFixedBinary: return "BLOB";
        case kTypeBoolean: return "NULL";
        default: return "text";
    }
}

// SQL tests on a text that SQLite's date functions read as a date-time
// but a date-time here would not keep whole: one naming its time zone
// (the functions fold it into UTC, where the text names another time of
// day), one with digits of a second past the millisecond.
std::string ZoneTest(std::string const& id) {
    return "(rtrim(" + id + ") GLOB '*[+-][0-9][0-9]:[0-9][0-9]' OR rtrim(" + id + ") GLOB '*[0-9 ][Zz]')";
}
std::string FractionTest(std::string const& id) { return id + " GLOB '*[0-9]:[0-9][0-9].[0-9][0-9][0-9]*[1-9]*'"; }

// What the column holds, read in one pass: the longest value in bytes and
// how many values of each storage class.
struct ColumnContent {
    std::int64_t longest = 0, integers = 0, reals = 0, texts = 0, blobs = 0;
    std::int64_t undated = 0;  // texts that SQLite's date functions cannot read
    std::int64_t unfolded = 0;  // NOCASE texts of characters ours would compare otherwise
};

// SQLite's NOCASE folds the case of ASCII letters alone and compares the
// rest by its bytes; a collator here folds every letter's case and orders
// by its own rules. The two agree on texts of ASCII letters, digits,
// blanks, '-', '.' and '/' (in that order, as bytes order them), and
// only on those. A GLOB class of any other character.
constexpr char const* kUnfoldedText = "'*[^-A-Za-z0-9 ./]*'";

// Whether the field type of a column depends on what it holds: a column
// without a type (the class it holds), a text column (its longest value)
// and a NUMERIC one (texts in it).
bool TypeDependsOnContent(SourceColumn const& c) {
    std::uint32_t const t = TypeByDeclared(c.declared);
    return c.declared.empty() || t == kTypeVarChar || t == kTypeDouble2;
}

std::vector<ColumnContent> ScanContent(zsql::I_SqliteDatabase& source, std::string const& table,
                                       std::vector<SourceColumn> const& columns) {
    std::vector<ColumnContent> content(columns.size());
    std::string sql;
    std::vector<std::size_t> scanned;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!TypeDependsOnContent(columns[i])) continue;
        std::string const c = Identifier(columns[i].name);
        sql += sql.empty() ? "SELECT " : ", ";
        sql += "max(length(CAST(" + c + " AS BLOB))), total(typeof(" + c + ") = 'integer'), total(typeof(" + c +
               ") = 'real'), total(typeof(" + c + ") = 'text'), total(typeof(" + c + ") = 'blob'), ";
        // Only a NUMERIC column may become a date-time column.
        sql += TypeByDeclared(columns[i].declared) == kTypeDouble2
                   ? "total(typeof(" + c + ") = 'text' AND (julianday(" + c + ") IS NULL OR " + NowText(c) + " OR " +
                         ZoneTest(c) + " OR " + FractionTest(c) + ")), "
                   : std::string("0, ");
        sql += columns[i].collation == "NOCASE" ? "total(typeof(" + c + ") = 'text' AND " + c + " GLOB " + kUnfoldedText + ")"
                                                : std::string("0");
        scanned.push_back(i);
    }
    if (scanned.empty()) return content;
    sql += " FROM " + Identifier(table);
    std::vector<SourceRow> rows = QueryRows(source, sql);
    if (rows.empty()) return content;
    SourceRow const& r = rows[0];
    auto number = [&](std::size_t k) { return IsNull(r[k]) ? 0 : static_cast<std::int64_t>(r[k]->get_Double()); };
    for (std::size_t j = 0; j < scanned.size(); ++j) {
        std::size_t const k = 7 * j;
        content[scanned[j]] = {number(k),     number(k + 1), number(k + 2), number(k + 3),
                               number(k + 4), number(k + 5), number(k + 6)};
    }
    return content;
}

// SQLite reports a parenthesised DEFAULT clause with its parentheses.
std::string WithoutParentheses(std::string clause) {
    while (clause.size() >= 2 && clause.front() == '(' && clause.back() == ')') {
        int depth = 0;
        for (std::size_t i = 0; i + 1 < clause.size(); ++i) {
            if (clause[i] == '(') ++depth;
            if (clause[i] == ')' && --depth == 0) return clause;
        }
        clause = clause.substr(1, clause.size() - 2);
    }
    return clause;
}

// The field type of a column: by its declared type; a column without one
// takes the one storage class it holds (SQLite lets such a column hold
// anything); a text column too long for a VarChar becomes a Text.
std::uint32_t FieldType(SourceColumn const& c, ColumnContent const& content, bool utf16) {
    std::uint32_t type = TypeByDeclared(c.declared);
    if (c.declared.empty()) {
        std::int64_t const numbers = content.integers + content.reals;
        if (numbers > 0 && content.texts == 0 && content.blobs == 0)
            type = content.reals == 0 ? kTypeLLong : kTypeDouble;
        else if (content.texts > 0 && numbers == 0 && content.blobs == 0)
            type = kTypeVarChar;
    }
    // A NUMERIC column (TIMESTAMP, DECIMAL ...) that holds nothing but texts
    // keeps them: as date-times when its type names a date or a time and
    // SQLite reads every text as one, else as texts.
    // So does one of no values whose default is the time of the insert.
    std::int64_t const numbers = content.integers + content.reals;
    bool const named = c.declared.find("DATE") != std::string::npos || c.declared.find("TIME") != std::string::npos;
    if (type == kTypeDouble2 && content.texts > 0 && numbers == 0 && content.blobs == 0)
        type = named && content.undated == 0 ? kTypeDateTime : kTypeVarChar;
    else if (type == kTypeDouble2 && named && content.texts == 0 && numbers == 0 && content.blobs == 0 &&
             !IsNull(c.defaultValue) && Upper(WithoutParentheses(Text(c.defaultValue))) == "CURRENT_TIMESTAMP")
        type = kTypeDateTime;
    std::int64_t const limit = utf16 ? 2 * kVarCharMax : kVarCharMax;
    if (type == kTypeVarChar && content.longest > limit) type = kTypeText;
    return type;
}

// How a text field compares as its column's collation has it: BINARY as
// a field without a collation (by code units, which order as UTF-8 bytes
// below U+D800), NOCASE by a collator that ignores case, where the texts
// it holds are those on which the two agree. Any other (RTRIM, one of the
// host's) has no counterpart here: the column is refused rather than
// answering otherwise.
void CheckCollation(SourceColumn const& c, ColumnContent const& content) {
    if (c.type != kTypeVarChar && c.type != kTypeText) return;
    if (c.collation.empty() || c.collation == "BINARY") return;
    if (c.collation != "NOCASE")
        throw StepFailure{"", "no collation here compares texts as SQLite's " + c.collation + " does"};
    if (content.unfolded > 0)
        throw StepFailure{"", "a NOCASE text holds characters other than ASCII letters, digits, blanks, '-', '.' and '/',"
                              " which no collation here compares as SQLite's NOCASE does"};
}

void FoldCase(I_FieldEx& field) {
    auto* language = static_cast<I_Localizable*>(field.QueryInterface(IID_I_Localizable));
    if (!language) throw StepFailure{"", "the field takes no collation"};
    language->put_LocaleName("root");
    language->put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
}

// A literal DEFAULT clause as a value of the field's kind; null for an
// expression (CURRENT_TIMESTAMP, 1 + 2), which DefaultExpressionOf reads.
smart_ptr<I_Value> DefaultOf(std::string const& whole, std::uint32_t type) {
    std::string const clause = WithoutParentheses(whole);
    if (clause.empty() || Upper(clause) == "NULL") return nullptr;
    std::string text;
    if (clause.size() >= 2 && clause.front() == '\'' && clause.back() == '\'') {
        for (std::size_t i = 1; i + 1 < clause.size(); ++i) {
            text += clause[i];
            if (clause[i] == '\'' && clause[i + 1] == '\'') ++i;
        }
    } else {
        char* end = nullptr;
        std::strtod(clause.c_str(), &end);
        if (end != clause.c_str() + clause.size()) return nullptr;
        text = clause;
    }
    if (type == kTypeBLOB) return nullptr;
    smart_ptr<I_Value> value = type == kTypeVarChar || type == kTypeText ? CreateValueString(String::fromUtf8(text))
                                                                         : CreateValueOfType(type, true);
    if (!value) return nullptr;
    value->put_IsNull(false);
    value->put_String(String::fromUtf8(text));
    return value;
}

bool IsNumberType(std::uint32_t type) {
    return type == kTypeLLong || type == kTypeDouble || type == kTypeDouble2;
}

// A DEFAULT clause that is no literal, as a default expression of this
// engine when it means here what it means in SQLite; empty otherwise (it
// is left out with a log line). Taken: CURRENT_TIMESTAMP in a date-time
// or date field, CURRENT_DATE in a date field, and + - * over numbers in a
// number field (over integers alone in an integer one, whose SQLite column
// would keep a fraction the field drops).
std::string DefaultExpressionOf(std::string const& clause, std::uint32_t type) {
    std::string const inner = WithoutParentheses(clause);
    std::string const word = Upper(inner);
    // SQLite's clock words give the UTC time; CURRENT_DATE and CURRENT_TIME
    // give texts without the time or the date, which only a date field reads
    // alike here.
    if (word == "CURRENT_TIMESTAMP") return type == kTypeDateTime || type == kTypeDate ? "to_utc(now())" : "";
    if (word == "CURRENT_DATE") return type == kTypeDate ? "to_utc(now())" : "";
    if (word == "CURRENT_TIME") return "";
    if (!IsNumberType(type)) return "";
    bool digits = false;
    for (char ch : inner) {
        bool const fraction = ch == '.' || ch == 'e' || ch == 'E';
        if (fraction && type == kTypeLLong) return "";
        if (std::isdigit(static_cast<unsigned char>(ch))) digits = true;
        else if (!fraction && !std::strchr("+-*() ", ch)) return "";
    }
    return digits ? inner : "";
}

smart_ptr<ArrayOfPtrs<I_FieldEx*>> FieldList(std::vector<I_FieldEx*> const& fields) {
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> list(
        new ArrayOfPtrs<I_FieldEx*>(static_cast<std::uint32_t>(fields.size()), kNotOwnItems));
    for (I_FieldEx* f : fields) list->AddItem(f);
    return list;
}

// SQLite indexes any column; no index here holds a BLOB field's values.
bool Indexable(I_FieldEx const& field) { return (field.get_FlagsAlwaysOFF() & kFieldIndexed) == 0; }

// A key of one column that holds NULLs (SQLite lets a primary key other
// than INTEGER PRIMARY KEY of a table with a rowid hold several) becomes a
// unique key of that name, which keeps them as SQLite does.
void MakePrimaryKey(I_TableEx& table, std::vector<I_FieldEx*> const& key, bool holdsNulls,
                    std::vector<std::string>& notes) {
    if (key.empty()) return;
    if (key.size() == 1 && !Indexable(*key[0])) {
        notes.push_back("primary key over the " + std::string(TypeName(key[0]->get_Type())) + " field " +
                        key[0]->get_Name().toUtf8() + " left out");
        return;
    }
    if (key.size() == 1) {
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        smart_ptr<I_Unknown> field(key[0]);
        if (holdsNulls) {
            props->Add(new Prop_Unique(field));
            notes.push_back("primary key over " + key[0]->get_Name().toUtf8() + " holds NULLs: made a unique key");
        } else {
            props->Add(new Prop_PrimaryKey(field));
        }
        table.CreateConstraint(String("pk_") << key[0]->get_Name(), holdsNulls ? kConstraint_Unique : kConstraint_PrimaryKey,
                               false, smart_ptr<I_PropertyContainer const>(props.get()));
        return;
    }
    String name("idx_"), columns;
    for (I_FieldEx* f : key) columns << f->get_Name() << "_";
    name << columns;
    // Index names are the database's: a second table keyed on columns of
    // the same names takes its own name into the index's.
    try {
        table.CreateCompoundIndex(name, FieldList(key), true);
    } catch (xException const& e) {
        if (e.get_ErrorCode() != 0x2350A) throw;
        String qualified("idx_");
        qualified << table.get_Name() << "_" << columns;
        table.CreateCompoundIndex(qualified, FieldList(key), true);
    }
}

// A unique index here compares a text by its field's collation; SQLite's
// may name another for a column (UNIQUE (a COLLATE NOCASE) over a BINARY
// column, PRIMARY KEY (a COLLATE NOCASE) too), which the rows it keeps out
// tell apart: such an index is refused rather than keeping out other rows.
// `what` names it in the failure.
void RefuseOtherCollations(zsql::I_SqliteDatabase& source, std::string const& index,
                           std::vector<SourceColumn> const& columns, std::string const& what) {
    for (SourceRow const& x : QueryRows(source, "PRAGMA index_xinfo(" + Literal(index) + ")")) {
        if (x.size() < 6 || IsNull(x[2]) || IsNull(x[5]) || x[5]->get_LLong() == 0) continue;
        std::string const by = Upper(Text(x[4]));
        for (SourceColumn const& c : columns) {
            std::string const own = c.collation.empty() ? "BINARY" : c.collation;
            if (c.name == Text(x[2]) && (c.type == kTypeVarChar || c.type == kTypeText) && by != own)
                throw StepFailure{"", what + " compares " + c.name + " by " + by + ", where its field compares as " + own};
        }
    }
}

// The index SQLite keeps its primary key by (none for a rowid alias),
// checked as a unique index is.
void RefuseOtherKeyCollations(zsql::I_SqliteDatabase& source, std::string const& tableName,
                              std::vector<SourceColumn> const& columns) {
    for (SourceRow const& row : QueryRows(source, "PRAGMA index_list(" + Literal(tableName) + ")"))
        if (row.size() > 3 && Text(row[3]) == "pk") RefuseOtherCollations(source, Text(row[1]), columns, "the primary key");
}

// SQLite's own indexes of UNIQUE constraints (origin "u") are carried over
// under their SQLite names, those of CREATE INDEX (origin "c") too; the
// primary key's is made already. A partial index is made over the whole
// table and not unique (its uniqueness held only under its condition); an
// index over expressions is left out. Both are named in the log.
void MakeIndexes(zsql::I_SqliteDatabase& source, I_TableEx& table, std::string const& tableName,
                 std::vector<SourceColumn> const& columns, std::vector<std::string>& notes) {
    for (SourceRow const& row : QueryRows(source, "PRAGMA index_list(" + Literal(tableName) + ")")) {
        std::string const name = Text(row[1]);
        bool unique = !IsNull(row[2]) && row[2]->get_LLong() != 0;
        std::string const origin = Text(row[3]);
        bool const partial = row.size() > 4 && !IsNull(row[4]) && row[4]->get_LLong() != 0;
        if (origin != "c" && origin != "u") continue;
        std::vector<I_FieldEx*> fields;
        bool expression = false;
        std::vector<SourceRow> info;
        try {
            info = QueryRows(source, "PRAGMA index_info(" + Literal(name) + ")");
        } catch (...) {
            throw StepFailure{"Getting fields with index (" + name + ")", CurrentReason()};
        }
        for (SourceRow const& c : info) {
            std::string const column = Text(c[2]);
            if (IsNull(c[2])) expression = true;
            for (SourceColumn const& s : columns)
                if (s.name == column) {
                    fields.push_back(s.field);
                    break;
                }
        }
        if (expression || fields.empty()) {
            notes.push_back("index " + name + " over expressions left out");
            continue;
        }
        if (unique) RefuseOtherCollations(source, name, columns, "the unique index " + name);
        if (partial && unique) {
            notes.push_back("partial index " + name + " made over the whole table, not unique");
            unique = false;
        }
        if (fields.size() == 1 && !Indexable(*fields[0])) {
            notes.push_back("index " + name + " over a " + TypeName(fields[0]->get_Type()) + " field left out");
            continue;
        }
        String const ourName = String::fromUtf8(name);
        if (fields.size() > 1) {
            table.CreateCompoundIndex(ourName, FieldList(fields), unique);
            continue;
        }
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        smart_ptr<I_Unknown> field(fields[0]);
        if (unique)
            props->Add(new Prop_Unique(field));
        else
            props->Add(new Prop_Indexed(field));
        table.CreateConstraint(ourName, unique ? kConstraint_Unique : kConstraint_Index, false,
                               smart_ptr<I_PropertyContainer const>(props.get()));
    }
}

std::string DateExpression(SourceColumn const& c) {
    std::string const id = Identifier(c.name);
    std::string const format = c.type == kTypeDate ? "'%Y-%m-%d'" : "'%Y-%m-%d %H:%M:%f'";
    return "CASE typeof(" + id + ") WHEN 'integer' THEN strftime(" + format + ", " + id +
           ", 'unixepoch') WHEN 'real' THEN strftime(" + format + ", " + id + ") WHEN 'text' THEN CASE WHEN " +
           NowText(id) + " THEN NULL ELSE strftime(" + format + ", " + id + ") END END";
}

// What a date or date-time field would not keep of the column's value, as
// a text, else NULL: a text's time zone, digits of a second past the
// millisecond, and in a date field a time of day other than midnight (an
// integer read as a Unix time, 20210304 say, mostly has one).
std::string DateLossExpression(SourceColumn const& c) {
    std::string const id = Identifier(c.name);
    std::string const text = "typeof(" + id + ") = 'text' AND ";
    std::string sql = "CASE WHEN " + text + ZoneTest(id) + " THEN 'a time zone' WHEN " + text + FractionTest(id) +
                      " THEN 'a part of a second past the millisecond'";
    if (c.type == kTypeDate)
        sql += " WHEN CASE typeof(" + id + ") WHEN 'integer' THEN strftime('%H:%M:%f', " + id +
               ", 'unixepoch') ELSE strftime('%H:%M:%f', " + id + ") END <> '00:00:00.000' THEN 'a time of day'";
    return sql + " END";
}

// Whether a cell of the value's storage class keeps its meaning in the field.
bool Fits(std::uint32_t fieldType, I_Value const& v) {
    std::uint32_t const cls = v.get_Type();
    switch (fieldType) {
        case kTypeLLong: return cls == kTypeLLong;
        case kTypeDouble:
        case kTypeDouble2:
            // Integers within 2^53 are exact as reals, and so is -2^63, whose
            // magnitude no long long can hold (llabs of it is undefined).
            if (cls == kTypeDouble) return true;
            if (cls != kTypeLLong) return false;
            return v.get_LLong() == std::numeric_limits<long long>::min() || std::llabs(v.get_LLong()) <= (1LL << 53);
        case kTypeVarChar:
        case kTypeText: return cls == kTypeString || cls == kTypeVarChar;
        case kTypeBLOB: return cls == kTypeFixedBinary;
        default: return false;
    }
}

// One cell into the new record's buffer, the field's type decided above.
void WriteCell(I_FieldEx& field, std::uint32_t type, I_Value const& v) {
    if (type == kTypeBLOB) {
        std::vector<std::uint8_t> bytes(v.get_ByteLength());
        auto const* binary = static_cast<I_ValueBinary const*>(v.QueryInterface(IID_I_ValueBinary));
        if (binary && !bytes.empty()) bytes.resize(binary->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kIID));
        if (!blob) throw StepFailure{"", "the field takes no bytes"};
        // No bytes is a value of its own, apart from NULL.
        blob->WriteData(reinterpret_cast<char const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
        return;
    }
    smart_ptr<I_Value> buffer = field.get_Value(kValueAccessNew);
    buffer->put_IsNull(false);
    switch (type) {
        case kTypeLLong: buffer->put_LLong(v.get_LLong()); break;
        case kTypeDouble:
        case kTypeDouble2:
            if (v.get_Type() == kTypeLLong)
                buffer->put_Double(static_cast<double>(v.get_LLong()));
            else
                buffer->put_Double(v.get_Double());
            break;
        default: buffer->put_String(v.get_String()); break;
    }
}

// What a text read from SQLite lost, or null: a text here ends at its first
// NUL, where SQLite's goes on, and keeps no lone surrogate of a UTF-16 one;
// SQLite reads bytes of a UTF-8 text that
// are no UTF-8 as other characters (U+FFFD, or what a cut sequence's bits
// make), so the text read keeps the stored bytes only when it writes them
// back (a text of ASCII alone does).
char const* TextLoss(String const& text, I_Value const* stored, bool utf16) {
    auto const* binary = stored ? static_cast<I_ValueBinary const*>(stored->QueryInterface(IID_I_ValueBinary)) : nullptr;
    if (!binary) return nullptr;
    std::string bytes(stored->get_ByteLength(), '\0');
    if (!bytes.empty())
        bytes.resize(binary->get_Data(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())));
    for (std::size_t i = 0; i < bytes.size(); i += utf16 ? 2 : 1)
        if (bytes[i] == '\0' && (!utf16 || (i + 1 < bytes.size() && bytes[i + 1] == '\0'))) return "a NUL character";
    char16_t const* p = text.c_str();
    if (utf16) {
        // A surrogate without its pair is no character a text here keeps.
        if (bytes.size() != 2 * static_cast<std::size_t>(text.length())) return "a surrogate without its pair";
        for (int i = 0; i < text.length(); ++i) {
            bool const high = p[i] >= 0xD800 && p[i] < 0xDC00, low = p[i] >= 0xDC00 && p[i] < 0xE000;
            if (high && i + 1 < text.length() && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) ++i;
            else if (high || low) return "a surrogate without its pair";
        }
        return nullptr;
    }
    if (std::all_of(p, p + text.length(), [](char16_t u) { return u < 0x80; })) return nullptr;
    return text.toUtf8() != bytes ? "bytes that are no UTF-8" : nullptr;
}

// Whether the table is STRICT; an SQLite without table_list has none.
bool IsStrict(zsql::I_SqliteDatabase& source, std::string const& table) {
    try {
        std::vector<SourceRow> const rows =
            QueryRows(source, "SELECT strict FROM pragma_table_list WHERE schema = 'main' AND name = " + Literal(table));
        return !rows.empty() && !IsNull(rows[0][0]) && rows[0][0]->get_LLong() != 0;
    } catch (...) {
        return false;
    }
}

void CopyRecords(zsql::I_SqliteDatabase& source, I_TableEx& table, std::string const& tableName,
                 std::vector<SourceColumn>& columns, bool utf16, std::string& atField, std::uint64_t& atRecord) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + Identifier(columns[i].name);
    std::size_t extra = columns.size();
    for (SourceColumn& c : columns)
        if (c.type == kTypeDate || c.type == kTypeDateTime) {
            sql += ", " + DateExpression(c) + ", " + DateLossExpression(c);
            c.dateColumn = extra++;
            c.dateLossColumn = extra++;
        } else if (c.type == kTypeVarChar || c.type == kTypeText) {
            std::string const id = Identifier(c.name);
            sql += ", CASE typeof(" + id + ") WHEN 'text' THEN CAST(" + id + " AS BLOB) END";
            c.bytesColumn = extra++;
        }
    sql += " FROM " + Identifier(tableName);

    smart_ptr<zsql::I_SqliteStatement> statement = source.CreateStatement(String::fromUtf8(sql));
    try {
        statement->Prepare();
        smart_ptr<zsql::I_SqliteCursor> cursor = statement->SqlSelect(zsql::kServerSide);
        while (cursor && cursor->NextRecord()) {
            ++atRecord;
            table.SetBlank(kValueAccessNew);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                SourceColumn const& c = columns[i];
                atField = c.name;
                smart_ptr<I_Value> v = cursor->get_Value(static_cast<std::uint32_t>(i));
                if (IsNull(v)) {
                    c.field->put_IsNull(true, kValueAccessNew);
                    continue;
                }
                if (c.dateColumn) {
                    smart_ptr<I_Value> text = cursor->get_Value(static_cast<std::uint32_t>(c.dateColumn));
                    if (IsNull(text) || v->get_Type() == kTypeFixedBinary)
                        throw StepFailure{"", "the " + std::string(ClassName(v->get_Type())) + " value " +
                                                  v->get_String(64).toUtf8() + " is no SQLite " + TypeName(c.type)};
                    smart_ptr<I_Value> loss = cursor->get_Value(static_cast<std::uint32_t>(c.dateLossColumn));
                    if (!IsNull(loss))
                        throw StepFailure{"", "the " + std::string(ClassName(v->get_Type())) + " value " +
                                                  v->get_String(64).toUtf8() + " holds " + Text(loss) + ", which a " +
                                                  TypeName(c.type) + " field does not keep"};
                    v = text;
                } else if (!Fits(c.type, *v)) {
                    throw StepFailure{"", "a " + std::string(ClassName(v->get_Type())) +
                                              " value does not keep its meaning in a " + TypeName(c.type) + " field"};
                } else if (c.bytesColumn) {
                    smart_ptr<I_Value> stored = cursor->get_Value(static_cast<std::uint32_t>(c.bytesColumn));
                    if (char const* loss = TextLoss(v->get_String(), stored.get(), utf16))
                        throw StepFailure{"", std::string("a text value holds ") + loss};
                }
                WriteCell(*c.field, c.type, *v);
            }
            table.AddRecord();
        }
    } catch (...) {
        source.CloseStatement(statement);
        throw;
    }
    source.CloseStatement(statement);
}

// The default expression the clause stands for, or a note that it is left
// out: one that does not compile here is left out alike.
void SetDefaultExpression(I_FieldEx& field, std::string const& clause, std::uint32_t type,
                          std::vector<std::string>& notes) {
    std::string const expression = DefaultExpressionOf(clause, type);
    auto* own = dynamic_cast<Field_Imp*>(&field);
    std::string why;
    if (!expression.empty() && own) {
        try {
            own->put_DefaultExpression(String::fromUtf8(expression));
            return;
        } catch (...) {
            why = " (" + CurrentReason() + ")";
            own->put_DefaultExpression(String());
        }
    }
    notes.push_back("default of " + field.get_Name().toUtf8() + " left out: " + clause + why);
}

}  // namespace

void ConvertTable(zsql::I_SqliteDatabase& source, I_TableEx& table, ConversionLog& log) {
    std::string const tableName = table.get_Name().toUtf8();
    std::string atField;
    std::uint64_t atRecord = 0;
    std::string stage = "Copying Fields";
    try {
        std::vector<SourceColumn> columns;
        std::vector<std::string> notes;
        // In a STRICT table a column of type ANY takes no affinity, as an
        // untyped one; elsewhere ANY is a NUMERIC type name.
        bool const strict = IsStrict(source, tableName);
        // table_info lists no generated column; table_xinfo lists them with
        // a virtual table's hidden columns (hidden 1), which are no data.
        for (SourceRow const& row : QueryRows(source, "PRAGMA table_xinfo(" + Literal(tableName) + ")")) {
            std::int64_t const hidden = row.size() > 6 && !IsNull(row[6]) ? row[6]->get_LLong() : 0;
            if (hidden == 1) continue;
            if (hidden != 0) notes.push_back("generated column " + Text(row[1]) + " copied as its values");
            SourceColumn c;
            c.name = Text(row[1]);
            c.declared = Upper(Text(row[2]));
            if (strict && c.declared == "ANY") c.declared.clear();
            c.notNull = !IsNull(row[3]) && row[3]->get_LLong() != 0;
            c.defaultValue = row[4];
            c.keyPosition = IsNull(row[5]) ? 0 : row[5]->get_LLong();
            columns.push_back(std::move(c));
        }
        std::vector<std::string> const collations = ColumnCollations(source, tableName);
        for (std::size_t i = 0; i < columns.size() && i < collations.size(); ++i) columns[i].collation = collations[i];
        std::vector<SourceRow> encoding = QueryRows(source, "PRAGMA encoding");
        bool const utf16 = !encoding.empty() && Text(encoding[0][0]).compare(0, 6, "UTF-16") == 0;
        std::vector<ColumnContent> const content = ScanContent(source, tableName, columns);

        std::vector<I_FieldEx*> key;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            SourceColumn& c = columns[i];
            atField = c.name;
            // Every table here has fields of these names: a query naming the
            // column would read the record's own number.
            if (Upper(c.name) == "RECID" || Upper(c.name) == "OID")
                throw StepFailure{"", "every table here has a field " + c.name + " of its own, the record's " +
                                          (Upper(c.name) == "OID" ? "object id" : "record id")};
            c.type = FieldType(c, content[i], utf16);
            CheckCollation(c, content[i]);
            smart_ptr<I_FieldEx> field = table.CreateField(String::fromUtf8(c.name), c.type,
                                                           c.notNull ? 0 : kFieldNullable, nullptr);
            if (!field) throw StepFailure{"", "the table refused the field"};
            c.field = field.get();
            if ((c.type == kTypeVarChar || c.type == kTypeText) && c.collation == "NOCASE") FoldCase(*c.field);
            std::string const clause = IsNull(c.defaultValue) ? std::string() : Text(c.defaultValue);
            if (smart_ptr<I_Value> d = DefaultOf(clause, c.type))
                c.field->put_DefaultValue(d.get());
            else if (!clause.empty() && Upper(clause) != "NULL")
                SetDefaultExpression(*c.field, clause, c.type, notes);
            if (c.keyPosition != 0) key.push_back(c.field);
        }
        atField.clear();
        // The records first, then the keys and indexes over them: an index
        // built from the stored values is made in one pass, where one kept
        // up record by record is not; a key the records break fails alike.
        log << "\t\t\t\tCopying records...";
        stage = "Copying Records";
        CopyRecords(source, table, tableName, columns, utf16, atField, atRecord);
        log << "Done\n";
        atField.clear();

        stage = "Copying Primary Key";
        bool keyNulls = false;
        if (key.size() == 1)
            for (SourceColumn const& c : columns)
                if (c.field == key[0])
                    keyNulls = !QueryRows(source, "SELECT 1 FROM " + Identifier(tableName) + " WHERE " +
                                                      Identifier(c.name) + " IS NULL LIMIT 1")
                                    .empty();
        RefuseOtherKeyCollations(source, tableName, columns);
        MakePrimaryKey(table, key, keyNulls, notes);
        log << "\t\t\t\tCopying index...";
        stage = "Copying Indexes";
        MakeIndexes(source, table, tableName, columns, notes);
        log << "Done\n";
        for (std::string const& n : notes) log << "\t\t\t\t" << n << "\n";
    } catch (...) {
        std::string where = stage + " (Table name: " + tableName + ", Field name: " + atField +
                            ", Record number: " + std::to_string(atRecord) + ")";
        std::string reason;
        try {
            throw;
        } catch (StepFailure const& f) {
            reason = f.step.empty() ? f.reason : f.step + ": " + f.reason;
        } catch (...) {
            reason = CurrentReason();
        }
        log.CompleteLine("Fail\n");
        log << "\t\t\tCopy fields completed unsuccessfully\n";
        throw StepFailure{where, reason};
    }
    log << "\t\t\tCopy fields completed successfully\n";
}

}  // namespace orx::sqlite_conversion
