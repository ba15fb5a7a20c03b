// The JSON functions and the array-JSON conversions.
#include "functions/json/json_functions.h"

#include <cstdlib>
#include <string>

#include "expressions/functions/func_factory.h"

namespace orx {

// Reads JSON text, walks or changes it along a path, and prints it back as text. SplitJsonPath
// cuts a path into steps, keeping empty ones: "a,,b" gives "a", "" and "b", while an empty path
// gives no steps. The Build methods share one pattern: evaluate the arguments, answer false for
// NULL, parse, then pass the printed result to Put, which fits it to the room.
// ENode_Func_JSON_Path keeps the split steps in the node, and JSON_TO_ARRAY likewise keeps the
// array of a constant argument.
std::vector<String> SplitJsonPath(String const& path, String const& delimiter) {
    std::vector<String> steps;
    if (path.isEmpty()) return steps;
    std::u16string_view text(path.c_str(), static_cast<std::size_t>(path.length()));
    std::u16string_view d(delimiter.c_str(), static_cast<std::size_t>(delimiter.length()));
    // An empty delimiter is found at from without moving it on, so the loop below would never end;
    // the whole path is taken as one step instead.
    if (d.empty()) {
        steps.push_back(path);
        return steps;
    }
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find(d, from);
        std::size_t end = at == std::u16string_view::npos ? text.size() : at;
        steps.emplace_back(text.data() + from, static_cast<int>(end - from));
        if (at == std::u16string_view::npos) break;
        // May equal the text's size after a trailing delimiter; the next search then finds nothing
        // and adds a last, empty step.
        from = at + d.size();
    }
    return steps;
}

// ---- JSON_LENGTH ---------------------------------------------------------------------

ENode_Func_JSON_Length::ENode_Func_JSON_Length() {
    put_Name("json_length");
    put_ArgLimits(1, 1);
    put_Descriptions("inStr",
                     "Returns the number of elements in the outermost JSON array or object.Returns size of array if "
                     "function was successfully completed, otherwise null.\n");
}

long long ENode_Func_JSON_Length::llong_val(RecID id) {
    std::unique_ptr<String> text = Arg(1)->str_val(id, -1);
    mIsNull = Arg(1)->is_null() || !text;
    if (mIsNull) return 0;
    // An empty text has length 0 and is not NULL, whereas a text that fails to parse is NULL.
    if (text->isEmpty()) return 0;
    Json document(text->toUtf8());
    mIsNull = !document.isValid();
    return mIsNull ? 0 : document.get_ArraySize();
}

// ---- the shared frame ----------------------------------------------------------------

bool ENode_Func_JSON_Text::Put(std::string const& utf8, std::int64_t room, String& out) {
    // The cut comes after the conversion because room counts UTF-16 units, not UTF-8 bytes. A text
    // that was cut need not be valid JSON any more.
    out = String::fromUtf8(utf8);
    if (out.length() > room) out.truncate(static_cast<int>(room));
    return true;
}

std::uint32_t ENode_Func_JSON_Text::define_length(RecID id) {
    // Builds the whole value for the record just to measure it, so asking for the length costs as
    // much as asking for the text.
    std::unique_ptr<String> text = str_val(id, -1);
    return text ? SaturatedLength(static_cast<std::uint64_t>(text->length())) : 0;
}

smart_ptr<I_ENode> ENode_Func_JSON_Path::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replaced = ENode_Func_JSON_Text::Preprocess(env);
    mAllConst = true;
    std::uint32_t count = get_ChildCount();
    for (std::uint32_t i = 1; i <= count && (i <= 3 || i == mDelimiterArg); ++i)
        if (!Arg(i)->is_const()) mAllConst = false;
    // The document argument counts as well: with a constant path over a document that varies by
    // record, the flag is false and the path is split again in Steps.
    if (mAllConst) Split(0);
    return replaced;
}

bool ENode_Func_JSON_Path::Split(RecID id) {
    // Starts from the comma on each call, so a NULL delimiter in one record does not inherit the
    // delimiter of the record before.
    String delimiter(u",");
    if (get_ChildCount() >= mDelimiterArg) {
        std::unique_ptr<String> d = Arg(mDelimiterArg)->str_val(id, -1);
        if (!Arg(mDelimiterArg)->is_null() && d) delimiter = *d;
    }
    // Emptied before the path is read, so a NULL path leaves no steps from an earlier record.
    mSteps.clear();
    std::unique_ptr<String> path = Arg(mPathArg)->str_val(id, -1);
    mPathNull = Arg(mPathArg)->is_null() || !path;
    if (!mPathNull) mSteps = SplitJsonPath(*path, delimiter);
    return !mPathNull;
}

