// The foreign keys of a table over one of its fields alone: the links on
// values whose single pointer field it is. A conversion of the field
// carries them over to the new field, and checks first that they can be.
#pragma once
#include <vector>

namespace orx {

class I_FieldEx;
class I_LinkOnValues;
class I_TableEx;

std::vector<I_LinkOnValues*> OneFieldForeignKeysOver(I_TableEx const& table, I_FieldEx const& field);

}  // namespace orx
