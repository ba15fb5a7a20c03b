// The SQL dump writer.
#include "features/dumper_sql.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "database/i_database.h"
#include "database/database_imp.h"
#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "database/i_view.h"
#include "features/position_calculator.h"
#include "features/sql_dump_texts.h"
#include "features/text_encoder.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_approximate.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_string.h"
#include "indexes/i_index.h"
#include "kernel/locale/date_time_convert.h"
#include "kernel/process/client_context.h"
#include "kernel/logs/logs.h"
#include "kernel/text/collation_attributes.h"
#include "kernel/objects/schema_object_lists.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "links/i_link_on_values.h"
#include "schema/constraints/constraint_check.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "schema/constraints/key_texts.h"
#include "sql/feature_hooks.h"
#include "sql/grammar/lexer/keyword_table.h"
#include "sql/i_sql_database.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/i_trigger.h"
#include "storage/tables/i_table_storage.h"
#include "storage/volume/make_file_iterator.h"
#include "tables/index_upkeep/compound_index_items.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "tables/table_helpers.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/dt_format.h"
#include "zshared/values/field_types.h"
#include "zshared/streams/file_disk.h"
#include "zshared/strings/hex_string.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/system/i_property_container.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/i_value_variant.h"

namespace orx::zsql {

namespace {

// Writes a database, or a single table, as an SQL script that rebuilds it when run. Text gathers
// as UTF-16 in mBuffer, and Flush encodes it and passes it to the file iterator. Dump runs the
// same sections twice: a checking pass with no file, which refuses text the script cannot carry,
// and then the real one. The order of the sections follows what the loading side needs, with
// definitions before rows, and foreign keys, views and triggers after them. Record ids are
// replaced by positions from PositionCalculator in pointer fields, link pairs and the keys of
// table and link stores.
constexpr char kRule[] = "----------------------------------------------------";
// sizeof counts the closing zero as well, so 52 dashes make 53.
static_assert(sizeof(kRule) == 53, "the rule is 52 dashes");

// The comparison ignores case, so "UTF-16LE" and "utf-16le" are the same name.
bool SameName(String const& a, char const* b) { return a.caseCompare(String(b)) == 0; }

// No name at all also means little-endian UTF-16. A name that is not listed, such as "utf-16be",
// goes to the encoder as a named encoding.
bool IsUtf16LeName(String const& e) {
    return e.isEmpty() || SameName(e, "utf16") || SameName(e, "utf-16") || SameName(e, "utf-16le") ||
           SameName(e, "utf16le");
}

std::string Decimal(long long v) { return std::to_string(v); }

// A name the SQL lexer reads as one identifier and no keyword: written bare.
bool IsPlainName(String const& name) {
    int n = name.length();
    // An empty name or one longer than 128 units is not plain and gets quotes.
    if (n == 0 || n > 128) return false;
    std::string lower;
    for (int i = 0; i < n; ++i) {
        char16_t c = name[i];
        bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        bool digit = c >= u'0' && c <= u'9';
        // A digit may follow but not lead: "a1" is plain, "1a" is not. Any letter outside ASCII
        // also makes the name a quoted one.
        if (!letter && !(digit && i > 0)) return false;
        // The keyword lookup gets the name in lower case; adding 32 turns A (65) into a (97).
        lower += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    // A hit in the keyword table means the bare word would be read as grammar, so a column called
    // select must be quoted.
    return zsql::MakeLexerKeywords_ZDB().ScanKeywordLookup(lower.data(), lower.data() + lower.size()) == nullptr;
}

// The part of a database name before its first full stop.
String CutName(String const& name) {
    // "shop.main.db" gives "shop"; a name without a full stop comes back whole.
    for (int i = 0; i < name.length(); ++i)
        if (name[i] == u'.') return String(name.c_str(), i);
    return name;
}

// Copies a list counted from 1 into a vector, so a loop over it does not depend on the list any
// more. The pointers are bare and keep nothing alive. A null list gives an empty vector.
template <class T>
std::vector<T*> ToVector(smart_ptr<ArrayOfClasses<T*>> const& list) {
    std::vector<T*> out;
    if (!list) return out;
    for (std::uint32_t i = 1; i <= list->get_Count(); ++i) out.push_back(list->get_ItemAt(i));
    return out;
}

// Null goes in and out unharmed, so callers test the result once.
I_KeyValueEx* KeyValueEx(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

// Also null when the object has no custom properties, because a SET PROPERTY statement with empty
// lists would not parse. Callers can therefore write whatever they get.
I_PropertyContainer* CustomProperties(I_Unknown const* object) {
    if (!object) return nullptr;
    auto* storable = static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID));
    if (!storable) return nullptr;
    I_PropertyContainer* props = storable->get_CustomProperties();
    return props && props->get_Count() > 0 ? props : nullptr;
}

I_Localizable* Localizable(I_Unknown const* object) {
    return object ? static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable)) : nullptr;
}

// The order is shared: kNames in WriteCollationSettings and the names of CollationAttributeName
// are matched with these entries by index. Reordering one list alone would put values under the
// wrong names.
constexpr UColAttribute kCollationAttributes[] = {UCOL_FRENCH_COLLATION, UCOL_ALTERNATE_HANDLING,
                                                  UCOL_CASE_FIRST, UCOL_CASE_LEVEL, UCOL_NORMALIZATION_MODE,
                                                  UCOL_STRENGTH, UCOL_HIRAGANA_QUATERNARY_MODE,
                                                  UCOL_NUMERIC_COLLATION};

}  // namespace

// ---- construction ---------------------------------------------------------------

Dumper_SQL::Dumper_SQL(smart_ptr<I_Location> location, smart_ptr<I_SqlDatabase> database, EDumpData what,
                       String const& encoding)
    : mLocation(std::move(location)), mSqlDatabase(std::move(database)), mWhat(what), mEncoding(encoding) {
    // mDatabase is set only when the base database offers the extended interface; without it the
    // database sections write nothing.
    if (mSqlDatabase) {
        smart_ptr<I_Database> base = mSqlDatabase->get_BaseDatabase();
        if (base) mDatabase = smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(base->QueryInterface(I_DatabaseEx::kIID)));
    }
    mBuffer.reserve(4096);
    SetupConverter(encoding);
}

// With this constructor mDatabase stays null and mTable is set, and it is mTable that turns each
// section to its one-table form.
Dumper_SQL::Dumper_SQL(smart_ptr<I_Location> location, smart_ptr<I_TableEx> table, EDumpData what,
                       String const& encoding)
    : mLocation(std::move(location)), mTable(std::move(table)), mWhat(what), mEncoding(encoding) {
    mBuffer.reserve(4096);
    SetupConverter(encoding);
}

Dumper_SQL::~Dumper_SQL() = default;

// An encoding the encoder does not know is reported under the words "Dump encoding".
void Dumper_SQL::SetupConverter(String const& encoding) {
    mEncoder = std::make_unique<TextEncoder>(IsUtf16LeName(encoding) ? TextEncoder::kUtf16LittleEndian
                                                                     : TextEncoder::kNamed,
                                             encoding, "Dump encoding");
}

// ---- the file ---------------------------------------------------------------------

void Dumper_SQL::CreateFile() {
    // The scope is spelled out because the member function of the same name would hide the free
    // one.
    smart_ptr<I_File> file = orx::CreateFile(mLocation);
    file->Create();
    mIterator = MakeNewFileIterator(file, 1);
}

// The signature has to be the first thing in the file, ahead of the header.
void Dumper_SQL::Prepare() { WriteUnicodeSignature(mEncoding, mIterator); }

// In a full dump the rows stand between the two halves of the structure: tables exist by then,
// while foreign keys, indexes and triggers come afterwards. A structure dump runs both halves back
// to back, and a records dump has neither.
void Dumper_SQL::WriteSections() {
    WriteHeader();
    if (mWhat == kDumpStructure) {
        WriteStructure();
        WriteStructure_Late();
    } else if (mWhat == kDumpRecords) {
        WriteRecords();
        // The argument false selects the links that are not system ones; the system links are
        // written with the late structure.
        WriteRecords_Late(false);
    } else {
        WriteStructure();
        WriteRecords();
        WriteStructure_Late();
        WriteRecords_Late(false);
    }
    // Sections may leave blank lines or pairs in the buffer, and this hands on the rest.
    Flush();
}

namespace {

// The first UTF-16 unit of the text that is half of no pair, or npos.
std::size_t FirstLoneSurrogate(std::u16string_view text) {
    // The units D83D DE00 form a pair and are stepped over together. DE00 with no high half before
    // it, or D83D at the very end, is returned as the index found.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        else return i;
    }
    return std::u16string_view::npos;
}

// A name between double quotes, for a message.
String QuotedText(String const& name) { return String("\"") << name << "\""; }

// The field types whose values the dump writes as texts.
bool MayHoldText(std::uint32_t type) {
    // Variants and arrays are in the set because a text may be held inside them; the checking pass
    // would miss it if it looked at the outer type alone.
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
        case kTypeEnum8:
        case kTypeEnum16:
        case kTypeVariant:
        case kTypeArray: return true;
        default: return false;
    }
}

String UnitName(char16_t unit) {
    char code[8];
    // Four hex digits and the closing zero need five places, so eight are enough for any 16-bit
    // unit; 0xD83D gives U+D83D.
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(unit));
    return String("U+") << code;
}

}  // namespace