// Hands out a pointer to the node's own vector, not a copy; its contents last until the next
// Split. The result is false for a NULL path, but the Build methods here ignore it and test for
// empty steps, which covers a NULL path too.
bool ENode_Func_JSON_Path::Steps(RecID id, std::vector<String> const*& steps) {
    if (!mAllConst) Split(id);
    steps = &mSteps;
    return !mPathNull;
}

// ---- JSON_EXTRACT_PATH ---------------------------------------------------------------

ENode_Func_JSON_Extract_Path::ENode_Func_JSON_Extract_Path() : Cloneable(2, 3) {
    put_Name("json_extract_path");
    put_ArgLimits(2, 3);
    put_Descriptions("inStr, inPath, inDelimiter = ','", "Returns JSON value pointed to by inPath");
}

bool ENode_Func_JSON_Extract_Path::Build(RecID id, std::int64_t room, String& out) {
    std::unique_ptr<String> text = Arg(1)->str_val(id, -1);
    if (Arg(1)->is_null() || !text) return false;
    std::vector<String> const* steps = nullptr;
    Steps(id, steps);
    // Answers true without touching out, so an empty document or a path without steps, a NULL path
    // included, does not give NULL.
    if (text->isEmpty() || steps->empty()) return true;
    // One reading of the document serves every step: each step's item is
    // what reading that item's compact text again would give.
    std::string utf8 = text->toUtf8();
    Json current(utf8);
    if (!current.isValid()) return false;
    // Stays false only if the document itself is a scalar. Its text is then returned as written,
    // while an item reached by a step is printed again in compact form.
    bool moved = false;
    // For {"a":[10,20]} and the path "a,2", the first step takes the member a and the second the
    // array item at index 1, which gives 20.
    for (String const& step : *steps) {
        Json item;
        if (current.get_Type() == Json::kArray) {
            std::string s = step.toUtf8();
            // Array positions count from 1. A step without leading digits reads as 0 and gives
            // NULL, and a number too large for strtoll saturates and fails the upper bound. That
            // bound also keeps the cast to 32 bits exact.
            long long position = std::strtoll(s.c_str(), nullptr, 10);
            if (position < 1 || position > 0xFFFFFFFFLL) return false;
            item = current.get_ArrayItem(static_cast<std::uint32_t>(position - 1));
        } else if (current.get_Type() == Json::kObject) {
            item = current.get_ObjectItem(step);
        } else {
            break;  // a scalar: the walk ends on it
        }
        // A missing member or array item makes the whole result NULL; it does not end the walk
        // early as a scalar does.
        if (!item.isValid()) return false;
        current = std::move(item);
        moved = true;
    }
    // A scalar document with steps left is its own text.
    return Put(moved ? current.PrintUnformatted() : utf8, room, out);
}

// ---- JSON_TYPEOF and JSON_FORMAT -----------------------------------------------------

ENode_Func_JSON_Typeof::ENode_Func_JSON_Typeof() {
    put_Name("json_typeof");
    put_ArgLimits(1, 1);
    put_Descriptions("inVal",
                     "Returns the type of the outermost JSON value as a text string.Possible types are object, array, "
                     "string, number, boolean, and null.");
}

bool ENode_Func_JSON_Typeof::Build(RecID id, std::int64_t room, String& out) {
    // Indexed by the type number. Numbers 0 and 1 share the name boolean, as the two truth values
    // are separate types.
    static char const* const kNames[] = {"boolean", "boolean", "null", "number", "string", "array", "object"};
    std::unique_ptr<String> text = Arg(1)->str_val(id, -1);
    if (Arg(1)->is_null() || !text || text->isEmpty()) return false;
    int type = Json(text->toUtf8()).get_Type();
    // Keeps a number outside the table from indexing it; the result is then NULL.
    if (type < 0 || type > 6) return false;
    return Put(kNames[type], room, out);
}

ENode_Func_JSON_Format::ENode_Func_JSON_Format() {
    put_Name("json_format");
    put_ArgLimits(1, 1);
    put_Descriptions("inStr", "Formatting JSON text.");
}

bool ENode_Func_JSON_Format::Build(RecID id, std::int64_t room, String& out) {
    std::unique_ptr<String> text = Arg(1)->str_val(id, -1);
    if (Arg(1)->is_null() || !text || text->isEmpty()) return false;
    Json document(text->toUtf8());
    if (!document.isValid()) return false;
    // Uses Print, the laid-out form, where most functions here print compactly.
    return Put(document.Print(), room, out);
}

// ---- JSON_INSERT and JSON_SET --------------------------------------------------------

