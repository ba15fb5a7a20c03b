// Dumpable_XML_Type: one user type in an XML dump, a "Type" element in the
// database's "Types" (its name and category, its default value and flags,
// its base and derived types by name and, for an enumeration, its
// identifiers and each locale's list). Built-in types are never written.
// On load the type is made at the element's start tag; its base and derived
// types are joined only at the end of "Types", once every type of the dump
// exists, whatever order they come in.
#pragma once

#include <string>
#include <vector>

#include "features/loader_xml.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class Dumper_XML_Writer;
class I_DatabaseEx;
class I_Type;
class I_Type_Enumerated;

// The names a loaded type gave for its base and derived types.
struct PendingTypeLinks {
    smart_ptr<I_Type> type;
    String baseName;
    std::vector<String> derivedNames;
};

class Dumpable_XML_Type : public Dumpable_XML {
public:
    // For loading into a type just made; its links go to `pending`.
    Dumpable_XML_Type(smart_ptr<I_Type> type, std::vector<PendingTypeLinks>& pending);

    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) override;
    void OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) override;

    using Dumpable_XML::DumpStructure;
    // Nothing for a built-in type.
    static void DumpStructure(Dumper_XML_Writer& out, I_Type& type);
    // xFeatureError 0xA000 when the type holds what the dump cannot carry.
    static void CheckDumpable(I_Type& type);
    // Joins every loaded type to the base and derived types it named that
    // the database has; a name it lacks is skipped.
    static void FinalCorrections(I_DatabaseEx& db, std::vector<PendingTypeLinks>& pending);

private:
    smart_ptr<I_Type> mType;
    I_Type_Enumerated* mEnum = nullptr;
    std::vector<PendingTypeLinks>& mPending;
    PendingTypeLinks mLinks;
    String mDefault;
    bool mHasDefault = false;
};

}  // namespace orx
