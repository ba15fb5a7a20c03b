// Dumpable_XML_Link: one link in an XML dump: its description ("LinkDesc":
// kind, rules, and the tables and fields it joins) and, for a binary link,
// the pairs of records it links ("BinaryLinkData"). On load the link is made
// again and each pair linked through the records' new RecIDs.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "features/loader_xml.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class Dumper_XML_Writer;
class I_Database;
class I_DatabaseEx;
class I_Link;
struct XmlLoadContext;

class Dumpable_XML_Link : public Dumpable_XML {
public:
    // For loading a description into the database.
    Dumpable_XML_Link(I_Database& database, I_DatabaseEx& databaseEx);

    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) override;
    void OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) override;

    using Dumpable_XML::DumpStructure;
    using Dumpable_XML::DumpData;
    static void DumpStructure(Dumper_XML_Writer& out, I_Link& link);
    static void DumpData(Dumper_XML_Writer& out, I_Link& link);
    // xFeatureError 0xA000 when the link is of a form the dump cannot carry yet.
    static void CheckDumpable(I_Link& link);

private:
    void CreateLink(Loader_XML& loader);

    I_Database& mDatabase;
    I_DatabaseEx& mDatabaseEx;
    String mName;
    std::int32_t mKind = -1;
    std::int32_t mOnDelete = 3;
    std::int32_t mOnUpdate = 3;
    std::int32_t mStorageKind = 0;
    bool mOrdered = false;
    bool mCreated = false;
    String mForeignKey;
    // The side of the next "Table", "Field" or "Type": 1 "Key", 2 "Ptr",
    // -1 "Left", -2 "Right".
    int mSide = 0;
    String mKeyTable, mKeyField, mPtrTable, mPtrField, mLeftTable, mRightTable;
    // Each "Key" and "Ptr" met, as table and field: a link on values over
    // several pairs has one of each a pair.
    std::vector<std::pair<String, String>> mKeys, mPtrs;
    std::uint16_t mLeftType = 0xFFFF, mRightType = 0xFFFF;
};

// The pairs of a binary link being loaded.
class Dumpable_XML_LinkData : public Dumpable_XML {
public:
    Dumpable_XML_LinkData(smart_ptr<I_Link> link, XmlLoadContext& context);
    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) override;

private:
    smart_ptr<I_Link> mLink;
    XmlLoadContext& mContext;
};

}  // namespace orx
