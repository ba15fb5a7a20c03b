// Interface ids: QueryInterface answers by number, so two interfaces with one
// id make an object answer for an interface it does not have (a BLOB field
// taken for a link). Checks the ids callers and stored objects rely on, and
// that no two interfaces anywhere in the sources share one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "database/i_view.h"
#include "expressions/i_enode.h"
#include "expressions/i_node.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_approximate.h"
#include "fields/i_fld_array.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_object_ptr.h"
#include "fields/i_fld_picture.h"
#include "fields/i_fld_string.h"
#include "indexes/i_index.h"
#include "indexes/i_index_iterator.h"
#include "indexes/building/value_sorter_str.h"
#include "kernel/encryption/i_encryptable.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "links/i_link2_with_order.h"
#include "links/i_link_on_values.h"
#include "schema/i_constraint.h"
#include "schema/i_consumer.h"
#include "schema/i_goods.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_ex.h"
#include "schema/key_values/i_key_value_for_link.h"
#include "schema/key_values/i_key_value_for_table.h"
#include "schema/i_key_value_iterator.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/fields/i_fld_storage_master.h"
#include "storage/files/i_logical_file.h"
#include "storage/tables/i_table_storage.h"
#include "storage/tables/i_table_storage_join.h"
#include "storage/volume/i_file_embedded.h"
#include "storage/volume/i_segment_map.h"
#include "storage/volume/i_volume.h"
#include "storage/volume/i_volume_header.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "kernel/objects/i_trigger.h"
#include "zshared/codecs/compressor.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/system/i_index_style.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/streams/i_location.h"
#include "zshared/values/i_value_approximate.h"

