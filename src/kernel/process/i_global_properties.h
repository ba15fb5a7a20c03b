// The process-wide settings object that hosts without a server reach: the
// language of error messages and the languages for which texts exist.
#pragma once

#include <cstdint>
#include "values/array_forms.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

inline constexpr unsigned int IID_I_GlobalPropertiesEx = 752;

class I_GlobalPropertiesEx : public I_Unknown {
public:
    // Makes `name` the language of messages, loading its texts when new.
    virtual void put_Language(String const& name) = 0;
    virtual String const& get_Language() const = 0;
    virtual std::uint32_t get_LanguageID() const = 0;
    // The id of `name`, loading the language when it is new.
    virtual std::uint32_t get_LanguageIDFor(String const& name) = 0;
    // The names of the language folders that exist, loaded or not.
    virtual smart_ptr<ArrayOfClasses<String>> get_AvailableLanguages() const = 0;
};

}  // namespace orx