// Neither the UTF-8 nor the UTF-16 text of a dump can hold half of a
// surrogate pair (the loader reads SQL as UTF-8), and no SQL literal of the
// dialect spells one, so such a text would come back changed. A first pass
// writes nothing and looks for one, so the dump is refused before its file
// exists; it skips the values that cannot hold text.
void Dumper_SQL::CheckTextsCarry() {
    // The destructor ends the checking state on both ways out, by return or by exception. Were
    // mChecking left set, a later pass would skip the values that hold no text.
    struct StChecking {
        Dumper_SQL& d;
        ~StChecking() {
            d.mChecking = false;
            d.mBuffer.clear();
        }
    } checking{*this};
    // mIterator is null during this pass, so Flush looks at the text and throws it away.
    mChecking = true;
    WriteSections();
}

// The search starts at an offset but the answer is an index into the whole buffer: a hit 3 units
// after offset 10 is reported as 13.
std::size_t Dumper_SQL::LoneSurrogateAt(std::size_t from) const {
    std::size_t at = FirstLoneSurrogate(std::u16string_view(mBuffer).substr(from));
    return at == std::u16string_view::npos ? at : from + at;
}

// Reads the offending unit from mBuffer, so it must be called before the buffer is cleared.
void Dumper_SQL::RefuseLoneSurrogate(std::size_t at, String const& where) const {
    throw xFeatureError(0xA000, (String("SQL dump of ") << where << " holding the unpaired code unit "
                                                        << UnitName(mBuffer[at]))
                                    .toUtf8()
                                    .c_str());
}

// Failures leave as exceptions; the return value is 0 whenever the function returns. A text
// refused by the first pass leaves no file behind, because CreateFile comes after it.
int Dumper_SQL::Dump() {
    CheckTextsCarry();
    CreateFile();
    try {
        Prepare();
        WriteSections();
    } catch (...) {
        // What was written stays; the first failure is the one to report.
        mBuffer.clear();
        // Closing may fail for the same reason as the dump did, for example a full disk. That
        // second error is swallowed so that the rethrow below passes on the first one.
        try {
            smart_ptr<I_File> file = mIterator->get_File();
            mIterator->Flush();
            file->Close();
        } catch (...) {
        }
        // With no iterator, a later Flush on this object cannot reach the closed file.
        mIterator = nullptr;
        throw;
    }
    // The file is fetched before the iterator is dropped, and the iterator is flushed before the
    // file is closed, since its last bytes may still be in memory.
    smart_ptr<I_File> file = mIterator->get_File();
    mIterator->Flush();
    file->Close();
    mIterator = nullptr;
    return 0;
}

// ---- the text ---------------------------------------------------------------------

void Dumper_SQL::Write(char const* text) {
    // Takes each byte as one UTF-16 unit, which is right for the ASCII words of the script. Names
    // and values from the database come in as String and use the other overload.
    for (char const* p = text; *p; ++p) mBuffer += static_cast<char16_t>(static_cast<unsigned char>(*p));
}

// The length is passed along, so a zero unit inside the text does not cut it short.
void Dumper_SQL::Write(String const& text) { mBuffer.append(text.c_str(), static_cast<std::size_t>(text.length())); }

// Names come from the database's contents: one that holds the quote
// character goes between back quotes, and one that holds both quote
// characters cannot be written so that it reads back as itself, so the dump
// refuses it rather than write SQL that does something else.
std::u16string Dumper_SQL::Quoted(String const& name) {
    std::u16string_view n(name.c_str(), static_cast<std::size_t>(name.length()));
    // An ordinary name goes between double quotes; a name such as a"b is written as `a"b`, and
    // only a name with both characters is refused.
    char16_t quote = u'"';
    if (n.find(u'"') != std::u16string_view::npos) {
        if (n.find(u'`') != std::u16string_view::npos)
            throw xFeatureError(0xA000, (String("A name with both quote characters in an SQL dump: ") << name).toUtf8().c_str());
        quote = u'`';
    }
    std::u16string out;
    out.reserve(n.size() + 2);
    out += quote;
    out += n;
    out += quote;
    return out;
}

void Dumper_SQL::WriteQuoted(String const& name) { mBuffer += Quoted(name); }

// For places where a bare identifier is usual; a name that is a keyword or has unusual characters
// falls back to quotes.
void Dumper_SQL::WriteName(String const& name) {
    if (IsPlainName(name)) Write(name);
    else WriteQuoted(name);
}

void Dumper_SQL::WriteCommentText(String const& text) {
    // A line end would end the comment and make the rest a statement.
    for (int i = 0; i < text.length(); ++i) {
        char16_t c = text[i];
        // Each line end becomes one blank, so the text keeps its length. 2028 and 2029 are the
        // Unicode line and paragraph separators.
        mBuffer += (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) ? u' ' : c;
    }
}

// Makes a whole string literal: the outer quotes are added here, and EscapeStringU deals with the
// characters inside.
void Dumper_SQL::WriteEscaped(String const& text) {
    mBuffer += u'\'';
    mBuffer += EscapeStringU(text);
    mBuffer += u'\'';
}

void Dumper_SQL::WriteRule() { Write(kRule); }

// Writes a comment line, the rule and a lone semicolon. The rule begins with two dashes and so is
// a comment too, and the semicolon closes the block as an empty statement before the real one
// begins.
void Dumper_SQL::WriteBanner(String const& name, char const* kind) {
    Write("-- Dump for '");
    WriteCommentText(name);
    Write("' ");
    Write(kind);
    WriteNewLine();
    WriteRule();
    WriteNewLine();
    Write(";");
    WriteNewLine();
}

