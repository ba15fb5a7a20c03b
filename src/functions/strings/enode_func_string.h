// ENode_Func_String: the base of every built-in function whose value is a
// text. It answers the result type STRING and the family "String
// functions", captures the locale of the one argument that rests on a
// localizable field, reads its own text as a number, and takes the first
// argument's maximum length as its own unless a function says otherwise.
//
// The text getters' contract, which every string function keeps:
// - str_val(id, buffer, capacity) writes at most capacity - 1 UTF-16 units
//   and a terminating zero and answers the position of that zero; a
//   capacity below 1 leaves the buffer untouched. NULL writes an empty text
//   and sets the null flag. Whatever an argument answers, nothing is ever
//   written past the capacity.
// - str_val(id, limit) answers a new String, cut to limit units unless the
//   limit is -1; null for NULL. A whole result longer than kMaxTextLength
//   is refused with 0x53504 (functions/strings/text_limits.h).
// - Each getter decides the null flag afresh: is_null reads it afterwards.
//
// Characters are UTF-16 code units, lengths count code units and positions
// count from 1. Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/functions/enode_func.h"
#include "functions/strings/text_limits.h"

namespace orx {

class I_Locale;

class ENode_Func_String : public ENode_Func {
public:
    ENode_Func_String();
    explicit ENode_Func_String(smart_ptr<I_ENode> a1);
    ENode_Func_String(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2);
    ENode_Func_String(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3);
    explicit ENode_Func_String(smart_ptr<ArgumentList> args);
    // A copy has no locale until it is prepared.
    ENode_Func_String(ENode_Func_String const& other);

    std::uint32_t SetFuncResultType() override { return mResultType = kString; }
    std::uint32_t get_Family() const override { return kFamilyString; }

    // The text read as a number (through a buffer of 30 or 50 units, so a
    // long text is cut first): "true" in any case reads as 1, else the
    // number the text starts with.
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    // The String form copied into the buffer; functions override it with a
    // direct form.
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override = 0;
    // The first argument's maximum length (0 without arguments).
    std::uint32_t define_length(RecID id) override;

    // The base preparation, then the capture of the locale.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

    // The locale of the one argument on a localizable field; null when none
    // or several arguments rest on such fields.
    I_Locale* get_Locale() const { return mLocale; }

protected:
    // The captured locale, else the calling thread's system locale (null only
    // when no locale factory is installed).
    I_Locale* LocaleInUse() const;
    // The buffer form without room (length < 1): settles the null flag
    // through the String form and leaves the buffer untouched.
    char16_t* NoRoom(RecID id, char16_t* buffer);

    I_Locale* mLocale = nullptr;

private:
    void CaptureLocale();
};

// A string function that makes its whole value (cut to a room) in one
// step, so both getters give the same text: the buffer form the first
// capacity - 1 units, the String form the first `limit` units.
class ENode_Func_StringBuilt : public ENode_Func_String {
public:
    using ENode_Func_String::ENode_Func_String;

    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;

protected:
    // The first `room` units of the value into out (empty on entry); false
    // for NULL. A room of kUnbounded asks for the whole value, which is
    // refused with 0x53504 past kMaxTextLength.
    virtual bool Build(RecID id, std::int64_t room, String& out) = 0;
    // The length of the whole value for the record, made to be measured
    // (0 for NULL): the maximum length of functions that know no better.
    std::uint32_t WholeLength(RecID id);
};

// Appends piece to result; true while the limit is -1 or the result is not
// longer than the limit. Callers that build a list stop when it answers
// false; the piece stays appended.
bool ConcatResult(String& result, String const& piece, int limit);

// The locale name of the current client: the host server's name for the
// calling thread's client, else the process-wide language.
String GetCurrentLocale();

}  // namespace orx
