// XML dumps of a database and of a table: random databases of every field
// type this dump carries, with references of three kinds, dumped and loaded
// into a new database across a close and reopen; the same databases with
// every other object kind through XML, SQL, and XML, SQL and XML again,
// compared through the host API and through SQL; the frame, the encodings
// and the line ends of the file; and dump files that are damaged or hostile,
// each ending the load with a coded error.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "database/i_database.h"
#include "database/dump_result.h"
#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "database/i_schema_storable.h"
#include "features/dumpables/dumpable_xml_key_value.h"
#include "features/dumpables/dumpable_xml_locale_info.h"
#include "features/dumpables/dumpable_xml_part.h"
#include "features/dumpables/dumpable_xml_table.h"
#include "features/dumper_json_table_to_string.h"
#include "features/loader_xml.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_object_ptr.h"
#include "kernel/process/startup.h"
#include "links/i_link.h"
#include "links/binary_link_imp.h"
#include "links/i_link2.h"
#include "links/i_link_on_values.h"
#include "fields/i_fld_array.h"
#include "fields/i_fld_string.h"
#include "fields/text/string_field.h"
#include "indexes/i_index.h"
#include "indexes/index_style.h"
#include "kernel/objects/i_trigger.h"
#include "schema/custom_properties.h"
#include "schema/i_constraint.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"
#include "zshared/system/property_container.h"
#include "zshared/strings/i_localizable.h"

namespace orx::test {
namespace {

// Hands back the binary side of a value. The result of QueryInterface is dereferenced unchecked,
// so the value passed has to be of a binary type; the callers look at the type first or make the
// value as one themselves.
I_ValueBinary& Binary(I_Value const& v) { return *static_cast<I_ValueBinary*>(v.QueryInterface(IID_I_ValueBinary)); }

// A field to be made in the big table of Fill. The name serves twice, to create the field and to
// find it again when a record is filled, so names have to differ.
struct Column {
    char const* name;
    std::uint32_t type;
};

// The order is the order of the fields and also the order in which PutRandom draws from the
// generator. A column added in the middle changes what every later draw of a seed gives. Pointer,
// array, variant and enumeration fields are not here; Fill, FillArraysAndVariants and
// FillOtherKinds make those apart.
constexpr Column kColumns[] = {
    {"b", kTypeBoolean},   {"i8", kTypeByte},     {"i16", kTypeShort},      {"u16", kTypeUShort},
    {"i24", kTypeMedium},  {"u24", kTypeUMedium}, {"i32", kTypeLong},       {"u32", kTypeULong},
    {"i64", kTypeLLong},   {"u64", kTypeULLong},  {"f", kTypeFloat},        {"d", kTypeDouble},
    {"day", kTypeDate},    {"t", kTypeTime},      {"dt", kTypeDateTime},    {"s", kTypeString},
    {"vc", kTypeVarChar},  {"txt", kTypeText},    {"fb", kTypeFixedBinary}, {"vb", kTypeVarBinary},
    {"blob", kTypeBLOB},   {"pic", kTypePicture}, {"m", kTypeMoney},
};

// Texts that need every form a value element has: plain, escaped inside
// CDATA, and the units form for what no XML document can hold (the last,
// with lone surrogates, which an SQL dump refuses).
std::vector<String> EscapeWorthyTexts(bool loneSurrogates = true) {
    // Fill picks two of these by position: index 3, the markup with the CDATA end in it, and index
    // 6, the accented, Chinese and emoji text. New texts belong after the ones listed, or those
    // two uses change their meaning.
    std::vector<String> texts = {
        String(""),
        String("plain"),
        String("  blanks at both ends  "),
        String::fromUtf8("<a href=\"x\">&amp; ]]> 'q' </a>"),
        String::fromUtf8("tab\there lf\nthere cr\rthere crlf\r\n"),
        String::fromUtf8("controls \x01\x02\x1F\x7F and \xC2\x85"),
        String::fromUtf8("caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"),
        String::fromUtf8("&lt; stays four characters"),
    };
    // 0xD800 is followed by 'b' and 0xDC00 follows it, so neither has a partner and both stay
    // lone. 0xFFFE and 0xFFFF are no surrogates, yet XML 1.0 has no form for them either. The
    // array has no terminator, so its length is passed with it.
    char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0xFFFE, 0xFFFF, u'c'};
    // Without surrogates the text starts at index 4 and holds 0xFFFE, 0xFFFF and 'c'. Either way
    // the list has nine texts, so "rng() % texts.size()" picks the same positions for a seed and
    // the two sources of the last test differ in this text alone.
    if (loneSurrogates) texts.push_back(String(lone, 7));
    else texts.push_back(String(lone + 4, 3));
    // The units text is the last of the list, at index 8. FillArraysAndVariants depends on that
    // place: it picks by record number and does not reach index 8 with the record counts used
    // here.
    return texts;
}

// One record's values by type, drawn from the generator.
void PutRandom(I_FieldEx& f, std::uint32_t type, std::mt19937& rng, std::vector<String> const& texts) {
    // About one value in seven is NULL. The return comes before any further draw, so a NULL uses
    // up one number of the generator and the values after it shift, still the same for the same
    // seed.
    if (rng() % 7 == 0) {
        f.put_IsNull(true, kValueAccessNew);
        return;
    }
    // Long binary data does not go through get_Value: it is written through the field's own blob
    // interface, straight into the record being made.
    if (type == kTypeBLOB || type == kTypePicture) {
        // Lengths at and next to whole storage segments, and between them.
        auto* blob = static_cast<I_FldBlob*>(f.QueryInterface(I_FldBlob::kIID));
        // The size is asked of the field, so the lengths below follow it. For a segment of 1024
        // bytes, the size the table dump below shows for a BLOB, they are 0, 1, 1023, 1024, 1025,
        // 2048 and 2049.
        std::size_t const segment = blob->get_SegmentSize();
        std::size_t const lengths[] = {0, 1, segment - 1, segment, segment + 1, 2 * segment, 2 * segment + 1};
        // Half of the draws take one of the edge lengths, the other half a length from 0 to 2999.
        // A length of 0 writes an empty blob, which is a different case from the NULL above.
        std::size_t const length = rng() % 2 ? lengths[rng() % std::size(lengths)] : rng() % 3000;
        std::string bytes(length, '\0');
        // The cast keeps the low eight bits of each draw, so every byte value can occur, zero
        // included; the length is therefore passed along and not found from a terminator.
        for (char& c : bytes) c = static_cast<char>(rng());
        blob->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return;
    }
    // The value asked for with kValueAccessNew is that of the record being built. What is put into
    // it below needs no storing back: AddRecord takes it from there.
    smart_ptr<I_Value> v = f.get_Value(kValueAccessNew);
    switch (type) {
        case kTypeBoolean: v->put_Boolean(rng() % 2 == 1); break;
        // The cast to int gives both signs. The quotient is rounded to float before it is stored,
        // so the value put in is one that a float holds exactly and no rounding at the store can
        // pass for a loss in the dump.
        case kTypeFloat: v->put_Double(static_cast<float>(static_cast<int>(rng()) / 7.0)); break;
        case kTypeDouble: v->put_Double(static_cast<int>(rng()) / 3.0 * 1e-5); break;
        // The draw gives 0 to 1999999 hundredths, so the amounts run from -5000.00 to 14999.99 and
        // have no more than two decimals.
        case kTypeMoney: v->put_Double(static_cast<int>(rng() % 2000000) / 100.0 - 5000.0); break;
        // A leap day. The three date and time cases use fixed texts and draw nothing from the
        // generator.
        case kTypeDate: v->put_String(String("2024-02-29")); break;
        case kTypeTime: v->put_String(String("23:59:58")); break;
        case kTypeDateTime: v->put_String(String("1999-12-31 23:59:59")); break;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText: v->put_String(texts[rng() % texts.size()]); break;
        case kTypeFixedBinary:
        case kTypeVarBinary: {
            // Lengths run from 0 to 16, and 16 is the maximum length Fill gives both binary
            // fields. Raising one without the other would put in more bytes than the field
            // declares.
            std::vector<std::uint8_t> bytes(rng() % 17);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
            Binary(*v).put_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            // put_Data is followed by an explicit "not NULL", so that a draw of no bytes is meant
            // as an empty value and not as NULL. ValueText writes the two differently, as "bin:"
            // and as "<null>".
            v->put_IsNull(false);
            break;
        }
        case kTypeULong: v->put_ULong(static_cast<unsigned>(rng())); break;
        case kTypeLLong:
        // The draw has 32 bits, so the shift by 20 gives multiples of 1048576 below 2 to the 52nd:
        // never negative, mostly too large for 32 bits, and fit for the signed and the unsigned
        // type alike.
        case kTypeULLong: v->put_LLong(static_cast<long long>(rng()) << 20); break;
        case kTypeByte: v->put_Long(static_cast<int>(rng() % 256)); break;  // TINYINT is unsigned
        // Takes 32768 off a draw of 0 to 65535, which gives the whole signed range, -32768 to
        // 32767. The 24-bit case below does the same with 8388608.
        case kTypeShort: v->put_Long(static_cast<int>(rng() % 65536) - 32768); break;
        case kTypeUShort: v->put_Long(static_cast<int>(rng() % 65536)); break;
        case kTypeMedium: v->put_Long(static_cast<int>(rng() % (1 << 24)) - (1 << 23)); break;
        case kTypeUMedium: v->put_Long(static_cast<int>(rng() % (1 << 24))); break;
        // Of the types in kColumns only kTypeLong gets here, and takes the whole signed 32-bit
        // range. A new numeric type with a smaller range needs a case of its own.
        default: v->put_Long(static_cast<int>(rng())); break;
    }
}

// A record's values as text; a reference as the rank of its target among
// the target's records, since RecIDs change when records are loaded anew.
std::string ValueText(I_FieldEx& f) {
    // A text cannot be mistaken for this mark, since texts are written as unit numbers further
    // down: the text "<null>" itself would start with "60,110,".
    if (f.get_IsNull()) return "<null>";
    std::uint32_t type = f.get_Type();
    if (type == kTypeBLOB || type == kTypePicture) {
        auto* b = static_cast<I_FldBlob*>(f.QueryInterface(I_FldBlob::kIID));
        std::string bytes(b->get_DataSize(), '\0');
        // The string is cut to the number of bytes that were really read. A read shorter than the
        // stated size shows up as a difference instead of being padded with zeros.
        bytes.resize(b->ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return "blob:" + bytes;
    }
    smart_ptr<I_Value> v = f.get_Value();
    if (type == kTypeFixedBinary || type == kTypeVarBinary) {
        // 64 bytes are room enough, since Fill limits its binary fields to 16. A field with longer
        // values would be compared by its first 64 bytes at most.
        std::string bytes(64, '\0');
        bytes.resize(Binary(*v).get_Data(reinterpret_cast<std::uint8_t*>(bytes.data()), 64));
        return "bin:" + bytes;
    }
    if (type == kTypeObjectPtr) {
        auto* ptr = static_cast<I_FldObjectPtr*>(f.QueryInterface(I_FldObjectPtr::kIID));
        I_TableEx* target = ptr ? ptr->get_Target() : nullptr;
        RecID to = v->get_ULong();
        if (!target) return "ptr to nothing";
        std::uint32_t rank = 0;
        // Counts the target's records up to the one pointed at. If the target has records 1, 3 and
        // 4, a reference to 4 gives rank 3; once loaded, the same records are 1, 2 and 3, and the
        // reference to 3 gives rank 3 again.
        for (RecID r = 1; r <= to; ++r) rank += target->get_RecordExists(r) ? 1 : 0;
        return "ptr:" + target->get_Name().toUtf8() + "#" + std::to_string(rank);
    }
    // Both forms are kept: std::to_string shows six decimals, the field's own text whatever digits
    // it writes. A change in either is seen.
    if (type == kTypeDouble || type == kTypeFloat) return std::to_string(v->get_Double()) + "/" + v->get_String().toUtf8();
    String s = v->get_String();
    std::string units;
    // The text is written as its UTF-16 units in decimal, each with a comma after it: "ab" gives
    // "97,98,". Control characters and lone surrogates stay visible that way, and
    // HoldsLoneSurrogate reads this form back, so the two have to change together.
    for (int i = 0; i < s.length(); ++i) units += std::to_string(s[i]) + ",";
    return units;
}

using Snapshot = std::map<std::string, std::vector<std::string>>;

// Returns null for a null store. The pointer is a plain one that callers go on using after the
// smart pointer they passed is gone, so they depend on the database, table or link keeping the
// store.
I_KeyValueEx* Store(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

// Makes a VarChar value just wide enough for its text: the length plus one, so that the empty text
// still has a width of 1.
smart_ptr<I_Value> TextValue(String const& s) {
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, static_cast<std::uint32_t>(s.length()) + 1, nullptr, true));
    v->put_String(s);
    return v;
}

// Declared ahead, since RankedKey uses it before its definition below.
std::uint32_t RankOf(I_TableEx& t, RecID id);

// A stored value as text; the bytes of a binary one in hexadecimal.
std::string StoredText(I_Value const& value) {
    if (value.get_Type() != kTypeVarBinary && value.get_Type() != kTypeFixedBinary) return value.get_String().toUtf8();
    auto const& binary = *static_cast<I_ValueBinary*>(value.QueryInterface(IID_I_ValueBinary));
    // 256 bytes are far more than the binary values stored here, which have room for 16. get_Data
    // says how many there were and the string is cut to that.
    std::string bytes(256, '\0');
    bytes.resize(binary.get_Data(reinterpret_cast<std::uint8_t*>(bytes.data()), 256));
    std::string hex;
    // High half first, then low half: the byte 0xAB gives "AB". The loop variable is unsigned,
    // because a negative char shifted by four would be no index into the digits.
    for (unsigned char c : bytes) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
    return "x" + hex;
}

// A key's leading parts, RecIDs of these tables, as ranks.
std::string RankedKey(std::string key, std::vector<I_TableEx*> const& tables) {
    std::string out;
    std::size_t from = 0;
    // Each table uses up one leading part of the key. For one table whose records are 1 and 3, the
    // key "3.note" gives the part "3", then "#2.", and the rest "note" is added at the end:
    // "#2.note". With no tables, as for a store of the database, the key comes back unchanged.
    for (I_TableEx* t : tables) {
        std::size_t dot = key.find('.', from);
        std::string part = key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        // std::stoul throws on a part that is no number, so the tables passed have to match how
        // the store is keyed: one for a table's store, two for a link's.
        out += "#" + std::to_string(RankOf(*t, static_cast<RecID>(std::stoul(part)))) + ".";
        // The key ended with this part. There is no rest to add, and "dot + 1" would not be a
        // position in it.
        if (dot == std::string::npos) return out;
        from = dot + 1;
    }
    return out + key.substr(from);
}

// A store's kind, compression and records as text.
void TakeStore(Snapshot& s, std::string const& owner, I_KeyValue* store, std::vector<I_TableEx*> const& tables = {}) {
    I_KeyValueEx* ex = Store(store);
    // Temporary stores are left out of the snapshot altogether, so the comparison says nothing
    // about them.
    if (!ex || store->get_IsTemporary()) return;
    std::vector<std::string>& rows = s["store " + owner + "." + store->get_Name().toUtf8()];
    // This row is written even if the store holds nothing, so an empty store is still compared by
    // its presence, kind and compression.
    rows.push_back("kind " + std::to_string(store->get_Kind()) + " compressed " + std::to_string(ex->get_Compressed()));
    smart_ptr<I_KeyValueIterator> it = ex->MakeNewIterator();
    I_Value* key = nullptr;
    I_Value* value = nullptr;
    for (bool more = it && it->First(key, value); more; more = it->Next(key, value))
        rows.push_back(RankedKey(ex->KeyToString(smart_ptr<I_Value const>(key)).toUtf8(), tables) + " = " +
                       (!value                ? std::string("<none>")
                        : value->get_IsNull() ? std::to_string(value->get_Type()) + ":NULL"
                                              : std::to_string(value->get_Type()) + ":" + StoredText(*value)));
}

std::uint32_t RankOf(I_TableEx& t, RecID id) {
    std::uint32_t rank = 0;
    // A plain count over the RecIDs from 1 to the one given, done anew for every call. If 1, 2 and
    // 4 exist, 4 has rank 3. Deleted records before a record lower its rank and not its RecID, and
    // the rank is what survives a load.
    for (RecID r = 1; r <= id; ++r) rank += t.get_RecordExists(r) ? 1 : 0;
    return rank;
}

// Every table's fields and records, and every link's pairs, as text.
Snapshot Take(I_Database& db) {
    Snapshot s;
    // Tables, fields, stores and links are numbered from 1 and their counts are inclusive, here
    // and in the other snapshot functions.
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        std::vector<std::string>& rows = s["table " + t->get_Name().toUtf8()];
        std::string head;
        // The field list becomes row 0 of the table, so a table without records still has one row,
        // and a mismatch reported at row r, from 1 on, is the r-th record.
        for (std::uint16_t j = 1; j <= t->get_FieldCount(); ++j) {
            I_FieldEx* f = t->get_FieldEx(j);
            head += f->get_Name().toUtf8() + ":" + std::to_string(f->get_Type()) + ":" +
                    std::to_string(f->get_Nullable()) + std::to_string(f->get_Indexed()) +
                    std::to_string(f->get_Unique()) + ":" + std::to_string(f->get_MaxLength()) + " ";
        }
        rows.push_back(head);
        // FirstRecord and NextRecord move the table's own position, and the fields read below show
        // the record it stands on. Another walk over the same table inside this loop would disturb
        // it.
        for (bool more = t->FirstRecord(); more; more = t->NextRecord()) {
            std::string row;
            for (std::uint16_t j = 1; j <= t->get_FieldCount(); ++j) row += ValueText(*t->get_FieldEx(j)) + "|";
            rows.push_back(row);
        }
    }
    for (std::uint32_t i = 1; i <= db.get_KeyValueCount(); ++i) TakeStore(s, "db", db.get_KeyValue(i).get());
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        // The keys of a table's store begin with a RecID of that table, so the table is passed for
        // ranking. The stores of a link further down begin with two, one for each side.
        for (std::uint32_t k = 1; k <= t->get_KeyValueCount(); ++k)
            TakeStore(s, t->get_Name().toUtf8(), t->get_KeyValue(k), {t.get()});
    }
    for (std::uint32_t i = 1; i <= db.get_LinkCount(); ++i) {
        smart_ptr<I_Link> l = db.get_Link(i);
        for (std::uint32_t k = 1; k <= l->get_KeyValueCount(); ++k)
            TakeStore(s, l->get_LinkName().toUtf8(), l->get_KeyValue(k), {l->get_Table(1), l->get_Table(2)});
        // A kind of 5 is written as 2, so a link that reads as either of the two compares as the
        // same kind. The entry is made before the test below, so links whose pairs are skipped are
        // still compared by name and kind.
        std::vector<std::string>& pairs =
            s["link " + l->get_LinkName().toUtf8() + " kind " + std::to_string(l->get_Kind() == 5 ? 2 : l->get_Kind())];
        auto* two = static_cast<I_Link2*>(l->QueryInterface(I_Link2::kIID));
        // A link without the two-sided interface, or one that stands for a pointer field, lists no
        // pairs here. What a pointer field refers to is already in the table rows, as ranks.
        if (!two || l->get_Kind() == kLink_ObjectPtr) continue;
        I_TableEx* left = l->get_Table(1);
        I_TableEx* right = l->get_Table(2);
        // Goes by the physical count, since deleted records leave gaps and the last RecID can be
        // higher than the number of records.
        for (RecID r = 1; r <= left->get_PhysicalRecordCount(); ++r) {
            if (!left->get_RecordExists(r)) continue;
            // May give nothing for a record without partners; the loop below tests for it before
            // it counts.
            smart_ptr<ArraySet> to = two->FindLinkedFrom1ToMany(r);
            for (std::uint32_t k = 1; to && k <= to->get_Count(); ++k)
                pairs.push_back(std::to_string(RankOf(*left, r)) + "-" + std::to_string(RankOf(*right, to->get_ItemAt(k))));
        }
        // The pairs are a set: the order they were linked in is no data.
        std::sort(pairs.begin(), pairs.end());
    }
    return s;
}