// Called at the end of a statement or block, so what has been written is complete SQL. It empties
// the buffer in both passes, which makes any offset into mBuffer taken before the call useless.
void Dumper_SQL::Flush() {
    // Catches texts that have no closer check of their own, such as names, comments and procedure
    // bodies, and so can only say "a text".
    if (mChecking)
        if (std::size_t at = LoneSurrogateAt(0); at != std::u16string_view::npos) RefuseLoneSurrogate(at, String("a text"));
    if (!mBuffer.empty() && mIterator) {
        // The buffer is encoded as a whole, and since units are appended in full texts no
        // surrogate pair is split between two calls.
        std::string bytes = mEncoder->Encode(mBuffer);
        mIterator->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    mBuffer.clear();
}

void Dumper_SQL::WriteHeader() {
    Write("-- Zephrine 8 SQL dump --");
    WriteNewLine();
    WriteRule();
    WriteNewLine();
    Write(";");
    WriteNewLine(2);
    Flush();
}

// ---- sections -------------------------------------------------------------------

void Dumper_SQL::WriteStructure() {
    // A single table brings no database statements with it; WriteTable also writes its late part
    // in this mode.
    if (mTable) {
        WriteTable(*mTable);
        return;
    }
    if (!mDatabase) return;
    // Things that a table may refer to come first: an enumeration field names its type, and a
    // method or default expression may call a function. The functions are only stubs at this
    // point.
    WriteDatabaseProperties();
    WriteKeyValuesDb();
    WriteSequences();
    WriteTypes();
    WriteStoredProcedureDumbs();
    // System tables are created here with the others, but their rows follow in
    // WriteStructure_Late.
    for (I_TableEx* t : ToVector(GetPermanentAndSystemTablesExPointers(mDatabase))) WriteTable(*t);
}

void Dumper_SQL::WriteRecords() {
    if (mTable) {
        // A one-table script may be run in a database with other date settings. It therefore saves
        // the four settings in variables, switches to those of the source for its literals, and
        // lets WriteRecords_Late put the saved ones back.
        I_DatabaseEx* db = mTable->get_DatabaseEx();
        WriteNewLine();
        for (char const* name : {"DateTimeFormat", "DateSeparator", "TimeSeparator", "KeyDelimiter"}) {
            // Gives, for example, SET @__KeyDelimiter = GET PROPERTY KeyDelimiter OF DATABASE; and
            // the restoring statement uses the same variable name.
            Write("SET @__");
            Write(name);
            Write(" = GET PROPERTY ");
            Write(name);
            Write(" OF DATABASE;");
            WriteNewLine();
        }
        // Without a database there are no settings to copy, and Format falls back to the standard
        // one for the literals.
        if (db) {
            DTFormat const& dt = db->get_DTFormat();
            Write("SET PROPERTY DateTimeFormat OF DATABASE TO \t");
            WriteEscaped(String(DateFormat2String(dt.mDateFormat)));
            Write(";");
            WriteNewLine();
            Write("SET PROPERTY DateSeparator OF DATABASE TO \t");
            WriteEscaped(String(&dt.mDateSep, 1));
            Write(";");
            WriteNewLine();
            Write("SET PROPERTY TimeSeparator OF DATABASE TO \t");
            WriteEscaped(String(&dt.mTimeSep, 1));
            Write(";");
            WriteNewLine();
            char16_t key = db->get_KeyDelimiter();
            Write("SET PROPERTY KeyDelimiter OF DATABASE TO \t");
            // The delimiter is one unit with no closing zero, so its length is given.
            WriteEscaped(String(&key, 1));
            Write(";");
            WriteNewLine();
        }
        WriteTableData(*mTable);
        Write(" ");
        return;
    }
    if (!mDatabase) return;
    // Stores of the database itself belong to no table: the owner's name is empty and no part of
    // their keys is turned into a position.
    for (std::uint32_t i = 1; i <= mDatabase->get_KeyValueCount(); ++i)
        if (smart_ptr<I_KeyValue> kv = mDatabase->get_KeyValue(i)) WriteKeyValueData(*kv, String(), {});
    // Rows of system tables count as structure and are written by WriteStructure_Late, so a full
    // dump must leave them out here or they would be inserted twice.
    for (I_TableEx* t : ToVector(GetPermanentTablesExPointers(mDatabase)))
        if (!t->get_IsSystem()) WriteTableData(*t);
    Write(" ");
}

void Dumper_SQL::WriteStructure_Late() {
    // In one-table mode WriteTable has already written the late part of the table.
    if (mTable || !mDatabase) return;
    // These rows are part of the structure, so a dump without records has them as well.
    for (I_TableEx* t : ToVector(GetSystemTablesExPointers(mDatabase))) WriteTableData(*t);
    // A foreign key needs its key unique (an index over the pairs for a
    // link over several), which the tables' late part makes.
    auto onValues = [](I_Link const* l) { return l->QueryInterface(I_LinkOnValues::kIID) != nullptr; };
    std::vector<I_Link*> const links = ToVector(GetPermanentLinksPointers(mDatabase));
    // Pointer and binary links do not wait for unique keys, so they can be made before the tables'
    // indexes.
    for (I_Link* l : links)
        if (!onValues(l)) WriteLink(*l);
    // Pairs of system links need both the links just made and the system rows written above.
    WriteRecords_Late(true);
    for (I_TableEx* t : ToVector(GetPermanentAndSystemTablesExPointers(mDatabase))) WriteTable_Late(*t);
    // Foreign keys on values come after the loop over WriteTable_Late, which makes the unique
    // constraints they refer to.
    for (I_Link* l : links)
        if (onValues(l)) WriteLink(*l);
    // Views, procedures and triggers may name any table or link, so they stand last. The INSERT
    // statements of a full dump come earlier, at a time when the script has made no trigger that
    // they could fire.
    WriteViews();
    WriteStoredProcedures();
    WriteTriggers();
}

void Dumper_SQL::WriteRecords_Late(bool structurePhase) {
    if (mTable) {
        // The saved settings must not be restored before the rows have been written, so the
        // structure phase does nothing for a single table.
        if (structurePhase) return;
        for (char const* name : {"DateTimeFormat", "DateSeparator", "TimeSeparator", "KeyDelimiter"}) {
            // Undoes the settings that WriteRecords made, from the variables it filled.
            Write("SET PROPERTY ");
            Write(name);
            Write(" OF DATABASE TO @__");
            Write(name);
            Write(";");
            WriteNewLine();
        }
        return;
    }
    if (!mDatabase) return;
    for (std::uint32_t i = 1; i <= mDatabase->get_LinkCount(); ++i) {
        smart_ptr<I_Link> link = mDatabase->get_Link(i);
        if (!link || link->get_IsTemporary()) continue;
        // The structure phase takes the system links and the record phase the rest, so in a full
        // dump each permanent link is written once.
        if (link->get_IsSystem() == structurePhase) WriteLinkData(*link);
    }
}

// ---- database-level statements ----------------------------------------------------

void Dumper_SQL::WriteDatabaseProperties() {
    I_DatabaseEx& db = *mDatabase;
    // mSqlDatabase is set whenever mDatabase is, because the constructor obtains the one from the
    // other.
    smart_ptr<I_Database> base = mSqlDatabase->get_BaseDatabase();
    Write("-- Create database");
    WriteNewLine();
    Write("-- Note - the database creation will be skipped in case of database exists");
    WriteNewLine();
    Write("-- But SET PROPERTY will be applied anyway");
    WriteNewLine();
    WriteRule();
    WriteNewLine();
    Write(";");
    WriteNewLine(2);
    // The script uses the part before the first full stop, so a name with an extension such as
    // "shop.db" creates "shop". USE below must take the same shortened name.
    String name = CutName(base->get_Name());
    Write("CREATE DATABASE IF NOT EXISTS ");
    WriteQuoted(name);
    Write(" WITH ");
    WriteNewLine();
    Write("SET PROPERTY ");
    WriteNewLine();
    // The statement lists all names first and all values later, and they are matched by place. An
    // entry added here needs its value at the same place in the list below.
    std::vector<char const*> names = {"Mode", "IdentsCaseSensitive", "SegmentSize", "SchemaVersion",
                                      "DateTimeFormat", "DateSeparator", "TimeSeparator", "KeyDelimiter",
                                      "LocaleName", "StorageEncoding"};
    for (int a = 0; a < kCollationAttributeCount; ++a) names.push_back(CollationAttributeName(a));
    for (std::size_t i = 0; i < names.size(); ++i) {
        Write("\t\"");
        Write(names[i]);
        Write(i + 1 < names.size() ? "\", " : "\" ");
        WriteNewLine();
    }
    Write("of DATABASE  TO ");
    WriteNewLine();

    DTFormat const& dt = db.get_DTFormat();
    char16_t const key = db.get_KeyDelimiter();
    // The object may not be localizable. Each value then falls back to an empty text or
    // UCOL_DEFAULT instead of being left out, which keeps the two lists equally long.
    I_Localizable* loc = Localizable(base.get());
    std::vector<std::u16string> values;
    // Text values become escaped literals, while numbers and booleans go through plain, which
    // widens their ASCII characters and adds no quotes.
    auto quoted = [](String const& s) { return u"'" + EscapeStringU(s) + u"'"; };
    auto plain = [](std::string const& s) { return std::u16string(s.begin(), s.end()); };
    values.push_back(quoted(String(DatabaseMode2String(base->get_Mode()).c_str())));
    values.push_back(plain(Bool2String(db.get_IdentsCaseSensitive())));
    values.push_back(plain(Decimal(base->get_SegmentSize())));
    // The schema version is known to the concrete class only; for another implementation 0 is
    // written.
    auto const* imp = dynamic_cast<Database_imp const*>(&db);
    values.push_back(plain(Decimal(imp ? imp->get_SchemaVersion() : 0)));
    values.push_back(quoted(String(DateFormat2String(dt.mDateFormat))));
    values.push_back(quoted(String(&dt.mDateSep, 1)));
    values.push_back(quoted(String(&dt.mTimeSep, 1)));
    values.push_back(quoted(String(&key, 1)));
    values.push_back(quoted(loc ? loc->get_LocaleName() : String()));
    values.push_back(quoted(loc ? loc->get_StorageEncoding() : String()));
    for (UColAttribute a : kCollationAttributes)
        values.push_back(quoted(String(ColAttribValue2String(loc ? loc->get_CollationAttribute(a) : UCOL_DEFAULT))));
    // A comma follows each value but the last, which ends the statement instead.
    for (std::size_t i = 0; i < values.size(); ++i) {
        Write("\t");
        Write(values[i]);
        if (i + 1 < values.size()) {
            Write(", ");
            WriteNewLine();
        } else {
            Write(";");
            WriteNewLine(2);
        }
    }
    Flush();
    WriteNewLine();
    // Custom properties can be set once the database exists. The object part is empty here because
    // OF DATABASE needs no name.
    if (I_PropertyContainer* props = CustomProperties(base.get())) WriteCustomProperties(*props, "DATABASE", u"");
    Write(";");
    WriteNewLine(3);
    // Everything after this line is meant for the new database, so USE has to precede the first
    // object.
    Write("USE ");
    WriteQuoted(name);
    Write(";");
    WriteNewLine(2);
    Flush();
    WriteNewLine();
}

// The names and the values are listed in two loops over the same container and matched by place.
// The object text comes in already quoted, because a field needs two quoted parts with a full stop
// between them. The container must not be empty, which CustomProperties sees to.
void Dumper_SQL::WriteCustomProperties(I_PropertyContainer const& props, char const* kind,
                                       std::u16string const& object) {
    Write("SET PROPERTY ");
    WriteNewLine();
    for (std::uint32_t i = 1; i <= props.get_Count(); ++i) {
        Write("\t");
        WriteQuoted(props.get_PropertyAt(i)->get_Name());
        if (i < props.get_Count()) Write(", ");
        WriteNewLine();
    }
    Write("of ");
    Write(kind);
    Write(" ");
    Write(object);
    Write(" TO ");
    WriteNewLine();
    for (std::uint32_t i = 1; i <= props.get_Count(); ++i) {
        Write("\t");
        WriteEscaped(props.get_PropertyAt(i)->get_StringValue());
        if (i < props.get_Count()) Write(", ");
        WriteNewLine();
    }
    Write("; ");
    WriteNewLine(2);
    Flush();
}

void Dumper_SQL::WriteSequences() {
    Write("-- Create types");
    WriteNewLine();
    for (std::uint32_t i = 1; i <= mDatabase->get_SequenceCount(); ++i) {
        smart_ptr<I_Sequence> s = mDatabase->get_Sequence(i);
        if (!s || s->get_IsTemporary()) continue;
        Write("CREATE SEQUENCE ");
        WriteName(s->get_Name());
        // All four numbers are stated, so the sequence does not depend on the defaults of the
        // loading side.
        Write(" INCREMENT " + Decimal(s->get_IncrementValue()) + " MINVALUE " + Decimal(s->get_MinValue()) +
              " MAXVALUE " + Decimal(s->get_MaxValue()) + " START " + Decimal(s->get_StartValue()));
        if (s->get_IsCycled()) Write(" CYCLE ");
        if (s->get_IsAutoDropped()) Write(" WITH AUTO DROP ");
        Write(";");
        WriteNewLine();
        // A used-up sequence keeps a next value past its bound, which setval
        // refuses: it is written as its last value and one draw more.
        long long current = s->get_CurrentValue_Simple();
        // The direction decides which bound the sequence can run past: the maximum when it climbs,
        // the minimum when it falls.
        bool const up = s->get_IncrementValue() >= 0;
        bool const usedUp = !s->get_IsCycled() && (up ? current > s->get_MaxValue() : current < s->get_MinValue());
        // With MAXVALUE 10 and a used-up current value of 11, the script sets 10 and then draws
        // once, which leaves the sequence past its end again. A falling sequence with MINVALUE 1
        // and current value 0 is set to 1 and drawn once.
        if (usedUp) current = up ? s->get_MaxValue() : s->get_MinValue();
        Write("SELECT setval( ");
        // Here the name is an argument of a function and so a string literal, unlike the
        // identifier in CREATE SEQUENCE.
        WriteEscaped(s->get_Name());
        Write(", " + Decimal(current) + " ) ;");
        if (usedUp) {
            WriteNewLine();
            Write("SELECT nextval( ");
            WriteEscaped(s->get_Name());
            Write(" ) ;");
        }
        WriteNewLine(2);
        Flush();
    }
}

void Dumper_SQL::WriteTypes() {
    auto const* imp = dynamic_cast<Database_imp const*>(mDatabase.get());
    std::uint32_t count = mDatabase->get_TypeCount();
    // Built-in types are counted with the others; when there are no more than those, even the
    // heading is left out.
    if (!imp || count <= imp->getSysTypesCount()) return;
    Write("-- Create types");
    WriteNewLine();
    // Writes the type's own identifiers when the locale is null and the translations for that
    // locale otherwise. Both have the same count, so each translation lines up with its
    // identifier.
    auto idents = [&](I_Type_Enumerated& e, String const* locale) {
        std::uint16_t n = e.get_IdentCount();
        for (std::uint16_t i = 1; i <= n; ++i) {
            if (i > 1) Write(", ");
            Write("\t");
            WriteEscaped(locale ? e.get_LocaleIdentAsString(*locale, i) : e.get_IdentAsString(i));
        }
    };
    for (std::uint32_t i = 1; i <= count; ++i) {
        smart_ptr<I_Type> type = mDatabase->get_Type(i);
        // Built-in types and other categories are passed over here, which is why the loop can
        // start at 1.
        if (!type || type->get_Category() != tcEnumeratedType) continue;
        auto* e = static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated));
        if (!e) continue;
        Write("CREATE TYPE ");
        WriteName(type->get_TypeName());
        Write(" AS ENUM");
        // The limit tells the two kinds apart: 255 identifiers make ENUM8 and 65535 make ENUM16.
        // Any other limit leaves the plain word ENUM.
        if (e->get_MaxIdentCount() == 255) Write("8");
        else if (e->get_MaxIdentCount() == 65535) Write("16");
        Write("(");
        idents(*e, nullptr);
        Write(")");
        // Each locale follows the identifiers in the form , 'en':( ... ), and the list may be null
        // when there are none.
        if (smart_ptr<StringList> locales = e->get_LocaleList()) {
            for (std::uint32_t l = 1; l <= locales->get_Count(); ++l) {
                String locale = locales->get_ItemAt(l);
                Write(", ");
                WriteEscaped(locale);
                Write(":(");
                idents(*e, &locale);
                Write(")");
            }
        }
        Write(";");
        WriteNewLine(2);
        Flush();
    }
}

