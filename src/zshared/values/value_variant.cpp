/*
 * Stores a value whose type can differ from one cell to the next by holding another value object
 * in mHeld; an empty mHeld stands for NULL. Setters, Assign and put_Data all fill mHeld, and
 * reads, comparisons and text conversions are passed on to it. For storage, Image flattens the
 * held value to one type byte followed by its content in little-endian order, and put_Data
 * rebuilds a value of that type from such bytes. Both directions must agree on the layout for each
 * category: fixed, text or binary.
 */
#include "zshared/values/value_variant.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "zshared/errors/error_raiser.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

// Marked noreturn because put_Data goes on to use the pointers it has just tested, with no return
// of its own.
[[noreturn]] void ThrowDamaged(char const* what) {
    RaiseError(EErrorKind::kInternal, 0x9952E, String("damaged variant value: ") << what);
}

bool IsTextCategory(VALUE_CATEGORY c) { return c == vcStringType; }

}  // namespace

Value_Variant::Value_Variant(I_Localizable* localizable) : mLocalizable(localizable) {}

// The returned pointer is already shifted to the base asked for, so a caller must cast it to
// exactly that interface. The zero row ends the table.
void* Value_Variant::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {{1, InterfaceOffset<Value_Variant, I_Value>()},
                                           {IID_I_Value, InterfaceOffset<Value_Variant, I_Value>()},
                                           {IID_I_ValueVariant, InterfaceOffset<Value_Variant, I_ValueVariant>()},
                                           {IID_I_ValueBinary, InterfaceOffset<Value_Variant, I_ValueBinary>()},
                                           {0, 0}};
    return InterfaceTableQueryInterface(this, table, iid);
}

bool Value_Variant::CanHold(std::uint32_t type, VALUE_CATEGORY category) {
    // The upper bound exists because Image writes the type as a single byte; a larger type would
    // come back as a different one. Variants are barred too, so they never nest.
    if (type < kTypeBoolean || type > 0xFF || type == kTypeVariant || type == kTypeArray) return false;
    return IsFixedCategory(category) || IsTextCategory(category) || category == vcBinaryType;
}

std::uint32_t Value_Variant::get_Type() const { return kTypeVariant; }

String Value_Variant::get_TypeString(char const* inLocale) const { return TypeCode2String(kTypeVariant, inLocale); }

// ---- the held value ---------------------------------------------------------------

smart_ptr<I_Value> Value_Variant::MakeHeld(std::uint32_t type) const {
    smart_ptr<I_Value> v;
    // These strings start with a maximum length of 0, so whoever fills one must call Resize first
    // or the text is cut to nothing.
    if (type == kTypeString || type == kTypeVarChar)
        v = new Value_string(type, 0, mLocalizable, true);
    else
        v = internal::CreateValue(type, internal::kValueNullable);
    // The category is known only once the value exists, hence the check after creation. Null tells
    // the caller to raise its own error: damaged data in put_Data, an unsupported type in
    // HeldOrNew.
    if (v && !CanHold(type, v->get_Category())) return nullptr;
    return v;
}

// The type counts only while nothing is held. A variant that already holds a VarChar keeps it, so
// put_Long(5) then stores the number as text instead of switching to a Long.
I_Value& Value_Variant::HeldOrNew(std::uint32_t type) {
    if (!mHeld) mHeld = MakeHeld(type);
    if (!mHeld) RaiseError(EErrorKind::kFeature, 0xA000, String("Variant value of type ") << type);
    return *mHeld;
}

void Value_Variant::put_HeldValue(I_Value const* value) {
    if (!value) {
        mHeld = nullptr;
        return;
    }
    if (!CanHold(value->get_Type(), value->get_Category()))
        RaiseError(EErrorKind::kFeature, 0xA000, String("Variant value of type ") << value->get_Type());
    // A copy is held, so later changes to the caller's value don't show here.
    mHeld = value->Clone(true);
}

void Value_Variant::put_IsNull(bool inIsNull) {
    // Clearing the mark does nothing, since there is no type yet to create a value from; the next
    // setter supplies one.
    if (inIsNull) mHeld = nullptr;
}

void Value_Variant::Assign(I_Value const& inSource) {
    if (&inSource == this) return;
    // Another variant is unwrapped first, because CanHold refuses the variant type itself. If it
    // holds nothing, this one becomes NULL.
    if (auto* other = static_cast<I_ValueVariant const*>(inSource.QueryInterface(IID_I_ValueVariant))) {
        smart_ptr<I_Value> held = other->get_HeldValue();
        put_HeldValue(held.get());
        return;
    }
    put_HeldValue(&inSource);
}