// Every trigger with its settings and text, sorted by name.
std::vector<std::string> TakeTriggers(I_Database& db) {
    std::vector<std::string> out;
    for (std::uint32_t i = 1; i <= db.get_TriggerCount(); ++i) {
        smart_ptr<I_Trigger> t = db.get_Trigger(i);
        // The triggering object is a table or a view; with neither, the name stays empty and its
        // type number still shows.
        std::string on = t->get_TriggeringTable()  ? t->get_TriggeringTable()->get_Name().toUtf8()
                         : t->get_TriggeringView() ? t->get_TriggeringView()->get_Name().toUtf8()
                                                   : "";
        out.push_back(t->get_Name().toUtf8() + " on " + std::to_string(t->get_TriggeringObjectType()) + " " + on +
                      " row " + std::to_string(t->get_ForEachRow()) + " enabled " + std::to_string(t->get_Enabled()) +
                      " time " + std::to_string(t->get_TriggerTime()) + " events " +
                      std::to_string(t->get_TriggerEvents()) + ": " + t->get_Text().toUtf8());
    }
    // Each line begins with the trigger's name, so sorting the lines sorts by name, and the order
    // in which a load makes the triggers does not count.
    std::sort(out.begin(), out.end());
    return out;
}

// Builds the property list that CreateField and CreateLink take. Objects and numbers come in two
// lists because their properties are made from different types; the names are looked up as text,
// so a misspelt one shows at run time and not when compiling.
smart_ptr<PropertyContainer> Props(std::initializer_list<std::pair<char const*, smart_ptr<I_Unknown>>> objects,
                                   std::initializer_list<std::pair<char const*, long long>> numbers) {
    smart_ptr<PropertyContainer> p(new PropertyContainer);
    for (auto const& o : objects) p->Add(new Prop_Simple(String(o.first), o.second));
    for (auto const& n : numbers) p->Add(new Prop_Simple(String(n.first), n.second));
    return p;
}

// Adds a name for the link of a pointer field. Snapshots use link names as keys, so the name has
// to be the same in both databases. The container passed in is changed and returned.
smart_ptr<PropertyContainer> Named(smart_ptr<PropertyContainer> p, char const* link) {
    p->Add(new Prop_Simple(String("LINK_NAME"), String(link)));
    return p;
}

// Starts the engine before each test and shuts it down after it. The databases are locals of the
// test bodies and are gone by TearDown; the folder is a member, so it is removed after the
// shutdown, when no database file is in use.
class XmlDump : public ::testing::Test {
protected:
    void SetUp() override { ZephrineInit(8 << 20); }
    void TearDown() override { ZephrineShutDown(); }

    // The location has to be set first, as both Create and Open work on it. The database comes
    // back open, and the caller closes it. A database that a dump is to make is not opened here:
    // those tests create the bare object and let LoadDump name the place.
    smart_ptr<zsql::I_SqlDatabase> Open(std::filesystem::path const& p, bool create) {
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->put_Location(At(p));
        if (create) d->get_BaseDatabase()->Create();
        else d->get_BaseDatabase()->Open();
        return d;
    }

    // A database of every field type, with deleted records, references of
    // an ObjectPtr field (to a table before, after and the same), a binary
    // link and a link on values.
    void Fill(I_Database& db, unsigned seed, bool loneSurrogates = true) {
        // The standard fixes the sequence of this generator, so a seed gives the same database on
        // every run and a failing seed can be repeated. That holds as long as the order of the
        // draws below stays as it is.
        std::mt19937 rng(seed);
        std::vector<String> texts = EscapeWorthyTexts(loneSurrogates);
        smart_ptr<I_TableEx> all = db.CreateTable(String::fromUtf8("All & <every> \"type\""));
        for (Column const& c : kColumns) {
            // About a third of the columns get an index. The draw is made for every column,
            // whatever its type.
            std::uint16_t flags = kFieldNullable | (rng() % 3 == 0 ? kFieldIndexed : 0);
            smart_ptr<I_FieldEx> f = all->CreateField(String(c.name), c.type, flags, nullptr);
            // 200 is room for each of the escape-worthy texts; the 16 below matches the longest
            // binary value PutRandom makes.
            if (c.type == kTypeVarChar || c.type == kTypeString) f->put_MaxLength(200);
            if (c.type == kTypeFixedBinary || c.type == kTypeVarBinary) f->put_MaxLength(16);
        }
        smart_ptr<I_TableEx> parent = db.CreateTable(String("Parent"));
        // Unique and indexed, since the link on values made at the end uses this field as its key.
        parent->CreateField(String("k"), kTypeLong, kFieldUnique | kFieldIndexed, nullptr);
        smart_ptr<I_TableEx> child = db.CreateTable(String("Child"));
        child->CreateField(String("pk"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        child->CreateField(String("up"), kTypeObjectPtr, kFieldNullable,
                           Named(Props({{"Target", smart_ptr<I_Unknown>(parent.get())}}, {{"OnDeletion", 1}}), "up link"));
        child->CreateField(String("self"), kTypeObjectPtr, kFieldNullable,
                           Named(Props({{"Target", smart_ptr<I_Unknown>(child.get())}}, {{"OnDeletion", 1}}), "self link"));
        // A field whose target table is described after its own table.
        smart_ptr<I_TableEx> later = db.CreateTable(String("Later"));
        later->CreateField(String("n"), kTypeLong, kFieldNullable, nullptr);
        // The field is added once "Later" exists, but it belongs to "Parent", which comes earlier
        // in the database. So a reader of the dump meets a reference to a table not yet described.
        parent->CreateField(String("fwd"), kTypeObjectPtr, kFieldNullable,
                            Named(Props({{"Target", smart_ptr<I_Unknown>(later.get())}}, {{"OnDeletion", 1}}), "fwd link"));

        // Between 20 and 49 records. All four tables get the same number, which lets "1 + rng() %
        // n" name a RecID in any of them.
        std::uint32_t n = 20 + rng() % 30;
        // This table is filled first, because the records of "Parent" below refer to its RecIDs 1
        // to n.
        for (std::uint32_t r = 0; r < n; ++r) {
            later->SetBlank(kValueAccessNew);
            later->get_Field(String("n"))->get_Value(kValueAccessNew)->put_Long(static_cast<int>(r));
            later->AddRecord();
        }
        for (std::uint32_t r = 0; r < n; ++r) {
            all->SetBlank(kValueAccessNew);
            for (Column const& c : kColumns) PutRandom(*all->get_Field(String(c.name)), c.type, rng, texts);
            all->AddRecord();
            parent->SetBlank(kValueAccessNew);
            // The keys are 0, 10, 20 and so on, so the numbers the child draws, a multiple of 10
            // below n times 10, each name a key that exists.
            parent->get_Field(String("k"))->get_Value(kValueAccessNew)->put_Long(static_cast<int>(r * 10));
            parent->get_Field(String("fwd"))->get_Value(kValueAccessNew)->put_ULong(1 + rng() % n);
            parent->AddRecord();
        }
        for (std::uint32_t r = 0; r < n; ++r) {
            child->SetBlank(kValueAccessNew);
            child->get_Field(String("pk"))->get_Value(kValueAccessNew)->put_Long(static_cast<int>(rng() % n) * 10);
            child->get_Field(String("up"))->get_Value(kValueAccessNew)->put_ULong(1 + rng() % n);
            // Record r + 1 is being made and only 1 to r exist, so the draw points at an earlier
            // record. The first has none to point at and stays NULL, which also keeps a remainder
            // by zero out.
            if (r > 0) child->get_Field(String("self"))->get_Value(kValueAccessNew)->put_ULong(1 + rng() % r);
            else child->get_Field(String("self"))->put_IsNull(true, kValueAccessNew);
            child->AddRecord();
        }
        // Gaps in the RecIDs, so that new RecIDs differ from the dumped ones.
        for (RecID gone = 2; gone <= n; gone += 3 + rng() % 3) {
            // The steps are 3 to 5 from RecID 2 on, for example 2, 5, 9. Record 1 stays, which the
            // key "1.note" below needs, and record 2 goes, so every later record gets a new RecID
            // when it is loaded.
            all->DeleteRecord(gone);
            later->DeleteRecord(gone);
        }
        // Odd seeds make one kind of binary link and even seeds the other, so the ten seeds of a
        // test cover both.
        smart_ptr<I_Link> link = db.CreateLink(
            String("Parent <-> Later"), (seed % 2) ? kLink_Binary2 : kLink_Binary,
            smart_ptr<I_PropertyContainer const>(
                Props({{"LeftTable", smart_ptr<I_Unknown>(parent.get())}, {"RightTable", smart_ptr<I_Unknown>(later.get())}},
                      {{"LeftType", 0}, {"RightType", 0}, {"StorageType", kStorage_Default}})
                    .get()),
            false, true);
        for (int i = 0; i < 60; ++i) {
            RecID pair[2] = {static_cast<RecID>(1 + rng() % n), static_cast<RecID>(1 + rng() % n)};
            // "Later" has gaps by now, so the right record may be gone, and a pair drawn twice is
            // linked once. The link therefore has 60 pairs at most and usually fewer.
            if (later->get_RecordExists(pair[1]) && !link->get_IsLinked(pair)) link->LinkRecords(pair);
        }
        // Stores of the database (a text key and a key of two parts), of a
        // table and of a link, with texts that need escaping.
        std::vector<String> texts2 = EscapeWorthyTexts(loneSurrogates);
        // The key and the value both need escaping, and so does the store's name.
        Store(db.CreateKeyValue(String("notes <&>"), 0).get())->Upsert(String("k&<1"), TextValue(texts2[3]));
        // Left without records on purpose of the snapshot: it then has nothing but its row of kind
        // and compression, and has to come back all the same.
        Store(db.CreateKeyValue(String("empty"), 0).get());
        // The corners of a pair: a NULL value, an empty text, and bytes no
        // text holds (a zero, 0xFF, a quote, a backslash). A key is never
        // empty, nor a part of one: the store refuses it (0x69507).
        I_KeyValueEx* corners = Store(db.CreateKeyValue(String("corners"), 0).get());
        // The text serves only to make a value of the right type; the flag set next is what is
        // stored.
        smart_ptr<I_Value> null = TextValue(String("x"));
        null->put_IsNull(true);
        corners->Insert(String("null"), null);
        corners->Insert(String("empty text"), TextValue(String("")));
        smart_ptr<I_Value> bytes = internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 16);
        // The bytes are 00, FF, 27, 5C and 78. The count of 5 is passed because the first of them
        // is a zero, where a text would end.
        Binary(*bytes).put_Data(reinterpret_cast<std::uint8_t const*>("\x00\xFF'\\x"), 5);
        bytes->put_IsNull(false);
        corners->Insert(String("bytes"), bytes);
        I_KeyValueEx* two = Store(db.CreateKeyValueWithKey(String("pairs"), String("Long,VarChar"), 0).get());
        // Compression is set while the store is still empty, for even seeds only, so both settings
        // are met over the seeds.
        two->put_Compressed(seed % 2 == 0);
        // Gives "0.even", "1.odd", "2.even", "3.odd" and "4.even": a number and a text joined by a
        // dot, as the key type "Long,VarChar" asks.
        for (int i = 0; i < 5; ++i)
            two->Upsert(String("") << i << u"." << (i % 2 ? "odd" : "even"), TextValue(String("v") << i));
        I_KeyValueEx* tableStore = Store(all->CreateKeyValue(String("tkv"), 0).get());
        tableStore->Upsert(String("1.note"), TextValue(String("first")));
        // Keyed by a record that comes after a gap: its RecID changes.
        RecID last = 0;
        // Finds the highest RecID still there; n itself may have been deleted. Since record 2 is
        // gone for certain, this one has a lower number after the load, and a store that kept the
        // old number would be caught.
        for (RecID r = 1; r <= all->get_PhysicalRecordCount(); ++r)
            if (all->get_RecordExists(r)) last = r;
        tableStore->Upsert(String("") << last << u".note", TextValue(texts2[6]));
        // Keyed by a pair the link links.
        auto* two2 = static_cast<I_Link2*>(link->QueryInterface(I_Link2::kIID));
        // Finds the first left record that has a partner and builds "left.right.x" from it. It
        // stays empty if no pair was linked, and then no link store is made below.
        String pairKey;
        for (RecID l = 1; l <= n && pairKey.isEmpty(); ++l)
            if (smart_ptr<ArraySet> to = two2->FindLinkedFrom1ToMany(l); to && to->get_Count() > 0)
                pairKey = String("") << l << u"." << to->get_ItemAt(1) << u".x";
        if (auto* binary = dynamic_cast<Binary_Link_Imp*>(link.get()); binary && !pairKey.isEmpty())
            Store(binary->CreateKeyValue(String("lkv"), 0).get())->Upsert(pairKey, TextValue(String("pair")));
        // The key field is named under "Key" and the pointing field under "Ptr". The link comes
        // last, when the records on both sides are there and each "pk" already names an existing
        // "k".
        db.CreateLink(String("values"), kLink_OnValues,
                      smart_ptr<I_PropertyContainer const>(
                          Props({{"Key", smart_ptr<I_Unknown>(parent->get_Field(String("k")))},
                                 {"Ptr", smart_ptr<I_Unknown>(child->get_Field(String("pk")))}},
                                {{"OnDeletion", 1}, {"OnUpdate", 1}})
                              .get()),
                      false, true);
    }

    TempFolder folder;
};

// Each seed goes from a source through a dump into a target, and the two are compared as
// snapshots; the target is then dumped, loaded and dumped again, and those files are compared byte
// for byte. The first dump cannot be part of that comparison, because its RecIDs still have the
// gaps of the source.
TEST_F(XmlDump, RandomDatabasesLoadBackEqualAfterCloseAndReopen) {
    struct Form {
        bool formatted;
        OS_Type os;
        char const* encoding;
    };
    // Seed modulo 5 picks the form, so over seeds 1 to 10 each is used twice. The encoding is
    // given to the load as it was given to the dump; the names are spelt in differing ways.
    Form const forms[] = {{true, kOsDefault, ""},       {false, kOsDefault, "UTF-8"}, {true, kOsWindows, "utf-16le"},
                          {true, kOsUnix, "UTF-16"},   {false, kOsMac, "utf8"}};
    for (unsigned seed = 1; seed <= 10; ++seed) {
        Form const& form = forms[seed % std::size(forms)];
        SCOPED_TRACE("seed " + std::to_string(seed) + " encoding '" + form.encoding + "'");
        std::filesystem::path source = folder.path() / ("source" + std::to_string(seed) + ".zdb");
        std::filesystem::path dump = folder.path() / ("dump" + std::to_string(seed) + ".xml");
        // Both copies a load makes are files named "db.zdb" in folders of their own. The final
        // comparison of two dumps can then not differ because of a file name.
        std::filesystem::create_directories(folder.path() / ("target" + std::to_string(seed)));
        std::filesystem::path target = folder.path() / ("target" + std::to_string(seed)) / "db.zdb";
        {
            smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
            Fill(*d->get_BaseDatabase(), seed);
            d->get_BaseDatabase()->Close();
        }
        Snapshot expected;
        {
            smart_ptr<zsql::I_SqlDatabase> d = Open(source, false);
            // Taken after a close and an open, so what is compared is what the file holds and not
            // what was still in memory.
            expected = Take(*d->get_BaseDatabase());
            d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, form.formatted, form.os,
                                        form.encoding);
            d->get_BaseDatabase()->Close();
        }
        {
            smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
            // LoadDump makes the database at the place it is given and leaves it open; hence the
            // Close without an Open.
            d->get_BaseDatabase()->LoadDump(At(dump), At(target), kDumpKindXml, form.encoding);
            d->get_BaseDatabase()->Close();
        }
        smart_ptr<zsql::I_SqlDatabase> d = Open(target, false);
        Snapshot got = Take(*d->get_BaseDatabase());
        // Equal sizes, and each expected name found below, together mean that the two hold the
        // same names, with nothing extra on the loaded side. The sizes are asserted so that the
        // row loop stays inside both lists.
        ASSERT_EQ(got.size(), expected.size());
        for (auto const& [what, rows] : expected) {
            ASSERT_TRUE(got.count(what)) << what;
            ASSERT_EQ(got[what].size(), rows.size()) << what;
            for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(got[what][r], rows[r]) << what << " row " << r;
        }
        // Loaded records have RecIDs without gaps: from then on a dump, a
        // load and a dump again give the same file.
        std::filesystem::path again = folder.path() / ("again" + std::to_string(seed) + ".xml");
        d->get_BaseDatabase()->Dump(At(again), kDumpKindXml, kDumpStructureAndRecords, form.formatted, form.os,
                                    form.encoding);
        d->get_BaseDatabase()->Close();
        std::filesystem::create_directories(folder.path() / ("third" + std::to_string(seed)));
        std::filesystem::path third = folder.path() / ("third" + std::to_string(seed)) / "db.zdb";
        {
            smart_ptr<zsql::I_SqlDatabase> t = zsql::CreateSqlDatabase(kStorage_Default, false);
            t->get_BaseDatabase()->LoadDump(At(again), At(third), kDumpKindXml, form.encoding);
            // Dumped straight from the load, without a reopen, so the file also shows that a
            // freshly loaded database is complete in memory.
            t->get_BaseDatabase()->Dump(At(third.string() + ".xml"), kDumpKindXml, kDumpStructureAndRecords,
                                        form.formatted, form.os, form.encoding);
            t->get_BaseDatabase()->Close();
        }
        // Compared as a condition, so a difference does not print two whole dumps.
        EXPECT_TRUE(ReadFile(again) == ReadFile(third.string() + ".xml"));
    }
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// Fixes the text of a small dump to the byte, so any change to the writer's layout, element order
// or defaults shows up here and has to be made here too.
TEST_F(XmlDump, ATableDumpIsTheDocumentOfItsDescriptionAndRecords) {
    smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / "t.zdb", true);
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
    I_FieldEx* a = t->CreateField(String("a"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr).get();
    I_FieldEx* s = t->CreateField(String("s"), kTypeVarChar, kFieldNullable, nullptr).get();
    s->put_MaxLength(20);
    I_FieldEx* b = t->CreateField(String("b"), kTypeBLOB, kFieldNullable, nullptr).get();
    t->SetBlank(kValueAccessNew);
    a->get_Value(kValueAccessNew)->put_Long(-5);
    s->get_Value(kValueAccessNew)->put_String(String("x<y"));
    // Two bytes, 01 and AB, written as the hexadecimal line "01AB" in the expected text.
    static_cast<I_FldBlob*>(b->QueryInterface(I_FldBlob::kIID))->WriteData("\x01\xAB", 2);
    t->AddRecord();
    // The second record has a NULL number, an empty text and a blob that is not touched. In the
    // expected text only the empty one appears, as an element without content: a NULL is written
    // by leaving the field out.
    t->SetBlank(kValueAccessNew);
    a->put_IsNull(true, kValueAccessNew);
    s->get_Value(kValueAccessNew)->put_String(String(""));
    t->AddRecord();
    std::filesystem::path file = folder.path() / "t.xml";
    // Naming UTF-8 gives the three-byte mark at the start of the expected text. The line ends
    // there are plain line feeds.
    d->get_BaseDatabase()->DumpTable(t, At(file), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
    // In the text value, the "<" is escaped although it stands inside CDATA. An XML parser does
    // not undo that inside CDATA, so the loader has to, and the load at the end of this test shows
    // that "x<y" comes back.
    std::string const expected =
        "\xEF\xBB\xBF<BaseObject>\n"
        "\t<BaseObjectDesc Name=\"T\" TableKind=\"Permanent\">\n"
        "\t\t<FieldCount>3</FieldCount>\n"
        "\t\t<FieldDesc Name=\"a\">\n"
        "\t\t\t<Type>Long</Type>\n"
        "\t\t\t<Indexed>1</Indexed>\n"
        "\t\t\t<IndexName>T_a_idx</IndexName>\n"
        "\t\t\t<Unique>0</Unique>\n"
        "\t\t\t<Nullable>1</Nullable>\n"
        "\t\t\t<IndexHashed>0</IndexHashed>\n"
        "\t\t</FieldDesc>\n"
        "\t\t<FieldDesc Name=\"s\">\n"
        "\t\t\t<Type>VarChar</Type>\n"
        "\t\t\t<Indexed>0</Indexed>\n"
        "\t\t\t<Unique>0</Unique>\n"
        "\t\t\t<Nullable>1</Nullable>\n"
        "\t\t\t<IndexByWords>0</IndexByWords>\n"
        "\t\t\t<IndexHashed>0</IndexHashed>\n"
        "\t\t\t<MaxLength>20</MaxLength>\n"
        "\t\t</FieldDesc>\n"
        "\t\t<FieldDesc Name=\"b\">\n"
        "\t\t\t<Type>BLOB</Type>\n"
        "\t\t\t<Indexed>0</Indexed>\n"
        "\t\t\t<Unique>0</Unique>\n"
        "\t\t\t<Nullable>1</Nullable>\n"
        "\t\t\t<IndexHashed>0</IndexHashed>\n"
        "\t\t\t<Compressed>0</Compressed>\n"
        "\t\t\t<SegmentSize>1024</SegmentSize>\n"
        "\t\t</FieldDesc>\n"
        "\t\t<KeyValueCount>0</KeyValueCount>\n"
        "\t</BaseObjectDesc>\n"
        "\t<BaseObjectData Name=\"T\">\n"
        "\t\t<RecordCount>2</RecordCount>\n"
        "\t\t<Record>\n"
        "\t\t\t<f n=\"RecID\">1</f>\n"
        "\t\t\t<f n=\"a\">-5</f>\n"
        "\t\t\t<f n=\"s\"><![CDATA[x&lt;y]]></f>\n"
        "\t\t\t<f n=\"b\">\n"
        "\t\t\t\t01AB\n"
        "\t\t\t</f>\n"
        "\t\t</Record>\n"
        "\t\t<Record>\n"
        "\t\t\t<f n=\"RecID\">2</f>\n"
        "\t\t\t<f n=\"s\" />\n"
        "\t\t</Record>\n"
        "\t</BaseObjectData>\n"
        "</BaseObject>";
    EXPECT_EQ(ReadFile(file), expected);
    // Line ends by OS type; no formatting, no line ends or indentation.
    std::filesystem::path crlf = folder.path() / "crlf.xml", flat = folder.path() / "flat.xml";
    d->get_BaseDatabase()->DumpTable(t, At(crlf), kDumpKindXml, kDumpStructureAndRecords, true, kOsWindows, "UTF-8");
    // Windows line ends are asked for again, but without formatting there are no line ends for the
    // setting to act on.
    d->get_BaseDatabase()->DumpTable(t, At(flat), kDumpKindXml, kDumpStructureAndRecords, false, kOsWindows, "UTF-8");
    std::string crlfText = ReadFile(crlf), flatText = ReadFile(flat);
    std::string lf = expected, joined;
    // Makes the Windows form by putting a carriage return before each line feed; the rest of the
    // text has to be the same.
    for (char c : expected) {
        if (c == '\n') joined += "\r\n";
        else joined += c;
    }
    EXPECT_EQ(crlfText, joined);
    // Taking out tabs and line feeds gives the unformatted text, because no value in this table
    // holds either. A value with one would need another way to build the expectation.
    lf.erase(std::remove_if(lf.begin(), lf.end(), [](char c) { return c == '\n' || c == '\t'; }), lf.end());
    EXPECT_EQ(flatText, lf);

    // Loaded into a table of another database: the same fields and values.
    smart_ptr<zsql::I_SqlDatabase> other = Open(folder.path() / "o.zdb", true);
    // The table starts without fields; the load makes them from the description. The encoding is
    // left empty, so it is found from the file itself.
    smart_ptr<I_TableEx> copy = other->get_BaseDatabase()->CreateTable(String("T"));
    other->get_BaseDatabase()->LoadDumpTable(copy, At(crlf), kDumpKindXml, "");
    other->get_BaseDatabase()->Close();
    other->get_BaseDatabase()->Open();
    // Works on whole snapshots because each of the two databases holds nothing but this table. It
    // is called "T" in both, which the snapshot needs, as names are its keys.
    EXPECT_EQ(Take(*other->get_BaseDatabase()), Take(*d->get_BaseDatabase()));
    other->get_BaseDatabase()->Close();
    d->get_BaseDatabase()->Close();
}

// One database and one file name serve all cases. The file is looked for after each case, so the
// first one that writes something is named in the message.
TEST_F(XmlDump, WhatTheDumpCannotCarryIsRefusedBeforeAFileIsMade) {
    smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / "r.zdb", true);
    smart_ptr<I_Database> db = d->get_BaseDatabase();
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    t->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr);
    std::filesystem::path file = folder.path() / "r.xml";
    // A call that has to fail and the code it fails with. The calls are stored and run later
    // inside ErrorOf, which turns the exception into its code.
    struct Case {
        char const* what;
        std::function<void()> run;
        std::uint32_t code;
    };
    // The dump kinds 9 and 0, the data kind 4 and the load kind 3 share one code. The encoding and
    // the property value share another, for dumps that could not be read back, and a null table
    // has its own.
    Case const cases[] = {
        {"unknown dump kind", [&] { db->Dump(At(file), 9, kDumpStructure, true, kOsDefault, ""); }, 0xA502},
        {"unknown table dump kind", [&] { db->DumpTable(t, At(file), 0, kDumpStructure, true, kOsDefault, ""); }, 0xA502},
        {"unknown data kind", [&] { db->Dump(At(file), kDumpKindXml, static_cast<EDumpData>(4), true, kOsDefault, ""); },
         0xA502},
        {"an encoding that does not load back",
         [&] { db->Dump(At(file), kDumpKindXml, kDumpStructure, true, kOsDefault, "ISO-8859-1"); }, 0xA000},
        {"no table", [&] { db->DumpTable(nullptr, At(file), kDumpKindXml, kDumpStructure, true, kOsDefault, ""); },
         0x99513},
        {"unknown load kind", [&] { db->LoadDump(At(file), nullptr, 3, ""); }, 0xA502},
        // A property value no XML document carries is refused, none lost unseen.
        {"a custom property holding a character XML does not carry",
         [&] {
             smart_ptr<I_TableEx> other = db->CreateTable(String("WithProperty"));
             auto* storable = static_cast<I_SchemaStorable*>(other->QueryInterface(I_SchemaStorable::kIID));
             // U+0007 is a control character that XML 1.0 does not admit, not even as a character
             // reference. Field values have another form for such units, a property value does
             // not.
             String value = String("bell ") << char16_t(7);
             SetCustomProperty(*storable, String("Colour"), &value);
             db->DumpTable(other, At(file), kDumpKindXml, kDumpStructure, true, kOsDefault, "");
         },
         0xA000},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ErrorOf(c.run), c.code) << c.what;
        EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
    }
    d->get_BaseDatabase()->Close();
}

