/*
 * Writes the column names and rows of an SQLite cursor as XML or JSON text. The structure parts
 * read only the column names and leave the position alone, while the data parts call NextRecord
 * until it returns false and so use the cursor up. The XML functions build their text line by line
 * in a StringDumper; the JSON functions join strings and give "{}" for a cursor that is null or
 * has no columns.
 */
#include "sql/sqlite/sqlite_cursor_text.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "sql/string_dumper.h"
#include "zshared/strings/base64.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/strings/json_encoding.h"
#include "zshared/strings/xml_encoding.h"

namespace orx::zsql {

namespace {

using Tabs = StringDumper;

// The level indexes the table of tab strings, so it must stay within that table; the callers here
// pass 0 to 3.
void Line(StringDumper& d, int level, String const& text) {
    d.mText << Tabs::kTabs[level] << text;
    d.WriteNewLine();
}

String Xml(String const& text) {
    String out;
    AddXmlEncoding_(text.c_str(), text.c_str() + text.length(), out);
    return out;
}

// A column name as an element name: units that an XML name cannot hold
// (and a first unit that cannot start one) become _xHHHH_, so that any
// name, "count(*)" or "a b" among them, gives well-formed XML.
String ElementName(String const& name) {
    // For example, "a b" becomes "a_x0020_b", "count(*)" becomes "count_x0028__x002A__x0029_", and
    // "1a" becomes "_x0031_a" because a digit may not come first.
    String out;
    for (int i = 0; i < name.length(); ++i) {
        char16_t const c = name[i];
        bool const letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80;
        bool const ok = letter || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.'));
        if (ok) {
            out << c;
        } else {
            // Units from 0x80 up count as letters, so only smaller ones get here. The escape is 7
            // characters and its terminator, well within the buffer.
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "_x%04X_", static_cast<unsigned>(c));
            out << buffer;
        }
    }
    // An element needs a name, so an empty column name is written as "_".
    if (out.isEmpty()) out << "_";
    return out;
}

// The buffer is sized by the value's byte length and then cut to the number of bytes get_Data
// reports. An empty value skips the call and gives an empty vector.
std::vector<std::uint8_t> BytesOf(I_Value const& value) {
    std::vector<std::uint8_t> bytes(value.get_ByteLength());
    auto const* binary = static_cast<I_ValueBinary const*>(value.QueryInterface(IID_I_ValueBinary));
    if (binary && !bytes.empty()) bytes.resize(binary->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    return bytes;
}

bool IsBinary(std::uint32_t type) { return type == kTypeFixedBinary || type == kTypeVarBinary; }

void WriteFields(StringDumper& d, I_SqliteCursor* cursor) {
    std::uint32_t const n = cursor ? cursor->get_ColumnCount() : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        String line("<field name=\"");
        line << Xml(cursor->get_ColumnName(i)) << "\"/>";
        Line(d, 2, line);
    }
    d.WriteNewLine();
}

void WriteXmlRows(StringDumper& d, I_SqliteCursor* cursor) {
    // Without columns NextRecord is not called at all. On a server cursor it steps the statement,
    // and stepping one that has no result columns would run it.
    std::uint32_t const n = cursor ? cursor->get_ColumnCount() : 0;
    if (n > 0) {
        std::vector<String> names;
        // The names are escaped once, before the rows, and used for both the opening and the
        // closing tag.
        for (std::uint32_t i = 0; i < n; ++i) names.push_back(ElementName(cursor->get_ColumnName(i)));
        while (cursor->NextRecord()) {
            Line(d, 2, String("<ROW>"));
            for (std::uint32_t i = 0; i < n; ++i) {
                smart_ptr<I_Value> v = cursor->get_Value(i);
                String line("<");
                line << names[i] << ">";
                // NULL is written without quotes, which keeps it apart from the text "NULL"
                // written with them.
                if (!v || v->get_IsNull()) {
                    line << "NULL";
                } else if (IsBinary(v->get_Type())) {
                    std::vector<std::uint8_t> const bytes = BytesOf(*v);
                    // Bytes are written as hex digits here, whereas the JSON form uses Base64.
                    line << "\"" << DataToHexString(bytes.data(), bytes.size()).c_str() << "\"";
                } else {
                    line << "\"" << Xml(v->get_String()) << "\"";
                }
                line << "</" << names[i] << ">";
                Line(d, 3, line);
            }
            Line(d, 2, String("</ROW>"));
        }
    }
    d.WriteNewLine();
}

String JsonQuoted(String const& text) {
    String out("\"");
    AddJsonEncoding_(text.c_str(), text.c_str() + text.length(), out);
    out << "\"";
    return out;
}

// Picks the JSON form by the type of the value: quoted text, Base64 in quotes for bytes, or bare
// words and numbers. A missing value and a NULL both give null.
String JsonValue(I_Value const* v) {
    if (!v || v->get_IsNull()) return String("null");
    std::uint32_t const type = v->get_Type();
    switch (type) {
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
        case kTypeString:
        case kTypeVarChar:
        case kTypeText: return JsonQuoted(v->get_String());
        case kTypeFixedBinary:
        case kTypeVarBinary: {
            std::vector<std::uint8_t> const bytes = BytesOf(*v);
            String out("\"");
            out << DataToBase64(bytes.data(), bytes.size()).c_str() << "\"";
            return out;
        }
        case kTypeBoolean: return String(v->get_Boolean() ? "true" : "false");
        case kTypeFloat:
        case kTypeDouble:
        case 14:
        case kTypeDouble2:
            // JSON has no infinity or NaN (SQLite gives 1e999 as infinity).
            if (!std::isfinite(v->get_Double())) return String("null");
            return v->get_String();
        default:
            // Types from kTypeBoolean to kTypeULLong are written bare as numbers, so this test
            // depends on the order of the type codes. Whatever is left is quoted, which keeps the
            // output valid for types without a JSON form.
            if (type >= kTypeBoolean && type <= kTypeULLong) return v->get_String();
            return JsonQuoted(v->get_String());
    }
}

// Uses the cursor without a null test; the public functions return "{}" before they get here.
String JsonFields(I_SqliteCursor* cursor) {
    String out("\"fields\": [");
    for (std::uint32_t i = 0; i < cursor->get_ColumnCount(); ++i) {
        if (i) out << ",";
        out << JsonQuoted(cursor->get_ColumnName(i));
    }
    out << "]";
    return out;
}

// The rows as "\t\t[..]" lines joined by ",\n"; false when there is none.
bool JsonRows(String& out, I_SqliteCursor* cursor) {
    std::uint32_t const n = cursor->get_ColumnCount();
    bool any = false;
    while (cursor->NextRecord()) {
        // The separator goes before each row but the first, so no comma trails the last one. The
        // cells below follow the same pattern.
        if (any) out << ",\n";
        out << Tabs::kTabs[2] << "[";
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i) out << ",";
            smart_ptr<I_Value> v = cursor->get_Value(i);
            out << JsonValue(v.get());
        }
        out << "]";
        any = true;
    }
    return any;
}

}  // namespace