void Dumper_SQL::WriteStoredProcedureDumbs() {
    for (I_StoredProcedure* p : ToVector(GetPermanentSPPointers(mDatabase))) {
        // Only functions get a stub, since an expression can call them; other procedures wait for
        // WriteStoredProcedures.
        if (!p->get_IsUDF()) continue;
        WriteNewLine();
        Write("-- Dump with empty body for '");
        WriteCommentText(p->get_Name());
        Write("' UDF");
        WriteNewLine();
        WriteRule();
        WriteNewLine();
        Write(";");
        WriteNewLine(2);
        // The empty function lets tables and other functions name it before its real text appears.
        // WriteStoredProcedures later drops it and writes the full definition.
        Write("CREATE FUNCTION ");
        WriteName(p->get_Name());
        Write("() RETURNS LONG BEGIN END; ");
        WriteNewLine();
        Flush();
        WriteNewLine(3);
    }
}

void Dumper_SQL::WriteViews() {
    for (I_View* v : ToVector(GetPermanentViewPointers(mDatabase))) {
        WriteNewLine();
        WriteBanner(v->get_Name(), "view");
        WriteNewLine();
        // The stored text is the complete statement, so only the closing semicolon is added.
        Write(v->get_Text());
        Write("; ");
        Flush();
        WriteNewLine(3);
    }
}

void Dumper_SQL::WriteStoredProcedures() {
    for (I_StoredProcedure* p : ToVector(GetPermanentSPPointers(mDatabase))) {
        WriteNewLine();
        WriteBanner(p->get_Name(), "stored procedure");
        WriteNewLine();
        // Removes the stub that WriteStoredProcedureDumbs made, which would otherwise clash with
        // the real definition under the same name.
        if (p->get_IsUDF()) {
            WriteNewLine();
            Write("DROP FUNCTION ");
            WriteQuoted(p->get_Name());
            Write("; ");
            WriteNewLine();
        }
        String const& text = p->get_Text();
        Write(text);
        // A text that already ends with a semicolon, such as one ending in END;, gets a blank and
        // not a second semicolon.
        Write(text.length() > 0 && text[text.length() - 1] == u';' ? " " : "; ");
        Flush();
        WriteNewLine(3);
    }
}

void Dumper_SQL::WriteTriggers() {
    for (I_Trigger* t : ToVector(GetPermanentTriggerPointers(mDatabase))) {
        WriteNewLine();
        WriteBanner(t->get_Name(), "trigger");
        Flush();
        WriteNewLine();
        // As with views, the stored text is the whole statement.
        Write(t->get_Text());
        Write("; ");
        Flush();
        WriteNewLine(3);
    }
}

// ---- tables -----------------------------------------------------------------------

void Dumper_SQL::WriteTable(I_TableEx& table) {
    // Creates the table with its columns, then writes the properties, which need the table to
    // exist, and at last the definitions of its key-value stores. Indexes and constraints are left
    // to WriteTable_Late.
    WriteNewLine();
    WriteBanner(table.get_Name(), "table");
    WriteNewLine();
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    // The storage may be missing, and such a table is created as an ordinary one.
    Write(storage && storage->get_TableKind() == kTableKind_System ? "CREATE SYSTEM TABLE " : "CREATE TABLE ");
    WriteQuoted(table.get_Name());
    Write(" (");
    WriteNewLine();
    std::vector<I_FieldEx*> fields = GetPermanentFieldPointers(table);
    smart_ptr<I_Constraint> pk = table.get_PrimaryKey();
    I_FieldEx* pkField = pk && pk->get_FieldCount() > 0 ? pk->get_FieldEx(1) : nullptr;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            Write(",");
            WriteNewLine();
        }
        WriteField(table, fields[i]);
        if (fields[i] == pkField) Write(" PRIMARY KEY ");
    }
    // A table without fields is created with one helper column, because the column list must not
    // be empty. The ALTER TABLE below drops it again, so the loaded table has no fields either.
    if (fields.empty()) Write(" \"dumb\" boolean NOT NULL");
    Write("); ");
    Flush();
    WriteNewLine(3);
    if (fields.empty()) {
        WriteNewLine();
        Write("ALTER TABLE ");
        WriteQuoted(table.get_Name());
        Write(" DROP \"dumb\"; ");
        Flush();
        WriteNewLine();
    }
    WriteTableProperties(table);
    // A full dump makes the indexes after the rows, in WriteStructure_Late. A single table does
    // not get there, so they are made at once.
    if (mTable) WriteTable_Late(table);
    WriteKeyValuesTable(table);
}

void Dumper_SQL::WriteField(I_TableEx&, I_FieldEx* field) {
    // A missing field is logged and skipped, and the dump goes on.
    if (!field) {
        LogWarning("Dumper_SQL::WriteField()", "got NULL pointer inField.");
        return;
    }
    Write("\t");
    WriteQuoted(field->get_Name());
    Write(" ");
    std::uint32_t type = field->get_Type();
    smart_ptr<I_PropertyContainer> props = field->get_Properties();
    // Gives null both when the field has no properties and when the one asked for is absent.
    auto prop = [&](char const* name) -> smart_ptr<I_Property> {
        return props ? props->get_Property(String(name)) : nullptr;
    };
    if (type == kTypeObjectPtr) {
        // A pointer column begins as a plain number, because the table it points to may not exist
        // yet. WriteObjectPtrRelation changes it to OBJECTPTR when the links are written.
        Write("ULONG");
    } else if (type == kTypeEnum8 || type == kTypeEnum16) {
        if (smart_ptr<I_Property> p = prop("EnumType")) {
            // The property holds the type object itself, and the column is declared by the name of
            // that type, which WriteTypes has written earlier.
            smart_ptr<I_Unknown> object = p->get_Object();
            if (object)
                if (auto* t = static_cast<I_Type*>(object->QueryInterface(IID_I_Type))) WriteName(t->get_TypeName());
        }
    } else if (type == kTypeArray) {
        if (smart_ptr<I_Property> p = prop("arrayitemtype"))
            Write(GetInternalTypeCodeString(static_cast<std::uint32_t>(p->get_LongValue())));
        // The item type is followed by the size in brackets, as in LONG[10] if the item type's
        // word is LONG.
        if (smart_ptr<I_Property> p = prop("arrayitemcount")) Write("[" + Decimal(p->get_LongValue()) + "]");
    } else {
        Write(GetInternalTypeCodeString(type));
    }
    // The branches compare type numbers as ranges and so depend on the order of the type
    // constants. A new type placed inside a range would be given that range's parameters.
    if (type >= kTypeFloat && type <= kTypeDouble2) {
        if (auto* a = static_cast<I_FldApproximate*>(field->QueryInterface(I_FldApproximate::kIID)))
            Write(" (" + Decimal(a->get_Precision()) + "," + Decimal(a->get_Scale()) + ")");
    } else if (type >= kTypeString && type <= kTypeVarBinary) {
        Write(" (" + Decimal(field->get_MaxLength()) + ")");
    } else if (type >= kTypeBLOB && type <= kTypePicture) {
        if (auto* b = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kIID))) {
            Write(" (" + Decimal(b->get_SegmentSize()) + ")");
            if (b->get_Compressed()) Write(" COMPRESSED");
        }
    } else if (type == kTypeVariant || type == kTypeArray) {
        if (field->get_FlagsAlwaysON() & kFieldCompressed) Write(" COMPRESSED");
    }
    // An identity field is also a method to this test, but it is written as IDENTITY by
    // WriteFieldModifiers, so its text is left out here.
    if (field->get_IsMethod() && !field->get_Identity()) {
        Write(" METHOD (");
        WriteEscaped(field->get_MethodText());
        Write(")");
    }
    Write(" ");
    WriteFieldModifiers(*field);
}