// The XML dump's table description holds a field's flags, CHECK
// constraints and compound indexes, and no other constraint: a PRIMARY KEY
// comes back as a unique NOT NULL column (its constraint named U_, not
// PK_), a named UNIQUE constraint under the column's own name, and a key
// still refuses a repeated value. The README says so; an SQL dump keeps both.
TEST_F(XmlDump, APrimaryKeyComesBackAsAUniqueNotNullColumn) {
    std::filesystem::path dump = folder.path() / "keys.xml";
    // Lists a table's constraints as pairs of name and kind. They are sorted by name, so the order
    // of creation is left out, and a table without the interface gives an empty list.
    auto constraints = [](I_TableEx& t) {
        std::vector<std::pair<std::string, int>> out;
        auto* c = static_cast<I_Constrainable*>(t.QueryInterface(I_Constrainable::kIID));
        for (std::uint16_t i = 1, n = c ? c->get_ConstraintCount() : 0; i <= n; ++i)
            if (smart_ptr<I_Constraint> k = c->get_Constraint(i))
                out.emplace_back(k->get_Name().toUtf8(), static_cast<int>(k->get_Kind()));
        std::sort(out.begin(), out.end());
        return out;
    };
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / "keys.zdb", true);
        d->SqlExecute(String("CREATE TABLE p (id INTEGER PRIMARY KEY, code INTEGER, CONSTRAINT c_code UNIQUE (code))"));
        d->SqlExecute(String("INSERT INTO p VALUES (1, 10); INSERT INTO p VALUES (2, 20)"));
        // The state before the dump: the key's constraint has a made-up name, the other the name
        // the statement gave it. Both change below.
        EXPECT_EQ(constraints(*d->get_BaseDatabase()->get_Table(String("p"))),
                  (std::vector<std::pair<std::string, int>>{{"PK_p_id", kConstraint_PrimaryKey},
                                                            {"c_code", kConstraint_Unique}}));
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "");
        d->get_BaseDatabase()->Close();
    }
    {
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->LoadDump(At(dump), At(folder.path() / "loaded.zdb"), kDumpKindXml, "");
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / "loaded.zdb", false);
    smart_ptr<I_TableEx> p = d->get_BaseDatabase()->get_Table(String("p"));
    ASSERT_TRUE(p);
    // Both come back as unique constraints named after table and column. The name "c_code" is
    // gone, and so is the kind of the primary key.
    EXPECT_EQ(constraints(*p), (std::vector<std::pair<std::string, int>>{{"U_p_code", kConstraint_Unique},
                                                                        {"U_p_id", kConstraint_Unique}}));
    I_FieldEx* id = p->get_Field(String("id"));
    EXPECT_TRUE(id->get_Unique());
    EXPECT_FALSE(id->get_Nullable());
    EXPECT_EQ(p->get_RecordCount(), 2u);
    // (1, 30) repeats the id and (3, 10) repeats the code, each with the other value new. So each
    // of the two constraints is shown to work by itself.
    EXPECT_EQ(ErrorOf([&] { d->SqlExecute(String("INSERT INTO p VALUES (1, 30)")); }), 0x23503u);
    EXPECT_EQ(ErrorOf([&] { d->SqlExecute(String("INSERT INTO p VALUES (3, 10)")); }), 0x23503u);
    d->get_BaseDatabase()->Close();
}

// An open database keeps its schema: the description of a dump is read
// over and its records are added to the tables of the same names.
TEST_F(XmlDump, ADumpLoadedIntoAnOpenDatabaseAddsItsRecordsOnly) {
    std::filesystem::path dump = folder.path() / "open.xml";
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / "from.zdb", true);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
        t->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr);
        // Has no counterpart in the database that the dump is loaded into, and must not be made
        // there.
        d->get_BaseDatabase()->CreateTable(String("Other"));
        for (int i = 1; i <= 3; ++i) {
            t->SetBlank(kValueAccessNew);
            t->get_Field(String("a"))->get_Value(kValueAccessNew)->put_Long(i);
            t->AddRecord();
        }
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "");
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / "into.zdb", true);
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
    t->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr);
    t->SetBlank(kValueAccessNew);
    t->get_Field(String("a"))->get_Value(kValueAccessNew)->put_Long(100);
    t->AddRecord();
    // With no place for a new database, the load goes into the one that is open.
    d->get_BaseDatabase()->LoadDump(At(dump), nullptr, kDumpKindXml, "");
    d->get_BaseDatabase()->Close();
    d->get_BaseDatabase()->Open();
    // One table: "Other" was described in the dump and was not made.
    EXPECT_EQ(d->get_BaseDatabase()->get_TableCount(), 1u);
    t = d->get_BaseDatabase()->get_Table(String("T"));
    std::vector<long> got;
    for (bool more = t->FirstRecord(); more; more = t->NextRecord())
        got.push_back(t->get_Field(String("a"))->get_Value()->get_Long());
    // The record that was there stays first and the loaded ones follow it in the order of the
    // dump.
    EXPECT_EQ(got, (std::vector<long>{100, 1, 2, 3}));
    d->get_BaseDatabase()->Close();
}

// Damaged and hostile files end a load with a coded error, never a crash,
// a hang or unbounded memory; what was loaded before the fault stays.
TEST_F(XmlDump, DamagedAndHostileDumpsEndTheLoadWithACodedError) {
    // One field and one record, complete in itself. The cut versions are taken from it, and it is
    // loaded whole at the end, so the errors before that come from the damage and not from the
    // document's form.
    std::string const good =
        "<BaseObject><BaseObjectDesc Name=\"T\"><FieldDesc Name=\"a\"><Type>Long</Type><Nullable>1</Nullable>"
        "</FieldDesc></BaseObjectDesc><BaseObjectData Name=\"T\"><Record><f n=\"RecID\">1</f><f n=\"a\">7</f>"
        "</Record></BaseObjectData></BaseObject>";
    // 100 open levels, past the limit of 64 that a later test reads in the message.
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "<x>";
    struct Case {
        char const* what;
        std::string text;
    };
    // The cases fail in different places, in the parser, in the description of a field or in a
    // value, and still share one error code, so the text of a case is printed with a mismatch.
    std::vector<Case> cases = {
        {"an empty file", ""},
        {"no XML", "this is no dump"},
        {"an entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
         "<BaseObject>&b;</BaseObject>"},
        {"an external entity", "<!DOCTYPE b SYSTEM \"/etc/passwd\"><BaseObject></BaseObject>"},
        {"an undeclared entity", "<BaseObject>&x;</BaseObject>"},
        {"nesting past the limit", "<BaseObject>" + deep},
        {"a value element without its name", "<BaseObject><BaseObjectData><Record><f>1</f></Record></BaseObjectData></BaseObject>"},
        {"a field description without its name", "<BaseObject><BaseObjectDesc><FieldDesc/></BaseObjectDesc></BaseObject>"},
        {"a compound index on no field",
         "<BaseObject><BaseObjectDesc><CompoundIndex Name=\"i\" Unique=\"True\" Fields=\"nope,\"/></BaseObjectDesc></BaseObject>"},
        {"a character reference XML does not allow", "<BaseObject>&#1;</BaseObject>"},
        {"an unknown declared encoding", "<?xml version=\"1.0\" encoding=\"x-nothing\"?><BaseObject/>"},
        {"a custom property without its name and value",
         "<BaseObject><BaseObjectDesc Name=\"T\"><CustomProperty/></BaseObjectDesc></BaseObject>"},
        {"a field's custom property without its name and value",
         "<BaseObject><BaseObjectDesc><FieldDesc Name=\"b\"><Type>Long</Type><CustomProperty></CustomProperty>"
         "</FieldDesc></BaseObjectDesc></BaseObject>"},
        {"a custom property named by nothing", "<BaseObject><BaseObjectDesc><CustomProperty _=\"v\"/></BaseObjectDesc></BaseObject>"},
        {"a variant value that is no variant's image",
         "<BaseObject><BaseObjectDesc><FieldDesc Name=\"v\"><Type>Variant</Type><Nullable>1</Nullable></FieldDesc>"
         "</BaseObjectDesc><BaseObjectData><Record><f n=\"v\">FF0102</f></Record></BaseObjectData></BaseObject>"},
        {"an array value of the wrong length",
         "<BaseObject><BaseObjectDesc><FieldDesc Name=\"r\"><Type>Array</Type><Nullable>1</Nullable>"
         "<ArrayItemsType>Long</ArrayItemsType><ArrayItemsCount>2</ArrayItemsCount></FieldDesc>"
         "</BaseObjectDesc><BaseObjectData><Record><f n=\"r\">0102</f></Record></BaseObjectData></BaseObject>"},
    };
    // Every cut of a good dump short of its end.
    for (std::size_t n = 1; n < good.size(); n += 7) cases.push_back({"a cut dump", good.substr(0, n)});
    // The cut dumps in the list end after 1, 8, 15 and so on bytes. Each case gets a file and a
    // database of its own, so what one leaves behind cannot help or hurt the next.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case const& c = cases[i];
        std::filesystem::path file = folder.path() / ("bad" + std::to_string(i) + ".xml");
        WriteFile(file, c.text);
        smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / ("bad" + std::to_string(i) + ".zdb"), true);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
        EXPECT_EQ(ErrorOf([&] { d->get_BaseDatabase()->LoadDumpTable(t, At(file), kDumpKindXml, ""); }), 0x87000u)
            << c.what << ": " << c.text;
        d->get_BaseDatabase()->Close();
    }
    // The good one loads.
    std::filesystem::path file = folder.path() / "good.xml";
    WriteFile(file, good);
    smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / "good.zdb", true);
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
    d->get_BaseDatabase()->LoadDumpTable(t, At(file), kDumpKindXml, "");
    ASSERT_TRUE(t->FirstRecord());
    EXPECT_EQ(t->get_Field(String("a"))->get_Value()->get_Long(), 7);
    // A database document whose root is not "Database" makes nothing.
    std::filesystem::path empty = folder.path() / "empty.zdb";
    smart_ptr<zsql::I_SqlDatabase> none = zsql::CreateSqlDatabase(kStorage_Default, false);
    // The file is the well-formed table dump just loaded. As a database dump it raises no error,
    // since the call stands outside ErrorOf; it simply makes nothing.
    none->get_BaseDatabase()->LoadDump(At(file), At(empty), kDumpKindXml, "");
    EXPECT_FALSE(none->get_BaseDatabase()->get_IsOpen());
    EXPECT_FALSE(std::filesystem::exists(empty));
    d->get_BaseDatabase()->Close();
}

// Texts that the language settings order differently.
std::vector<String> LanguageTexts() {
    // Neighbours are compared with each other, so the order matters. "a" and "A" differ by case,
    // "côte" and "coté" by accents that French rules order from the end, "10" and "9" by numeric
    // order, "a-b" and "ab" by how punctuation counts, and the two kana by script.
    return {String("a"),          String("A"),    String::fromUtf8("ä"), String("ae"),
            String::fromUtf8("côte"), String::fromUtf8("coté"), String("10"),
            String("9"),          String("a-b"),  String("ab"),
            String::fromUtf8("ア"), String::fromUtf8("あ"), String::fromUtf8("€ ł")};
}

