// The string function base.
#include "functions/strings/enode_func_string.h"

#include "fields/i_field_ex.h"
#include "kernel/process/client_context.h"
#include "kernel/process/global_properties.h"
#include "kernel/process/i_host_client.h"
#include "values/numeric_text.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/number_text.h"

namespace orx {

ENode_Func_String::ENode_Func_String() { mResultType = kString; }

ENode_Func_String::ENode_Func_String(smart_ptr<I_ENode> a1) : ENode_Func(std::move(a1)) { mResultType = kString; }

ENode_Func_String::ENode_Func_String(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2)
    : ENode_Func(std::move(a1), std::move(a2)) {
    mResultType = kString;
}

ENode_Func_String::ENode_Func_String(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3)
    : ENode_Func(std::move(a1), std::move(a2), std::move(a3)) {
    mResultType = kString;
}

ENode_Func_String::ENode_Func_String(smart_ptr<ArgumentList> args) : ENode_Func(std::move(args)) {
    mResultType = kString;
}

// The locale is not taken over from the other node: it belongs to that node's own arguments, and
// mLocale keeps its null initial value until Preprocess runs.
ENode_Func_String::ENode_Func_String(ENode_Func_String const& other) : ENode_Func(other) { mResultType = kString; }

// The three number getters work alike: they read the text through the buffer form, which settles
// mIsNull, and then parse what fitted. The flag has to be tested after that call, and NULL answers
// zero with the flag left set for is_null.
int ENode_Func_String::long_val(RecID id) {
    char16_t text[30];
    str_val(id, text, 30);
    if (mIsNull) return 0;
    return numeric_text::StartsWithTrue(text) ? 1 : static_cast<int>(u_utol(text));
}

long long ENode_Func_String::llong_val(RecID id) {
    char16_t text[50];
    str_val(id, text, 50);
    if (mIsNull) return 0;
    return numeric_text::StartsWithTrue(text) ? 1 : u_utoll(text);
}

double ENode_Func_String::double_val(RecID id) {
    char16_t text[50];
    str_val(id, text, 50);
    if (mIsNull) return 0.0;
    return numeric_text::StartsWithTrue(text) ? 1.0 : u_utof(text);
}

char16_t* ENode_Func_String::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    // The limit leaves one unit for the terminating zero. As length is at least 1 here, the limit
    // is never -1, which would ask for the whole text.
    std::unique_ptr<String> text = str_val(id, length - 1);
    if (!text || mIsNull) {
        // A missing String counts as NULL even when the String form left the flag clear, so the
        // answer and is_null agree.
        mIsNull = true;
        return CopyTextToBuffer(nullptr, 0, buffer, length);
    }
    return CopyTextToBuffer(text->c_str(), static_cast<std::uint32_t>(text->length()), buffer, length);
}

char16_t* ENode_Func_String::NoRoom(RecID id, char16_t* buffer) {
    // The value is still read, so the null flag is right.
    str_val(id, 0);
    return buffer;
}

std::uint32_t ENode_Func_String::define_length(RecID id) {
    return get_ChildCount() > 0 ? Arg(1)->max_length(id) : 0;
}

smart_ptr<I_ENode> ENode_Func_String::Preprocess(Environment* env) {
    ENode_Func::Preprocess(env);
    CaptureLocale();
    return nullptr;
}

// Counts the arguments that rest on a localizable field and keeps the locale only when there is
// exactly one. Two such fields cancel each other even if their locales are equal, and LocaleInUse
// then falls back to the system locale.
void ENode_Func_String::CaptureLocale() {
    mLocale = nullptr;
    // Kept apart from mLocale because a localizable field may answer a null locale and still has
    // to count as the first one.
    bool captured = false;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        I_FieldEx* field = Arg(i)->GetSingleField();
        if (field == nullptr) continue;
        auto* localizable = static_cast<I_Localizable*>(field->QueryInterface(IID_I_Localizable));
        if (localizable == nullptr) continue;
        if (captured) {
            // Two localizable arguments: neither decides.
            mLocale = nullptr;
            return;
        }
        mLocale = localizable->get_Locale();
        captured = true;
    }
}

I_Locale* ENode_Func_String::LocaleInUse() const {
    if (mLocale) return mLocale;
    smart_ptr<I_Localizable> sys = GetLocalizableSys();
    // The system object is the thread's and outlives this call.
    return sys ? sys->get_Locale() : nullptr;
}

char16_t* ENode_Func_StringBuilt::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return NoRoom(id, buffer);
    String text;
    mIsNull = !Build(id, length - 1, text);
    if (mIsNull) return CopyTextToBuffer(nullptr, 0, buffer, length);
    return CopyTextToBuffer(text.c_str(), static_cast<std::uint32_t>(text.length()), buffer, length);
}

std::unique_ptr<String> ENode_Func_StringBuilt::str_val(RecID id, int limit) {
    auto text = std::make_unique<String>();
    // Any negative limit asks for the whole value, while 0 is a real room of nothing that still
    // settles the null flag.
    mIsNull = !Build(id, limit < 0 ? kUnbounded : limit, *text);
    if (mIsNull) return nullptr;
    // Catches a Build that gives more than its room, so the limit holds whatever the function
    // does.
    if (limit >= 0 && text->length() > limit) text->truncate(limit);
    CheckTextLength(static_cast<std::uint64_t>(text->length()), get_NodeName());
    return text;
}

// Makes the full text just to count it, so a call costs as much as an unlimited read. It does not
// set mIsNull itself, and a NULL and an empty text both answer 0.
std::uint32_t ENode_Func_StringBuilt::WholeLength(RecID id) {
    String whole;
    if (!Build(id, kUnbounded, whole)) return 0;
    return static_cast<std::uint32_t>(whole.length());
}

// With limit 5, "ab" and the piece "cdef" make 6 units and answer false; a result of exactly 5
// still answers true. The caller has to cut the excess.
bool ConcatResult(String& result, String const& piece, int limit) {
    result << piece;
    return limit == -1 || result.length() <= limit;
}

// The client's own language goes before the process-wide one. With neither a handler nor
// properties the name is empty.
String GetCurrentLocale() {
    if (I_ClientHandler* handler = GetCurrentClientHandler()) return handler->get_Language();
    smart_ptr<GlobalProperties> properties = GetGlobalProperties();
    return properties ? properties->get_Language() : String();
}

}  // namespace orx