// Shared by CREATE TABLE and by the MODIFY statement for pointer columns, so both state the same
// modifiers.
void Dumper_SQL::WriteFieldModifiers(I_FieldEx& field) {
    if (!field.get_Nullable()) Write(" NOT NULL");
    if (auto* s = static_cast<I_FldString*>(field.QueryInterface(I_FldString::kIID)))
        if (s->get_IndexByWords()) Write(" WORDS");
    // Three cases are kept apart: a null pointer means there is no default value, a value that is
    // null means DEFAULT NULL, and another value is written as a literal. An expression is used
    // only when there is no value.
    smart_ptr<I_Value> def = field.get_DefaultValue();
    auto const* imp = dynamic_cast<Field_Imp const*>(&field);
    String expression = imp ? imp->get_DefaultExpression() : String();
    if (!def && !expression.isEmpty()) {
        Write(" DEFAULT METHOD (");
        WriteEscaped(expression);
        Write(") ");
    } else if (def && def->get_IsNull()) {
        Write(" DEFAULT NULL");
    } else if (def) {
        Write(" DEFAULT ");
        // The default goes out as a string literal whatever the field type is, so 5 reads DEFAULT
        // '5'.
        WriteEscaped(def->get_String());
    }
    if (field.get_Identity()) Write("  IDENTITY");
}

// Called twice for one statement, first for the names and then for the values. Both calls run the
// same tests in the same order, and this is what makes the lists match; a condition that depended
// on the flag would shift them.
void Dumper_SQL::WriteCollationSettings(I_Localizable& object, bool names) {
    static constexpr char const* kNames[] = {"CollationFrenchCollation", "CollationAlternateHandling",
                                             "CollationCaseFirst", "CollationCaseLevel",
                                             "CollationNormalizationMode", "CollationStrength",
                                             "CollationHiraganaQuaternaryMode", "CollationNumericCollation"};
    bool first = true;
    auto item = [&](char const* name, String const& value) {
        if (!first) {
            Write(",");
            WriteNewLine();
        }
        first = false;
        Write("\t");
        if (names) {
            Write("\"");
            Write(name);
            Write("\"");
        } else {
            WriteEscaped(value);
        }
    };
    // Only settings the object has itself are written. An inherited one is left out, so after
    // loading it still follows the parent.
    if (object.get_HasOwnLocale()) item("LocaleName", object.get_LocaleName());
    if (object.get_HasOwnStorageConverter()) item("StorageEncoding", object.get_StorageEncoding());
    // As the XML dump: an object that owns no attribute (one without a
    // parent answers each as its own, even with no collator to hold it)
    // writes none, which the load would refuse for an object without a
    // locale.
    if (!object.get_HasOwnCollationAttributes()) return;
    // The index picks the attribute and its name from two arrays of eight entries each.
    for (int i = 0; i < 8; ++i)
        if (object.get_HasOwnCollationAttribute(kCollationAttributes[i]))
            item(kNames[i], String(ColAttribValue2String(object.get_CollationAttribute(kCollationAttributes[i]))));
}

void Dumper_SQL::WriteTableProperties(I_TableEx& table) {
    I_Localizable* loc = Localizable(&table);
    // Without settings of its own the table gets no statement, which also avoids an empty list of
    // names.
    if (loc && loc->get_HasOwnSettings()) {
        Write("-- Table properties --");
        WriteNewLine();
        WriteRule();
        WriteNewLine(2);
        Write(";");
        WriteNewLine();
        Write("SET PROPERTY ");
        WriteNewLine();
        WriteCollationSettings(*loc, true);
        Write(" of TABLE ");
        WriteQuoted(table.get_Name());
        Write(" TO ");
        WriteCollationSettings(*loc, false);
        Write("; ");
        WriteNewLine(2);
        Flush();
        WriteNewLine();
    }
    // Quoted once and used as the prefix of each field, which gives "table"."field".
    std::u16string tableName = Quoted(table.get_Name());
    if (I_PropertyContainer* props = CustomProperties(&table)) WriteCustomProperties(*props, "TABLE", tableName);
    std::vector<I_FieldEx*> fields = GetPermanentFieldPointers(table);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) WriteNewLine();
        I_FieldEx* f = fields[i];
        std::u16string fieldName = tableName + u"." + Quoted(f->get_Name());
        I_Localizable* floc = Localizable(f);
        if (floc && floc->get_HasOwnSettings()) {
            Write("-- Field properties");
            WriteNewLine();
            WriteRule();
            WriteNewLine(2);
            Write(";");
            WriteNewLine(2);
            Write("SET PROPERTY ");
            WriteNewLine();
            WriteCollationSettings(*floc, true);
            WriteNewLine();
            Write(" of FIELD ");
            Write(fieldName);
            Write(" TO ");
            WriteCollationSettings(*floc, false);
            Write("; ");
            WriteNewLine(2);
            Flush();
        }
        // Collation settings and custom properties are separate statements, and a field may have
        // one, both or neither.
        if (I_PropertyContainer* props = CustomProperties(f)) WriteCustomProperties(*props, "FIELD", fieldName);
    }
}

void Dumper_SQL::WriteTable_Late(I_TableEx& table) {
    // The headings are written even when nothing follows them; they consist of comments and an
    // empty statement.
    auto heading = [&](char const* title) {
        Write(title);
        WriteNewLine();
        WriteRule();
        WriteNewLine(2);
        Write(";");
        WriteNewLine();
    };
    heading("-- Field indexes --");
    // The primary key's column is written PRIMARY KEY with the table, and a
    // foreign key's column is indexed by its key: an index statement for
    // either would be refused when the dump is loaded.
    smart_ptr<I_Constraint> pk = table.get_PrimaryKey();
    I_FieldEx* pkField = pk && pk->get_FieldCount() == 1 ? pk->get_FieldEx(1) : nullptr;
    // May be null when the table has no constraints to offer; the two helpers below test it in
    // their loop conditions.
    auto* constraints = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
    auto isForeignKey = [&](I_FieldEx* f) {
        for (std::uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i)
            if (smart_ptr<I_Constraint> c = constraints->get_Constraint(i);
                c && c->get_Kind() == kConstraint_ForeignKey && c->get_DependOn(f))
                return true;
        return false;
    };
    // A one-column UNIQUE constraint is written under its own name and its
    // field's index name, which may differ, so both come back.
    auto uniqueName = [&](I_FieldEx* f) {
        // Looks for the constraint made of this one field and uses its name; a field that is
        // unique without such a constraint uses its index name for both.
        for (std::uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i)
            if (smart_ptr<I_Constraint> c = constraints->get_Constraint(i);
                c && c->get_Kind() == kConstraint_Unique && c->get_FieldCount() == 1 && c->get_FieldEx(1) == f)
                return c->get_Name();
        return f->get_IndexName();
    };
    for (I_FieldEx* f : GetPermanentFieldPointers(table)) {
        char const* style = f->get_IndexHashed() ? " USING HASH " : " USING DEFAULT ";
        // A foreign key column that is also unique is not skipped, since its UNIQUE constraint
        // still has to be written. The primary key column is left out in either case.
        if (f == pkField || (!f->get_Unique() && isForeignKey(f))) continue;
        if (f->get_Unique()) {
            Write("ALTER TABLE ");
            WriteQuoted(table.get_Name());
            Write(" ADD CONSTRAINT ");
            WriteQuoted(uniqueName(f));
            // The two names stand on either side of the word UNIQUE: the constraint's name before
            // it and the index's name after it.
            Write(" UNIQUE ");
            WriteQuoted(f->get_IndexName());
            Write(style);
            Write("( ");
            WriteQuoted(f->get_Name());
            Write(" );");
            Flush();
            WriteNewLine();
        } else if (f->get_Indexed() && !(f->get_FlagsAlwaysON() & 2)) {
            Write("CREATE INDEX ");
            WriteQuoted(f->get_IndexName());
            Write(" ON ");
            WriteQuoted(table.get_Name());
            Write(style);
            Write("(");
            WriteQuoted(f->get_Name());
            Write(");");
            Flush();
            WriteNewLine();
        }
    }
    heading("-- Check constraints --");
    if (auto* list = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID))) {
        for (std::uint16_t i = 1; i <= list->get_ConstraintCount(); ++i) {
            smart_ptr<I_Constraint> c = list->get_Constraint(i);
            // The other kinds of constraint are written elsewhere: unique ones above or with the
            // compound indexes, and foreign keys with the links.
            if (!c || c->get_IsTemporary() || c->get_Kind() != kConstraint_Check) continue;
            auto const* check = dynamic_cast<Constraint_Check_Imp const*>(c.get());
            Write("ALTER TABLE ");
            WriteQuoted(table.get_Name());
            Write(" ADD CONSTRAINT ");
            WriteQuoted(c->get_Name());
            Write(" CHECK( ");
            // The condition is SQL of its own: its quoted texts stay as written.
            if (check) Write(check->get_Text());
            Write(" );");
            Flush();
            WriteNewLine();
        }
    }
    heading("-- Compound indexes --");
    for (std::uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i) {
        I_Index* index = table.get_CompoundIndex(i);
        if (!index) continue;
        String list;
        // Fills the text with the index's columns, ready to go between the brackets.
        FieldsToList(*index, list, true);
        Write("ALTER TABLE ");
        WriteQuoted(table.get_Name());
        Write(" ADD CONSTRAINT ");
        WriteQuoted(index->get_Name());
        // Both kinds use ADD CONSTRAINT, and the keyword alone decides whether duplicates are
        // refused.
        Write(index->get_IsUnique() ? " UNIQUE( " : " INDEX( ");
        Write(list);
        Write(" );");
        Flush();
        WriteNewLine();
    }
}

