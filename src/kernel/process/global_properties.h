// The global properties object and the process-wide language list.
//
// A language's id is its position in the list (from 1); "en" is 1 and is
// loaded at start-up. Choosing a new language loads its error texts and
// appends it. Only the creation of the process-wide object and list is
// locked: choosing languages runs while no other thread formats messages.
#pragma once

#include <cstdint>

#include "kernel/process/i_global_properties.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr char gDefaultLocaleName[] = "en";

struct LanguageEntry {
    String mName;  // the name of the language's resource folder
    std::uint32_t mID = 0;
};

// The process-wide language list, made on first use with "en" as id 1.
smart_ptr<ArrayOfClasses<LanguageEntry>> GetGlobalLanguageArray();

class GlobalProperties : public I_GlobalPropertiesEx, public ForeignPlugin_imp, noncopyable {
public:
    GlobalProperties();

    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int iid) const override;

    void put_Language(String const& name) override;
    String const& get_Language() const override { return mLanguage; }
    std::uint32_t get_LanguageID() const override { return mLanguageID; }
    std::uint32_t get_LanguageIDFor(String const& name) override;
    smart_ptr<ArrayOfClasses<String>> get_AvailableLanguages() const override;

private:
    String mLanguage;
    std::uint32_t mLanguageID = 1;
};

// A new object of its own, independent of the process-wide one.
smart_ptr<GlobalProperties> CreateGlobalProperties();
// The process-wide object, made on first use.
smart_ptr<GlobalProperties> GetGlobalProperties();

// The entry named `name` (any case), or an empty name with id 0.
LanguageEntry FindLanguageEntry(String const& name);
// Loads the texts of `name` as the next id, appends it and returns the id.
// A name that is not a plain folder name is refused before any file is read.
std::uint32_t LoadLanguage(String const& name);
// "/zresources" and "/zresources/<name>/", relative to the components folder.
String BuildResourcePath();
String BuildLanguagePath(String const& name);
// True for a non-empty name of ASCII letters, digits, "_" and "-".
bool IsPlainLanguageName(String const& name);

}  // namespace orx
