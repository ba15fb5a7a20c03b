// Type definitions.
#include "expressions/enode_type_def.h"

#include <string>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/environment.h"
#include "expressions/name_lists.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "zshared/containers/node_registry.h"

namespace orx {
namespace {

char const kNotEnum8Or16[] = "Not enum8 or enum16";

String Joined(ENode_TypeDef::StringPtrArray const& list) {
    String text;
    for (std::uint32_t i = 1; i <= list.get_Count(); ++i) {
        if (i > 1) text << ", ";
        if (String const* s = list.get_ItemAt(i)) text << *s;
    }
    return text;
}

}  // namespace

ENode_TypeDef::ENode_TypeDef(ENode_TypeDef const& other)
    : ENode(other),
      mDataType(other.mDataType),
      mSecondText(other.mSecondText),
      mLength(other.mLength),
      mPrecision(other.mPrecision),
      mScale(other.mScale),
      mTimeZone(other.mTimeZone),
      mArrayItemsCount(other.mArrayItemsCount),
      mName(other.mName),
      mEnumSize(other.mEnumSize),
      mDefaultIdents(CopyStringArray(other.mDefaultIdents.get())),
      mLocaleNames(CopyStringArray(other.mLocaleNames.get())) {
    if (other.mSubTypes) {
        SubTypeList* source = other.mSubTypes.get();
        mSubTypes = CopyThroughRegistry<SubTypeList>(source, [source] {
            smart_ptr<SubTypeList> copy(new SubTypeList(source->get_Count(), kOwnItems));
            for (std::uint32_t i = 1; i <= source->get_Count(); ++i) {
                ENode_TypeDef* sub = source->get_ItemAt(i).get();
                copy->AddItem(CopyThroughRegistry<ENode_TypeDef>(sub, [sub] {
                    return smart_ptr<ENode_TypeDef>(new ENode_TypeDef(*sub));
                }));
            }
            return copy;
        });
    }
    if (other.mLocaleIdents) {
        mLocaleIdents = new LocaleLists(other.mLocaleIdents->get_Count(), kOwnItems);
        for (std::uint32_t i = 1; i <= other.mLocaleIdents->get_Count(); ++i)
            mLocaleIdents->AddItem(CopyStringArray(other.mLocaleIdents->get_ItemAt(i).get()));
    }
}

ENode_TypeDef::~ENode_TypeDef() = default;

smart_ptr<I_ENode> ENode_TypeDef::Preprocess(Environment* env) {
    if (mDataType != kTypeByName) return nullptr;
    I_DatabaseEx* database = env ? env->get_Database() : nullptr;
    smart_ptr<I_Type> type = database ? database->get_Type(mName) : nullptr;
    put_CustomType(type);
    if (!type || type->get_Category() != tcEnumeratedType)
        throw xTypeError(0x96501, mName);
    auto* enumerated = static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated));
    std::uint32_t count = enumerated ? enumerated->get_MaxIdentCount() : 0;
    if (count == 255) mDataType = 33;
    else if (count == 65535) mDataType = 34;
    else throw xFeatureError(kErrFeatureNotSupported, kNotEnum8Or16);
    return nullptr;
}

void ENode_TypeDef::AddSubType(smart_ptr<ENode_TypeDef> subType) {
    if (!mSubTypes) mSubTypes = new SubTypeList(10, kOwnItems);
    mSubTypes->AddItem(std::move(subType));
}

void ENode_TypeDef::SetEnumList(String const& locale, smart_ptr<StringPtrArray> identifiers) {
    if (locale.isEmpty()) {
        mDefaultIdents = std::move(identifiers);
        return;
    }
    if (mLocaleNames) {
        for (std::uint32_t i = 1; i <= mLocaleNames->get_Count(); ++i)
            if (String const* name = mLocaleNames->get_ItemAt(i); name && *name == locale)
                throw xTypeError(0x96513, locale, mName);
    } else {
        mLocaleNames = new StringPtrArray(10, kOwnItems);
        mLocaleIdents = new LocaleLists(10, kOwnItems);
    }
    mLocaleNames->AddItem(new String(locale));
    mLocaleIdents->AddItem(std::move(identifiers));
}