// ---- links and key-value stores ------------------------------------------------------

void Dumper_SQL::WriteKeyValueDefinitions(I_KeyValue* (*at)(void const*, std::uint32_t), void const* owner,
                                          std::uint32_t count, char const* clause, String const& ownerName) {
    // One body serves the stores of the database, of a table and of a link. The caller passes its
    // owner untyped together with a function that casts it back, so the two must always be of the
    // same kind.
    Write("-- Create KeyValues");
    WriteNewLine();
    for (std::uint32_t i = 1; i <= count; ++i) {
        I_KeyValue* store = at(owner, i);
        // A temporary store is skipped here, and WriteKeyValueData skips it too, so no pairs are
        // written for a store that was not defined.
        if (!store || store->get_IsTemporary()) continue;
        I_KeyValueEx* ex = KeyValueEx(store);
        Write("CREATE ");
        if (ex && ex->get_Compressed()) Write("COMPRESSED ");
        Write("KEYVALUE ");
        WriteName(store->get_Name());
        // A store that belongs to a table or link names its owner. One that belongs to the
        // database may have a key structure of its own, which is then spelled out.
        if (clause) {
            Write(clause);
            WriteName(ownerName);
        } else if (store->get_Kind() == kKeyValue_ForDatabase_WithKey && ex) {
            if (smart_ptr<KeyStructure> key = ex->get_KeyStructure()) {
                Write(" WITH KEY( ");
                Write(KeyStructureToList(*key, true));
                Write(" )");
            }
        }
        Write(";");
        Flush();
    }
    WriteNewLine();
}

void Dumper_SQL::WriteKeyValuesDb() {
    // The null clause marks the stores as the database's own. The lambda captures nothing, which
    // lets it convert to the plain function pointer that is expected.
    WriteKeyValueDefinitions(
        [](void const* o, std::uint32_t i) -> I_KeyValue* {
            return static_cast<I_DatabaseEx const*>(o)->get_KeyValue(i).get();
        },
        mDatabase.get(), mDatabase->get_KeyValueCount(), nullptr, String());
}

void Dumper_SQL::WriteKeyValuesTable(I_TableEx& table) {
    WriteKeyValueDefinitions(
        [](void const* o, std::uint32_t i) { return static_cast<I_TableEx const*>(o)->get_KeyValue(i); }, &table,
        table.get_KeyValueCount(), " FOR TABLE ", table.get_Name());
}

void Dumper_SQL::WriteKeyValuesLink(I_Link& link) {
    // The clause differs from the table form only in its word, and the owner is the link.
    WriteKeyValueDefinitions(
        [](void const* o, std::uint32_t i) { return static_cast<I_Link const*>(o)->get_KeyValue(i); }, &link,
        link.get_KeyValueCount(), " FOR LINK ", link.get_LinkName());
}

void Dumper_SQL::WriteLink(I_Link& link) {
    WriteNewLine(2);
    WriteBanner(link.get_LinkName(), "link");
    WriteNewLine();
    // Each kind of link has its own statement. The banner is written before the kind is known to
    // give one, so a link that is skipped leaves a comment behind.
    switch (link.get_Kind()) {
        case kLink_OnValues: WriteRdbRelation(link); break;
        case kLink_Binary: WriteBinaryRelation(link); break;
        case kLink_ObjectPtr: WriteObjectPtrRelation(link); break;
        default: break;
    }
    WriteNewLine(3);
    // Properties and stores refer to the link by name, so they follow the statement that creates
    // it.
    if (I_PropertyContainer* props = CustomProperties(&link))
        WriteCustomProperties(*props, "LINK", Quoted(link.get_LinkName()));
    WriteKeyValuesLink(link);
}

void Dumper_SQL::WriteOnDeleteAction(I_Link& link) {
    // A binary link has no column that could be set to null or to a default, so the codes 1 and 4
    // both become NO CASCADE for it. An unlisted code gives NO ACTION.
    bool binary = link.get_Kind() == kLink_Binary;
    Write(" ON DELETE ");
    switch (link.get_OnDelete()) {
        case 1: Write(binary ? "NO CASCADE" : "SET NULL"); break;
        case 2: Write("CASCADE"); break;
        case 3: Write("RESTRICT"); break;
        case 4: Write(binary ? "NO CASCADE" : "SET DEFAULT"); break;
        default: Write("NO ACTION"); break;
    }
}

void Dumper_SQL::WriteOnUpdateAction(I_Link& link) {
    // Needed for foreign keys on values only, the one kind of link whose statement calls this.
    Write(" ON UPDATE ");
    switch (link.get_OnUpdate()) {
        case 1: Write("SET NULL"); break;
        case 2: Write("CASCADE"); break;
        case 3: Write("RESTRICT"); break;
        case 4: Write("SET DEFAULT"); break;
        default: Write("NO ACTION"); break;
    }
}

void Dumper_SQL::WriteObjectPtrRelation(I_Link& link) {
    I_TableEx* first = link.get_Table(1);
    I_TableEx* second = link.get_Table(2);
    // The link is asked for the field interface because a pointer link and its column are one
    // object. Table 2 has the column and table 1 is the table pointed to.
    auto* field = static_cast<I_FieldEx*>(link.QueryInterface(I_FieldEx::kIID));
    if (!first || !second || !field) return;
    Write("ALTER TABLE ");
    WriteQuoted(second->get_Name());
    // In a full dump the rows are already loaded when this statement runs, with positions in the
    // ULONG column, and the change of type turns that column into the link.
    Write(" MODIFY ");
    WriteName(field->get_Name());
    Write(" OBJECTPTR CONSTRAINT ");
    WriteQuoted(link.get_LinkName());
    Write(" REFERENCES ");
    WriteQuoted(first->get_Name());
    WriteOnDeleteAction(link);
    // The statement describes the column anew, so NOT NULL and the default are given again.
    WriteFieldModifiers(*field);
    Write("; ");
    Flush();
    WriteNewLine(2);
}

void Dumper_SQL::WriteBinaryRelation(I_Link& link) {
    auto* binary = static_cast<I_Link2*>(link.QueryInterface(I_Link2::kIID));
    if (!binary) return;
    // Unlike the other two kinds, a binary link is an object of its own and is created, not added
    // to a table.
    Write(link.get_IsSystem() ? "CREATE SYSTEM BINARY LINK " : "CREATE BINARY LINK ");
    WriteQuoted(link.get_LinkName());
    Write(" ON TABLES (");
    WriteQuoted(link.get_Table(1)->get_Name());
    Write(", ");
    WriteQuoted(link.get_Table(2)->get_Name());
    Write(")");
    // The left and right types are written as numbers, in the same order as the two tables.
    Write(" AS " + Decimal(binary->get_LeftType()) + " TO " + Decimal(binary->get_RightType()));
    WriteOnDeleteAction(link);
    // The owner clause is optional and is left out when the link has no owner table.
    if (I_TableEx* owner = link.get_Owner()) {
        Write(" OWNER ");
        WriteQuoted(owner->get_Name());
    }
    Write("; ");
    Flush();
}

void Dumper_SQL::WriteRdbRelation(I_Link& link) {
    auto* onValues = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID));
    std::uint16_t const pairs = onValues ? onValues->get_FieldCount() : 0;
    // A link without pairs has nothing to declare.
    if (pairs == 0) return;
    // All pairs are checked before any text is written, so a missing field cannot leave half a
    // statement in the script.
    for (std::uint16_t i = 1; i <= pairs; ++i)
        if (!onValues->get_ForeignKeyField(i) || !onValues->get_PrimaryKeyField(i)) return;
    // The columns of one side, in the pairs' order.
    auto columns = [&](bool keys) {
        // The same walk serves both sides, so column n of the foreign key always faces column n of
        // the key it refers to.
        for (std::uint16_t i = 1; i <= pairs; ++i) {
            if (i > 1) Write(", ");
            WriteQuoted((keys ? onValues->get_PrimaryKeyField(i) : onValues->get_ForeignKeyField(i))->get_Name());
        }
    };
    // The foreign key's constraint name, which may differ from its link's: a
    // loaded dump keeps the name a DROP CONSTRAINT or an error message uses
    // (the link then takes it too).
    String name = link.get_LinkName();
    // The constraint is recognised by the link it points to and not by its name. If the search
    // finds nothing, the link's name remains.
    if (auto* owner = static_cast<I_Constrainable*>(link.get_Table(2)->QueryInterface(I_Constrainable::kIID)))
        for (std::uint16_t i = 1; i <= owner->get_ConstraintCount(); ++i)
            if (smart_ptr<I_Constraint> c = owner->get_Constraint(i);
                c && c->get_Kind() == kConstraint_ForeignKey && c->get_Link().get() == &link)
                name = c->get_Name();
    Write("ALTER TABLE ");
    // Table 2 has the foreign key and table 1 the key it refers to, as with pointer links.
    WriteQuoted(link.get_Table(2)->get_Name());
    Write(" ADD CONSTRAINT ");
    WriteName(name);
    Write(" FOREIGN KEY (");
    columns(false);
    Write(") REFERENCES ");
    WriteQuoted(link.get_Table(1)->get_Name());
    Write("(");
    columns(true);
    Write(") ");
    WriteOnDeleteAction(link);
    WriteOnUpdateAction(link);
    Write("; ");
    Flush();
    WriteNewLine(2);
}

