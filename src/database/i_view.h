// I_View: a named, stored query of a database. The database keeps a view's
// name and SQL text in its schema; compiling the text into a query, column
// names and a material table of its rows come with the SQL engine. A view
// takes only INSTEAD OF triggers, one per record event.
#pragma once

#include <cstdint>

#include "expressions/i_node.h"
#include "kernel/objects/i_trigger.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_TableEx;

class I_View : public I_Unknown {
public:
    static constexpr unsigned int kIID = 2254;

    virtual std::int32_t get_ID() const = 0;
    virtual String get_Name() const = 0;
    virtual void put_Name(String const& name) = 0;
    // The text as stored: it begins with "CREATE " or "CREATE OR REPLACE ".
    virtual String get_Text() const = 0;
    virtual void put_Text(String const& text) = 0;
    virtual bool get_IsTemporary() const = 0;

    // The INSTEAD OF trigger of insert, update or delete; null for any other
    // event.
    virtual std::uint32_t get_TriggerCount() const = 0;
    virtual I_Trigger* get_Trigger(std::uint16_t event) const = 0;
    virtual void CheckTrigger(I_Trigger* trigger) const = 0;
    virtual void RegisterTrigger(I_Trigger* trigger) = 0;
    virtual void UnRegisterTrigger(I_Trigger* trigger) = 0;

    // The parsed query the view keeps. An empty one clears it, so the view
    // parses its text again (an object it reads changed or went).
    virtual void put_Query(smart_ptr<I_Node> /*query*/) {}
    // The table that holds the view's rows while they are materialised.
    virtual I_TableEx* get_MaterialView() const { return nullptr; }
};

}  // namespace orx