// An object's language settings in one line: its locale, collation
// attributes and encodings (each marked when its own), and what they do:
// each neighbouring pair of LanguageTexts compared.
std::string DescribeLanguage(std::string const& what, I_Localizable const* o) {
    std::string line = what + ":";
    // An object without language settings gets a line all the same, so one that gains or loses
    // them differs from before.
    if (!o) return line + " none";
    line += " locale " + std::string(o->get_HasOwnLocale() ? "own " : "") + o->get_LocaleName().toUtf8();
    // The eight attributes are numbered from 0 in ICU's order: French accents, alternate handling,
    // case first, case level, normalization, strength, Hiragana quaternary and numeric order.
    for (int a = 0; a < 8; ++a) {
        auto const attr = static_cast<UColAttribute>(a);
        // The mark goes before the value: a secondary strength set on the object itself reads "
        // 5=own 1", an inherited one " 5=1". The effective value may stay the same while the owner
        // changes, and the mark shows it.
        line += " " + std::to_string(a) + (o->get_HasOwnCollationAttribute(attr) ? "=own " : "=") +
                std::to_string(o->get_CollationAttribute(attr));
    }
    line += " io " + std::string(o->get_HasOwnIOConverter() ? "own " : "") + o->get_IOEncoding().toUtf8();
    line += " storage " + std::string(o->get_HasOwnStorageConverter() ? "own " : "") + o->get_StorageEncoding().toUtf8();
    line += " compares";
    std::vector<String> const texts = LanguageTexts();
    // Without a collator the line ends after "compares", which differs from one whose collator
    // finds all texts equal.
    I_Collator* c = o->get_Collator();
    for (std::size_t i = 0; c && i + 1 < texts.size(); ++i) {
        int err = 0;
        int const r = c->compare(texts[i].c_str(), texts[i].length(), texts[i + 1].c_str(), texts[i + 1].length(), err);
        // Only the sign of the result is kept. The thirteen texts give twelve signs.
        line += r < 0 ? " <" : r > 0 ? " >" : " =";
    }
    return line;
}

// A dump many chunks long, whose parse runs ahead of the adding of its
// records: a fault far into it ends the load with the line it stands on,
// the records before it added and none after it.
TEST_F(XmlDump, AFaultFarIntoALongDumpNamesItsLineAndKeepsTheRecordsBeforeIt) {
    // The fault stands behind 15000 sound records and has 5000 places after it. The count checked
    // at the end tells apart a load that stops too early from one that goes on too long.
    constexpr int kRecords = 20000, kFaultAt = 15000;
    std::string deep;
    // 70 levels inside a record, a few more than the 64 that the message names.
    for (int i = 0; i < 70; ++i) deep += "<x>";
    struct Case {
        char const* what;
        std::string fault;
        char const* message;
    };
    // Each fault has a piece of the message that belongs to it, so a load that stops for another
    // reason does not pass.
    Case const cases[] = {
        {"a tag closed by another", "<Record><f n=\"a\">1</g></Record>", "mismatched tag"},
        {"nesting past the limit", "<Record>" + deep, "nested deeper than 64"},
        {"a document cut inside a record", "<Record><f n=\"a\">1", "no element found"},
    };
    for (Case const& c : cases) {
        // The records stand on lines 4 on, one a line.
        std::string text =
            "<BaseObject>\n<BaseObjectDesc Name=\"T\"><FieldDesc Name=\"a\"><Type>Long</Type><Nullable>1</Nullable>"
            "</FieldDesc></BaseObjectDesc>\n<BaseObjectData Name=\"T\">\n";
        for (int r = 0; r < kRecords; ++r) {
            if (r == kFaultAt) {
                text += c.fault;
                // The fault that ends in '1' is the cut one. Nothing may follow it, not even a
                // line end, or the parser would report its end of file on a later line.
                if (c.fault.back() == '1') break;
            } else {
                text += "<Record><f n=\"a\">" + std::to_string(r) + "</f></Record>";
            }
            text += "\n";
        }
        // The text of the cut case does not end in a line feed and so gets no closing tags.
        if (text.back() == '\n') text += "</BaseObjectData></BaseObject>";
        std::filesystem::path file = folder.path() / "long.xml";
        WriteFile(file, text);
        smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / ("long" + std::to_string(&c - cases) + ".zdb"), true);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
        std::string message;
        try {
            d->get_BaseDatabase()->LoadDumpTable(t, At(file), kDumpKindXml, "");
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x87000u) << c.what;
            message = e.get_ErrorString().toUtf8();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        std::string line = "line: " + std::to_string(4 + kFaultAt) + ",";
        EXPECT_NE(message.find(line), std::string::npos) << c.what << ": " << message;
        // Records 0 to 14999 were added, 15000 of them. If no exception came at all, the message
        // is empty and the checks above report it.
        EXPECT_EQ(t->get_RecordCount(), static_cast<std::uint32_t>(kFaultAt)) << c.what;
        d->get_BaseDatabase()->Close();
    }
}

// The language settings of a database and of its text fields: the locale,
// every collation attribute and both encodings load back equal, read
// through the settings and through what they do (comparisons, the texts
// stored, index searches), right after the load and after a reopen of both
// sides; a database with none of its own loads with none.
TEST_F(XmlDump, LanguageSettingsLoadBackEqualAfterCloseAndReopen) {
    // What a case may change. Before the table exists the two field pointers are null, so a
    // function run then may touch the database alone.
    struct Objects {
        I_Localizable* db;
        I_Localizable* s;  // an indexed VarChar
        I_Localizable* t;  // a Text
    };
    auto attribute = [](I_Localizable* o, UColAttribute a, UColAttributeValue v) { o->put_CollationAttribute(a, v); };
    // A locale and a value for each attribute, in ICU's order of them.
    auto every = [&](I_Localizable* o, char const* locale, std::array<UColAttributeValue, 8> const& values) {
        // The locale goes in first and the attributes after it, so that each attribute is set on
        // an object that has a locale.
        o->put_LocaleName(locale);
        for (int a = 0; a < 8; ++a) attribute(o, static_cast<UColAttribute>(a), values[a]);
    };
    struct Case {
        char const* what;
        std::function<void(Objects const&)> beforeFields;  // the fields take the database's locale when made
        std::function<void(Objects const&)> afterFields;
    };
    auto none = [](Objects const&) {};
    // The first case has to stay first: further down, index 0 is the one whose dump may hold no
    // language settings at all.
    std::vector<Case> const cases = {
        {"no settings of its own anywhere", none, none},
        {"the database: a locale and every collation attribute",
         [&](Objects const& o) {
             every(o.db, "sv_SE", {UCOL_ON, UCOL_SHIFTED, UCOL_UPPER_FIRST, UCOL_ON, UCOL_ON, UCOL_QUATERNARY, UCOL_ON,
                                   UCOL_ON});
         },
         none},
        {"the database: both encodings",
         [](Objects const& o) {
             o.db->put_StorageEncoding("ISO-8859-1");
             o.db->put_IOEncoding("UTF-8");
         },
         none},
        {"the database: a locale with keywords",
         [](Objects const& o) { o.db->put_LocaleName("es@collation=traditional"); }, none},
        {"a field: a locale and every collation attribute",
         none,
         [&](Objects const& o) {
             every(o.s, "ja", {UCOL_OFF, UCOL_NON_IGNORABLE, UCOL_LOWER_FIRST, UCOL_OFF, UCOL_OFF, UCOL_IDENTICAL,
                               UCOL_OFF, UCOL_ON});
         }},
        {"a field: attributes over the locale it took from the database",
         [](Objects const& o) { o.db->put_LocaleName("da"); },
         [&](Objects const& o) {
             attribute(o.s, UCOL_STRENGTH, UCOL_PRIMARY);
             attribute(o.s, UCOL_NUMERIC_COLLATION, UCOL_ON);
         }},
        {"fields: each encoding",
         none,
         [](Objects const& o) {
             o.s->put_StorageEncoding("UTF-8");
             o.t->put_StorageEncoding("windows-1252");
             o.t->put_IOEncoding("ISO-8859-15");
         }},
        {"every level at once",
         [&](Objects const& o) {
             o.db->put_LocaleName("en_US");
             attribute(o.db, UCOL_STRENGTH, UCOL_SECONDARY);
         },
         [&](Objects const& o) {
             // The database and its fields are set at once, so a load that let one level overwrite
             // the other would show: the field has a locale other than the database's, and the
             // database's strength is not the field's own.
             o.s->put_LocaleName("de@collation=phonebook");
             attribute(o.s, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED);
             o.t->put_IOEncoding("UTF-8");
         }},
    };
    std::vector<String> const texts = LanguageTexts();
    auto settings = DescribeLanguage;
    auto take = [&](I_Database& db) {
        std::vector<std::string> out;
        out.push_back(settings("database", LocalizableOf(&db)));
        smart_ptr<I_TableEx> t = db.get_Table(String("T"));
        // Before the table exists there is only the database's line.
        if (!t) return out;
        for (char const* name : {"s", "u", "t", "n"}) out.push_back(settings(name, LocalizableOf(t->get_Field(String(name)))));
        // The texts as stored, and what the index of "s" finds for each.
        for (bool more = t->FirstRecord(); more; more = t->NextRecord())
            out.push_back(t->get_Field(String("s"))->get_Value()->get_String().toUtf8() + " | " +
                          t->get_Field(String("t"))->get_Value()->get_String().toUtf8());
        for (String const& text : texts) {
            // Asks the index for each text and keeps the number of records found. That number
            // depends on which texts the field's collation holds equal, so an index built with
            // other settings than the source's gives other numbers.
            smart_ptr<BitSet> found = t->get_Field(String("s"))->FindValue(TextValue(text), nullptr);
            out.push_back(text.toUtf8() + " finds " + std::to_string(found ? found->get_Count() : 0));
        }
        return out;
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case const& c = cases[i];
        std::string const n = std::to_string(i);
        std::filesystem::path const source = folder.path() / ("locale" + n + ".zdb");
        std::filesystem::path const target = folder.path() / ("loaded" + n + ".zdb");
        std::filesystem::path const dump = folder.path() / ("locale" + n + ".xml");
        std::vector<std::string> live;
        {
            smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
            I_Database& db = *d->get_BaseDatabase();
            // Has to run before the table is made, since the fields take over the database's
            // locale at that moment.
            c.beforeFields(Objects{LocalizableOf(&db), nullptr, nullptr});
            smart_ptr<I_TableEx> t = db.CreateTable(String("T"));
            t->CreateField(String("s"), kTypeVarChar, kFieldNullable | kFieldIndexed, nullptr)->put_MaxLength(40);
            t->CreateField(String("u"), kTypeVarChar, kFieldNullable, nullptr)->put_MaxLength(40);
            t->CreateField(String("t"), kTypeText, kFieldNullable, nullptr);
            t->CreateField(String("n"), kTypeLong, kFieldNullable, nullptr);
            // Has to run before the records are added, so that the texts are stored and indexed
            // under the final settings.
            c.afterFields(Objects{LocalizableOf(&db), LocalizableOf(t->get_Field(String("s"))),
                                  LocalizableOf(t->get_Field(String("t")))});
            for (String const& text : texts) {
                t->SetBlank(kValueAccessNew);
                for (char const* name : {"s", "u", "t"})
                    t->get_Field(String(name))->get_Value(kValueAccessNew)->put_String(text);
                t->AddRecord();
            }
            // Read while the source is still in the session that made it, including settings a
            // close does not keep. It is therefore compared with the loaded database before that
            // one closes.
            live = take(db);
            db.Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
            db.Close();
        }
        std::string const text = ReadFile(dump);
        // Both sides are conditions: the dump is without language settings exactly for the first
        // case. A missing element in another case fails as surely as a superfluous one in the
        // first.
        EXPECT_EQ(text.find("<LocaleInfo>") == std::string::npos, i == 0) << c.what << "\n" << text;
        {
            smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
            d->get_BaseDatabase()->LoadDump(At(dump), At(target), kDumpKindXml, "UTF-8");
            EXPECT_EQ(take(*d->get_BaseDatabase()), live) << c.what << "\n" << text;
            d->get_BaseDatabase()->Close();
        }
        // The I/O encoding is a setting of the session: neither side keeps it.
        smart_ptr<zsql::I_SqlDatabase> again = Open(source, false);
        // The expectation is taken anew from the reopened source, and the target is reopened too,
        // so both sides have lost the same settings of the session.
        std::vector<std::string> const kept = take(*again->get_BaseDatabase());
        again->get_BaseDatabase()->Close();
        smart_ptr<zsql::I_SqlDatabase> got = Open(target, false);
        EXPECT_EQ(take(*got->get_BaseDatabase()), kept) << c.what;
        got->get_BaseDatabase()->Close();
    }
}

// What each object says of its own language settings is the same before a
// close and after the reopen: the settings themselves, GET PROPERTY and
// SHOW PROPERTIES, the XML dump's LocaleInfo and the SQL dump's SET
// PROPERTY. An object owns a setting only where it was given one; the open
// must not make the ones it inherits (or never had) its own.
TEST_F(XmlDump, OwnLanguageSettingsAreTheSameAfterAReopen) {
    // Two steps at two times: the database is set before its fields exist, which then inherit, and
    // the fields are set after that.
    struct Case {
        char const* what;
        std::function<void(I_Localizable&)> database;  // before the fields are made
        std::function<void(I_Localizable& s, I_Localizable& t)> fields;
    };
    auto none = [](I_Localizable&) {};
    auto noFields = [](I_Localizable&, I_Localizable&) {};
    std::vector<Case> const cases = {
        {"no locale anywhere", none, noFields},
        {"a database with a locale and a strength", [](I_Localizable& db) {
             db.put_LocaleName("de");
             db.put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
         },
         noFields},
        {"a database without a locale, a field with its own", none,
         [](I_Localizable& s, I_Localizable&) {
             s.put_LocaleName("sv");
             s.put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
         }},
        {"a database with a locale, fields with an attribute and an encoding of their own",
         [](I_Localizable& db) { db.put_LocaleName("fr"); },
         [](I_Localizable& s, I_Localizable& t) {
             s.put_CollationAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON);
             t.put_StorageEncoding("UTF-8");
         }},
    };
    // The lines of a dump that speak of language settings or say whose they are.
    auto languageLines = [](std::string const& text) {
        std::string out;
        std::istringstream in(text);
        // Keeps a line if it holds one of the words, and the break keeps it from being added
        // twice. The words for tables and fields bring in the lines that say whose a setting is.
        for (std::string line; std::getline(in, line);)
            for (char const* word : {"Locale", "Collation", "Encoding", "PROPERTY", " of ", "<Table", "<Field"})
                if (line.find(word) != std::string::npos) {
                    out += line + "\n";
                    break;
                }
        return out;
    };
    // GET PROPERTY's row, or SHOW PROPERTIES' language rows (by their names).
    auto rowsOf = [](zsql::I_SqlDatabase& d, std::string const& text) {
        std::string out = text + ":";
        bool const show = text.rfind("SHOW", 0) == 0;
        // An error becomes part of the result. A statement that an object does not support gives
        // the same text before and after the reopen and so compares as equal.
        std::uint32_t const error = ErrorOf([&] {
            smart_ptr<zsql::I_Cursor> cursor = d.SqlSelect(String(text.c_str()));
            if (!cursor) return void(out += " no cursor");
            for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
                std::string row;
                for (std::uint16_t j = 1; j <= cursor->get_FieldCount(); ++j)
                    row += ValueText(*cursor->get_FieldEx(j)) + "|";
                std::string const name = show ? ValueText(*cursor->get_FieldEx(1)) : std::string();
                bool language = !show;
                for (char const* word : {"Locale", "Collation", "Encoding", "Strength", "CaseFirst", "CaseLevel",
                                         "AlternateHandling", "NormalizationMode", "HiraganaQuaternaryMode"})
                    language = language || name.find(word) != std::string::npos;
                if (language) out += "\n  " + row;
            }
        });
        if (error != 0) out += " error " + std::to_string(error);
        return out;
    };
    auto take = [&](zsql::I_SqlDatabase& d, std::string const& stem) {
        std::vector<std::string> out;
        I_Database& db = *d.get_BaseDatabase();
        smart_ptr<I_TableEx> t = db.get_Table(String("T"));
        out.push_back(DescribeLanguage("database", LocalizableOf(&db)));
        out.push_back(DescribeLanguage("table", LocalizableOf(t.get())));
        for (char const* name : {"s", "t"}) out.push_back(DescribeLanguage(name, LocalizableOf(t->get_Field(String(name)))));
        // Asks for properties of each sort: the locale, an encoding and three collation
        // attributes. The query is put to the database, the table and both fields.
        char const* const get = "GET PROPERTY LocaleName, StorageEncoding, Strength, NumericCollation, CaseFirst OF ";
        for (std::string of : {"DATABASE", "TABLE T", "FIELD T.s", "FIELD T.t"}) {
            out.push_back(rowsOf(d, get + of));
            out.push_back(rowsOf(d, "SHOW PROPERTIES OF " + of));
        }
        // The files carry the stem they were given, so the dumps made before the close and after
        // the reopen lie side by side.
        std::filesystem::path const xml = folder.path() / (stem + ".xml");
        std::filesystem::path const sql = folder.path() / (stem + ".sql");
        db.Dump(At(xml), kDumpKindXml, kDumpStructure, true, kOsDefault, "UTF-8");
        db.Dump(At(sql), kDumpKindSql, kDumpStructure, true, kOsDefault, "UTF-8");
        // The filtered lines of a dump go in as one entry, so a mismatch prints the whole group in
        // its order.
        out.push_back("XML:\n" + languageLines(ReadFile(xml)));
        out.push_back("SQL:\n" + languageLines(ReadFile(sql)));
        return out;
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case const& c = cases[i];
        SCOPED_TRACE(c.what);
        std::string const n = std::to_string(i);
        std::filesystem::path const file = folder.path() / ("own" + n + ".zdb");
        std::vector<std::string> made;
        {
            smart_ptr<zsql::I_SqlDatabase> d = Open(file, true);
            I_Database& db = *d->get_BaseDatabase();
            c.database(*LocalizableOf(&db));
            smart_ptr<I_TableEx> t = db.CreateTable(String("T"));
            t->CreateField(String("s"), kTypeVarChar, kFieldNullable | kFieldIndexed, nullptr)->put_MaxLength(20);
            t->CreateField(String("t"), kTypeText, kFieldNullable, nullptr);
            c.fields(*LocalizableOf(t->get_Field(String("s"))), *LocalizableOf(t->get_Field(String("t"))));
            // Taken in the session that set everything. The reopened database is compared with
            // this, so a setting that turns from inherited into own on opening shows in the mark
            // and in the dumps.
            made = take(*d, "made" + n);
            db.Close();
        }
        smart_ptr<zsql::I_SqlDatabase> d = Open(file, false);
        std::vector<std::string> const reopened = take(*d, "reopened" + n);
        ASSERT_EQ(reopened.size(), made.size());
        // Entry by entry, so a failure shows the one statement or object that differs.
        for (std::size_t k = 0; k < made.size(); ++k) EXPECT_EQ(reopened[k], made[k]);
        d->get_BaseDatabase()->Close();
    }
}

