// I_FldStorage (interface id 654): the files in which one field of one table
// keeps its data — value cells, null bits, the index — and the field's flag
// word. It never interprets a cell; the storage master does.
#pragma once

#include <cstdint>

#include "indexes/i_index.h"
#include "schema/routines/i_method.h"
#include "zshared/streams/i_storage.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_FieldEx;
class I_LogicalFile;
class FileOfBits;

class I_FldStorage : public I_Storage {
public:
    static constexpr unsigned int kIID = 654;

    virtual I_FieldEx* get_FieldEx() const = 0;
    virtual void put_Field(I_FieldEx* field) = 0;
    virtual std::uint16_t& get_Flags() = 0;
    virtual void put_Flags(std::uint16_t flags) = 0;
    virtual void ClearFlags(std::uint16_t flags) = 0;
    // The position of the field in its record.
    virtual std::uint16_t get_Index() const = 0;
    virtual void OnDropField() = 0;
    virtual I_LogicalFile* get_File() const = 0;
    virtual I_LogicalFile* get_File2() const = 0;
    virtual I_LogicalFile* get_File3() const = 0;
    virtual FileOfBits* get_NullFile() const = 0;
    virtual void MakeNullable() = 0;
    virtual void DropNullable() = 0;
    virtual smart_ptr<I_Index> get_IndexFile(bool build) = 0;
    virtual void MakeTmpIndexed() = 0;
    virtual void MakeIndexed() = 0;
    virtual void DropTmpIndexed() = 0;
    virtual void DropIndexed() = 0;
    virtual void Reindex() = 0;
    virtual void MakeUnique() = 0;
    virtual void DropUnique() = 0;
    virtual void ThrowOutIndexFile() = 0;
    virtual void SetRecordCount(std::uint32_t count) = 0;
    virtual smart_ptr<I_Method> get_Method() const = 0;
    virtual void put_Method(smart_ptr<I_Method> method) = 0;
};

}  // namespace orx
