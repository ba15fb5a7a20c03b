#include "database/i_schema.h"

#include "database/i_schema_storable.h"

namespace orx {

void I_Schema::DropElement(I_SchemaStorable& object) {
    std::uint32_t id = object.get_SchemaObjectID();
    if (id == 0) return;
    DropElement(id);
    object.put_SchemaObjectID(0);
}

}  // namespace orx