// A damaged "LocaleInfo" ends the load with a coded error, and the object
// it describes is not left half made: a database is not made, a table or
// a field the load made is gone again, a table the caller gave keeps its
// own settings untouched.
TEST_F(XmlDump, ADamagedLocaleInfoEndsTheLoadAndLeavesNoHalfMadeObject) {
    struct Case {
        char const* what;
        std::string info;
    };
    // Puts the bad attribute under a sound locale, so that the attribute is the one thing wrong
    // with the element.
    auto attributes = [](std::string const& inside) {
        return "<LocaleInfo><LocaleName>de</LocaleName><CollationAttributes>" + inside +
               "</CollationAttributes></LocaleInfo>";
    };
    // One number is 2 to the 32nd plus 17. Cut to 32 bits it would be 17, which ICU knows as "on",
    // so the range has to be checked before the cut. The strength of 16 is a value ICU does know,
    // but as "off", a switch and not a strength.
    std::vector<Case> const cases = {
        {"a locale ICU does not know", "<LocaleInfo><LocaleName>xx_YY</LocaleName></LocaleInfo>"},
        {"an empty locale name", "<LocaleInfo><LocaleName></LocaleName></LocaleInfo>"},
        {"a strength that is no strength", attributes("<Strength>16</Strength>")},
        {"a switch that is neither on nor off", attributes("<NumericCollation>3</NumericCollation>")},
        {"a case first out of range", attributes("<CaseFirst>1</CaseFirst>")},
        {"an alternate handling below the range", attributes("<AlternateHandling>-2</AlternateHandling>")},
        {"an attribute past 32 bits", attributes("<FrenchCollation>4294967313</FrenchCollation>")},
        {"an attribute that is no number", attributes("<Strength>primary</Strength>")},
        {"a storage encoding ICU does not know", "<LocaleInfo><StorageEncoding>x-nothing</StorageEncoding></LocaleInfo>"},
        {"an I/O encoding ICU does not know", "<LocaleInfo><IOEncoding>nope</IOEncoding></LocaleInfo>"},
        {"attributes of an object without a locale",
         "<LocaleInfo><CollationAttributes><Strength>0</Strength></CollationAttributes></LocaleInfo>"},
    };
    // A whole database document with three places for language settings: in the database, the
    // table or the second field. The field "n" stands before "s", so a fault in "s" comes when "n"
    // has already been made.
    auto document = [](std::string const& db, std::string const& table, std::string const& field) {
        return "<Database><DatabaseDesc Name=\"x\"><DatabaseMode>1</DatabaseMode>" + db +
               "<SequenceCount>0</SequenceCount><BaseObjectCount>1</BaseObjectCount>"
               "<BaseObjectDesc Name=\"T\" TableKind=\"Permanent\"><FieldCount>2</FieldCount>" +
               table +
               "<FieldDesc Name=\"n\"><Type>Long</Type><Nullable>1</Nullable></FieldDesc>"
               "<FieldDesc Name=\"s\"><Type>VarChar</Type><Nullable>1</Nullable><MaxLength>20</MaxLength>" +
               field + "</FieldDesc></BaseObjectDesc></DatabaseDesc><DatabaseData></DatabaseData></Database>";
    };
    auto table = [](std::string const& field) {
        return "<BaseObject><BaseObjectDesc Name=\"T\"><FieldDesc Name=\"s\"><Type>VarChar</Type>"
               "<Nullable>1</Nullable><MaxLength>20</MaxLength>" +
               field + "</FieldDesc></BaseObjectDesc></BaseObject>";
    };
    // Sound settings, and the same element is used for the levels that refuse it. Strength 0 is
    // ICU's primary strength, which is checked by name below.
    std::string const good = "<LocaleInfo><LocaleName>fr</LocaleName><CollationAttributes><Strength>0</Strength>"
                             "</CollationAttributes></LocaleInfo>";
    int n = 0;
    // Each call uses a new number for its file and its folder, so no load finds the database of
    // another. The database object is returned still open if the load got that far, and the caller
    // closes it.
    auto load = [&](std::string const& text) {
        std::filesystem::path const file = folder.path() / ("damaged" + std::to_string(++n) + ".xml");
        WriteFile(file, text);
        std::filesystem::path const at = folder.path() / ("damaged" + std::to_string(n)) / "db.zdb";
        std::filesystem::create_directories(at.parent_path());
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        std::uint32_t const error = ErrorOf([&] { d->get_BaseDatabase()->LoadDump(At(file), At(at), kDumpKindXml, ""); });
        return std::make_tuple(error, d, at);
    };
    // The well-formed settings load at both levels the kernel keeps them.
    {
        // The table's place stays empty here, because settings there are refused even if they are
        // sound.
        auto [error, d, at] = load(document(good, "", good));
        ASSERT_EQ(error, 0u);
        I_Localizable* s = LocalizableOf(d->get_BaseDatabase()->get_Table(String("T"))->get_Field(String("s")));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->get_LocaleName().toUtf8(), "fr");
        EXPECT_EQ(s->get_CollationAttribute(UCOL_STRENGTH), UCOL_PRIMARY);
        EXPECT_EQ(LocalizableOf(d->get_BaseDatabase().get())->get_LocaleName().toUtf8(), "fr");
        d->get_BaseDatabase()->Close();
    }
    for (Case const& c : cases) {
        {
            // The fault is in the database's own settings, so there is no database at all
            // afterwards, neither open nor as a file, and nothing to close.
            auto [error, d, at] = load(document(c.info, "", ""));
            EXPECT_EQ(error, 0x87000u) << "database, " << c.what;
            EXPECT_FALSE(d->get_BaseDatabase()->get_IsOpen()) << c.what;
            EXPECT_FALSE(std::filesystem::exists(at)) << c.what;
        }
        {
            // The fault ends the load at the second field. The database, its table and the first
            // field stay, and the faulty field does not.
            auto [error, d, at] = load(document("", "", c.info));
            EXPECT_EQ(error, 0x87000u) << "field, " << c.what;
            smart_ptr<I_TableEx> t = d->get_BaseDatabase()->get_Table(String("T"));
            ASSERT_NE(t, nullptr) << c.what;
            EXPECT_NE(t->get_Field(String("n")), nullptr) << c.what;
            EXPECT_EQ(t->get_Field(String("s")), nullptr) << c.what;
            d->get_BaseDatabase()->Close();
        }
        // Tables here keep no language settings of their own: a table's
        // "LocaleInfo", sound or not, is refused and its table not kept.
        for (std::string const& info : {c.info, good}) {
            // Run with the damaged settings and with the sound ones. In both cases the database
            // remains open and the table is gone.
            auto [error, d, at] = load(document("", info, ""));
            EXPECT_EQ(error, 0x87000u) << "table, " << c.what;
            EXPECT_TRUE(d->get_BaseDatabase()->get_IsOpen()) << c.what;
            EXPECT_EQ(d->get_BaseDatabase()->get_Table(String("T")), nullptr) << c.what;
            d->get_BaseDatabase()->Close();
        }
        // A table's own dump, loaded into a table that exists.
        std::filesystem::path const file = folder.path() / ("damaged" + std::to_string(++n) + ".xml");
        WriteFile(file, table(c.info));
        smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / ("into" + std::to_string(n) + ".zdb"), true);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
        // Here the table belongs to the caller and is kept; only the field that the load was
        // making is gone.
        EXPECT_EQ(ErrorOf([&] { d->get_BaseDatabase()->LoadDumpTable(t, At(file), kDumpKindXml, ""); }), 0x87000u)
            << "a table's dump, " << c.what;
        EXPECT_EQ(t->get_Field(String("s")), nullptr) << c.what;
        d->get_BaseDatabase()->Close();
    }
    // A field that holds no text takes no language settings.
    auto [error, d, at] = load(document("", "", "").replace(document("", "", "").find("<Nullable>1</Nullable></FieldDesc>"),
                                                            0, good));
    // The settings were put into the description of "n", the LONG field: the text searched for
    // occurs there alone, and replacing no characters inserts. So the element is sound and the
    // field is of the wrong type.
    EXPECT_EQ(error, 0x87000u);
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->get_Table(String("T"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_Field(String("n")), nullptr);
    d->get_BaseDatabase()->Close();
}

// A database whose own locale no load would take back is refused before a
// file is made.
TEST_F(XmlDump, ALocaleNoLoadTakesBackIsRefusedBeforeAFileIsMade) {
    std::filesystem::path const dump = folder.path() / "odd.xml";
    // Once on the database and once on a text field, each in a database of its own. The two share
    // the name of the dump file, which must not come into being either time.
    for (bool onField : {false, true}) {
        smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / (onField ? "field.zdb" : "db.zdb"), true);
        I_Database& db = *d->get_BaseDatabase();
        smart_ptr<I_TableEx> t = db.CreateTable(String("T"));
        t->CreateField(String("s"), kTypeVarChar, kFieldNullable, nullptr);
        // The setting itself is taken without an error; it is the dump that refuses it. Both
        // branches need a common type, hence the cast.
        LocalizableOf(onField ? static_cast<I_Unknown const*>(t->get_Field(String("s"))) : &db)->put_LocaleName("xx_YY");
        EXPECT_EQ(ErrorOf([&] { db.Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, ""); }),
                  0xA000u)
            << onField;
        EXPECT_FALSE(std::filesystem::exists(dump));
        db.Close();
    }
}

// Custom properties of every schema object that has them come back from a
// dump with their names and values: names that are no XML names, values
// that need escaping; checked after a reopen of both sides.
TEST_F(XmlDump, CustomPropertiesLoadBackOnEveryObject) {
    std::filesystem::path source = folder.path() / "props.zdb";
    std::filesystem::path dump = folder.path() / "props.xml";
    std::filesystem::create_directories(folder.path() / "props-target");
    std::filesystem::path target = folder.path() / "props-target" / "db.zdb";
    struct Property {
        char const* name;
        char const* value;
    };
    // Names become attribute names in the dump, so a blank in one has to be encoded. "_x0041_"
    // looks like such an encoding already and has to be encoded in turn, or it would come back as
    // "A". Values get text after them when they are set.
    std::vector<Property> const properties = {
        {"Colour", "red & <blue> \"quoted\" 'single'"},
        {"with blank", "tab\there\nand a line"},
        {"1st", ""},
        {"_x0041_", "not an encoded name"},
        {"gr\xC3\xBC\xC3\x9F", "\xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {"a:b", "]]>"},
    };
    // Each object, by a name, in one database; the same objects' texts.
    auto objects = [](I_Database& db) {
        // Sequences and types are reached through the extended interface of the database. The cast
        // is to a reference and so throws if the database does not have it.
        auto& ex = dynamic_cast<I_DatabaseEx&>(db);
        smart_ptr<I_TableEx> t = db.get_Table(String("T"));
        std::vector<std::pair<std::string, I_Unknown*>> all = {
            {"database", &ex},
            {"table", t.get()},
            {"field", t ? t->get_Field(String("a")) : nullptr},
            {"table store", t ? t->get_KeyValue(String("tkv")) : nullptr},
            {"database store", db.get_KeyValue(String("dkv")).get()},
            {"link", db.get_Link(String("L")).get()},
            {"sequence", ex.get_Sequence(String("seq")).get()},
            {"type", ex.get_Type(String("colour")).get()},
        };
        // A link's stores are reached through its class and not through the general link
        // interface; a link of another class would add no entry and the count of nine below would
        // fail.
        if (auto* binary = dynamic_cast<Binary_Link_Imp*>(db.get_Link(String("L")).get()))
            all.emplace_back("link store", binary->get_KeyValue(String("lkv")));
        return all;
    };
    auto take = [&](I_Database& db) {
        std::vector<std::string> out;
        for (auto const& [what, object] : objects(db)) {
            auto* storable =
                object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
            I_PropertyContainer* props = storable ? storable->get_CustomProperties() : nullptr;
            std::string line = what + ":";
            // In the order the container gives them, so the order of the properties is compared as
            // well as their names and values.
            for (std::uint32_t i = 1; props && i <= props->get_Count(); ++i)
                line += " [" + props->get_PropertyAt(i)->get_Name().toUtf8() + "=" +
                        props->get_PropertyAt(i)->get_StringValue().toUtf8() + "]";
            out.push_back(line);
        }
        return out;
    };
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
        for (char const* text : {"CREATE TYPE colour AS ENUM ('red', 'green')", "CREATE TABLE T (a LONG, c colour)",
                                 "CREATE TABLE U (b LONG)", "CREATE SEQUENCE seq"})
            d->SqlExecute(String::fromUtf8(text));
        I_Database& db = *d->get_BaseDatabase();
        smart_ptr<I_TableEx> t = db.get_Table(String("T"));
        t->CreateKeyValue(String("tkv"), 0);
        db.CreateKeyValue(String("dkv"), 0);
        smart_ptr<I_Link> link = db.CreateLink(
            String("L"), kLink_Binary,
            smart_ptr<I_PropertyContainer const>(
                Props({{"LeftTable", smart_ptr<I_Unknown>(t.get())},
                       {"RightTable", smart_ptr<I_Unknown>(db.get_Table(String("U")).get())}},
                      {{"LeftType", 0}, {"RightType", 0}, {"StorageType", kStorage_Default}})
                    .get()),
            false, true);
        // Made before the properties are set, because the loop below asserts that each of the
        // listed objects exists.
        dynamic_cast<Binary_Link_Imp*>(link.get())->CreateKeyValue(String("lkv"), 0);
        int n = 0;
        for (auto const& [what, object] : objects(db)) {
            ASSERT_NE(object, nullptr) << what;
            auto* storable = static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID));
            ASSERT_NE(storable, nullptr) << what;
            // Each object its own share of the properties, in its own order.
            for (std::size_t i = 0; i < properties.size(); ++i) {
                Property const& p = properties[(i + n) % properties.size()];
                if ((i + n) % 3 == 2) continue;
                // The value ends with the name of its object, so a property that comes back on the
                // wrong object is seen even though the property names repeat among the objects.
                String value = String::fromUtf8(p.value) << " of " << String::fromUtf8(what);
                SetCustomProperty(*storable, String::fromUtf8(p.name), &value);
            }
            ++n;
        }
        d->get_BaseDatabase()->Close();
    }
    std::vector<std::string> expected;
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, false);
        expected = take(*d->get_BaseDatabase());
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    // Eight objects are listed outright and the link's store makes nine.
    ASSERT_EQ(expected.size(), 9u);
    // Each object has to show at least one property in the source. Without this, two databases
    // that both lost them would compare as equal.
    for (std::string const& line : expected) EXPECT_NE(line.find("["), std::string::npos) << line;
    std::string const text = ReadFile(dump);
    EXPECT_NE(text.find("<CustomProperty Colour=\"red &amp; &lt;blue&gt; &quot;quoted&quot; 'single' of database\">"),
              std::string::npos)
        << text;
    // The blank, U+0020, is written as "_x0020_", since an XML name cannot hold one. In the next
    // name the leading underscore, U+005F, is encoded, which keeps the rest from being read as a
    // code.
    EXPECT_NE(text.find("<CustomProperty with_x0020_blank="), std::string::npos) << text;
    EXPECT_NE(text.find("<CustomProperty _x005F_x0041_="), std::string::npos) << text;
    {
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->LoadDump(At(dump), At(target), kDumpKindXml, "UTF-8");
        EXPECT_EQ(take(*d->get_BaseDatabase()), expected);
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> got = Open(target, false);
    EXPECT_EQ(take(*got->get_BaseDatabase()), expected);
    got->get_BaseDatabase()->Close();
    smart_ptr<zsql::I_SqlDatabase> again = Open(source, false);
    // The source is read a last time to show that neither the dump nor the load changed it.
    EXPECT_EQ(take(*again->get_BaseDatabase()), expected);
    again->get_BaseDatabase()->Close();
}

// Records of a table (id LONG, a LONG ARRAY[3], d DOUBLE ARRAY[2],
// v VARIANT, w VARIANT): NULL arrays and items of each kind, variants
// holding numbers, texts that need escaping and NULL.
void FillArraysAndVariants(I_TableEx& t, int records) {
    // The list includes the lone surrogates, at index 8. The text case below takes them first at r
    // = 17, where 17 % 4 is 1 and 17 % 9 is 8. The callers ask for nine records at most, so they
    // do not occur; with more, the SQL dump of the last test would be refused.
    std::vector<String> texts = EscapeWorthyTexts();
    for (int r = 0; r < records; ++r) {
        t.SetBlank(kValueAccessNew);
        t.get_Field(String("id"))->get_Value(kValueAccessNew)->put_Long(r);
        // These point into the record being built. What is put into them is part of it without
        // storing it back, until AddRecord.
        auto* a = static_cast<I_ValueArray*>(
            t.get_Field(String("a"))->get_Value(kValueAccessNew)->QueryInterface(IID_I_ValueArray));
        auto* dd = static_cast<I_ValueArray*>(
            t.get_Field(String("d"))->get_Value(kValueAccessNew)->QueryInterface(IID_I_ValueArray));
        // Three records in four have array items, for r = 1 the numbers 9, 8 and 7. In the second
        // array only item 2 is set, so an array with an item left out is covered. Every fourth
        // record has a NULL array instead.
        if (r % 4 != 3) {
            for (std::uint32_t i = 1; i <= 3; ++i) {
                smart_ptr<I_Value> item = CreateValueOfType(kTypeLong, true);
                item->put_Long(r * 10 - static_cast<int>(i));
                a->put_ItemValue(i, *item);
            }
            smart_ptr<I_Value> item = CreateValueOfType(kTypeDouble, true);
            item->put_Double(r / 3.0);
            dd->put_ItemValue(2, *item);
        } else {
            t.get_Field(String("a"))->put_IsNull(true, kValueAccessNew);
        }
        // The variants hold numbers, texts, a date-time and NULL.
        smart_ptr<I_Value> held;
        // Goes round four kinds: a number below the 32-bit range, a text, a fraction and nothing.
        // The last leaves the pointer empty, which makes both variants NULL below.
        switch (r % 4) {
            case 0: held = CreateValueOfType(kTypeLLong, true), held->put_LLong(-(1LL << 40) - r); break;
            case 1: held = TextValue(texts[static_cast<std::size_t>(r) % texts.size()]); break;
            case 2: held = CreateValueOfType(kTypeDouble, true), held->put_Double(1.0 / (r + 1)); break;
            default: break;
        }
        // The same content goes into both variant fields. The array test sets one of them
        // compressed, so the two storage forms carry equal values.
        for (char const* name : {"v", "w"}) {
            if (!held) {
                t.get_Field(String(name))->put_IsNull(true, kValueAccessNew);
                continue;
            }
            auto* v = static_cast<I_ValueVariant*>(
                t.get_Field(String(name))->get_Value(kValueAccessNew)->QueryInterface(IID_I_ValueVariant));
            v->put_HeldValue(held.get());
        }
        t.AddRecord();
    }
}