ENode_Func_JSON_Insert::ENode_Func_JSON_Insert() : Cloneable(2, 4) {
    put_Name("json_insert");
    put_ArgLimits(3, 4);
    put_Descriptions("inStr, inPath, inNewValue, inDelimiter = ','",
                     "Returns inStr with inNewValue inserted.If inStr section designated by path is in a JSONB array, "
                     "inNewValue will be inserted before target.If inStr section designated by path is in JSONB "
                     "object, inNewValue will be inserted only if target does not exist.");
}

// The step in which inserting differs from setting. Build has parsed both texts and found the path
// non-empty before it calls Change, which alters the document in place.
void ENode_Func_JSON_Insert::Change(RecID, Json& document, Json const& value, std::vector<String> const& steps) {
    document.InsertValue(value, steps);
}

bool ENode_Func_JSON_Insert::Build(RecID id, std::int64_t room, String& out) {
    std::unique_ptr<String> text = Arg(1)->str_val(id, -1);
    if (Arg(1)->is_null() || !text || text->isEmpty()) return false;
    Json document(text->toUtf8());
    if (!document.isValid()) return false;
    std::unique_ptr<String> value = Arg(3)->str_val(id, -1);
    if (Arg(3)->is_null() || !value) return false;
    std::vector<String> const* steps = nullptr;
    Steps(id, steps);
    // With nothing to insert or nowhere to put it, the original text is returned as it was
    // written, spacing included. After a change the document is printed anew, so its spacing is
    // lost.
    if (value->isEmpty() || steps->empty()) {
        out = std::move(*text);
        if (out.length() > room) out.truncate(static_cast<int>(room));
        return true;
    }
    // The new value must itself be JSON: a string has to carry its own double quotes, and a bare
    // word like abc gives NULL.
    Json newValue(value->toUtf8());
    if (!newValue.isValid()) return false;
    Change(id, document, newValue, *steps);
    return Put(document.PrintUnformatted(), room, out);
}

ENode_Func_JSON_Set::ENode_Func_JSON_Set() : Cloneable(5) {
    put_Name("json_set");
    put_ArgLimits(3, 5);
    put_Descriptions("inStr, inPath, inNewValue, flagCreateMissing = TRUE, delimiter = ',' ]",
                     "Set new value in JSON string by path.");
}

void ENode_Func_JSON_Set::Change(RecID id, Json& document, Json const& value, std::vector<String> const& steps) {
    // Without a fourth argument missing parts are created; otherwise any non-zero value asks for
    // it.
    bool createMissing = get_ChildCount() < 4 || Arg(4)->long_val(id) != 0;
    document.SetValue(value, steps, createMissing);
}

// ---- JSON_BUILD_OBJECT, JSON_BUILD_ARRAY, JSON_OBJECT --------------------------------

ENode_Func_JSON_Build_Object::ENode_Func_JSON_Build_Object() {
    put_Name("json_build_object");
    put_ArgLimits(0, 0xFFFF);
    put_Descriptions("[inKey1, inValue1,..., inKeyN, inValueN]",
                     "Creates a JSON object from the list of input arguments.");
}

bool ENode_Func_JSON_Build_Object::Build(RecID id, std::int64_t room, String& out) {
    std::uint32_t count = get_ChildCount();
    // Keys and values come in pairs, so an odd count gives NULL. No arguments at all is an even
    // count and gives an empty object.
    if (count % 2 != 0) return false;
    Json object = Json::CreateObject();
    // Steps over pairs: i is the key and i + 1 its value, which exists because the count is even.
    for (std::uint32_t i = 1; i < count; i += 2) {
        std::unique_ptr<String> key = Arg(i)->str_val(id, -1);
        // One NULL key makes the whole result NULL. Values have no such test here; they go to
        // JsonOfValue as they are.
        if (Arg(i)->is_null() || !key) return false;
        object.AddItemToObject(*key, JsonOfValue(*Arg(i + 1), id));
    }
    return Put(object.PrintUnformatted(), room, out);
}

ENode_Func_JSON_Build_Array::ENode_Func_JSON_Build_Array() {
    put_Name("json_build_array");
    put_ArgLimits(0, 0xFFFF);
    put_Descriptions("[inValue1,...,inValueN]", "Creates a JSON array from the list of input arguments.");
}

bool ENode_Func_JSON_Build_Array::Build(RecID id, std::int64_t room, String& out) {
    Json array = Json::CreateArray();
    // No element is tested for NULL here, so a NULL argument does not by itself make the array
    // NULL. Without arguments the result is an empty array.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) array.AddItemToArray(JsonOfValue(*Arg(i), id));
    return Put(array.PrintUnformatted(), room, out);
}

