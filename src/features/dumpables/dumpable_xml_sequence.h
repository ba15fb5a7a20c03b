// Dumpable_XML_Sequence: one sequence in an XML dump, a "Sequence" element
// of the database's description with its current value, increment, bounds,
// start value and flags. Temporary sequences are not written. On load the
// sequence is made at the element's end tag, with every value read, and
// continues from the dumped current value.
#pragma once

#include <string>

#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/loader_xml.h"
#include "zshared/strings/string.h"

namespace orx {

class Dumper_XML_Writer;
class I_DatabaseEx;
class I_Sequence;

class Dumpable_XML_Sequence : public Dumpable_XML {
public:
    // For loading the sequence of this name into the database.
    Dumpable_XML_Sequence(I_DatabaseEx& db, String name);

    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) override;
    void OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) override;

    using Dumpable_XML::DumpStructure;
    static void DumpStructure(Dumper_XML_Writer& out, I_Sequence& sequence);
    static bool IsDumped(I_Sequence* sequence);

private:
    void SetCurrent(I_Sequence& made) const;

    I_DatabaseEx& mDatabase;
    String mName;
    XmlCustomProperties mProperties;
    // A sequence element that lacks a value gets what CREATE SEQUENCE
    // without that clause gives.
    long long mCurrent = 0;
    long long mIncrement;
    long long mMinimum;
    long long mMaximum;
    long long mStart = 0;
    bool mHasCurrent = false;
    bool mHasStart = false;
    bool mCycled = false;
    bool mAutoDropped = false;
};

}  // namespace orx
