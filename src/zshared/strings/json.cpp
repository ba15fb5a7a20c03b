// Json over nlohmann::json.
#include "zshared/strings/json.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "zshared/strings/string.h"

namespace orx {

// Copies and items share the document they came from: a document is
// read in place, never copied to look into it.
struct Json::Doc {
    // Each handle holds a share of the whole tree, so an item taken from a document keeps that
    // tree alive after the handle it came from is gone.
    std::shared_ptr<nlohmann::ordered_json> root;
    // Points into the tree owned by root: at its top for a new document, at a nested value for an
    // item or member.
    nlohmann::ordered_json* at = nullptr;
    nlohmann::ordered_json& value() const { return *at; }
};

namespace {

// Members keep the order of the text that made them.
using nj = nlohmann::ordered_json;

// A step read as a position from 1; 0 when it is none.
std::size_t PositionOf(String const& step) {
    std::string t = step.toUtf8();
    // Nine digits at most keep n below 10^9, so the sum cannot overflow. "007" reads as 7, while
    // "0" gives 0 and so counts as no position.
    if (t.empty() || t.size() > 9) return 0;
    std::size_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

// The container the path's last step lies in, or null.
nj* Parent(nj& root, std::vector<String> const& path) {
    // The walk starts at the value the handle points to, which may itself be a nested item. For
    // the path "a", "2", "b" it goes to member "a", then to index 1 of that array, and returns it;
    // "b" is left to the caller. A path of one step returns the starting value unchanged.
    nj* at = &root;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (at->is_object()) {
            auto it = at->find(path[i].toUtf8());
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array()) {
            std::size_t p = PositionOf(path[i]);
            if (p < 1 || p > at->size()) return nullptr;
            at = &(*at)[p - 1];
        } else {
            return nullptr;
        }
    }
    return at;
}

std::string Dump(nj const& value, int indent) {
    return value.dump(indent, ' ', false, nj::error_handler_t::replace);
}

std::unique_ptr<Json::Doc> NewDoc(nj value) {
    auto root = std::make_shared<nj>(std::move(value));
    // The address is taken before root is moved from. Moving the shared_ptr leaves the tree where
    // it is, so the pointer stays good.
    nj* at = root.get();
    return std::make_unique<Json::Doc>(Json::Doc{std::move(root), at});
}

}  // namespace

// A single pass with a counter, without recursion. It does not check that brackets match; that is
// left to the parser. With limit 1, "[[1]]" fails at the second bracket. Bytes of multi-byte UTF-8
// characters are all 0x80 or above, so none is mistaken for a quote or bracket.
bool JsonDepthWithin(std::string_view utf8, std::uint32_t limit) {
    std::uint32_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : utf8) {
        if (inString) {
            // The character after a backslash is consumed whatever it is: \" does not end the
            // string, but in \\" the second backslash is used up and the quote does end it.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

Json::Json() = default;

Json::Json(std::unique_ptr<Doc> doc) : mDoc(std::move(doc)) {}

Json::Json(std::string_view utf8) {
    // The depth is tested before a tree is built, because printing recurses once per level.
    if (!JsonDepthWithin(utf8, kMaxDepth)) return;
    // The last argument turns exceptions off; a syntax error then yields a discarded value, and
    // mDoc stays null.
    nj parsed = nj::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (parsed.is_discarded()) return;
    mDoc = NewDoc(std::move(parsed));
}

// Copies the shared pointer and the position, not the JSON values.
Json::Json(Json const& other) : mDoc(other.mDoc ? std::make_unique<Doc>(*other.mDoc) : nullptr) {}
Json::Json(Json&& other) noexcept = default;
// Assignment makes this handle refer to the other's document. It writes nothing into the document
// it referred to before; SetValue is the way to change a value in place.
Json& Json::operator=(Json const& other) {
    if (this != &other) mDoc = other.mDoc ? std::make_unique<Doc>(*other.mDoc) : nullptr;
    return *this;
}
Json& Json::operator=(Json&& other) noexcept = default;
Json::~Json() = default;

// A valid document that holds null, unlike Json(), which has no document at all.
Json Json::Null() { return Json(NewDoc(nj(nullptr))); }
Json Json::Boolean(bool value) { return Json(NewDoc(nj(value))); }
Json Json::Number(long long value) { return Json(NewDoc(nj(value))); }
Json Json::Number(double value) {
    // JSON has no text for infinity or NaN.
    if (!std::isfinite(value)) return Null();
    return Json(NewDoc(nj(value)));
}
Json Json::Text(String const& value) { return Json(NewDoc(nj(value.toUtf8()))); }
Json Json::CreateObject() { return Json(NewDoc(nj::object())); }
Json Json::CreateArray() { return Json(NewDoc(nj::array())); }

bool Json::isValid() const { return mDoc != nullptr; }

int Json::get_Type() const {
    if (!mDoc) return kInvalid;
    nj const& v = mDoc->value();
    if (v.is_boolean()) return v.get<bool>() ? kTrue : kFalse;
    if (v.is_null()) return kNull;
    if (v.is_number()) return kNumber;
    if (v.is_string()) return kString;
    if (v.is_array()) return kArray;
    if (v.is_object()) return kObject;
    return kInvalid;
}

std::uint32_t Json::get_ArraySize() const {
    // The type test is needed because the library's size() gives 1 for a string, number or
    // boolean.
    if (!mDoc || !(mDoc->value().is_array() || mDoc->value().is_object())) return 0;
    return static_cast<std::uint32_t>(mDoc->value().size());
}

Json Json::get_ArrayItem(std::uint32_t position) const {
    if (!mDoc || !mDoc->value().is_array() || position >= mDoc->value().size()) return Json();
    // The new handle shares root and points straight at the item, so changes through it show in
    // the array.
    return Json(std::make_unique<Doc>(Doc{mDoc->root, &mDoc->value()[position]}));
}

Json Json::get_ObjectItem(String const& name) const {
    if (!mDoc || !mDoc->value().is_object()) return Json();
    // find is used since operator[] on a non-const object would add a null member for a missing
    // name.
    auto it = mDoc->value().find(name.toUtf8());
    if (it == mDoc->value().end()) return Json();
    return Json(std::make_unique<Doc>(Doc{mDoc->root, &*it}));
}

bool Json::get_Integer(long long& out) const {
    if (!mDoc) return false;
    nj const& v = mDoc->value();
    // The library keeps non-negative numbers from parsed text as unsigned, and is_number_integer
    // is true for those too, so they must be handled first. 9223372036854775808 is refused here
    // instead of turning negative. On every false return out is left untouched.
    if (v.is_number_unsigned()) {
        unsigned long long u = v.get<unsigned long long>();
        if (u > 0x7FFFFFFFFFFFFFFFull) return false;
        out = static_cast<long long>(u);
        return true;
    }
    if (!v.is_number_integer()) return false;
    out = v.get<long long>();
    return true;
}

double Json::get_Double() const { return mDoc && mDoc->value().is_number() ? mDoc->value().get<double>() : 0.0; }

String Json::get_String() const {
    return mDoc && mDoc->value().is_string() ? String::fromUtf8(mDoc->value().get_ref<std::string const&>()) : String();
}

void Json::AddItemToObject(String const& name, Json const& item) {
    if (!mDoc || !mDoc->value().is_object()) return;
    // The copy is made before the object changes, since the item may lie in this same document and
    // adding a member can move its neighbours. Later changes to the item do not reach the object.
    // An invalid item is added as null.
    nj copy = item.mDoc ? item.mDoc->value() : nj(nullptr);
    mDoc->value()[name.toUtf8()] = std::move(copy);
}

void Json::AddItemToArray(Json const& item) {
    if (!mDoc || !mDoc->value().is_array()) return;
    // Copied first for the same reason as in AddItemToObject; an invalid item is appended as null.
    nj copy = item.mDoc ? item.mDoc->value() : nj(nullptr);
    mDoc->value().push_back(std::move(copy));
}

void Json::InsertValue(Json const& value, std::vector<String> const& path) {
    // Unlike the AddItem methods, an invalid value changes nothing here instead of counting as
    // null.
    if (!mDoc || !value.mDoc || path.empty()) return;
    nj const copy = value.mDoc->value();  // the value may lie inside this document
    nj* parent = Parent(mDoc->value(), path);
    if (!parent) return;
    String const& last = path.back();
    if (parent->is_object()) {
        std::string name = last.toUtf8();
        if (parent->find(name) == parent->end()) (*parent)[name] = copy;
    } else if (parent->is_array()) {
        std::size_t p = PositionOf(last);
        if (p < 1) return;
        // In an array of three, position 2 inserts before index 1, and position 9 appends as the
        // fourth item; the gap is not filled.
        if (p > parent->size()) parent->push_back(copy);
        else parent->insert(parent->begin() + static_cast<std::ptrdiff_t>(p - 1), copy);
    }
}

void Json::SetValue(Json const& value, std::vector<String> const& path, bool createMissing) {
    if (!mDoc || !value.mDoc || path.empty()) return;
    nj const copy = value.mDoc->value();  // the value may lie inside this document
    nj* parent = Parent(mDoc->value(), path);
    if (!parent) return;
    String const& last = path.back();
    if (parent->is_object()) {
        std::string name = last.toUtf8();
        auto it = parent->find(name);
        // Overwriting in place keeps the member's position in the object's order.
        if (it != parent->end()) *it = copy;
        else if (createMissing) (*parent)[name] = copy;
    } else if (parent->is_array()) {
        std::size_t p = PositionOf(last);
        if (p < 1) return;
        // In an array of two, position 2 replaces index 1. Position 7 with createMissing appends a
        // third item, without padding up to 7.
        if (p <= parent->size()) (*parent)[p - 1] = copy;
        else if (createMissing) parent->push_back(copy);
    }
}

// An indent of -1 selects the library's compact form on one line.
std::string Json::PrintUnformatted() const { return mDoc ? Dump(mDoc->value(), -1) : std::string(); }
std::string Json::Print() const { return mDoc ? Dump(mDoc->value(), 4) : std::string(); }

}  // namespace orx
