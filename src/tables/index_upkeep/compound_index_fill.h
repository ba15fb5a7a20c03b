// Fills an empty compound index with the key of every stored record of
// its table, in RecID order. Failures of the index pass through.
#pragma once

namespace orx {

class I_Index;
class I_TableEx;

void FillCompoundIndex(I_Index& index, I_TableEx const& table);

}  // namespace orx