// Array and variant fields come back from a dump of the database and of
// their table with their settings and every value (NULLs, items of each
// kind, variants holding texts that need escaping); after a reopen of both
// sides the two databases hold the same.
TEST_F(XmlDump, ArrayAndVariantFieldsLoadBackWithTheirValues) {
    std::filesystem::path source = folder.path() / "av.zdb";
    std::filesystem::path dump = folder.path() / "av.xml";
    std::filesystem::path tableDump = folder.path() / "av-table.xml";
    std::filesystem::create_directories(folder.path() / "av-target");
    std::filesystem::path target = folder.path() / "av-target" / "db.zdb";
    // Each value as the field's kind and its byte image, which the dump carries.
    auto take = [](I_Database& db) {
        // Starts from the general snapshot and adds two entries of its own, the byte images of the
        // values and the settings of the fields.
        Snapshot s = Take(db);
        smart_ptr<I_TableEx> t = db.get_Table(String("AV"));
        std::vector<std::string>& images = s["images"];
        for (bool more = t && t->FirstRecord(); more; more = t->NextRecord()) {
            std::string row;
            for (char const* name : {"a", "d", "v", "w"}) {
                smart_ptr<I_Value> v = t->get_Field(String(name))->get_Value();
                auto* binary = v ? static_cast<I_ValueBinary*>(v->QueryInterface(IID_I_ValueBinary)) : nullptr;
                // The value states its length and 16 bytes are added as room, so a value longer
                // than it says would show in the count.
                std::vector<std::uint8_t> bytes(v ? v->get_ByteLength() + 16 : 0);
                std::size_t n = binary && !v->get_IsNull() ? binary->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())) : 0;
                // NULL is written as a word and everything else with its byte count, so an empty
                // image and a NULL stay different.
                row += std::string(name) + (v && v->get_IsNull() ? "=NULL " : "=" + std::to_string(n) + ":");
                for (std::size_t i = 0; i < n; ++i) row += std::to_string(bytes[i]) + ",";
                row += " ";
            }
            images.push_back(row);
        }
        for (char const* name : {"a", "d", "v", "w"}) {
            I_FieldEx* f = t ? t->get_Field(String(name)) : nullptr;
            if (!f) continue;
            std::string d = std::string(name) + " " + f->get_TypeString("en_US").toUtf8();
            // The array and the variant each have their own interface, and a field answers to the
            // one that fits. Element type, size and compression come from there and are no part of
            // the general snapshot.
            if (auto* a = static_cast<I_FldArray*>(f->QueryInterface(I_FldArray::kIID)))
                d += " of " + std::to_string(a->get_ItemsType()) + " x" + std::to_string(a->get_DimSize()) +
                     " compressed " + std::to_string(a->get_Compressed());
            if (auto* v = static_cast<I_FldVariant*>(f->QueryInterface(I_FldVariant::kIID)))
                d += " compressed " + std::to_string(v->get_Compressed());
            s["fields"].push_back(d);
        }
        return s;
    };
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
        d->SqlExecute(String("CREATE TABLE AV (id LONG, a LONG ARRAY[3], d DOUBLE ARRAY[2], v VARIANT, w VARIANT)"));
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->get_Table(String("AV"));
        // Compression is set before there are records. One array and one variant are compressed,
        // the others are not, so a load that set both alike would fail.
        static_cast<I_FldArray*>(t->get_Field(String("d"))->QueryInterface(I_FldArray::kIID))->put_Compressed(true);
        static_cast<I_FldVariant*>(t->get_Field(String("w"))->QueryInterface(I_FldVariant::kIID))->put_Compressed(true);
        FillArraysAndVariants(*t, 8);
        d->get_BaseDatabase()->Close();
    }
    Snapshot expected;
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, false);
        expected = take(*d->get_BaseDatabase());
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
        d->get_BaseDatabase()->DumpTable(d->get_BaseDatabase()->get_Table(String("AV")), At(tableDump), kDumpKindXml,
                                         kDumpStructureAndRecords, true, kOsDefault, "");
        d->get_BaseDatabase()->Close();
    }
    // One image for each record. It makes sure that the table was found and walked, since the
    // lambda accepts a table that is not there.
    ASSERT_EQ(expected["images"].size(), 8u);
    EXPECT_EQ(expected["fields"],
              (std::vector<std::string>{"a Array of " + std::to_string(kTypeLong) + " x3 compressed 0",
                                        "d Array of " + std::to_string(kTypeDouble) + " x2 compressed 1",
                                        "v Variant compressed 0", "w Variant compressed 1"}));
    EXPECT_NE(ReadFile(dump).find("<ArrayItemsCount>3</ArrayItemsCount>"), std::string::npos);
    {
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->LoadDump(At(dump), At(target), kDumpKindXml, "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> got = Open(target, false);
    EXPECT_EQ(take(*got->get_BaseDatabase()), expected);
    // The table's own dump into a table of another database.
    smart_ptr<I_TableEx> copy = got->get_BaseDatabase()->CreateTable(String("AV2"));
    got->get_BaseDatabase()->LoadDumpTable(copy, At(tableDump), kDumpKindXml, "");
    got->get_BaseDatabase()->Close();
    got = Open(target, false);
    // The original is dropped and the copy takes its name, because snapshots are keyed by table
    // name. After that the expectation made for the source applies to the copy as it is.
    got->get_BaseDatabase()->DropTable(got->get_BaseDatabase()->get_Table(String("AV")));
    got->get_BaseDatabase()->get_Table(String("AV2"))->put_Name(String("AV"));
    EXPECT_EQ(take(*got->get_BaseDatabase()), expected);
    got->get_BaseDatabase()->Close();
    smart_ptr<zsql::I_SqlDatabase> again = Open(source, false);
    EXPECT_EQ(take(*again->get_BaseDatabase()), expected);
    again->get_BaseDatabase()->Close();
}

// Index styles come back from a database dump with their settings, and the
// fields that use one use it again; after a reopen of both sides.
TEST_F(XmlDump, IndexStylesLoadBackWithTheirSettingsAndTheirFields) {
    std::filesystem::path source = folder.path() / "styles.zdb";
    std::filesystem::path dump = folder.path() / "styles.xml";
    std::filesystem::create_directories(folder.path() / "styles-target");
    std::filesystem::path target = folder.path() / "styles-target" / "db.zdb";
    auto take = [](I_Database& db) {
        auto& ex = dynamic_cast<I_DatabaseEx&>(db);
        std::vector<std::string> out;
        for (std::uint32_t i = 1; i <= ex.get_IndexStyleCount(); ++i) {
            smart_ptr<I_IndexStyle> s = ex.get_IndexStyle_ByIndex(i);
            std::string line = "style " + s->get_Name().toUtf8() + " temporary " + std::to_string(s->get_IsTemporary());
            if (smart_ptr<I_Property> p = s->get_Property(String("IgnoreLength")))
                line += " length " + std::to_string(p->get_LongValue());
            if (smart_ptr<I_Property> p = s->get_Property(String("IgnoreWords"))) line += " words '" + p->get_StringValue().toUtf8() + "'";
            // A temporary style is left out here and written as "-" for a field below, since it is
            // not something the dump has to bring back.
            if (!s->get_IsTemporary()) out.push_back(line);
        }
        smart_ptr<I_TableEx> t = db.get_Table(String("T"));
        for (std::uint16_t i = 1; t && i <= t->get_FieldCount(); ++i) {
            I_FieldEx* f = t->get_FieldEx(i);
            smart_ptr<I_Unknown> s = f->get_IndexStyle();
            auto* style = s ? static_cast<I_IndexStyle*>(s->QueryInterface(I_IndexStyle::kIID)) : nullptr;
            auto* text = static_cast<I_FldString*>(f->QueryInterface(I_FldString::kIID));
            // The last number says whether the field is indexed by words. A field that is no text
            // has no such setting and counts as 0.
            out.push_back("field " + f->get_Name().toUtf8() + " style " +
                          (style && !style->get_IsTemporary() ? style->get_Name().toUtf8() : "-") + " words " +
                          std::to_string(text && text->get_IndexByWords()));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
        auto& ex = dynamic_cast<I_DatabaseEx&>(*d->get_BaseDatabase());
        smart_ptr<I_IndexStyle> words = ex.CreateIndexStyle(String("short & <stop>"), false);
        words->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(2)));
        words->Add(smart_ptr<I_Property>(new Prop_IgnoreWords(String("the a \"an\" & of"))));
        smart_ptr<I_IndexStyle> plain = ex.CreateIndexStyle(String("plain"), false);
        plain->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(4)));
        // Used by no field. It checks that styles are written for their own sake and not merely
        // when a field refers to them; without properties its line ends after the temporary mark.
        ex.CreateIndexStyle(String("unused"), false);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
        // One container with the length is passed for both text fields.
        smart_ptr<PropertyContainer> length(new PropertyContainer);
        length->Add(new Prop_MaxLen(40));
        t->CreateField(String("title"), kTypeVarChar, kFieldNullable | kFieldIndexed | kFieldIndexByWords,
                       smart_ptr<I_PropertyContainer>(length.get()));
        t->CreateField(String("note"), kTypeVarChar, kFieldNullable | kFieldIndexed,
                       smart_ptr<I_PropertyContainer>(length.get()));
        t->CreateField(String("n"), kTypeLong, kFieldNullable, nullptr);
        // Assigned before the records are inserted, so their texts are indexed under the styles.
        dynamic_cast<ZString*>(t->get_Field(String("title")))->put_IndexStyle(words);
        dynamic_cast<ZString*>(t->get_Field(String("note")))->put_IndexStyle(plain);
        d->SqlExecute(String("INSERT INTO T VALUES ('the art of it', 'a note', 1), ('of mice', 'no', 2)"));
        d->get_BaseDatabase()->Close();
    }
    std::vector<std::string> expected;
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, false);
        expected = take(*d->get_BaseDatabase());
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    // Written out in full, so the test fails if the source itself did not keep its styles, and not
    // only if the copy differs from it. Sorting puts the fields before the styles.
    EXPECT_EQ(expected, (std::vector<std::string>{"field n style - words 0", "field note style plain words 0",
                                                  "field title style short & <stop> words 1",
                                                  "style plain temporary 0 length 4",
                                                  "style short & <stop> temporary 0 length 2 words 'the a \"an\" & of'",
                                                  "style unused temporary 0"}));
    {
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->LoadDump(At(dump), At(target), kDumpKindXml, "UTF-8");
        EXPECT_EQ(take(*d->get_BaseDatabase()), expected);
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> got = Open(target, false);
    EXPECT_EQ(take(*got->get_BaseDatabase()), expected);
    // The general snapshot is compared too, for the records and the indexed flags. The source is
    // opened while the copy is still open; they are separate files.
    EXPECT_EQ(Take(*got->get_BaseDatabase()), [&] {
        smart_ptr<zsql::I_SqlDatabase> s = Open(source, false);
        Snapshot snapshot = Take(*s->get_BaseDatabase());
        s->get_BaseDatabase()->Close();
        return snapshot;
    }());
    got->get_BaseDatabase()->Close();
}

// A link on values over several field pairs comes back from a database
// dump over the same pairs, with its rules in force; after a reopen.
TEST_F(XmlDump, ALinkOnSeveralPairsLoadsBackOverTheSamePairs) {
    std::filesystem::path source = folder.path() / "pairs.zdb";
    std::filesystem::path dump = folder.path() / "pairs.xml";
    std::filesystem::create_directories(folder.path() / "pairs-target");
    std::filesystem::path target = folder.path() / "pairs-target" / "db.zdb";
    // Gives the link as one line: its kind, its two rules and each pair as key and pointer field,
    // in the order of the link. A link that comes back as another kind gives "no link".
    auto describe = [](I_Database& db) {
        smart_ptr<I_Link> link = db.get_Link(String("K-P"));
        auto* values = link ? static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
        if (!values) return std::string("no link");
        std::string out = "kind " + std::to_string(link->get_Kind()) + " delete " + std::to_string(link->get_OnDelete()) +
                          " update " + std::to_string(link->get_OnUpdate()) + ":";
        for (std::uint16_t i = 1; i <= values->get_FieldCount(); ++i)
            out += " " + values->get_PrimaryKeyField(i)->get_Name().toUtf8() + "<-" +
                   values->get_ForeignKeyField(i)->get_Name().toUtf8();
        return out;
    };
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
        for (char const* text : {"CREATE TABLE K (a LONG INDEXED, b VARCHAR(10) INDEXED, n LONG)",
                                 "CREATE TABLE P (x LONG INDEXED, y VARCHAR(10) INDEXED, m LONG)",
                                 "INSERT INTO K VALUES (1, 'a', 10), (1, 'b', 11), (2, 'a', 12)",
                                 "INSERT INTO P VALUES (1, 'a', 1), (1, 'b', 2), (2, 'a', 3), (1, 'a', 4), (NULL, 'a', 5)"})
            ASSERT_EQ(ErrorOf([&] { d->SqlExecute(String::fromUtf8(text)); }), 0u) << text;
        I_Database& db = *d->get_BaseDatabase();
        smart_ptr<I_TableEx> k = db.get_Table(String("K"));
        smart_ptr<I_TableEx> p = db.get_Table(String("P"));
        // A unique index over both key fields. Neither field is unique by itself, as 1 and 'a'
        // each occur twice in K; only the pair is. The index names them as b, a and the link as a,
        // b, so the order of the pairs cannot be taken from the index.
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> unique(new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems));
        unique->AddItem(k->get_Field(String("b")));
        unique->AddItem(k->get_Field(String("a")));
        k->CreateCompoundIndex(String("k_ba"), unique, true);
        using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;
        // Two lists that belong together by position: the first key goes with the first pointer
        // and the second with the second. They have to be of equal length and in the same order.
        smart_ptr<FieldArray> keys(new FieldArray(2, kOwnItems)), ptrs(new FieldArray(2, kOwnItems));
        keys->AddItem(smart_ptr<I_FieldEx>(k->get_Field(String("a"))));
        keys->AddItem(smart_ptr<I_FieldEx>(k->get_Field(String("b"))));
        ptrs->AddItem(smart_ptr<I_FieldEx>(p->get_Field(String("x"))));
        ptrs->AddItem(smart_ptr<I_FieldEx>(p->get_Field(String("y"))));
        ASSERT_NE(db.CreateLink(String("K-P"), kLink_OnValues,
                                smart_ptr<I_PropertyContainer const>(
                                    Props({{"Keys", smart_ptr<I_Unknown>(keys.get())}, {"Ptrs", smart_ptr<I_Unknown>(ptrs.get())}},
                                          {{"OnDeletion", 2}, {"OnUpdate", 3}})
                                        .get()),
                                false, true),
                  nullptr);
        db.Close();
    }
    std::string expected;
    Snapshot records;
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, false);
        expected = describe(*d->get_BaseDatabase());
        records = Take(*d->get_BaseDatabase());
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    // Fixes what the source holds before the copy is compared with it, so the rules 2 and 3 are
    // known to have been stored.
    EXPECT_EQ(expected, "kind 3 delete 2 update 3: a<-x b<-y");
    {
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->LoadDump(At(dump), At(target), kDumpKindXml, "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> got = Open(target, false);
    EXPECT_EQ(describe(*got->get_BaseDatabase()), expected);
    EXPECT_EQ(Take(*got->get_BaseDatabase()), records);
    // In force: a pointer pair without its key is refused, deleting (1, 'a')
    // takes its two pointer records.
    EXPECT_NE(ErrorOf([&] { got->SqlExecute(String("INSERT INTO P VALUES (2, 'b', 6)")); }), 0u);
    // P had five records. Deleting (1, 'a') takes the two that point at it and leaves (1, 'b'),
    // (2, 'a') and the one with a NULL. The insert refused before it named 2 and 'b', which both
    // exist as keys but not as a pair.
    got->SqlExecute(String("DELETE FROM K WHERE a = 1 AND b = 'a'"));
    got->get_BaseDatabase()->Close();
    got = Open(target, false);
    EXPECT_EQ(got->get_BaseDatabase()->get_Table(String("P"))->get_RecordCount(), 3u);
    got->get_BaseDatabase()->Close();
}

// Triggers come back from a database dump with every setting; they do not
// fire on the records the load adds, and fire again once it ends; checked
// after a reopen of both sides.
TEST_F(XmlDump, TriggersLoadBackWithEverySettingAndStayQuietDuringTheLoad) {
    std::filesystem::path source = folder.path() / "trig.zdb";
    std::filesystem::path dump = folder.path() / "trig.xml";
    std::filesystem::create_directories(folder.path() / "trig-target");
    std::filesystem::path target = folder.path() / "trig-target" / "db.zdb";
    auto take = TakeTriggers;
    // A table that is not there counts as 0 records, so a load that lost it fails at the count and
    // does not crash.
    auto count = [](zsql::I_SqlDatabase& d, char const* table) {
        smart_ptr<I_TableEx> t = d.get_BaseDatabase()->get_Table(String(table));
        return t ? t->get_RecordCount() : 0u;
    };
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
        // The table, its log and a view come first, as the triggers name them. The disabling comes
        // before the inserts, and the three inserts then fire the first trigger three times.
        for (char const* text : {
                 "CREATE TABLE T (a LONG, s VARCHAR(20))",
                 "CREATE TABLE audit (a LONG, what VARCHAR(20))",
                 "CREATE VIEW V AS SELECT a, s FROM T WHERE a > 1",
                 "CREATE TRIGGER on_insert AFTER INSERT ON T FOR EACH ROW BEGIN INSERT INTO audit VALUES (NEW.a, 'a<b & \"c\"'); END",
                 "CREATE TRIGGER before_update BEFORE UPDATE OF s ON T FOR EACH ROW WHEN NEW.a > 0 BEGIN INSERT INTO audit VALUES (OLD.a, 'upd'); END",
                 "CREATE TRIGGER into_v INSTEAD OF INSERT ON V FOR EACH ROW BEGIN INSERT INTO T VALUES (NEW.a, NEW.s); END",
                 "CREATE TRIGGER off_one AFTER DELETE ON T FOR EACH ROW BEGIN INSERT INTO audit VALUES (OLD.a, 'del'); END",
                 "ALTER TRIGGER off_one DISABLE",
                 "INSERT INTO T VALUES (1, 'one'), (2, 'two'), (3, 'three')",
             })
            ASSERT_EQ(ErrorOf([&] { d->SqlExecute(String::fromUtf8(text)); }), 0u) << text;
        d->get_BaseDatabase()->Close();
    }
    std::vector<std::string> expected;
    std::uint32_t audited = 0;
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, false);
        expected = take(*d->get_BaseDatabase());
        // Three rows, one for each insert into T. The dump carries them as records of the log, so
        // a trigger firing during the load would raise the number to six.
        audited = count(*d, "audit");
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(audited, 3u);
    {
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->LoadDump(At(dump), At(target), kDumpKindXml, "UTF-8");
        // Compared while the freshly loaded database is still open, and again after a reopen
        // below, since the settings have to hold in both.
        EXPECT_EQ(take(*d->get_BaseDatabase()), expected);
        // The load's own records fired nothing; a change after it does.
        EXPECT_EQ(count(*d, "T"), 3u);
        EXPECT_EQ(count(*d, "audit"), audited);
        d->SqlExecute(String("INSERT INTO T VALUES (4, 'four')"));
        EXPECT_EQ(count(*d, "audit"), audited + 1);
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> got = Open(target, false);
    EXPECT_EQ(take(*got->get_BaseDatabase()), expected);
    // Each fires as in the source: the view's, the WHEN, the disabled one.
    for (char const* change : {"INSERT INTO V VALUES (9, 'nine')", "UPDATE T SET s = 'x' WHERE a = 1",
                               "DELETE FROM T WHERE a = 2"})
        got->SqlExecute(String(change));
    // T had four records; the insert through the view adds one and the delete takes one.
    EXPECT_EQ(count(*got, "T"), 4u);
    // The insert after the load left one row, the insert through the view reaches T and leaves
    // another, and the update leaves a third. The delete leaves none, as its trigger came back
    // disabled.
    EXPECT_EQ(count(*got, "audit"), audited + 3);
    got->get_BaseDatabase()->Close();
    smart_ptr<zsql::I_SqlDatabase> again = Open(source, false);
    EXPECT_EQ(take(*again->get_BaseDatabase()), expected);
    again->get_BaseDatabase()->Close();
}

