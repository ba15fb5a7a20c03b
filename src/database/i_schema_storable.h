// I_SchemaStorable (interface id 0x7A0): an object kept as an item of the
// schema: its schema, its object ID and the object it belongs to.
#pragma once

#include <cstdint>

#include "zshared/i_unknown.h"
#include "zshared/smart_ptr.h"

namespace orx {

class I_Schema;

class I_SchemaStorable : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x7A0;

    virtual I_Schema* get_Schema() const = 0;
    virtual void put_Schema(I_Schema* schema) = 0;
    virtual std::uint32_t get_SchemaObjectID() const = 0;
    virtual void put_SchemaObjectID(std::uint32_t id) = 0;
    virtual I_SchemaStorable* get_ParentObject() const = 0;
    virtual void put_ParentObject(I_SchemaStorable* parent) = 0;
    virtual bool get_IsStatic() const = 0;
    virtual void put_IsStatic(bool isStatic) = 0;
    // True while the database reads its schema at open.
    virtual bool get_DbOpening() const = 0;
    virtual void put_DbOpening(bool opening) = 0;
};

}  // namespace orx