smart_ptr<I_Value> Value_Variant::Clone(bool inCopyData) const {
    auto* copy = new Value_Variant(mLocalizable);
    smart_ptr<I_Value> result(copy);
    // Without data the copy is a NULL variant, which still takes over the remote flag and compare
    // type below.
    if (inCopyData && mHeld) copy->mHeld = mHeld->Clone(true);
    copy->mIsRemote = mIsRemote;
    copy->mCompareType = mCompareType;
    return result;
}

// ---- the byte image ----------------------------------------------------------------

std::string const& Value_Variant::Image() const {
    mImage.clear();
    if (get_IsNull()) return mImage;
    I_Value const& v = *mHeld;
    VALUE_CATEGORY category = v.get_Category();
    mImage.push_back(static_cast<char>(v.get_Type()));
    if (IsFixedCategory(category)) {
        std::uint32_t n = v.get_BinaryRepresentationByteLength();
        std::size_t at = mImage.size();
        mImage.resize(at + n);
        v.ToBinaryRepresentation(mImage.data() + at);
        // The content is reversed as a whole, the type byte staying in front; put_Data undoes this
        // with the same reversal.
        if (!kLittleEndianHost) std::reverse(mImage.begin() + static_cast<std::ptrdiff_t>(at), mImage.end());
    } else if (IsTextCategory(category)) {
        String text = v.get_String();
        std::size_t at = mImage.size();
        mImage.resize(at + 2 * text.length());
        char* out = mImage.data() + at;
        for (std::size_t i = 0; i < static_cast<std::size_t>(text.length()); ++i) {
            auto u = static_cast<std::uint16_t>(text[i]);
            out[2 * i] = static_cast<char>(u & 0xFF);
            out[2 * i + 1] = static_cast<char>(u >> 8);
        }
    } else {
        mImage.append(v.begin(), v.get_Length());
    }
    return mImage;
}

void Value_Variant::put_Data(char const* bytes, std::uint32_t length) {
    // The old value goes first and the new one is stored only after full decoding, so a damaged
    // image leaves the variant NULL.
    mHeld = nullptr;
    if (length == 0 || !bytes) return;
    auto type = static_cast<std::uint8_t>(bytes[0]);
    smart_ptr<I_Value> v = MakeHeld(type);
    if (!v) ThrowDamaged("unknown type");
    char const* content = bytes + 1;
    std::uint32_t n = length - 1;
    VALUE_CATEGORY category = v->get_Category();
    if (IsFixedCategory(category)) {
        // FromBinaryRepresentation is given no length, so the size must match exactly before it
        // reads.
        if (n != v->get_BinaryRepresentationByteLength()) ThrowDamaged("wrong length");
        // A nullable value keeps its NULL mark through a binary read.
        v->put_IsNull(false);
        if (kLittleEndianHost) {
            v->FromBinaryRepresentation(content);
        } else {
            std::string swapped(content, n);
            std::reverse(swapped.begin(), swapped.end());
            v->FromBinaryRepresentation(swapped.data());
        }
    } else if (IsTextCategory(category)) {
        if (n % 2 != 0) ThrowDamaged("odd text length");
        std::u16string units(n / 2, u'\0');
        // Units are assembled byte by byte, which works for either host order and for content at
        // an odd address.
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(content[2 * i]) |
                                             (static_cast<std::uint8_t>(content[2 * i + 1]) << 8));
        if (auto* s = static_cast<Value_string*>(v->QueryInterface(IID_Value_string))) {
            // A three-byte image has one unit, so the fresh string grows from 0 to 1 character
            // before the text is put.
            if (s->get_MaxChars() < units.size()) s->Resize(static_cast<std::uint32_t>(units.size()));
        }
        // Through a String, so that a U+0000 unit does not end the text.
        v->put_String(String(units.data(), static_cast<int>(units.size())));
    } else {
        auto* binary = static_cast<I_ValueBinary*>(v->QueryInterface(IID_I_ValueBinary));
        if (!binary) ThrowDamaged("no binary face");
        binary->put_Data(reinterpret_cast<std::uint8_t const*>(content), n);
    }
    mHeld = v;
}

// Copies at most inSize bytes and returns the number copied, so a short buffer gets a cut image
// and no hint of the full size.
std::uint32_t Value_Variant::get_Data(std::uint8_t* outBuffer, std::uint32_t inSize) const {
    std::string const& image = Image();
    if (!outBuffer) return 0;
    auto n = static_cast<std::uint32_t>(std::min<std::size_t>(inSize, image.size()));
    if (n) std::memcpy(outBuffer, image.data(), n);
    return n;
}