// ---- records --------------------------------------------------------------------------

void Dumper_SQL::WriteTableData(I_TableEx& table) {
    WriteNewLine(2);
    WriteBanner(table.get_Name(), "table data");
    WriteNewLine();
    if (table.get_RecordCount() > 0) {
        std::vector<I_FieldEx*> columns;
        std::uint16_t n = table.get_FieldCount();
        // In a table whose fields are all calculated no column can take a value. Its rows still
        // count, so all columns are listed and filled with NULL: three rows of two method fields
        // give three INSERT statements with (NULL, NULL).
        bool allCalculated = n > 0;
        for (std::uint16_t i = 1; i <= n; ++i)
            if (I_FieldEx* f = table.get_FieldEx(i); f && !f->get_IsMethod()) allCalculated = false;
        for (std::uint16_t i = 1; i <= n; ++i) {
            I_FieldEx* f = table.get_FieldEx(i);
            if (f && (allCalculated || !f->get_IsMethod())) columns.push_back(f);
        }
        // Runs parallel to the columns. Only pointer columns with a non-empty target are set up;
        // the others keep an empty calculator that is passed along unused.
        std::vector<PositionCalculator> positions(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i]->get_Type() != kTypeObjectPtr) continue;
            if (auto* ptr = static_cast<I_Link*>(columns[i]->QueryInterface(I_Link::kIID)))
                if (I_TableEx* target = ptr->get_Table(1); target && target->get_RecordCount() > 0)
                    positions[i].Init(target);
        }
        Flush();
        // Built once, since it is the same for each row. It begins with a line end, so each
        // statement starts on a line of its own.
        std::u16string prefix = u"\nINSERT INTO " + Quoted(table.get_Name()) + u" (";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) prefix += u", ";
            prefix += Quoted(columns[i]->get_Name());
        }
        prefix += u") VALUES";
        // Moves the table's current record, and the columns' values are read from that record.
        for (bool more = table.FirstRecord(); more; more = table.NextRecord()) {
            Write(prefix);
            Write(" (");
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) Write(", ");
                smart_ptr<I_Value> value = columns[i]->get_Value();
                // Remembers where the value begins, so the check below looks at this value alone
                // and can name the field and record it came from.
                std::size_t const start = mBuffer.size();
                if (allCalculated || !value) Write("NULL");
                else WriteFieldValue(*columns[i], *value, positions[i]);
                // Runs before the Flush of the row, whose own check could only report "a text"
                // without saying where it stands.
                if (std::size_t at = mChecking ? LoneSurrogateAt(start) : std::u16string_view::npos;
                    at != std::u16string_view::npos)
                    RefuseLoneSurrogate(at, String("the table ") << QuotedText(table.get_Name()) << ", field "
                                                                 << QuotedText(columns[i]->get_Name()) << ", record "
                                                                 << static_cast<unsigned long long>(table.get_RecID()));
            }
            Write("); ");
            // Flushing once a row keeps the buffer small however large the table is.
            Flush();
        }
    }
    // The key of a table's store starts with a record id, and the table is passed along so that
    // this part is written as a position.
    for (std::uint32_t i = 1; i <= table.get_KeyValueCount(); ++i)
        if (I_KeyValue* kv = table.get_KeyValue(i)) WriteKeyValueData(*kv, table.get_Name(), {&table});
    WriteNewLine(3);
}

void Dumper_SQL::WriteFieldValue(I_FieldEx& field, I_Value const& value, PositionCalculator const& positions) {
    if (value.get_IsNull()) {
        Write("NULL");
        return;
    }
    std::uint32_t type = field.get_Type();
    // In the checking pass the value is simply left out. The gap between the commas does no harm
    // because the text of that pass is thrown away, and reading blobs is avoided.
    if (mChecking && !MayHoldText(type)) return;
    if ((type >= kTypeBoolean && type <= kTypeVarBinary) || type == kTypeText || type == kTypeObjectPtr ||
        type == kTypeEnum8 || type == kTypeEnum16 || type == kTypeMoney) {
        WriteValue(type, value, positions);
    } else if (type == kTypeBLOB || type == kTypePicture) {
        // A blob is read through the field, like the JSON writer does, and cut to the bytes that
        // were read. Bytes 0A FF end up as x'0AFF', in the letter case DataToHexString uses.
        auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kIID));
        std::string data;
        if (blob) {
            data.resize(blob->get_DataSize());
            data.resize(blob->ReadData(data.data(), static_cast<std::uint32_t>(data.size())));
        }
        Write("x'");
        Write(DataToHexString(reinterpret_cast<std::uint8_t const*>(data.data()), data.size()));
        Write("'");
    } else if (type == kTypeVariant) {
        WriteValue(kTypeVariant, value, positions);
    } else if (type == kTypeArray) {
        // Items are written one by one by their common type, and an empty array gives ARRAY[]. A
        // null item is caught here because WriteValue does not test for it.
        auto* array = static_cast<I_ValueArray*>(value.QueryInterface(IID_I_ValueArray));
        Write("ARRAY[");
        if (array) {
            for (std::uint32_t i = 1; i <= array->get_DimSize(); ++i) {
                if (i > 1) Write(", ");
                smart_ptr<I_Value> item = array->get_ItemValue(i);
                if (!item || item->get_IsNull()) Write("NULL");
                else WriteValue(array->get_ItemsType(), *item, positions);
            }
        }
        Write("]");
    }
}

// Date literals must match the settings the script makes, so the format is that of the dumped
// database or of the database of the dumped table. The standard format is used when there is
// neither.
DTFormat const& Dumper_SQL::Format() const {
    I_DatabaseEx* db = mDatabase ? mDatabase.get() : mTable ? mTable->get_DatabaseEx() : nullptr;
    static DTFormat const standard;
    return db ? db->get_DTFormat() : standard;
}

// Writes one value that is not null as a literal, mostly with its type in front, as in LONG'5'.
// Callers test for null first. The type is a parameter of its own because array items and variants
// bring theirs along.
void Dumper_SQL::WriteValue(std::uint32_t type, I_Value const& value, PositionCalculator const& positions) {
    // Used for integers and money, whose text needs no escaping.
    auto typed = [&](char const* word) {
        Write(word);
        Write("'");
        Write(value.get_String());
        Write("'");
    };
    // The dump sets the database's date-time format before its records,
    // and literals are read by it.
    auto dated = [&](char const* word, String const& text) {
        Write(word);
        Write("'");
        Write(text);
        Write("'");
    };
    auto hex = [&](char const* word) {
        // The buffer takes the larger of the two lengths, and only the bytes that get_Data reports
        // are turned into hex digits.
        std::vector<std::uint8_t> bytes(std::max(value.get_Length(), value.get_ByteLength()));
        std::size_t n = 0;
        if (auto* binary = static_cast<I_ValueBinary const*>(value.QueryInterface(IID_I_ValueBinary)))
            n = binary->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        Write(word);
        Write("'");
        Write(DataToHexString(bytes.data(), n));
        Write("'");
    };
    switch (type) {
        case kTypeBoolean: Write(value.get_Boolean() ? "BOOLEAN'true'" : "BOOLEAN'false'"); break;
        case kTypeByte: typed("BYTE"); break;
        case kTypeShort: typed("SHORT"); break;
        case kTypeUShort: typed("USHORT"); break;
        case kTypeMedium: typed("MEDIUM"); break;
        case kTypeUMedium: typed("UMEDIUM"); break;
        case kTypeLong: typed("LONG"); break;
        case kTypeULong: typed("ULONG"); break;
        case kTypeLLong: typed("LLONG"); break;
        case kTypeULLong: typed("ULLONG"); break;
        case kTypeMoney: typed("MONEY"); break;
        case kTypeFloat:
        case kTypeDouble:
        case 14:
        // Floating-point numbers are written bare, without a type word or quotes.
        case kTypeDouble2: Write(value.get_String()); break;
        // Dates and times are held as encoded numbers and are spelled out here with the order and
        // separators of the database's format.
        case kTypeDate: dated("DATE", FormatEncodedDate(static_cast<std::uint32_t>(value.get_Long()), Format())); break;
        case kTypeTime: dated("TIME", FormatEncodedTime(value.get_ULong(), Format())); break;
        case kTypeDateTime: dated("DATETIME", FormatEncodedDateTime(value.get_LLong(), Format())); break;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
        case kTypeEnum8:
        case kTypeEnum16: WriteEscaped(value.get_String()); break;
        case kTypeFixedBinary: hex("FIXEDBINARY"); break;
        case kTypeVarBinary: hex("VARBINARY"); break;
        case kTypePicture: hex("PICTURE"); break;
        // The script inserts rows anew and so cannot count on the old record ids. The pointer is
        // written as the position of its target record.
        case kTypeObjectPtr: Write(Decimal(positions.get_Position(value.get_ULong()))); break;
        case kTypeVariant: {
            auto* variant = static_cast<I_ValueVariant*>(value.QueryInterface(IID_I_ValueVariant));
            // The held value goes through this function again under its own type, so a variant
            // with a long inside is written LONG'5' and keeps that type. An empty variant is NULL.
            smart_ptr<I_Value> held = variant ? variant->get_HeldValue() : nullptr;
            if (!held || held->get_IsNull()) Write("NULL");
            else WriteValue(held->get_Type(), *held, positions);
            break;
        }
        default: break;
    }
}

