// Dumpable_XML_Field: one field in an XML dump: its description, the
// element "FieldDesc" with one child a setting, written from the field and
// read back into a new field of the same type and settings; and one value
// of it inside a record, the element "f".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/dumpables/dumpable_xml_locale_info.h"
#include "features/loader_xml.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class Dumper_XML_Writer;
class I_FieldEx;
class I_TableEx;

// What a table's reader is told of a field made from a description whose
// ObjectPtr target was not there yet (tables are described one by one).
struct PendingTarget {
    I_TableEx* table;
    String field;
    String target;
    std::int32_t rule;
};

class Dumpable_XML_Field : public Dumpable_XML {
public:
    // For loading a "FieldDesc" of the table; `pending` collects the
    // targets to set once every table exists (none for a table's own dump).
    Dumpable_XML_Field(smart_ptr<I_TableEx> table, String name, std::vector<PendingTarget>* pending);

    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) override;
    void OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) override;

    using Dumpable_XML::DumpStructure;
    using Dumpable_XML::DumpData;
    // The description of the field.
    static void DumpStructure(Dumper_XML_Writer& out, I_FieldEx& field);
    // What the records of a dump need of a field, asked once for them all.
    struct DataForm {
        I_FieldEx* field;
        std::uint32_t type;
        bool hasDefault;
        std::u16string start;  // "<f n=\"" and the name escaped
    };
    static DataForm PrepareData(I_FieldEx& field);
    // The field's value in the current record: nothing for NULL (an empty
    // element with null="1" where blanking would give a default instead).
    static void DumpData(Dumper_XML_Writer& out, DataForm const& form);
    // Whether a dump can carry the field's values.
    static bool CanDump(I_FieldEx const& field);

    // Sets the field's new value from the text of an "f" element. `hex`:
    // the text is the UTF-16 units of a string in hexadecimal.
    static void LoadValue(I_FieldEx& field, std::string const& text, bool hex);

private:
    void CreateField(Loader_XML& loader);

    smart_ptr<I_TableEx> mTable;
    String mName;
    std::vector<PendingTarget>* mPending;
    std::uint32_t mType = 0;
    std::uint16_t mFlags = 0;
    std::uint32_t mMaxLength = 0;
    String mTarget;
    String mLinkName;
    String mEnumTypeName;
    std::int32_t mRule = 1;
    std::uint32_t mSegmentSize = 0;
    String mMethod;
    std::int32_t mPrecision = 0;
    std::int32_t mScale = 0;
    bool mHasPrecision = false;
    String mIndexName;
    String mIndexStyleName;
    String mDefaultValue;
    bool mHasDefaultValue = false;
    bool mNullDefault = false;
    std::uint32_t mArrayItemsType = 0;
    std::uint32_t mArrayItemsCount = 0;
    XmlCustomProperties mProperties;
    String mDefaultExpression;
    XmlLocaleInfo mLocale;
};

}  // namespace orx
