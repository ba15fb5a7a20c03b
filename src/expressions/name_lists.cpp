// Name lists.
#include "expressions/name_lists.h"

#include "expressions/dump_helpers.h"

namespace orx {

smart_ptr<StringPtrArray> CopyStringArray(StringPtrArray const* source) {
    if (source == nullptr) return nullptr;
    smart_ptr<StringPtrArray> copy(new StringPtrArray(source->get_Count(), kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) {
        String const* s = source->get_ItemAt(i);
        copy->AddItem(s ? new String(*s) : nullptr);
    }
    return copy;
}

Name_List::Name_List() : mNames(new StringPtrArray(10, kOwnItems)) {}

Name_List::Name_List(Name_List const& other) : Node(other), mNames(CopyStringArray(other.mNames.get())) {}

void Name_List::Add(String const& name) {
    if (!mNames) mNames = new StringPtrArray(10, kOwnItems);
    mNames->AddItem(new String(name));
}

void Name_List::Dump(I_OStream& stream) {
    DumpOn(stream);
    stream.IndentRight();
    print_array(stream, mNames);
    stream.IndentLeft();
}

void ColumnName_List::DumpOn(I_OStream& stream) { print(stream, "FieldName_List"); }
void TableName_List::DumpOn(I_OStream& stream) { print(stream, "TableName_List"); }
void LinkName_List::DumpOn(I_OStream& stream) { print(stream, "LinkName_List"); }
void VariableName_List::DumpOn(I_OStream& stream) { print(stream, "VariableName_List"); }
void ViewName_List::DumpOn(I_OStream& stream) { print(stream, "ViewName_List"); }
void PropertyName_List::DumpOn(I_OStream& stream) { print(stream, "Property_List"); }

ErrorCodeName_List::ErrorCodeName_List() : mCodes(new ArrayOfSimples<std::uint32_t>(10, kNotOwnItems)) {}

ErrorCodeName_List::ErrorCodeName_List(ErrorCodeName_List const& other)
    : Name_List(other), mCodes(new ArrayOfSimples<std::uint32_t>(other.mCodes->get_Count(), kNotOwnItems)) {
    for (std::uint32_t i = 1; i <= other.mCodes->get_Count(); ++i) mCodes->AddItem(other.mCodes->get_ItemAt(i));
}

void ErrorCodeName_List::DumpOn(I_OStream& stream) { print(stream, "ErrorCode_List"); }

IndexColumn_List::IndexColumn_List()
    : mNames(new StringPtrArray(3, kOwnItems)), mLengths(new ArrayOfSimples<std::uint32_t>(3, kNotOwnItems)) {}

IndexColumn_List::IndexColumn_List(IndexColumn_List const& other)
    : Node(other),
      mNames(CopyStringArray(other.mNames.get())),
      mLengths(new ArrayOfSimples<std::uint32_t>(other.mLengths->get_Count(), kNotOwnItems)) {
    for (std::uint32_t i = 1; i <= other.mLengths->get_Count(); ++i) mLengths->AddItem(other.mLengths->get_ItemAt(i));
}

void IndexColumn_List::AddPair(String const& name, std::uint32_t length) {
    mNames->AddItem(new String(name));
    mLengths->AddItem(length);
}

void IndexColumn_List::Dump(I_OStream& stream) {
    print(stream, "IndexColumn_List and LengthList");
    stream.IndentRight();
    print_array(stream, mNames);
    for (std::uint32_t i = 1; i <= mLengths->get_Count(); ++i) print(stream, static_cast<int>(mLengths->get_ItemAt(i)));
    stream.IndentLeft();
}

}  // namespace orx