void ENode_TypeDef::CheckIdents(smart_ptr<StringPtrArray> identifiers) const {
    if (!identifiers) return;
    for (std::uint32_t i = 1; i <= identifiers->get_Count(); ++i) {
        String const* ident = identifiers->get_ItemAt(i);
        String const& text = ident ? *ident : String::sEmpty;
        if (!isWellFormedName_Ident(text)) throw xValueError(0x62509, text, mName);
        for (std::uint32_t k = 1; k < i; ++k)
            if (String const* earlier = identifiers->get_ItemAt(k); earlier && *earlier == text)
                throw xDBError(0x51508, text);
    }
}

void ENode_TypeDef::PreprocessSql_Enum() const {
    if (!mDefaultIdents) return;
    if (mEnumSize != 255 && mEnumSize != 65535) throw xFeatureError(kErrFeatureNotSupported, kNotEnum8Or16);
    std::uint32_t count = mDefaultIdents->get_Count();
    if (count > mEnumSize)
        throw xTypeError(0x96512, mName, String(std::to_string(mEnumSize).c_str()), String(std::to_string(count).c_str()));
    CheckIdents(mDefaultIdents);
    if (!mLocaleNames) return;
    for (std::uint32_t i = 1; i <= mLocaleNames->get_Count(); ++i) {
        smart_ptr<StringPtrArray> list = mLocaleIdents->get_ItemAt(i);
        String const* locale = mLocaleNames->get_ItemAt(i);
        if ((list ? list->get_Count() : 0) != count)
            throw xTypeError(0x96514, mName, locale ? *locale : String(), String(std::to_string(count).c_str()));
        CheckIdents(list);
    }
}

void ENode_TypeDef::ExecuteSql_Enum(smart_ptr<I_Type_Enumerated> type) const {
    if (!type) return;
    type->put_MaxIdentCount(mEnumSize);
    if (mDefaultIdents) type->AddIdents(mDefaultIdents);
    if (!mLocaleNames) return;
    for (std::uint32_t i = 1; i <= mLocaleNames->get_Count(); ++i) {
        String const* locale = mLocaleNames->get_ItemAt(i);
        type->AddLocale(locale ? *locale : String(), mLocaleIdents->get_ItemAt(i));
    }
}

void ENode_TypeDef::Dump(I_OStream& stream) {
    print(stream, "ENode_TypeDef");
    auto numbers = [&] {
        printIf(stream, static_cast<int>(mLength), String("mLength"));
        printIf(stream, mPrecision, String("mPrecision"));
        printIf(stream, mScale, String("mScale"));
        printIf(stream, static_cast<int>(mTimeZone), String("mTimeZone"));
        printIf(stream, static_cast<int>(mArrayItemsCount), String("mArrayItemsCount"));
    };
    if (mName.isEmpty()) {
        print(stream, "PRDEFINED_TYPE");
        print(stream, static_cast<int>(mDataType), "DataType");
        stream.IndentRight();
        print(stream, mSecondText);
        numbers();
        stream.IndentLeft();
        return;
    }
    if (mEnumSize == 0) {
        print(stream, "USER_TYPE OR ATTRIBUTE of USER_TYPE");
        print(stream, mName);
        print(stream, static_cast<int>(mDataType), "DataType");
        numbers();
        if (mAttributeDefault) mAttributeDefault->Dump(stream);
        if (mSubTypes) {
            for (std::uint32_t i = 1; i <= mSubTypes->get_Count(); ++i) {
                stream.IndentRight();
                if (ENode_TypeDef* sub = mSubTypes->get_ItemAt(i).get()) sub->Dump(stream);
                print(stream, "\n");
                stream.IndentLeft();
            }
        }
        return;
    }
    print(stream, "TYPE ENUM");
    stream.IndentRight();
    if (mDefaultIdents) print(stream, Joined(*mDefaultIdents));
    print(stream, static_cast<int>(mEnumSize));
    stream.IndentLeft();
}

}  // namespace orx
