// Name lists: the lists of column, table, link, variable, view, property and
// error names, and of index columns with their lengths, that the SQL tree
// builder carries into statement nodes. Each list owns copies of its names;
// a copy of a list owns copies of its own. Not thread-safe.
#pragma once

#include <cstdint>

#include "expressions/node.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

using StringPtrArray = ArrayOfPtrs<String*>;

class Name_List : public Node {
public:
    Name_List();
    Name_List(Name_List const& other);

    // Appends a copy of the name.
    void Add(String const& name) override;
    // The title line, then the names one level deeper.
    void Dump(I_OStream& stream) override;
    virtual void DumpOn(I_OStream& stream) = 0;

    smart_ptr<StringPtrArray> const& get_Names() const { return mNames; }
    std::uint32_t get_Count() const { return mNames ? mNames->get_Count() : 0; }
    // 1-based; null for an empty slot.
    String const* get_Name(std::uint32_t index) const { return mNames->get_ItemAt(index); }

private:
    smart_ptr<StringPtrArray> mNames;
};

// A deep copy of an owning string array; an empty pointer stays empty.
smart_ptr<StringPtrArray> CopyStringArray(StringPtrArray const* source);

#define ORX_NAME_LIST_CLASS(Name)                                                  \
    class Name : public Name_List {                                                \
    public:                                                                        \
        Name() = default;                                                          \
        Name(Name const& other) = default;                                         \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); } \
        void DumpOn(I_OStream& stream) override;                                   \
    };

ORX_NAME_LIST_CLASS(ColumnName_List)
ORX_NAME_LIST_CLASS(TableName_List)
ORX_NAME_LIST_CLASS(LinkName_List)
ORX_NAME_LIST_CLASS(VariableName_List)
ORX_NAME_LIST_CLASS(ViewName_List)
ORX_NAME_LIST_CLASS(PropertyName_List)

#undef ORX_NAME_LIST_CLASS

// Names and error codes, kept as two independent lists; the dump shows the
// names only.
class ErrorCodeName_List : public Name_List {
public:
    ErrorCodeName_List();
    ErrorCodeName_List(ErrorCodeName_List const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ErrorCodeName_List(*this)); }
    void DumpOn(I_OStream& stream) override;

    void AddULong(std::uint32_t code) { mCodes->AddItem(code); }
    smart_ptr<ArrayOfSimples<std::uint32_t>> const& get_Codes() const { return mCodes; }

private:
    smart_ptr<ArrayOfSimples<std::uint32_t>> mCodes;
};

// Index columns: names with a length each (0: the whole value).
class IndexColumn_List : public Node {
public:
    IndexColumn_List();
    IndexColumn_List(IndexColumn_List const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new IndexColumn_List(*this)); }
    void Dump(I_OStream& stream) override;

    void AddPair(String const& name, std::uint32_t length);
    smart_ptr<StringPtrArray> const& get_Names() const { return mNames; }
    smart_ptr<ArrayOfSimples<std::uint32_t>> const& get_Lengths() const { return mLengths; }

private:
    smart_ptr<StringPtrArray> mNames;
    smart_ptr<ArrayOfSimples<std::uint32_t>> mLengths;
};

}  // namespace orx
