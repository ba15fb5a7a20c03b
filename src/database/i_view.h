// I_View: a named, stored query of a database. The database keeps a view's
// name and SQL text in its schema; the SQL engine compiles the text into the
// query the view keeps (with its column names, when the definition lists
// them), prepares copies of it and may keep the view's rows in a material
// table. A view takes only INSTEAD OF triggers, one per record event.
#pragma once

#include <cstdint>

#include "expressions/i_node.h"
#include "kernel/objects/i_trigger.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_TableEx;
class View_Statistics;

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

    // The parsed query the view keeps; each read counts one use. Storing
    // one drops the material table; an empty one also forgets the prepared
    // query and resets whatever was compiled from this view, so the view
    // parses its text again (an object it reads changed or went).
    virtual smart_ptr<I_Node> get_Query() = 0;
    virtual void put_Query(smart_ptr<I_Node> query) = 0;
    // The last copy of the query prepared for a run.
    virtual smart_ptr<I_Node> get_PreprocessedQuery() const = 0;
    virtual void put_PreprocessedQuery(smart_ptr<I_Node> query) = 0;
    // The column names the definition lists (a list of names), or null.
    virtual smart_ptr<I_Node> get_ColumnNameList() const = 0;
    virtual void put_ColumnNameList(smart_ptr<I_Node> columns) = 0;
    // Counter 0: the reads of the query.
    virtual View_Statistics const& get_Statistics() const = 0;
    // The table that holds the view's rows, or null. A new one drops the
    // old one from its database.
    virtual I_TableEx* get_MaterialView() const = 0;
    virtual void put_MaterialView(smart_ptr<I_TableEx> table) = 0;
};

}  // namespace orx
