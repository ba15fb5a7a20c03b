// The key-value stores in an XML dump.
#include "features/dumpables/dumpable_xml_key_value.h"

#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/dumpables/dumpable_xml_table.h"
#include "features/dumper_xml_writer.h"
#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "schema/constraints/key_texts.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/value_variant.h"

namespace orx {

namespace {

// Writes a key-value store's description and records to an XML dump and puts a record back on
// load. DumpStructure emits the "KeyValue" element, and DumpData walks the raw iterator, one "kv"
// a record. On load, OnEnd gathers the texts of "Key" and "Value" and acts when "kv" ends: MapKey
// carries the leading RecIDs over, the hexadecimal becomes bytes, and the pair goes in raw.
I_KeyValueEx* Ex(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

// Drops blanks, tabs and line breaks, so "4A 6F" becomes "4A6F" before decoding. The unsigned cast
// keeps bytes from 0x80 up, which a signed char would compare as negative and lose.
std::string WithoutSpace(std::string const& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') out += c;
    return out;
}

}  // namespace

// Takes null, so callers can hand over a looked-up store directly. DumpStructure and DumpData use
// the result of Ex without a test and rely on this check having passed.
bool Dumpable_XML_KeyValue::IsDumped(I_KeyValue* store) { return store && !store->get_IsTemporary() && Ex(store); }

void Dumpable_XML_KeyValue::DumpStructure(Dumper_XML_Writer& out, I_KeyValue& store, bool withKeyStructure) {
    I_KeyValueEx* ex = Ex(&store);
    String structure;
    // A database store of another kind still gets the "KeyStructure" attribute, with empty text.
    if (withKeyStructure && store.get_Kind() == kKeyValue_ForDatabase_WithKey)
        if (smart_ptr<KeyStructure> s = ex->get_KeyStructure()) structure = KeyStructureToList(*s, true);
    String compressed(ex->get_Compressed() ? "1" : "0");
    if (withKeyStructure) {
        out.OpenTag("KeyValue", {{"Name", store.get_Name()}, {"Compressed", compressed}, {"KeyStructure", structure}});
    } else {
        out.OpenTag("KeyValue", {{"Name", store.get_Name()}, {"Compressed", compressed}});
    }
    {
        I_Dumper::StNewLevel level(out);
        DumpCustomProperties(out, &store);
    }
    out.CloseTag("KeyValue");
}

void Dumpable_XML_KeyValue::DumpData(Dumper_XML_Writer& out, I_KeyValue& store) {
    I_KeyValueEx* ex = Ex(&store);
    smart_ptr<I_KeyValueIterator> it = ex->MakeNewIterator();
    I_Value* key = nullptr;
    Value_Variant* value = nullptr;
    for (bool more = it && it->First_RawValue(key, value); more; more = it->Next_RawValue(key, value)) {
        StContainerTag tag(out, "kv", {{"n", store.get_Name()}});
        I_Dumper::StNewLevel level(out);
        out.PrintElement("Key", key ? ex->KeyToString(smart_ptr<I_Value const>(key)) : String());
        // The buffer has 16 bytes more than the stated length, but only the n bytes get_Data
        // reports are written. A null value gives an empty "Value" element, which still counts as
        // present on load.
        std::vector<std::uint8_t> bytes(value ? value->get_ByteLength() + 16 : 0);
        std::size_t n = value ? value->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())) : 0;
        out.PrintElement("Value", String(DataToHexString(bytes.data(), n).c_str()));
    }
}

void Dumpable_XML_KeyValue::SetCompressed(I_KeyValue* store, XmlAttributes const& attributes) {
    if (store) store->put_Compressed(attributes.GetOr("Compressed").parseLLong() != 0);
}

// With two tables, the delimiter '.' and new RecIDs 12 for 5 and 30 for 9, "5.9.abc" becomes
// "12.30.abc". A store loaded without a context keeps its key text unchanged.
String Dumpable_XML_KeyValue::MapKey(String const& text) const {
    if (!mContext || mTables.empty()) return text;
    smart_ptr<I_DatabaseEx> db = mStore.get_Database();
    char16_t delimiter = db ? db->get_KeyDelimiter() : u'.';
    String out;
    int from = 0;
    for (I_TableEx const* table : mTables) {
        int at = from;
        while (at < text.length() && text[at] != delimiter) ++at;
        String piece(text.c_str() + from, at - from);
        // A result of 0 means there is no new RecID, and the part keeps its old text.
        std::uint32_t now = mContext->NewId(table, static_cast<std::uint32_t>(piece.parseULLong()));
        if (now) out << static_cast<unsigned long long>(now);
        else out << piece;
        // A key with fewer parts than tables ends here, without a delimiter added.
        if (at >= text.length()) return out;
        out << delimiter;
        from = at + 1;
    }
    out << String(text.c_str() + from, text.length() - from);
    return out;
}

void Dumpable_XML_KeyValue::OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) {
    if (name == "Key") {
        mKey = text;
        // A flag and not the text tells that the element came, since an empty text is possible.
        mHasKey = true;
    } else if (name == "Value") {
        mValue = text;
        mHasValue = true;
    } else if (name == "kv") {
        if (!mHasKey || !mHasValue) loader.Fail("a key-value record without its key or value");
        smart_ptr<I_Value> key = mStore.KeyFromString(MapKey(String::fromUtf8(mKey)));
        std::vector<std::uint8_t> bytes = DataFromHexString(WithoutSpace(mValue));
        smart_ptr<Value_Variant> value(new Value_Variant());
        value->put_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        mStore.Insert_Raw(smart_ptr<I_Value const>(key.get()), smart_ptr<Value_Variant const>(value.get()));
    }
}

}  // namespace orx
