// Dumpable_XML_KeyValue: the key-value stores of a database, a table or a
// link in an XML dump: a store's description, a "KeyValue" element in its
// owner's description (its name, whether it is compressed and, for a store
// of the database, its key's structure), and one "kv" element a record in
// its owner's data, the key as its text and the value as its raw bytes in
// hexadecimal.
#pragma once

#include <string>
#include <vector>

#include "features/loader_xml.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class Dumper_XML_Writer;
class I_TableEx;
struct XmlLoadContext;
class I_KeyValue;
class I_KeyValueEx;

class Dumpable_XML_KeyValue : public Dumpable_XML {
public:
    // For loading one record into the store.
    explicit Dumpable_XML_KeyValue(I_KeyValueEx& store) : mStore(store) {}
    // The stores of a table and of a link key their records by RecIDs: the
    // leading parts of each key are the RecIDs of these tables (the table;
    // the link's two), carried over to the records' new RecIDs.
    Dumpable_XML_KeyValue(I_KeyValueEx& store, XmlLoadContext& context, std::vector<I_TableEx const*> tables)
        : mStore(store), mContext(&context), mTables(std::move(tables)) {}

    void OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) override;

    using Dumpable_XML::DumpStructure;
    using Dumpable_XML::DumpData;
    // The description; `withKeyStructure` for a store of the database.
    static void DumpStructure(Dumper_XML_Writer& out, I_KeyValue& store, bool withKeyStructure);
    // The same for a store of the database, and of a table or a link.
    static void DumpDatabaseStore(Dumper_XML_Writer& out, I_KeyValue& store) { DumpStructure(out, store, true); }
    static void DumpOwnedStore(Dumper_XML_Writer& out, I_KeyValue& store) { DumpStructure(out, store, false); }
    // Every record of the store.
    static void DumpData(Dumper_XML_Writer& out, I_KeyValue& store);
    // Whether a store is written at all (temporary ones are not).
    static bool IsDumped(I_KeyValue* store);

    // The store described by a "KeyValue" start tag, made by `make` (name,
    // key structure text or empty) and given its compression.
    template <class Make>
    static I_KeyValue* Create(XmlAttributes const& attributes, Make make);
    static void SetCompressed(I_KeyValue* store, XmlAttributes const& attributes);

private:
    String MapKey(String const& text) const;

    I_KeyValueEx& mStore;
    XmlLoadContext* mContext = nullptr;
    std::vector<I_TableEx const*> mTables;
    std::string mKey;
    std::string mValue;
    bool mHasKey = false;
    bool mHasValue = false;
};

template <class Make>
I_KeyValue* Dumpable_XML_KeyValue::Create(XmlAttributes const& attributes, Make make) {
    String name = attributes.Get("Name", "KeyValue");
    I_KeyValue* store = make(name, attributes.GetOr("KeyStructure"));
    SetCompressed(store, attributes);
    return store;
}

}  // namespace orx