// Writes the whole image unchecked; the buffer must have room for the type byte as well as the
// content.
void Value_Variant::ToBinaryRepresentation(char* outBuffer) const {
    std::string const& image = Image();
    if (!image.empty()) std::memcpy(outBuffer, image.data(), image.size());
}

// ---- comparing and text ---------------------------------------------------------------

int Value_Variant::Compare(I_Value const& inOther, COMPARE_TYPE inType) const {
    bool n1 = get_IsNull(), n2 = inOther.get_IsNull();
    // NULL sorts before any value and two NULLs are equal. Past this point mHeld is set, and
    // another variant is unwrapped so that held values meet directly.
    if (n1 || n2) return n1 == n2 ? 0 : (n1 ? -1 : 1);
    if (auto* other = static_cast<I_ValueVariant const*>(inOther.QueryInterface(IID_I_ValueVariant))) {
        smart_ptr<I_Value> held = other->get_HeldValue();
        return mHeld->Compare(*held, inType);
    }
    return mHeld->Compare(inOther, inType);
}

String Value_Variant::get_String(int inMaxChars) const { return mHeld ? mHeld->get_String(inMaxChars) : String(); }

char* Value_Variant::get_String(char* outBuffer, int inMaxChars) const {
    if (mHeld) return mHeld->get_String(outBuffer, inMaxChars);
    // NULL reads as empty text, but the null return lets the caller tell it from a held empty
    // string.
    if (outBuffer && inMaxChars != 0) *outBuffer = 0;
    return nullptr;
}

char16_t* Value_Variant::get_String(char16_t* outBuffer, int inMaxChars) const {
    if (mHeld) return mHeld->get_String(outBuffer, inMaxChars);
    if (outBuffer && inMaxChars != 0) *outBuffer = 0;
    return nullptr;
}

void Value_Variant::put_String(String const& inText) {
    I_Value& v = HeldOrNew(kTypeVarChar);
    // The maximum length only grows here, never shrinks, so a long text is not cut to the size of
    // an earlier one. Held values of other classes get the text as it is.
    if (auto* s = static_cast<Value_string*>(v.QueryInterface(IID_Value_string)); s && s->get_MaxChars() < static_cast<std::uint32_t>(inText.length()))
        s->Resize(static_cast<std::uint32_t>(inText.length()));
    v.put_String(inText);
}

void Value_Variant::put_String(char16_t const* inBegin, char16_t const* inEnd) {
    // A null pointer is passed on as empty text and doesn't make the variant NULL. Without an end,
    // the text runs to its terminating zero.
    if (!inBegin) {
        put_String(String());
        return;
    }
    if (!inEnd) inEnd = inBegin + std::char_traits<char16_t>::length(inBegin);
    put_String(String(inBegin, inEnd));
}

void Value_Variant::put_String(char const* inBegin, char const* inEnd) {
    if (!inBegin) {
        put_String(String());
        return;
    }
    if (!inEnd) inEnd = inBegin + std::strlen(inBegin);
    put_String(String::fromUtf8(std::string_view(inBegin, static_cast<std::size_t>(inEnd - inBegin))));
}

// Each setter names the type to create when the variant is empty; otherwise the held value
// converts the argument to its own type.
void Value_Variant::put_Boolean(bool v) { HeldOrNew(kTypeBoolean).put_Boolean(v); }
void Value_Variant::put_Byte(unsigned char v) { HeldOrNew(kTypeByte).put_Byte(v); }
void Value_Variant::put_Short(short v) { HeldOrNew(kTypeShort).put_Short(v); }
void Value_Variant::put_UShort(unsigned short v) { HeldOrNew(kTypeUShort).put_UShort(v); }
void Value_Variant::put_Medium(int v) { HeldOrNew(kTypeMedium).put_Medium(v); }
void Value_Variant::put_Long(int v) { HeldOrNew(kTypeLong).put_Long(v); }
void Value_Variant::put_ULong(unsigned int v) { HeldOrNew(kTypeULong).put_ULong(v); }
void Value_Variant::put_LLong(long long v) { HeldOrNew(kTypeLLong).put_LLong(v); }
void Value_Variant::put_ULLong(unsigned long long v) { HeldOrNew(kTypeULLong).put_ULLong(v); }
void Value_Variant::put_Float(float v) { HeldOrNew(kTypeFloat).put_Float(v); }
void Value_Variant::put_Double(double v) { HeldOrNew(kTypeDouble).put_Double(v); }

}  // namespace orx
