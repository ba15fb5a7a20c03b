// Json: a JSON document (a value with its members and items), read from and
// printed as UTF-8 text by the nlohmann JSON library. Documents are built
// from values, never by printing and re-reading text, so no text a caller
// puts into a member can change the document's structure.
//
// A copy of a document, and an item or member taken from one, share that
// document: a change made through one is seen through the others, and
// looking into a document never copies it.
//
// Reading is safe on any input: text that is not JSON (or that nests
// deeper than kMaxDepth) gives an invalid document; no call raises an
// error or recurses without bound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orx {

class String;

class Json {
public:
    // get_Type: 0 false, 1 true, 2 null, 3 number, 4 string, 5 array,
    // 6 object; -1 for an invalid document.
    enum Type : int {
        kInvalid = -1,
        kFalse = 0,
        kTrue = 1,
        kNull = 2,
        kNumber = 3,
        kString = 4,
        kArray = 5,
        kObject = 6,
    };
    static constexpr std::uint32_t kMaxDepth = 512;

    // An invalid document.
    Json();
    // The document of a UTF-8 text; invalid when it is no JSON text.
    explicit Json(std::string_view utf8);
    Json(Json const& other);
    Json(Json&& other) noexcept;
    Json& operator=(Json const& other);
    Json& operator=(Json&& other) noexcept;
    ~Json();

    static Json Null();
    static Json Boolean(bool value);
    static Json Number(long long value);
    // A number that is not finite is null.
    static Json Number(double value);
    static Json Text(String const& value);
    static Json CreateObject();
    static Json CreateArray();

    bool isValid() const;
    int get_Type() const;
    // Items of an array or members of an object; 0 for anything else.
    std::uint32_t get_ArraySize() const;
    // The item at a 0-based position, or the member of that name; an
    // invalid document when there is none.
    Json get_ArrayItem(std::uint32_t position) const;
    Json get_ObjectItem(String const& name) const;

    // A number as a whole 64-bit number (false for a fraction or one out of
    // range), as a double; the text of a string (empty for other types).
    bool get_Integer(long long& out) const;
    double get_Double() const;
    String get_String() const;

    // Adds to an object (a member of that name is replaced) or an array;
    // nothing for any other document.
    void AddItemToObject(String const& name, Json const& item);
    void AddItemToArray(Json const& item);

    // Changes at a path of steps: a step is a member name in an object and
    // a position from 1 in an array; every step but the last must exist.
    // InsertValue puts the value before the addressed item of an array (a
    // position past the end appends) and into an object only when the
    // member is missing. SetValue replaces the addressed item or member; a
    // missing one is added (a position past the end appends) only when
    // createMissing. A path that leads nowhere leaves the document as it is.
    void InsertValue(Json const& value, std::vector<String> const& path);
    void SetValue(Json const& value, std::vector<String> const& path, bool createMissing);

    // The compact and the indented text; empty for an invalid document.
    std::string PrintUnformatted() const;
    std::string Print() const;

    // The library's document behind the face (opaque here).
    struct Doc;

private:
    explicit Json(std::unique_ptr<Doc> doc);
    std::unique_ptr<Doc> mDoc;
};

// Whether a UTF-8 text nests arrays and objects no deeper than the limit
// (brackets inside strings do not count).
bool JsonDepthWithin(std::string_view utf8, std::uint32_t limit);

}  // namespace orx