ENode_Func_JSON_Object::ENode_Func_JSON_Object() {
    put_Name("json_object");
    put_ArgLimits(1, 2);
    put_Descriptions("inArray1 [, inArray2]", "Creates a JSON object from an array.");
}

// ---- ARRAY_TO_JSON and JSON_TO_ARRAY -------------------------------------------------

ENode_Func_Array_To_JSON::ENode_Func_Array_To_JSON() {
    put_Name("array_to_json");
    put_ArgLimits(1, 2);
    put_Descriptions("inArray1 [, inFormatBool]", "Returns the array as a JSON array.");
}

bool ENode_Func_Array_To_JSON::Build(RecID id, std::int64_t room, String& out) {
    smart_ptr<ENode_Array> array = GetArray(*Arg(1), mArray, id);
    if (!array) return false;
    Json document = JsonOfArray(*array, id);
    // The laid-out form is used only if a second argument is given and is not zero; the compact
    // form is the default.
    bool formatted = get_ChildCount() >= 2 && Arg(2)->long_val(id) != 0;
    return Put(formatted ? document.Print() : document.PrintUnformatted(), room, out);
}

ENode_Func_JSON_To_Array::ENode_Func_JSON_To_Array() {
    put_Name("json_to_array");
    put_ArgLimits(1, 1);
    put_Descriptions("inJSON", "Build array from JSON.");
}

// Parses the argument into an array node. For a constant argument the node is kept in mResult and
// later calls hand out that same shared node, so a change made to it would show in all of them.
// For other arguments a new node is built on each call.
smart_ptr<I_ENode> ENode_Func_JSON_To_Array::array_val(RecID id) {
    if (mResult) {
        // Nothing is evaluated on this path, so the null flag must be cleared here.
        mIsNull = false;
        return smart_ptr<I_ENode>(mResult.get());
    }
    bool isNull = false;
    Json document = ReadJson(*Arg(1), id, isNull);
    mIsNull = isNull;
    if (isNull) return nullptr;
    smart_ptr<ENode_Array> result = ArrayOfJson(document);
    // A failed conversion is not kept, so the next call tries again.
    if (result && Arg(1)->is_const()) mResult = result;
    return smart_ptr<I_ENode>(result.get());
}

// Lets the const type getters see the array before any record is read. With a constant argument
// the first call evaluates it through array_val, which fills mResult and also sets the null flag.
// For an argument that varies by record it answers null. The pointer belongs to mResult, so
// callers must not release it.
ENode_Array* ENode_Func_JSON_To_Array::Typing() const {
    if (!mResult && get_ChildCount() >= 1 && Arg(1)->is_const())
        (void)const_cast<ENode_Func_JSON_To_Array*>(this)->array_val(0);
    return mResult.get();
}

// Answers 0 when the array cannot be known in advance; the two getters below do the same.
std::uint32_t ENode_Func_JSON_To_Array::get_ArrayType() const {
    ENode_Array* a = Typing();
    return a ? a->get_ArrayType() : 0;
}

std::uint32_t ENode_Func_JSON_To_Array::get_ArrayResultType() const {
    ENode_Array* a = Typing();
    return a ? a->get_ArrayResultType() : 0;
}

std::uint32_t ENode_Func_JSON_To_Array::get_ArrayItemsCount() const {
    ENode_Array* a = Typing();
    return a ? a->get_ArrayItemsCount() : 0;
}

namespace {
// Gives each class a plain function of one signature, so that the registrations below can all pass
// a creator of the same kind.
template <class T>
ENode_Func* Make() {
    return new T;
}
}  // namespace

ORX_REGISTER_FUNC("json_length", Make<ENode_Func_JSON_Length>);
ORX_REGISTER_FUNC("json_extract_path", Make<ENode_Func_JSON_Extract_Path>);
ORX_REGISTER_FUNC("json_typeof", Make<ENode_Func_JSON_Typeof>);
ORX_REGISTER_FUNC("json_format", Make<ENode_Func_JSON_Format>);
ORX_REGISTER_FUNC("json_insert", Make<ENode_Func_JSON_Insert>);
ORX_REGISTER_FUNC("json_set", Make<ENode_Func_JSON_Set>);
ORX_REGISTER_FUNC("json_build_object", Make<ENode_Func_JSON_Build_Object>);
ORX_REGISTER_FUNC("json_build_array", Make<ENode_Func_JSON_Build_Array>);
ORX_REGISTER_FUNC("json_object", Make<ENode_Func_JSON_Object>);

}  // namespace orx