String CursorToXML(smart_ptr<I_SqliteCursor> cursor) {
    StringDumper d;
    Line(d, 0, String("<SqliteCursor>"));
    Line(d, 1, String("<structure>"));
    WriteFields(d, cursor.get());
    Line(d, 1, String("</structure>"));
    Line(d, 1, String("<data>"));
    // The field list above did not move the cursor, so the rows still start where the caller left
    // it.
    WriteXmlRows(d, cursor.get());
    Line(d, 1, String("</data>"));
    Line(d, 0, String("</SqliteCursor>"));
    return d.mText;
}

String CursorStructureToXML(smart_ptr<I_SqliteCursor> cursor) {
    StringDumper d;
    Line(d, 0, String("<SqliteCursor>"));
    Line(d, 1, String("<Structure>"));
    WriteFields(d, cursor.get());
    Line(d, 1, String("</Structure>"));
    Line(d, 0, String("</SqliteCursor>"));
    return d.mText;
}

String CursorDataToXML(smart_ptr<I_SqliteCursor> cursor) {
    StringDumper d;
    Line(d, 0, String("<SqliteCursor>"));
    Line(d, 1, String("<data>"));
    WriteXmlRows(d, cursor.get());
    Line(d, 1, String("</data>"));
    Line(d, 0, String("</SqliteCursor>"));
    return d.mText;
}

// "{", a line feed, the head; then, when there are rows, the separator and
// the records part; a line feed and "}".
static String JsonObject(I_SqliteCursor* cursor, String const& head, char const* beforeRecords) {
    // The rows are collected aside first, because only reading them shows whether there are any.
    // Without rows the "records" key and its separator are left out, so the head stands alone and
    // no comma dangles.
    String out("{\n");
    out << head;
    String rows;
    if (JsonRows(rows, cursor))
        out << beforeRecords << Tabs::kTabs[1] << "\"records\": [\n" << rows << "\n" << Tabs::kTabs[1] << "]";
    out << "\n}";
    return out;
}

String CursorToJSON(smart_ptr<I_SqliteCursor> cursor) {
    if (!cursor || cursor->get_ColumnCount() == 0) return String("{}");
    String head(Tabs::kTabs[1]);
    head << JsonFields(cursor.get());
    // The comma parts the "fields" array in the head from the "records" that follow.
    return JsonObject(cursor.get(), head, ",\n");
}

String CursorStructureToJSON(smart_ptr<I_SqliteCursor> cursor) {
    if (!cursor || cursor->get_ColumnCount() == 0) return String("{}");
    String out("{\n");
    out << Tabs::kTabs[1] << JsonFields(cursor.get()) << "\n}";
    return out;
}

String CursorDataToJSON(smart_ptr<I_SqliteCursor> cursor) {
    if (!cursor || cursor->get_ColumnCount() == 0) return String("{}");
    // The head is just a tab with no member in it, so the separator must not contain a comma.
    return JsonObject(cursor.get(), String(Tabs::kTabs[1]), "\n");
}

}  // namespace orx::zsql