namespace {

// The store's text of a key, its leading parts (RecIDs of these tables, in
// order) written as positions.
String KeyAtPositions(String const& text, char16_t delimiter, std::vector<PositionCalculator> const& tables) {
    // With the delimiter '.', one table and the key "7.abc", the piece "7" is read as a record id;
    // if that record is the fifth one, the result is "5.abc". With two tables the first two pieces
    // are converted this way.
    String out;
    int from = 0;
    for (PositionCalculator const& positions : tables) {
        int at = from;
        while (at < text.length() && text[at] != delimiter) ++at;
        String const piece(text.c_str() + from, at - from);
        out << static_cast<unsigned long long>(positions.get_Position(static_cast<RecID>(piece.parseULLong())));
        // The key ended at this piece, so there is no delimiter and no rest to copy.
        if (at >= text.length()) return out;
        out << delimiter;
        from = at + 1;
    }
    // What follows the converted parts is copied as it stands, delimiters included.
    return out << String(text.c_str() + from, text.length() - from);
}

}  // namespace

void Dumper_SQL::WriteKeyValueData(I_KeyValue& store, String const& ownerName, std::vector<I_TableEx*> const& keyed) {
    // A store whose definition the dump leaves out gets no pairs either:
    // they would only fail when the dump is loaded.
    if (store.get_IsTemporary()) return;
    WriteNewLine(2);
    WriteBanner(store.get_Name(), "KeyValue data");
    WriteNewLine();
    I_KeyValueEx* ex = KeyValueEx(&store);
    // An empty store keeps its banner but gets no statements.
    if (!ex || ex->get_PairCount() == 0) return;
    // The statement names the store and, for a store of a table or link, its owner as well. A
    // store of the database needs the name only.
    std::u16string prefix = u"KEYVALUE " + Quoted(store.get_Name());
    if (store.get_Kind() == kKeyValue_ForTable)
        prefix += u" OF TABLE " + Quoted(ownerName);
    else if (store.get_Kind() == kKeyValue_ForLink)
        prefix += u" OF LINK " + Quoted(ownerName);
    prefix += u" INSERT ( ";
    // Values are written with an empty calculator, since it is the key's leading parts that refer
    // to records.
    PositionCalculator none;
    std::vector<PositionCalculator> positions;
    // The order of the calculators must be that of the key's leading parts, because KeyAtPositions
    // goes through both side by side.
    for (I_TableEx* table : keyed) positions.emplace_back(table);
    smart_ptr<I_DatabaseEx> db = ex->get_Database();
    // Must be the delimiter KeyToString used, or the pieces would be cut in the wrong places. The
    // full stop serves when there is no database.
    char16_t const delimiter = db ? db->get_KeyDelimiter() : u'.';
    smart_ptr<I_KeyValueIterator> it = ex->MakeNewIterator();
    I_Value* key = nullptr;
    I_Value* value = nullptr;
    // The iterator sets both pointers anew on each step, and they are read before the next one.
    for (bool more = it && it->First(key, value); more; more = it->Next(key, value)) {
        // Pairs are not flushed one by one, so the buffer may already hold earlier ones and the
        // check has to start here.
        std::size_t const start = mBuffer.size();
        Write(prefix);
        // The store's own text of the key, which reads back as the key
        // whatever its parts are.
        if (key) WriteEscaped(KeyAtPositions(ex->KeyToString(smart_ptr<I_Value const>(key)), delimiter, positions));
        Write(": ");
        if (!value || value->get_IsNull()) Write("NULL");
        else WriteValue(value->get_Type(), *value, none);
        Write(" );");
        WriteNewLine();
        if (std::size_t at = mChecking ? LoneSurrogateAt(start) : std::u16string_view::npos;
            at != std::u16string_view::npos)
            RefuseLoneSurrogate(at, String("a pair of the key-value store ") << QuotedText(store.get_Name()));
    }
}

void Dumper_SQL::WriteLinkData(I_Link& link) {
    // The other kinds of link live in field values, which the table rows already carry.
    if (link.get_Kind() != kLink_Binary) return;
    WriteNewLine(2);
    WriteBanner(link.get_LinkName(), "link data");
    Flush();
    WriteNewLine();
    WriteLinkRecords_Chunks(link);
    // The key of a link's store starts with two record ids, one from each table in the link's own
    // order, so both tables are passed.
    for (std::uint32_t i = 1; i <= link.get_KeyValueCount(); ++i)
        if (I_KeyValue* kv = link.get_KeyValue(i))
            WriteKeyValueData(*kv, link.get_LinkName(), {link.get_Table(1), link.get_Table(2)});
}

void Dumper_SQL::WriteLinkRecords_Chunks(I_Link& link) {
    if (mChecking) return;  // positions only
    I_TableEx* first = link.get_Table(1);
    I_TableEx* second = link.get_Table(2);
    if (!first || !second) return;
    // Collects the records of the first table that have a partner at all, which spares a search
    // for each of the others.
    smart_ptr<BitSet> linked = link.FindAllLinked(second, first, static_cast<ERecursionDirection>(1));
    if (!linked || linked->get_Count() == 0) return;
    PositionCalculator firstPositions(first), secondPositions(second);
    std::vector<std::uint32_t> a, b;
    a.reserve(100);
    b.reserve(100);
    // Record ids run up to the physical count, which can exceed the number of live records; ids
    // that are not in the set are passed over.
    RecID physical = first->get_PhysicalRecordCount();
    for (RecID r = 1; r <= physical; ++r) {
        if (!linked->Contains(r)) continue;
        smart_ptr<ArraySet> to = link.FindLinked(r, first, second, static_cast<ERecursionDirection>(0));
        if (!to) continue;
        for (std::uint32_t i = 1; i <= to->get_Count(); ++i) {
            // The two lists grow together, and equal places make a pair. A record with three
            // partners is therefore entered three times in the first list.
            a.push_back(firstPositions.get_Position(r));
            b.push_back(secondPositions.get_Position(to->get_ItemAt(i)));
            // A statement holds at most 100 pairs: 250 pairs give two full statements here and one
            // of 50 after the loop. A record's partners may be spread over two statements, which
            // does no harm because each pair stands for itself.
            if (a.size() == 100) {
                WriteLinkRecords_Statement(link, a, b);
                a.clear();
                b.clear();
            }
        }
    }
    if (!a.empty()) WriteLinkRecords_Statement(link, a, b);
}

void Dumper_SQL::WriteLinkRecords_Statement(I_Link& link, std::vector<std::uint32_t> const& first,
                                            std::vector<std::uint32_t> const& second) {
    // Joins the numbers with commas. For the pairs 1-4 and 1-7 the statement reads LINK
    // RECORDS(1,1) OF the first table WITH RECORDS(4,7) OF the second.
    auto join = [](std::vector<std::uint32_t> const& v) {
        std::string s;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) s += ",";
            s += std::to_string(v[i]);
        }
        return s;
    };
    Write("LINK RECORDS(" + join(first) + ") OF ");
    WriteName(link.get_Table(1)->get_Name());
    Write(" WITH RECORDS(" + join(second) + ") OF ");
    WriteName(link.get_Table(2)->get_Name());
    Write(" USING ");
    WriteName(link.get_LinkName());
    Write("; ");
    Flush();
    WriteNewLine();
}

namespace {

void DumpSqlDatabase(smart_ptr<I_Location> location, smart_ptr<I_SqlDatabase> database, EDumpData data,
                     String const& encoding) {
    // The dumper is held by a counted pointer because the task takes it in that form and shares it
    // with this function until the run is over.
    smart_ptr<Dumper_SQL> dumper(new Dumper_SQL(std::move(location), std::move(database), data, encoding));
    smart_ptr<Task_SqlDumper> task(new Task_SqlDumper(dumper));
    task->Run();
}

void DumpSqlTable(smart_ptr<I_Location> location, smart_ptr<I_TableEx> table, EDumpData data,
                  String const& encoding) {
    // The same path for one table; the constructor chosen by the argument types is what switches
    // the dumper to its one-table form.
    smart_ptr<Dumper_SQL> dumper(new Dumper_SQL(std::move(location), std::move(table), data, encoding));
    smart_ptr<Task_SqlDumper> task(new Task_SqlDumper(dumper));
    task->Run();
}

struct SqlDumperHookInstaller {
    // Fills both hooks while static objects are constructed, so code that knows only the hook
    // pointers can start a dump.
    SqlDumperHookInstaller() {
        pDumpSqlDatabase = DumpSqlDatabase;
        pDumpSqlTable = DumpSqlTable;
    }
} const sSqlDumperHookInstaller;

}  // namespace

}  // namespace orx::zsql