// The stored functions and procedures of a dump run in the database that
// loaded it at once, not only after a reopen: a function called by a query
// and by another function, one of text, a procedure called; from either
// dump, and again after a reopen.
TEST_F(XmlDump, StoredRoutinesRunStraightAfterTheLoad) {
    std::filesystem::path const source = folder.path() / "routines.zdb";
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
        for (char const* text : {
                 "CREATE TABLE T (n LONG)",
                 "INSERT INTO T VALUES (2), (3)",
                 "CREATE FUNCTION squared(x INTEGER) RETURNS INTEGER BEGIN RETURN x * x; END",
                 "CREATE FUNCTION fourth(x INTEGER) RETURNS INTEGER BEGIN RETURN squared(squared(x)); END",
                 "CREATE FUNCTION named(x INTEGER) RETURNS VARCHAR(20) BEGIN RETURN CONCAT('n', x); END",
                 "CREATE PROCEDURE add_up(a INTEGER, b INTEGER, OUT c INTEGER) BEGIN SET c = a + b; END",
             })
            ASSERT_EQ(ErrorOf([&] { d->SqlExecute(String::fromUtf8(text)); }), 0u) << text;
        d->get_BaseDatabase()->Close();
    }
    // Runs three statements and gives their rows, or a line with the error code in place of a
    // failing one. The order matters: the CALL puts its result into @c, which the last statement
    // reads.
    auto answers = [](zsql::I_SqlDatabase& d) {
        std::vector<std::string> got;
        for (char const* text : {"SELECT squared(n), fourth(n), named(n) FROM T ORDER BY n", "CALL add_up(4, 5, @c)",
                                 "SELECT @c"}) {
            try {
                smart_ptr<zsql::I_Cursor> cursor = d.SqlSelect(String(text));
                for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord()) {
                    std::string row;
                    for (std::uint16_t j = 1; j <= cursor->get_FieldCount(); ++j)
                        row += ValueText(*cursor->get_FieldEx(j)) + "|";
                    got.push_back(row);
                }
            } catch (xException const& e) {
                got.push_back(std::string(text) + ": error " + std::to_string(e.get_ErrorCode()));
            }
        }
        return got;
    };
    std::vector<std::string> expected;
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, false);
        expected = answers(*d);
        // The kind's number is part of the file name, so both dumps of the one source lie side by
        // side.
        for (std::uint8_t kind : {kDumpKindXml, kDumpKindSql})
            d->get_BaseDatabase()->Dump(At(folder.path() / ("routines" + std::to_string(kind))), kind,
                                        kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    // Two rows of the query, one for each record of T, and one for @c; the CALL gives none.
    ASSERT_EQ(expected.size(), 3u);
    for (std::uint8_t kind : {kDumpKindXml, kDumpKindSql}) {
        SCOPED_TRACE(kind == kDumpKindXml ? "XML" : "SQL");
        std::filesystem::path const at = folder.path() / ("routines-target" + std::to_string(kind));
        std::filesystem::create_directories(at);
        {
            smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
            // The SQL dump is loaded through the SQL database, which reports the statements that
            // failed instead of throwing. The XML dump goes to the database below it and throws on
            // a fault.
            if (kind == kDumpKindSql)
                EXPECT_EQ(d->LoadDump(1, At(folder.path() / ("routines" + std::to_string(kind))), At(at / "db.zdb"),
                                      kind, "")->get_FailedCount(), 0u);
            else
                d->get_BaseDatabase()->LoadDump(At(folder.path() / ("routines" + std::to_string(kind))),
                                                At(at / "db.zdb"), kind, "");
            // Asked before any close. Functions that only become known on opening would pass the
            // second check and fail this one.
            EXPECT_EQ(answers(*d), expected) << "straight after the load";
            d->get_BaseDatabase()->Close();
        }
        smart_ptr<zsql::I_SqlDatabase> d = Open(at / "db.zdb", false);
        EXPECT_EQ(answers(*d), expected) << "after a reopen";
        d->get_BaseDatabase()->Close();
    }
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// A type in one line: category, flags, default, base and derived types,
// then for an enumeration its limit, identifiers and each locale's list.
std::string DescribeType(I_Type& type) {
    std::string s = std::to_string(type.get_Category()) + " final " + std::to_string(type.get_IsFinal()) +
                    " inst " + std::to_string(type.get_IsInstantiable()) + " default '" +
                    type.get_DefaultValue().toUtf8() + "'";
    // Base and derived types are written by name and from both ends, so a relation restored on one
    // side alone is seen.
    if (smart_ptr<I_Type> base = type.get_BaseType()) s += " under " + base->get_TypeName().toUtf8();
    for (std::uint16_t i = 1; i <= type.get_DerivedTypeCount(); ++i)
        s += " over " + type.get_DerivedType(i)->get_TypeName().toUtf8();
    if (auto* e = static_cast<I_Type_Enumerated*>(type.QueryInterface(IID_I_Type_Enumerated))) {
        s += " max " + std::to_string(e->get_MaxIdentCount()) + ":";
        for (std::uint16_t i = 1; i <= e->get_IdentCount(); ++i) s += " " + e->get_IdentAsString(i).toUtf8();
        // The identifiers are listed again for each locale, by the same numbers as the main list,
        // so a list that has shifted by one is seen.
        if (smart_ptr<StringList> locales = e->get_LocaleList())
            for (std::uint32_t l = 1; l <= locales->get_Count(); ++l) {
                s += " | " + locales->get_ItemAt(l).toUtf8() + ":";
                for (std::uint16_t i = 1; i <= e->get_IdentCount(); ++i)
                    s += " " + e->get_LocaleIdentAsString(locales->get_ItemAt(l), i).toUtf8();
            }
    }
    return s;
}

// The user types, the sequences with their next values (a refusal as its
// code), and the records of the table of enumeration fields.
Snapshot TakeTypesAndSequences(I_Database& db, bool drawNext) {
    Snapshot s;
    auto* ex = dynamic_cast<I_DatabaseEx*>(&db);
    // Types of other categories are passed over.
    for (std::uint32_t i = 1; i <= ex->get_TypeCount(); ++i)
        if (smart_ptr<I_Type> t = ex->get_Type(i); t && t->get_Category() == tcEnumeratedType)
            s["types"].push_back(t->get_TypeName().toUtf8() + " " + DescribeType(*t));
    for (std::uint32_t i = 1; i <= ex->get_SequenceCount(); ++i) {
        smart_ptr<I_Sequence> q = ex->get_Sequence(i);
        std::vector<std::string>& rows = s["sequence " + q->get_Name().toUtf8()];
        rows.push_back("temp " + std::to_string(q->get_IsTemporary()) + " inc " + std::to_string(q->get_IncrementValue()) +
                       " [" + std::to_string(q->get_MinValue()) + "," + std::to_string(q->get_MaxValue()) + "] start " +
                       std::to_string(q->get_StartValue()) + " cycled " + std::to_string(q->get_IsCycled()) +
                       " autodrop " + std::to_string(q->get_IsAutoDropped()));
        // Drawing moves the sequence on for good, so a caller sets this only when it no longer
        // needs the state. Up to four values are taken, and a refusal is written as its code and
        // ends the draws.
        for (int n = 0; drawNext && n < 4; ++n) {
            try {
                rows.push_back(std::to_string(q->get_NextValue()));
            } catch (xException const& e) {
                rows.push_back("refused " + std::to_string(e.get_ErrorCode()));
                break;
            }
        }
    }
    if (smart_ptr<I_TableEx> t = db.get_Table(String("paint")))
        for (bool more = t->FirstRecord(); more; more = t->NextRecord()) {
            std::string row;
            for (std::uint16_t j = 1; j <= t->get_FieldCount(); ++j) {
                I_FieldEx* f = t->get_FieldEx(j);
                // The type goes in with the text, since two enumeration types can hold the same
                // texts.
                row += std::to_string(f->get_Type()) + ":" + (f->get_IsNull() ? "NULL" : f->get_Value()->get_String().toUtf8()) + "|";
            }
            s["paint"].push_back(row);
        }
    return s;
}

// Types and sequences come back from a dump with every setting, across a
// close and reopen: enumerations of both sizes with locale lists and texts
// that need escaping, a derived type written before its base, fields of the
// types with their values, sequences up, down, cycled and used up, and a
// temporary sequence that is not written at all.
TEST_F(XmlDump, TypesAndSequencesLoadBackWithEverySetting) {
    std::filesystem::path source = folder.path() / "types.zdb";
    std::filesystem::path dump = folder.path() / "types.xml";
    std::filesystem::create_directories(folder.path() / "types-target");
    std::filesystem::path target = folder.path() / "types-target" / "db.zdb";
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
        for (char const* text : {
                 "CREATE TYPE child AS ENUM ('c1', 'c2')",
                 "CREATE TYPE colour AS ENUM8 ('red', 'green & <blue>', 'q>'), 'fr' : ('rouge', 'vert & <bleu>', 'q'), "
                 "'de' : ('rot', 'gr\xC3\xBCn', 'z')",
                 "CREATE TYPE big AS ENUM16 ('a', 'b', 'c')",
                 "CREATE TYPE parent AS ENUM ('p')",
                 "CREATE TABLE paint (c colour, b big)",
                 "INSERT INTO paint VALUES ('green & <blue>', 'c'), ('q>', NULL), ('red', 'a')",
                 "CREATE SEQUENCE up INCREMENT 5 MINVALUE -10 MAXVALUE 1000 START 0",
                 "CREATE SEQUENCE down INCREMENT -2 MINVALUE -9 MAXVALUE 9 START 9 CYCLE",
                 "CREATE SEQUENCE used MINVALUE 1 MAXVALUE 3 START 1",
                 "CREATE SEQUENCE fresh",
                 "CREATE TEMPORARY SEQUENCE scratch",
             })
            d->SqlExecute(String::fromUtf8(text));
        auto* ex = dynamic_cast<I_DatabaseEx*>(d->get_BaseDatabase().get());
        smart_ptr<I_Type> child = ex->get_Type(String("child"));
        smart_ptr<I_Type> parent = ex->get_Type(String("parent"));
        // Both ends are told of the relation, the child of its base and the base of its child. The
        // child was created first, so a dump meets it before the type it depends on.
        child->RegisterBaseType(parent);
        parent->RegisterDerivedType(child);
        parent->put_IsFinal(false);
        child->put_IsInstantiable(false);
        child->put_DefaultValue(String("c2"));
        // Takes three values, 0, 5 and 10, so the copy has to go on at 15 and not at the start.
        for (int i = 0; i < 3; ++i) ex->get_Sequence(String("up"))->get_NextValue();
        // From 9 down to -9 in steps of 2 there are ten values, so eleven draws go past the end
        // and round once.
        for (int i = 0; i < 11; ++i) ex->get_Sequence(String("down"))->get_NextValue();
        // 1, 2 and 3 are all the values it has; the next draw has to be refused, in the source and
        // in the copy.
        for (int i = 0; i < 3; ++i) ex->get_Sequence(String("used"))->get_NextValue();
        d->get_BaseDatabase()->Close();
    }
    Snapshot expected;
    {
        smart_ptr<zsql::I_SqlDatabase> d = Open(source, false);
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
        // Read without drawing, so that the source is left as it was dumped for the comparison of
        // the next values at the end.
        expected = TakeTypesAndSequences(*d->get_BaseDatabase(), false);
        d->get_BaseDatabase()->Close();
    }
    ASSERT_EQ(expected["types"].size(), 4u);
    EXPECT_EQ(expected["types"][0], "child 11 final 0 inst 0 default 'c2' under parent max 255: c1 c2");
    EXPECT_EQ(expected["types"][3], "parent 11 final 0 inst 1 default '' over child max 255: p");
    EXPECT_EQ(expected["paint"].size(), 3u);
    std::string text = ReadFile(dump);
    EXPECT_EQ(text.find("scratch"), std::string::npos) << "a temporary sequence is not written";
    // The identifiers of a locale stand in one attribute with a comma after each, the last
    // included, and with markup escaped.
    EXPECT_NE(text.find("Idents=\"rouge,vert &amp; &lt;bleu&gt;,q,\""), std::string::npos) << text;
    {
        smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->LoadDump(At(dump), At(target), kDumpKindXml, "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    // The temporary sequence is no part of the dump, so it is taken out of the expectation.
    // Erasing a name that is not in the map does nothing.
    expected.erase("sequence scratch");
    smart_ptr<zsql::I_SqlDatabase> got = Open(target, false);
    EXPECT_EQ(TakeTypesAndSequences(*got->get_BaseDatabase(), false), expected);
    // Both continue alike: the next values, and the used-up one refused.
    Snapshot next = TakeTypesAndSequences(*got->get_BaseDatabase(), true);
    got->get_BaseDatabase()->Close();
    smart_ptr<zsql::I_SqlDatabase> again = Open(source, false);
    Snapshot nextOfSource = TakeTypesAndSequences(*again->get_BaseDatabase(), true);
    again->get_BaseDatabase()->Close();
    nextOfSource.erase("sequence scratch");
    EXPECT_EQ(next, nextOfSource);
    // The refusal is looked for by its code, so two databases that both went on drawing would not
    // pass.
    EXPECT_EQ(next["sequence used"].back(), "refused " + std::to_string(0x52504));
}

// A type of a category the loader does not know ends the load with a
// coded error.
TEST_F(XmlDump, ATypeOfAnUnknownCategoryEndsTheLoad) {
    std::filesystem::path odd = folder.path() / "odd.xml";
    {
        std::ofstream out(odd, std::ios::binary);
        // Written by hand, as no dump made here holds such a type. The block around the stream
        // closes the file before it is read.
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Database><DatabaseDesc Name=\"x\"><TypeCount>1</TypeCount>"
               "<Types><Type Name=\"t\" Category=\"vcNoSuchType\"></Type></Types></DatabaseDesc></Database>\n";
    }
    std::filesystem::create_directories(folder.path() / "odd");
    smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
    EXPECT_EQ(ErrorOf([&] { d->get_BaseDatabase()->LoadDump(At(odd), At(folder.path() / "odd" / "db.zdb"), kDumpKindXml, ""); }),
              0x87000u);
}

// The dumpers and the dumpables take part through their interfaces: a
// dumpable writes nothing through a dumper that is no XML dump file, a
// loader given no document reads nothing, levels nest. A malformed
// document ends with Expat's text of the fault, its line and position.
TEST_F(XmlDump, DumpersAndDumpablesTakePartThroughTheirInterfaces) {
    std::filesystem::path file = folder.path() / "mismatched.xml";
    WriteFile(file, "<BaseObject>\n  <a></b></BaseObject>");
    smart_ptr<Loader_XML> loader(new Loader_XML(At(file), String()));
    // The interface asked for is the object itself, seen as that type; one it does not have gives
    // null. A loader is a dumper by this and no dumpable, and the table part below is the
    // opposite.
    EXPECT_EQ(loader->QueryInterface(I_Dumper::kIID), static_cast<I_Dumper*>(loader.get()));
    EXPECT_EQ(loader->QueryInterface(I_Dumpable::kIID), nullptr);
    loader->LoadDump(nullptr);
    EXPECT_FALSE(loader->get_FileStorage());

    smart_ptr<zsql::I_SqlDatabase> d = Open(folder.path() / "parts.zdb", true);
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("T"));
    smart_ptr<I_Dumpable> table(new Dumpable_XML_Table(t));
    EXPECT_EQ(table->QueryInterface(I_Dumpable::kIID), static_cast<I_Dumpable*>(table.get()));
    EXPECT_EQ(table->QueryInterface(I_Dumper::kIID), nullptr);
    // A dumper that collects JSON in a string. It stands for any dumper that is not an XML file:
    // it has no file storage, and the XML parts below have to leave it empty.
    smart_ptr<Dumper_JSON_Table_To_String> text(new Dumper_JSON_Table_To_String(nullptr, t));
    EXPECT_EQ(text->QueryInterface(I_Dumper::kIID), static_cast<I_Dumper*>(text.get()));
    EXPECT_FALSE(text->get_FileStorage());
    table->DumpStructure(smart_ptr<I_Dumper>(text.get()));
    table->DumpData(smart_ptr<I_Dumper>(text.get()));
    EXPECT_TRUE(text->get_Text().empty());
    EXPECT_FALSE(table->get_Dumper());
    {
        // Each guard raises the level for as long as it lives, so the two together show 2, and
        // both are gone at the end of the block.
        I_Dumper::StNewLevel one(*text);
        I_Dumper::StNewLevel two(*text);
        EXPECT_EQ(text->get_Level(), 2);
    }
    // The three results are levels from before the call: 0 shows that the guards took both their
    // levels back, 1 is the level just made, and 0 the one after it was taken off.
    EXPECT_EQ(text->LevelInc(), 0);
    EXPECT_EQ(text->LevelDec(), 1);
    EXPECT_EQ(text->LevelDec(), 0);

    // The objects nested in a dump are written through parts of their own,
    // each handed the dumper its parent writes to: one that is no XML dump
    // file gets nothing, and the part keeps no dumper.
    I_FieldEx* f = t->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr).get();
    smart_ptr<I_KeyValue> kv = t->CreateKeyValue(String("kv"), 0);
    Dumpable_XML_Field::DataForm const value = Dumpable_XML_Field::PrepareData(*f);
    // A part gets one function for the structure and one for the data, and null for what it does
    // not have: a field writes no data here, and a value no structure. The list is made after the
    // objects that its parts are built on and so goes before them.
    std::vector<smart_ptr<I_Dumpable>> const parts = {
        smart_ptr<I_Dumpable>(new Dumpable_XML_Part<I_FieldEx>(*f, &Dumpable_XML_Field::DumpStructure, nullptr)),
        smart_ptr<I_Dumpable>(new Dumpable_XML_Part<Dumpable_XML_Field::DataForm const>(value, nullptr,
                                                                                        &Dumpable_XML_Field::DumpData)),
        smart_ptr<I_Dumpable>(new Dumpable_XML_Part<I_KeyValue>(*kv, &Dumpable_XML_KeyValue::DumpOwnedStore,
                                                                 &Dumpable_XML_KeyValue::DumpData)),
        smart_ptr<I_Dumpable>(new Dumpable_XML_Part<I_TableEx>(*t, &Dumpable_XML_Table::DumpStructure,
                                                                &Dumpable_XML_Table::DumpData)),
    };
    for (smart_ptr<I_Dumpable> const& part : parts) {
        EXPECT_EQ(part->QueryInterface(I_Dumpable::kIID), static_cast<I_Dumpable*>(part.get()));
        part->DumpStructure(smart_ptr<I_Dumper>(text.get()));
        part->DumpStructureData(smart_ptr<I_Dumper>(text.get()));
        part->DumpData(smart_ptr<I_Dumper>(text.get()));
        // No dumper at all is accepted as well and writes nothing.
        part->DumpData(nullptr);
        EXPECT_TRUE(text->get_Text().empty());
        EXPECT_FALSE(part->get_Dumper());
    }

    try {
        d->get_BaseDatabase()->LoadDumpTable(t, At(file), kDumpKindXml, "");
        ADD_FAILURE() << "a mismatched tag loaded";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x87000u);
        ASSERT_EQ(e.get_ArgCount(), 1);
        // The second line is "  <a></b></BaseObject>". Counted from 0, the blanks are 0 and 1,
        // "<a>" is 2 to 4, "</" is 5 and 6, and the name that does not match stands at 7.
        EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), "mismatched tag, line: 2, position 7");
    }
    d->get_BaseDatabase()->Close();
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// The objects of the kinds Fill does not make, made through SQL beside
// Fill's: two enumerations (one with a locale's list) and a table of their
// fields, sequences drawn from, a view, a procedure and a function, triggers
// on a table and on the view, a compound index, and array and variant
// fields; texts that need escaping in each kind's text; and a text field's
// language settings.
void FillOtherKinds(zsql::I_SqlDatabase& d, unsigned seed) {
    // A generator of its own, started from another number than Fill's, so a change in how much one
    // of them draws leaves the other's data as it was.
    std::mt19937 rng(seed * 7919u);
    std::string const s = std::to_string(seed);
    for (std::string const& text : {
             // The last French text is written as two literals in a row. In one literal the letter
             // "a" after the escape would be read as a further hexadecimal digit of it.
             std::string("CREATE TYPE colour AS ENUM8 ('red', 'green & <blue>', 'q>', 'caf\xC3\xA9'), "
                         "'fr' : ('rouge', 'vert & <bleu>', 'q', '\xC3\xA7" "a')"),
             std::string("CREATE TYPE big AS ENUM16 ('a', 'b', ']]>')"),
             std::string("CREATE TABLE paint (c colour, b big, n LONG, note VARCHAR(40))"),
             std::string("CREATE TABLE audit (n LONG, what VARCHAR(40))"),
             "CREATE SEQUENCE up INCREMENT " + std::to_string(1 + seed % 5) + " MINVALUE -10 MAXVALUE 1000 START " + s,
             std::string("CREATE SEQUENCE down INCREMENT -2 MINVALUE -9 MAXVALUE 9 START 9 CYCLE"),
             "CREATE VIEW painted AS SELECT c, n, note FROM paint WHERE n > " + std::to_string(seed % 4),
             std::string("CREATE PROCEDURE add_up(a INTEGER, b INTEGER, OUT c INTEGER) BEGIN SET c = a + b; END"),
             "CREATE FUNCTION squared(x INTEGER) RETURNS INTEGER BEGIN RETURN x * x + " + s + "; END",
             std::string("CREATE TRIGGER noted AFTER INSERT ON paint FOR EACH ROW BEGIN INSERT INTO audit VALUES "
                         "(NEW.n, 'a<b & \"c\" ''d'' ]]>'); END"),
             std::string("CREATE TRIGGER into_painted INSTEAD OF INSERT ON painted FOR EACH ROW BEGIN "
                         "INSERT INTO paint (c, n, note) VALUES (NEW.c, NEW.n, NEW.note); END"),
             std::string("CREATE INDEX paint_cn ON paint (c, n)"),
             std::string("CREATE TABLE AV (id LONG, a LONG ARRAY[3], d DOUBLE ARRAY[2], v VARIANT, w VARIANT)"),
         })
        EXPECT_EQ(ErrorOf([&] { d.SqlExecute(String::fromUtf8(text)); }), 0u) << text;
    // A text field's locale, attributes and storage encoding, by the seed.
    char const* const locales[] = {"sv_SE", "de@collation=phonebook", "ja", "da"};
    // Set while the table is still empty, so that the texts inserted below are stored under these
    // settings.
    I_Localizable* note = LocalizableOf(d.get_BaseDatabase()->get_Table(String("paint"))->get_Field(String("note")));
    // Shifted by one against the seed. The database's own locale is picked from another list by
    // the same seed, and the one name the two lists share falls on different seeds, so the field's
    // locale is never the database's.
    note->put_LocaleName(locales[(seed + 1) % 4]);
    note->put_CollationAttribute(UCOL_ALTERNATE_HANDLING, seed % 3 == 0 ? UCOL_NON_IGNORABLE : UCOL_SHIFTED);
    if (seed % 4 == 2) note->put_CollationAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON);
    if (seed % 3 == 1) note->put_StorageEncoding("UTF-8");
    // The lists hold SQL literals, quotes and all, and NULL as a word, so a pick can be put into a
    // statement as it stands.
    char const* const colours[] = {"NULL", "'red'", "'green & <blue>'", "'q>'", "'caf\xC3\xA9'"};
    char const* const bigs[] = {"NULL", "'a'", "'b'", "']]>'"};
    char const* const notes[] = {"NULL", "''", "'<&>'", "'tab\there'", "'caf\xC3\xA9 \xF0\x9F\x98\x80'"};
    for (unsigned r = 0, n = 5 + rng() % 10; r < n; ++r) {
        // Every third through the view, whose trigger leaves the big one NULL.
        bool const viewed = r % 3 == 2;
        // The view has the columns c, n and note, the table also b. A row for the view therefore
        // leaves out that value, and the trigger on the view inserts it into the table without
        // one.
        std::string const text = std::string(viewed ? "INSERT INTO painted VALUES (" : "INSERT INTO paint VALUES (") +
                                 colours[rng() % std::size(colours)] + ", " +
                                 (viewed ? "" : std::string(bigs[rng() % std::size(bigs)]) + ", ") +
                                 (rng() % 6 == 0 ? std::string("NULL") : std::to_string(rng() % 9)) + ", " +
                                 notes[rng() % std::size(notes)] + ")";
        // A fatal assertion leaves this function alone and not the test that called it, so the
        // caller goes on with what has been filled by then.
        ASSERT_EQ(ErrorOf([&] { d.SqlExecute(String::fromUtf8(text)); }), 0u) << text;
    }
    // Between 4 and 9 records. The upper end matters: see FillArraysAndVariants for the text that
    // comes up with more.
    FillArraysAndVariants(*d.get_BaseDatabase()->get_Table(String("AV")), static_cast<int>(4 + rng() % 6));
    auto& ex = dynamic_cast<I_DatabaseEx&>(*d.get_BaseDatabase());
    for (unsigned i = rng() % 5; i > 0; --i) ex.get_Sequence(String("up"))->get_NextValue();
    // Up to eleven draws from a sequence of ten values, so for some seeds it has gone round once
    // before the dump.
    for (unsigned i = rng() % 12; i > 0; --i) ex.get_Sequence(String("down"))->get_NextValue();
}

