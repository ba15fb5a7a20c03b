// Searches: a value to search for made from the field's own value, then
// exact, range, prefix and pattern searches, a search within the records
// another one found, and a walk over what was found.
#include <cstdio>
#include <string>

#include "database/create_database.h"
#include "field_text.h"
#include "fields/i_fld_string.h"
#include "kernel/process/startup.h"
#include "zshared/streams/disk_location.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/range.h"
#include "zshared/values/value_factory.h"

using namespace orx;

// The names of the records a search found, in RecID order; a search that
// finds nothing answers null.
static std::string Names(I_TableEx* table, smart_ptr<BitSet> const& found) {
    if (!found) return "(none)";
    std::string names;
    for (RecID id = found->FindFirst(); id != 0; id = found->FindNext(id)) {
        table->put_RecID(id);  // reads the record into the fields' values
        names += (names.empty() ? "" : ", ") + Get(table, "Name");
    }
    return names;
}

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "searches.zdb";
    ZephrineInit(8 << 20);
    try {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        if (db->get_Exists()) db->ThrowOut();
        db->Create();
        smart_ptr<I_TableEx> cities = db->CreateTable(String("Cities"));
        cities->CreateField(String("Name"), kTypeVarChar, kFieldIndexed, nullptr);
        cities->CreateField(String("Population"), kTypeLong, kFieldIndexed, nullptr);
        char const* rows[][2] = {{"Hamburg", "1841000"}, {"Augsburg", "296000"},  {"Bern", "134000"},
                                 {"Berlin", "3645000"},  {"Bremen", "567000"},    {"Basel", "173000"},
                                 {"Brest", "139000"},    {"Strasbourg", "284000"}};
        for (auto const& row : rows) {
            cities->SetBlank(kValueAccessNew);
            Put(cities.get(), "Name", String(row[0]));
            Put(cities.get(), "Population", String(row[1]));
            cities->AddRecord();
        }
        I_FieldEx* name = cities->get_Field(String("Name"));
        I_FieldEx* population = cities->get_Field(String("Population"));

        // A search value: an empty copy of the field's own value, set from text.
        smart_ptr<I_Value> bern = name->get_Value()->Clone(false);
        bern->put_String(String("Bern"));
        std::printf("Name = Bern: %s\n", Names(cities.get(), name->FindValue(bern, nullptr)).c_str());

        // A range: values of the field's type from the value factory; each
        // bound is included or not, and a missing bound is open.
        smart_ptr<I_Value> low = CreateValueOfType(kTypeLong);
        smart_ptr<I_Value> high = CreateValueOfType(kTypeLong);
        low->put_Long(150000);
        high->put_Long(600000);
        smart_ptr<Range const> between(new Range(true, low, high, false));
        smart_ptr<BitSet> middle = population->FindRange(between, nullptr);
        std::printf("150000 <= Population < 600000: %s\n", Names(cities.get(), middle).c_str());

        // A prefix search is on the string fields' own interface.
        auto* text = static_cast<I_FldString*>(name->QueryInterface(I_FldString::kIID));
        smart_ptr<I_Value> be = name->get_Value()->Clone(false);
        be->put_String(String("Be"));
        std::printf("Name starts with Be: %s\n",
                    Names(cities.get(), text->FindStartsWith(be, nullptr, kSearchUseIndex)).c_str());

        // Patterns: LIKE with "%" and "_" ('\\' before either makes it
        // plain), and regular expressions, which match anywhere in a value.
        smart_ptr<I_Value> pattern = name->get_Value()->Clone(false);
        pattern->put_String(String("%burg"));
        std::printf("Name LIKE %%burg: %s\n", Names(cities.get(), name->FindLike(pattern, u'\\', nullptr)).c_str());
        pattern->put_String(String("^B.e"));
        std::printf("Name ~ ^B.e: %s\n", Names(cities.get(), name->FindRegEx(pattern, nullptr)).c_str());

        // A search within another one's records: the selection argument.
        pattern->put_String(String("B%"));
        smart_ptr<BitSet> bigB = name->FindLike(pattern, u'\\', middle);
        std::printf("both: %s\n", Names(cities.get(), bigB).c_str());
        // Nothing found is a null set.
        bern->put_String(String("Paris"));
        std::printf("Name = Paris: %s\n", Names(cities.get(), name->FindValue(bern, nullptr)).c_str());

        cities = nullptr;
        db->Close();
    } catch (xException const& e) {
        std::printf("failed: %s\n", e.what());
        ZephrineShutDown();
        return 1;
    }
    ZephrineShutDown();
    return 0;
}
// Prints:
// Name = Bern: Bern
// 150000 <= Population < 600000: Augsburg, Bremen, Basel, Strasbourg
// Name starts with Be: Bern, Berlin
// Name LIKE %burg: Hamburg, Augsburg
// Name ~ ^B.e: Bremen, Brest
// both: Bremen, Basel
// Name = Paris: (none)
