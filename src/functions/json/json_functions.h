// The JSON functions over texts that hold JSON: JSON_LENGTH,
// JSON_EXTRACT_PATH, JSON_TYPEOF, JSON_FORMAT, JSON_INSERT, JSON_SET,
// JSON_BUILD_OBJECT, JSON_BUILD_ARRAY and JSON_OBJECT, and the array
// conversions ARRAY_TO_JSON and JSON_TO_ARRAY.
//
// Text that is not JSON (or nests deeper than Json::kMaxDepth) gives NULL,
// never an error. A path is a text split at every occurrence of its
// delimiter ("," unless given), with no quoting; an empty piece is a step
// too. An empty delimiter does not split: the whole path is one step. In an
// array a step is a position from 1, in an object a member name.
//
// Objects and arrays are built from the arguments' values, so a text value
// becomes a JSON string whatever it holds.
#pragma once

#include "expressions/cloneable.h"
#include <vector>

#include "functions/arrays/enode_func_array.h"
#include "expressions/functions/enode_func_typed.h"
#include "functions/strings/enode_func_string.h"
#include "functions/json/json_values.h"

namespace orx {

// The steps of a path text.
std::vector<String> SplitJsonPath(String const& path, String const& delimiter);

// JSON_LENGTH(inStr): the items of the outermost array or members of the
// outermost object; 0 for a scalar and for the empty text; NULL for NULL
// and for text that is not JSON.
class ENode_Func_JSON_Length : public Cloneable<ENode_Func_JSON_Length, ENode_Func_Int> {
public:
    ENode_Func_JSON_Length();
    std::uint32_t get_Family() const override { return kFamilyJson; }
    long long llong_val(RecID id) override;
};

// The base of the JSON text functions: a text made whole (both getters the
// same, cut to their room), its length per record.
class ENode_Func_JSON_Text : public ENode_Func_StringBuilt {
public:
    std::uint32_t get_Family() const override { return kFamilyJson; }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    std::uint32_t define_length(RecID id) override;

protected:
    ENode_Func_JSON_Text() = default;
    ENode_Func_JSON_Text(ENode_Func_JSON_Text const& other) = default;
    // The UTF-8 text cut into out; true.
    static bool Put(std::string const& utf8, std::int64_t room, String& out);
};

// The path state of JSON_EXTRACT_PATH, JSON_INSERT and JSON_SET: the
// delimiter argument (when the function has one) and the steps, split once
// when the text, path and delimiter arguments are constant.
class ENode_Func_JSON_Path : public ENode_Func_JSON_Text {
public:
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    ENode_Func_JSON_Path(std::uint32_t pathArg, std::uint32_t delimiterArg)
        : mPathArg(pathArg), mDelimiterArg(delimiterArg) {}
    // A copy splits its path again.
    ENode_Func_JSON_Path(ENode_Func_JSON_Path const& other)
        : ENode_Func_JSON_Text(other), mPathArg(other.mPathArg), mDelimiterArg(other.mDelimiterArg) {}
    // The steps for the record; false for a NULL path.
    bool Steps(RecID id, std::vector<String> const*& steps);

private:
    bool Split(RecID id);