// Whether a snapshot row holds a lone surrogate among its units
// (ValueText's "55296,"); a pair is none.
bool HoldsLoneSurrogate(std::string const& row) {
    std::vector<std::pair<std::size_t, std::size_t>> units;  // each number's place
    for (std::size_t i = 0; i < row.size();) {
        std::size_t j = i;
        while (j < row.size() && std::isdigit(static_cast<unsigned char>(row[j]))) ++j;
        // A run of digits is a unit if a comma follows it and it stands at the start or after a
        // comma or a bar. Digits elsewhere, as in a type number before a colon or a rank after
        // "#", are passed over.
        bool const unit = j > i && j < row.size() && row[j] == ',' && (i == 0 || row[i - 1] == ',' || row[i - 1] == '|');
        if (unit) units.emplace_back(i, j - i);
        // Goes on behind the digits, or by one character where there were none, so the loop moves
        // on each time.
        i = j > i ? j : i + 1;
    }
    auto value = [&](std::size_t k) { return std::stoul(row.substr(units[k].first, units[k].second)); };
    // Two units are neighbours if just the one comma stands between them. The bar between two
    // fields breaks that, so a high half at the end of one value does not pair with a low half at
    // the start of the next.
    auto adjacent = [&](std::size_t k) { return units[k].first + units[k].second + 1 == units[k + 1].first; };
    std::vector<bool> lone(units.size(), false);
    for (std::size_t k = 0; k < units.size(); ++k) {
        unsigned long const u = value(k);
        bool const high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
        // A high half with a low half right after it is one character, and both are passed over:
        // "55357,56832," is an emoji. In "97,55296,98," the high half is followed by a plain
        // letter and so counts as lone.
        if (high && k + 1 < units.size() && adjacent(k) && value(k + 1) >= 0xDC00 && value(k + 1) <= 0xDFFF) {
            ++k;
            continue;
        }
        lone[k] = high || low;
    }
    return std::find(lone.begin(), lone.end(), true) != lone.end();
}

// What the host API shows of a database of every kind: Take's tables,
// stores and links, the types and sequences, the triggers, views, stored
// procedures and functions, the compound indexes, and the language
// settings of the database and of every text field.
Snapshot TakeEveryKind(I_Database& db) {
    Snapshot s = Take(db);
    // Moves the entries over. The names in the two snapshots begin differently, with "table",
    // "store" or "link" on one side and "sequence", "types" or "paint" on the other, so none is
    // left behind as a duplicate.
    s.merge(TakeTypesAndSequences(db, false));
    s["triggers"] = TakeTriggers(db);
    auto& ex = dynamic_cast<I_DatabaseEx&>(db);
    for (std::uint32_t i = 1; i <= db.get_ViewCount(); ++i)
        if (smart_ptr<I_View> v = db.get_View(i); v && !v->get_IsTemporary())
            s["views"].push_back(v->get_Name().toUtf8() + ": " + v->get_Text().toUtf8());
    for (std::uint32_t i = 1; i <= ex.get_StoredProcedureCount(); ++i)
        if (smart_ptr<I_StoredProcedure> p = ex.get_StoredProcedure(i))
            s["procedures"].push_back(p->get_Name().toUtf8() + " function " + std::to_string(p->get_IsUDF()) + ": " +
                                      p->get_Text().toUtf8());
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        for (std::uint32_t k = 1; k <= t->get_CompoundIndexCount(); ++k)
            if (I_Index* index = t->get_CompoundIndex(k))
                s["compound indexes"].push_back(t->get_Name().toUtf8() + "." + index->get_Name().toUtf8() + " unique " +
                                                std::to_string(index->get_IsUnique()));
    }
    // Where each sequence stands, which its next value follows from.
    for (std::uint32_t i = 1; i <= ex.get_SequenceCount(); ++i)
        if (smart_ptr<I_Sequence> q = ex.get_Sequence(i); q && !q->get_IsTemporary())
            s["sequence values"].push_back(q->get_Name().toUtf8() + " at " + std::to_string(q->get_CurrentValue_Simple()));
    // Sorted, since the order in which a load makes these objects is not compared. Naming a list
    // here also creates it if it is empty, so both sides have all four entries.
    for (char const* list : {"views", "procedures", "compound indexes", "sequence values"})
        std::sort(s[list].begin(), s[list].end());
    std::vector<std::string>& language = s["language"];
    language.push_back(DescribeLanguage("database", LocalizableOf(&db)));
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        // Asks the text fields only; other types are not described here.
        for (std::uint16_t j = 1; j <= t->get_FieldCount(); ++j)
            if (I_FieldEx* f = t->get_FieldEx(j); f->get_Type() == kTypeString || f->get_Type() == kTypeVarChar ||
                                                  f->get_Type() == kTypeText)
                language.push_back(DescribeLanguage(t->get_Name().toUtf8() + "." + f->get_Name().toUtf8(), LocalizableOf(f)));
    }
    return s;
}

// Every table's and view's rows through SQL, each value as ValueText
// writes it (NULL apart from every value), and a call of the function.
// References hold RecIDs, which a load renumbers: where they may differ
// they are left out, and the host API compares them by rank.
Snapshot SelectEveryTable(zsql::I_SqlDatabase& d, bool references) {
    Snapshot s;
    // Runs one query and writes its rows under the name given. A query without a result set is
    // written as a row of its own, so it differs from an empty table.
    auto select = [&](std::string const& what, String const& text, I_TableEx* table) {
        std::vector<std::string>& rows = s[what];
        smart_ptr<zsql::I_Cursor> cursor = d.SqlSelect(text);
        if (!cursor) return rows.push_back("no cursor");
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
            std::string row;
            for (std::uint16_t j = 1; j <= cursor->get_FieldCount(); ++j) {
                // Goes by the table's own fields, so column j of the result has to be field j of
                // the table. "SELECT *" over one table gives that; the two queries at the end pass
                // no table and hide nothing.
                bool const reference = table && table->get_FieldEx(j)->get_Type() == kTypeObjectPtr;
                row += (references || !reference ? ValueText(*cursor->get_FieldEx(j)) : std::string("ref")) + "|";
            }
            rows.push_back(row);
        }
    };
    I_Database& db = *d.get_BaseDatabase();
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        // The name stands in backquotes because one table of Fill has blanks, markup and quotes in
        // its name.
        select("select " + t->get_Name().toUtf8(), String("SELECT * FROM `") << t->get_Name() << u"`", t.get());
    }
    select("select painted", String("SELECT * FROM painted"), nullptr);
    select("call", String("SELECT squared(n) FROM paint"), nullptr);
    return s;
}

// Random databases of every object kind and field type come back from a
// dump of each kind, and from XML through SQL to XML, equal to their
// source through the host API and through SQL, each compared after a close
// and reopen; and the XML of what the XML loaded is the XML of what the SQL
// dump of it loaded.
TEST_F(XmlDump, RandomDatabasesOfEveryKindComeBackThroughEachDump) {
    // Each seed makes two sources and six databases in all: one loaded from XML, and a chain from
    // SQL through XML to SQL again. The formatting and the SQL encoding change with the seed.
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::filesystem::path const at = folder.path() / ("every" + std::to_string(seed));
        std::filesystem::create_directories(at);
        // The dump of an open database, of the kind, into the file of the name.
        auto dump = [&](zsql::I_SqlDatabase& d, std::uint8_t kind, char const* name) {
            std::filesystem::path file = at / name;
            // Every third seed writes its SQL dump in UTF-16. The load is given no encoding in
            // either case and has to find it out.
            char const* encoding = kind == kDumpKindSql && seed % 3 == 0 ? "UTF-16" : "UTF-8";
            d.get_BaseDatabase()->Dump(At(file), kind, kDumpStructureAndRecords, seed % 2 == 0, kOsDefault, encoding);
            return file;
        };
        auto load = [&](std::filesystem::path const& file, std::uint8_t kind, char const* name) {
            std::filesystem::create_directories(at / name);
            // All copies are files of the same name in folders of their own, so dumps of two
            // copies cannot differ by the name.
            std::filesystem::path db = at / name / "db.zdb";
            smart_ptr<zsql::I_SqlDatabase> d = zsql::CreateSqlDatabase(kStorage_Default, false);
            if (kind == kDumpKindSql) {
                // Failed statements of an SQL dump are counted and not thrown, so the count has to
                // be asked for; otherwise a partly loaded database would first be noticed as a
                // difference in the snapshots.
                smart_ptr<DumpResult> r = d->LoadDump(1, At(file), At(db), kind, "");
                EXPECT_EQ(r->get_FailedCount(), 0u) << name;
                // The log's notes (an index made again, a name looked up
                // before it exists) come too: a statement's failure says so.
                for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
                    EXPECT_EQ(r->get_Warnings()->get_ItemAt(i).toUtf8().find("exception"), std::string::npos)
                        << name << ": " << r->get_Warnings()->get_ItemAt(i).toUtf8();
            } else {
                d->get_BaseDatabase()->LoadDump(At(file), At(db), kind, "");
            }
            d->get_BaseDatabase()->Close();
            return db;
        };
        struct Seen {
            Snapshot objects, rows, referenced;
            std::filesystem::path xml, sql;
        };
        // What a database holds, read after a reopen, and its dumps of the
        // named kinds, made in the same opening.
        auto see = [&](std::filesystem::path const& db, char const* xml, char const* sql) {
            smart_ptr<zsql::I_SqlDatabase> d = Open(db, false);
            // The members of a braced list are evaluated in order, so the snapshots are taken
            // before the dumps are written from the same opening.
            Seen seen{TakeEveryKind(*d->get_BaseDatabase()), SelectEveryTable(*d, false), SelectEveryTable(*d, true),
                      xml ? dump(*d, kDumpKindXml, xml) : std::filesystem::path(),
                      sql ? dump(*d, kDumpKindSql, sql) : std::filesystem::path()};
            d->get_BaseDatabase()->Close();
            return seen;
        };
        // What an SQL dump carries: a stored text is a text literal, which
        // loads as a String whichever text type it was.
        auto asSqlCarries = [](Snapshot s) {
            // The text looked for is how TakeStore writes a VarChar value, " = " and the type
            // number and a colon. Should that form change, this would no longer match and the
            // comparison would fail on the type.
            std::string const varChar = " = " + std::to_string(kTypeVarChar) + ":";
            std::string const string = " = " + std::to_string(kTypeString) + ":";
            for (auto& [what, rows] : s)
                for (std::string& row : rows)
                    if (std::size_t at = row.find(varChar); what.rfind("store ", 0) == 0 && at != std::string::npos)
                        row.replace(at, varChar.size(), string);
            return s;
        };
        auto holdsLone = [](Snapshot const& s) {
            for (auto const& [what, rows] : s)
                for (std::string const& row : rows)
                    if (HoldsLoneSurrogate(row)) return true;
            return false;
        };
        auto same = [](Snapshot const& got, Snapshot const& expected, char const* road) {
            EXPECT_EQ(got.size(), expected.size()) << road;
            // Goes on after a difference and reports each one, unlike the first test, which stops.
            // The row loop ends with the shorter list, so lists of unequal length are compared as
            // far as both go.
            for (auto const& [what, rows] : expected) {
                auto it = got.find(what);
                if (it == got.end()) {
                    ADD_FAILURE() << road << ": no " << what;
                    continue;
                }
                EXPECT_EQ(it->second.size(), rows.size()) << road << ": " << what;
                for (std::size_t r = 0; r < std::min(rows.size(), it->second.size()); ++r)
                    EXPECT_EQ(it->second[r], rows[r]) << road << ": " << what << " row " << r;
            }
        };
        // The SQL roads start from a source filled alike but without lone
        // surrogates, for which SQL text has no form.
        auto make = [&](std::filesystem::path const& source, bool loneSurrogates) {
            smart_ptr<zsql::I_SqlDatabase> d = Open(source, true);
            // The database's locale, which its fields take, comes first:
            // it cannot change once the database has stores. (Without one
            // a field the host makes has no collator, and one CREATE TABLE
            // makes has the process's: no SQL statement makes the first.)
            char const* const locales[] = {"sv_SE", "es@collation=traditional", "en_US", "fr_CA"};
            I_Localizable* base = LocalizableOf(d->get_BaseDatabase().get());
            base->put_LocaleName(locales[seed % 4]);
            // Odd seeds also give the database a strength of its own, so databases with a bare
            // locale are covered too.
            if (seed % 2 == 1) base->put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
            // Fill comes first, with its tables and links; the objects made through SQL follow and
            // use names that Fill does not.
            Fill(*d->get_BaseDatabase(), seed, loneSurrogates);
            FillOtherKinds(*d, seed);
            d->get_BaseDatabase()->Close();
            return source;
        };
        // The first source may hold lone surrogates, so it is dumped as XML alone here. Whether it
        // can be dumped as SQL is tried separately below.
        Seen const expected = see(make(at / "source.zdb", true), "source.xml", nullptr);
        Seen const fromXml = see(load(expected.xml, kDumpKindXml, "xml"), nullptr, nullptr);
        same(fromXml.objects, expected.objects, "XML, host API");
        // The rows are those without references, because the source has gaps in its RecIDs and the
        // copy has not.
        same(fromXml.rows, expected.rows, "XML, SQL");
        {
            // An SQL dump of a text it cannot carry is refused before its file exists.
            bool const lone = holdsLone(expected.objects) || holdsLone(expected.rows);
            // Whether this seed's data holds such a text depends on the draws, so the expectation
            // is worked out from the data: an error and no file if it does, no error and a file if
            // it does not.
            smart_ptr<zsql::I_SqlDatabase> d = Open(at / "source.zdb", false);
            EXPECT_EQ(ErrorOf([&] { dump(*d, kDumpKindSql, "refused.sql"); }), lone ? 0xA000u : 0u);
            EXPECT_EQ(std::filesystem::exists(at / "refused.sql"), !lone);
            d->get_BaseDatabase()->Close();
        }
        Seen const expectedSql = see(make(at / "sql-source.zdb", false), nullptr, "source.sql");
        Seen const fromSql = see(load(expectedSql.sql, kDumpKindSql, "sql"), "sql.xml", nullptr);
        // The source is put into the form that SQL can carry before it is compared; what was
        // loaded is taken as it is.
        same(fromSql.objects, asSqlCarries(expectedSql.objects), "SQL, host API");
        same(fromSql.rows, asSqlCarries(expectedSql.rows), "SQL, SQL");
        // XML, SQL and XML again from the copy the SQL dump loaded, whose
        // texts both dumps carry: the loads number the records from 1, so
        // references compare too. A load makes the pointer links in the
        // order of their tables: the XML compared is that of a loaded copy.
        Seen const fromSqlXml = see(load(fromSql.xml, kDumpKindXml, "sql-xml"), "sql-xml.xml", "sql-xml.sql");
        Seen const fromAll = see(load(fromSqlXml.sql, kDumpKindSql, "sql-xml-sql"), "sql-xml-sql.xml", nullptr);
        // The expectation is the copy that SQL loaded and not its source. Its stored texts already
        // have the type that SQL gives them, so nothing has to be converted here.
        same(fromAll.objects, fromSql.objects, "XML, SQL, XML: host API");
        same(fromAll.referenced, fromSql.referenced, "XML, SQL, XML: SQL");
        // Both files are XML dumps of loaded copies, one loaded from XML and the other from the
        // SQL dump of that one. Equal bytes mean that the SQL road lost nothing that XML writes.
        EXPECT_TRUE(ReadFile(fromAll.xml) == ReadFile(fromSqlXml.xml));
        // Stops after the first seed that fails, since one broken step would report many
        // differences again for each seed after it.
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace orx::test