namespace orx::test {
namespace {

// Pins interface ids in three ways. The first two tests run over KnownId tables: one compares
// constants with numbers written out by hand, the other keeps a few interfaces away from a list of
// reserved numbers. The third needs no table. IdsInSources reads the id constants out of the
// source text into a map sorted by number, and the test reports each number that holds more than
// one name. A new interface is therefore covered by the scan at once, but its number is pinned
// only when a row is added.
struct KnownId {
    char const* name;
    unsigned int id, expected;
};

// The numbers hosts, stored objects and other layers ask by.
TEST(InterfaceIds, AreTheNumbersCallersAskBy) {
    // The expected numbers are literals, not taken from a header, so an edit to a constant fails
    // here. Rows in hex follow the same rule: 0x44D is 1101 and 0x480 is 1152. The ids of I_Field
    // and I_Table are read from constants that I_FieldEx and I_TableEx carry for them.
    KnownId const cases[] = {
        {"I_Database", I_Database::kIID, 401},
        {"I_DatabaseEx", I_DatabaseEx::kIID, 451},
        {"I_Disk_Location", I_Disk_Location::kIID, 402},
        {"I_Constrainable", I_Constrainable::kIID, 351},
        {"I_Constraint", I_Constraint::kIID, 352},
        {"I_Consumer", I_Consumer::kIID, 353},
        {"I_Encryptable", I_Encryptable::kIID, 502},
        {"I_EncryptableEx", I_EncryptableEx::kIID, 554},
        {"I_ENode", I_ENode::kIID, 552},
        {"I_Field", I_FieldEx::kIID_Field, 601},
        {"I_FldBlob", I_FldBlob::kIID, 603},
        {"I_FldObjectPtr", I_FldObjectPtr::kIID, 604},
        {"I_FldPicture", I_FldPicture::kIID, 606},
        {"I_FldString", I_FldString::kIID, 607},
        {"I_ForeignPlugin", IID_I_ForeignPlugin, 608},
        {"I_FldApproximate", I_FldApproximate::kIID, 609},
        {"I_FldVariant", I_FldVariant::kIID, 610},
        {"I_FldArray", I_FldArray::kIID, 611},
        {"I_FieldEx", I_FieldEx::kIID, 651},
        {"I_File_Embedded", I_File_Embedded::kIID, 652},
        {"I_FldStorage", I_FldStorage::kIID, 654},
        {"I_FldStorageMaster", I_FldStorageMaster::kIID, 655},
        {"I_FldBlobEx", I_FldBlobEx::kIID, 656},
        {"I_Goods", I_Goods::kIID, 751},
        {"I_Index", I_Index::kIID, 952},
        {"I_IndexIterator", I_IndexIterator::kIID, 953},
        {"I_Link", I_Link::kIID, 1001},
        {"I_Link2", I_Link2::kIID, 1002},
        {"I_Localizable", IID_I_Localizable, 1004},
        {"I_LinkOnValues", I_LinkOnValues::kIID, 1008},
        {"I_Link2_WithOrder", I_Link2_WithOrder::kIID, 1009},
        {"I_KeyValue", I_KeyValue::kIID, 0x44D},
        {"I_KeyValue_ForTable", I_KeyValue_ForTable::kIID, 0x44E},
        {"I_KeyValue_ForLink", I_KeyValue_ForLink::kIID, 0x44F},
        {"I_KeyValueEx", I_KeyValueEx::kIID, 0x47F},
        {"I_KeyValueIterator", I_KeyValueIterator::kIID, 0x480},
        {"I_LogicalFile", I_LogicalFile::kIID, 1253},
        {"I_Node", IID_I_Node, 1451},
        {"I_Record", I_Record::kIID, 1851},
        {"I_SchemaStorable", I_SchemaStorable::kIID, 1952},
        {"I_SegmentMap", I_SegmentMap::kIID, 1953},
        {"I_StoredProcedure", I_StoredProcedure::kIID, 1955},
        {"I_Sequence", I_Sequence::kIID, 1957},
        {"I_Table", I_TableEx::kIID_Table, 2001},
        {"I_Type", IID_I_Type, 2004},
        {"I_Type_Enumerated", IID_I_Type_Enumerated, 2006},
        {"I_TableEx", I_TableEx::kIID, 2051},
        {"I_TableStorage", I_TableStorage::kIID, 2053},
        {"I_TableStorage_Join", I_TableStorage_Join::kIID, 2054},
        {"I_Trigger", I_Trigger::kIID, 2057},
        {"I_Volume", I_Volume::kIID, 2251},
        {"I_VolumeHeader", I_VolumeHeader::kIID, 2252},
        {"I_View", I_View::kIID, 2254},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run lists all the changed ids, each
    // with its name.
    for (KnownId const& c : cases) EXPECT_EQ(c.id, c.expected) << c.name;
}

// Our own interfaces must stay clear of those numbers.
TEST(InterfaceIds, OwnInterfacesTakeNoneOfTheKnownNumbers) {
    // The zeros only fill the expected field, which this test does not read.
    KnownId const own[] = {
        {"I_Location", I_Location::kIID, 0},
        {"I_IndexByWords", I_IndexByWords::kIID, 0},
        {"I_Compressor", IID_I_Compressor, 0},
        {"I_ValueApproximate", IID_I_ValueApproximate, 0},
    };
    // Numbers of interfaces the engine asks for even where it does not
    // declare them yet (date-format faces of date values, the property
    // container, the page file, the storage).
    unsigned int const taken[] = {401, 451, 603, 952, 1602, 1652, 1902, 1960, 2203, 2204, 2205};
    // Compares each id with each reserved number. The list holds plain literals because a number
    // without a constant in the sources cannot turn up in the scan below.
    for (KnownId const& c : own)
        for (unsigned int t : taken) EXPECT_NE(c.id, t) << c.name;
}

// Every id constant in the sources, read from the files themselves so that
// an interface added later is checked too.
std::multimap<unsigned long long, std::string> IdsInSources() {
    namespace fs = std::filesystem;
    // Four steps up from tests/kernel/objects/interface_ids_test.cpp lead through objects, kernel
    // and tests to the root that also holds src. Moving this file to another depth means changing
    // the number of steps.
    fs::path src = fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "src";
    std::multimap<unsigned long long, std::string> ids;
    // A missing folder gives an empty map, which the size check in NoTwoInterfacesShareOne turns
    // into a failure.
    if (!fs::is_directory(src)) return ids;
    // Takes names such as kIID, kIID_Field or IID_I_Node that are set to a decimal or hex literal
    // and closed by a semicolon. A constant set from another constant has no literal and is passed
    // over, so an alias does not count as a second owner.
    std::regex const constant(R"(\b(kIID\w*|IID_\w+)\s*=\s*(0x[0-9A-Fa-f]+|[0-9]+)u?\s*;)");
    for (auto const& entry : fs::recursive_directory_iterator(src)) {
        auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        // The file is read whole, not line by line, so a definition broken across lines still
        // matches: \s also takes line ends.
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // The regex iterator points into this string, so the text needs a named variable that
        // outlives the loop.
        std::string s = text.str();
        std::string const relative = fs::relative(entry.path(), src).string();
        for (std::sregex_iterator it(s.begin(), s.end(), constant), end; it != end; ++it) {
            std::string number = (*it)[2];
            // Base 0 lets the prefix decide, so 0x44D and 1101 land under the same key and a clash
            // between the two spellings is seen.
            ids.emplace(std::stoull(number, nullptr, 0), relative + ": " + (*it)[1].str());
        }
    }
    return ids;
}

// Equal numbers lie next to each other in the multimap, so one pass over its groups finds all the
// clashes.
TEST(InterfaceIds, NoTwoInterfacesShareOne) {
    auto ids = IdsInSources();
    // Without this floor an empty map would pass, since there would be nothing to compare. It is a
    // lower bound and not the exact count, so adding interfaces does not disturb it.
    ASSERT_GT(ids.size(), 50u) << "the sources were not found beside the tests";
    for (auto it = ids.begin(); it != ids.end();) {
        auto range = ids.equal_range(it->first);
        if (std::distance(range.first, range.second) > 1) {
            std::string names;
            for (auto i = range.first; i != range.second; ++i) names += "\n  " + i->second;
            // One failure per shared number, naming all its owners with their files. It does not
            // end the test, so further clashes are reported too.
            ADD_FAILURE() << "interface id " << it->first << " is given to" << names;
        }
        // Jumps past the whole group. A step of one would report three owners of one number again
        // from the second.
        it = range.second;
    }
}

}  // namespace
}  // namespace orx::test