    std::uint32_t mPathArg;
    std::uint32_t mDelimiterArg;
    bool mAllConst = false;
    bool mPathNull = false;
    std::vector<String> mSteps;
};

// JSON_EXTRACT_PATH(inStr, inPath [, inDelimiter]): the compact JSON text
// of the value at the path (a string comes with its quotes); a path that
// goes on past a scalar gives the scalar. An empty text or no steps give
// the empty text; a step that leads nowhere gives NULL.
class ENode_Func_JSON_Extract_Path : public Cloneable<ENode_Func_JSON_Extract_Path, ENode_Func_JSON_Path> {
public:
    ENode_Func_JSON_Extract_Path();

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// JSON_TYPEOF(inVal): "object", "array", "string", "number", "boolean" or
// "null"; NULL for NULL, the empty text and text that is not JSON.
class ENode_Func_JSON_Typeof : public Cloneable<ENode_Func_JSON_Typeof, ENode_Func_JSON_Text> {
public:
    ENode_Func_JSON_Typeof();
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID) override { return 20; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// JSON_FORMAT(inStr): the indented text of the document.
class ENode_Func_JSON_Format : public Cloneable<ENode_Func_JSON_Format, ENode_Func_JSON_Text> {
public:
    ENode_Func_JSON_Format();

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// JSON_INSERT(inStr, inPath, inNewValue [, inDelimiter]) and
// JSON_SET(inStr, inPath, inNewValue [, flagCreateMissing [, delimiter]]):
// the compact text of the document changed as Json::InsertValue and
// Json::SetValue say, inNewValue read as JSON text. An empty new value or
// no steps give the input text unchanged; a new value that is not JSON
// gives NULL.
class ENode_Func_JSON_Insert : public Cloneable<ENode_Func_JSON_Insert, ENode_Func_JSON_Path> {
public:
    ENode_Func_JSON_Insert();

protected:
    explicit ENode_Func_JSON_Insert(std::uint32_t delimiterArg) : Cloneable(2, delimiterArg) {}
    bool Build(RecID id, std::int64_t room, String& out) override;
    virtual void Change(RecID id, Json& document, Json const& value, std::vector<String> const& steps);
};

class ENode_Func_JSON_Set : public Cloneable<ENode_Func_JSON_Set, ENode_Func_JSON_Insert> {
public:
    ENode_Func_JSON_Set();

protected:
    void Change(RecID id, Json& document, Json const& value, std::vector<String> const& steps) override;
};

// JSON_BUILD_OBJECT([inKey1, inValue1, ...]): an object of the pairs (a
// later key replaces an earlier one); NULL for an odd argument count or a
// NULL key. A NULL value is a null member.
class ENode_Func_JSON_Build_Object : public Cloneable<ENode_Func_JSON_Build_Object, ENode_Func_JSON_Text> {
public:
    ENode_Func_JSON_Build_Object();

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// JSON_BUILD_ARRAY([inValue1, ...]): an array of the values; never NULL.
class ENode_Func_JSON_Build_Array : public Cloneable<ENode_Func_JSON_Build_Array, ENode_Func_JSON_Text> {
public:
    ENode_Func_JSON_Build_Array();

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// JSON_OBJECT(inArray1 [, inArray2]): registered, but makes no object yet:
// NULL for every record.
class ENode_Func_JSON_Object : public Cloneable<ENode_Func_JSON_Object, ENode_Func_JSON_Text> {
public:
    ENode_Func_JSON_Object();
    std::uint32_t define_length(RecID) override { return 0; }

protected:
    bool Build(RecID, std::int64_t, String&) override { return false; }
};

// ARRAY_TO_JSON(inArray1 [, inFormatBool]): the JSON array of the items'
// values (indented when inFormatBool is not 0); NULL for a NULL array.
class ENode_Func_Array_To_JSON : public Cloneable<ENode_Func_Array_To_JSON, ENode_Func_JSON_Text> {
public:
    ENode_Func_Array_To_JSON();
    ENode_Func_Array_To_JSON(ENode_Func_Array_To_JSON const& other) : Cloneable(other) {}
    std::uint32_t get_Family() const override { return kFamilyArray; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    smart_ptr<ENode_Array> mArray;
};

// JSON_TO_ARRAY(inJSON): the array of a JSON array's items as constants
// (see ArrayOfJson); no array for text that is not a JSON array.
class ENode_Func_JSON_To_Array : public Cloneable<ENode_Func_JSON_To_Array, ENode_Func_Array> {
public:
    ENode_Func_JSON_To_Array();
    ENode_Func_JSON_To_Array(ENode_Func_JSON_To_Array const& other) : Cloneable(other) {}
    smart_ptr<I_ENode> array_val(RecID id) override;
    std::uint32_t get_ArrayType() const override;
    std::uint32_t get_ArrayResultType() const override;
    std::uint32_t get_ArrayItemsCount() const override;

private:
    // The stored result, else the result for record 0.
    ENode_Array* Typing() const;

    smart_ptr<ENode_Array> mResult;
};

}  // namespace orx
