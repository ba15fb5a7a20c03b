// I_StoredProcedure (interface id 1955): a named piece of procedural SQL kept
// in the schema with its text; one marked as a user-defined function is an
// SQL function. The SQL layer parses the text into the body and fills the
// argument counts; the kernel keeps them.
#pragma once

#include <cstdint>

#include "expressions/i_node.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// The use counter of a procedure (kernel/logs/statistics.h, kept apart from the
// field headers, whose counters share its names).
class SP_Statistics;

class I_StoredProcedure : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1955;

    virtual std::int32_t get_ID() const = 0;
    virtual String const& get_Name() const = 0;
    virtual void put_Name(String const& name) = 0;
    virtual String const& get_Text() const = 0;
    // Drops the parsed body: the next use parses the new text.
    virtual void put_Text(String const& text) = 0;
    // Counts one use of the body.
    virtual smart_ptr<I_Node> get_Query() = 0;
    // An empty body also resets every object that compiled from this one.
    virtual void put_Query(smart_ptr<I_Node> body) = 0;
    virtual SP_Statistics const& get_Statistics() const = 0;
    virtual bool get_IsUDF() const = 0;
    virtual void put_IsUDF(bool isUDF) = 0;
    virtual std::uint32_t get_ReturnLength() const = 0;
    virtual void put_ReturnLength(std::uint32_t length) = 0;
    // Not stored: the SQL layer fills them when it prepares the body.
    virtual void put_ExpectedArgsCount(std::uint16_t minimum, std::uint16_t maximum) = 0;
    virtual std::uint16_t get_MinArgsCount() const = 0;
    virtual std::uint16_t get_MaxArgsCount() const = 0;
    virtual void put_ArgumentsDesc(String const& text) = 0;
    virtual String const& get_ArgumentsDesc() const = 0;
};

}  // namespace orx
