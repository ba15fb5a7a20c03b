// GET_FIELDS_AS_STRING([fld_delimiter], [show_names], [value_delimiter],
// [name, ...]): the current record of the query as one text, each field of
// every table of the query (in table and field order) written as its name,
// the value delimiter and its value, the fields joined by the delimiter.
// Names after the third argument choose the fields (case-insensitively):
// the include form keeps the named ones, the exclude form all others.
// NULL outside a query with tables and when no field is chosen; a NULL
// delimiter argument keeps its default ("," and "=").
#pragma once

#include "expressions/cloneable.h"
#include <vector>

#include "functions/strings/enode_func_string.h"

namespace orx {

class I_FieldEx;
class TableOrAlias;

class ENode_Func_GetFieldsAsString_Imp : public ENode_Func_StringBuilt {
public:
    ENode_Func_GetFieldsAsString_Imp(ENode_Func_GetFieldsAsString_Imp const& other);
    std::uint32_t get_Family() const override { return kFamilyList; }

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // The length of the whole text for the record.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    explicit ENode_Func_GetFieldsAsString_Imp(bool includeMode);
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    void PrepareParams(RecID id);
    // The chosen fields for the record; false when the result is NULL.
    bool PrepareFieldList(RecID id);

    using TableList = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;
    smart_ptr<TableList> mTables;
    bool mShowNames = true;
    String mFieldDelimiter;
    String mValueDelimiter;
    bool mIncludeMode;
    bool mParamsConst = false;
    bool mNamesConst = false;
    bool mListNull = true;
    std::vector<I_FieldEx*> mFields;
};

class ENode_Func_GetFieldsAsString_Include : public Cloneable<ENode_Func_GetFieldsAsString_Include, ENode_Func_GetFieldsAsString_Imp> {
public:
    ENode_Func_GetFieldsAsString_Include();
};

class ENode_Func_GetFieldsAsString_Exclude : public Cloneable<ENode_Func_GetFieldsAsString_Exclude, ENode_Func_GetFieldsAsString_Imp> {
public:
    ENode_Func_GetFieldsAsString_Exclude();
};

}  // namespace orx
