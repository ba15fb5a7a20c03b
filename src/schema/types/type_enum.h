// Type_Enum: an enumeration type, the one kind of user type a database
// makes. It names an ordered list of identifiers; a value is the 1-based
// position of one of them (0 for none). Beside the default locale's list
// ("en") it may hold a translated list per locale, each exactly as long as
// the default list. At most 255 identifiers make an 8-bit enumeration, at
// most 65535 a 16-bit one.
//
// Stored form: "TypeEnumMaxIdentCount" and "TypeEnumIdents", one text of
// sections ":locale:" followed by each identifier and ",": the default
// locale first, then the others ascending, e.g. ":en:red,green,:de:rot,gruen,".
//
// Readers hand out the lists themselves: a caller that keeps one sees later
// additions. Every check of a change comes before the change.
#pragma once

#include <cstdint>
#include <map>

#include "schema/types/type_imp_storable.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

// The delimiters of the stored text (the default locale's name is
// gTypeEnumDefaultLocaleName, kernel/process/process_settings.h).
inline constexpr char16_t gTypeEnumTokenDelimiter = u':';
inline constexpr char16_t gTypeEnumIdentDelimiter = u',';

class Type_Enum final : public Type_Imp_Storable, public I_Type_Enumerated, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    Type_Enum(std::int32_t id, I_DatabaseEx* database);
    ~Type_Enum() override;

    void* QueryInterface(unsigned int iid) const override;
    TYPE_CATEGORY get_Category() const override { return tcEnumeratedType; }
    // The longest identifier ever added or changed (it never falls).
    std::uint32_t get_MaxChars() const override { return mMaxIdentLength; }

    // ---- readers
    smart_ptr<StringList> get_LocaleList() const override;
    std::uint32_t get_MaxIdentCount() const override { return mMaxIdentCount; }
    std::uint16_t get_IdentCount() const override { return static_cast<std::uint16_t>(mIdents->get_Count()); }
    smart_ptr<StringList> get_IdentList() const override { return mIdents; }
    smart_ptr<StringList> get_LocaleIdentList(String const& locale) const override;
    String get_IdentAsString(std::uint16_t value) const override;
    String get_LocaleIdentAsString(String const& locale, std::uint16_t value) const override;
    std::uint16_t get_IdentAsLong(String const& ident) const override;
    std::uint16_t get_LocaleIdentAsLong(String const& locale, String const& ident) const override;

    // ---- changes
    // 255 or 65535 only (xFeatureError 0xA000), never below the count
    // (0x96512), and not while the type is in use (0x96509).
    void put_MaxIdentCount(std::uint16_t count) override;
    // Appends to the default list and every translated list.
    void AddIdent(String const& ident) override;
    void AddIdents(smart_ptr<StringPtrList> idents) override;
    void AddLocale(String const& locale, smart_ptr<StringPtrList> idents) override;
    void DropLocale(String const& locale) override;
    // Positions, and so stored values, keep their meaning.
    void ChangeIdent(String const& oldIdent, String const& newIdent) override;
    void ChangeLocaleIdent(String const& locale, String const& oldIdent, String const& newIdent) override;
    // The text is first turned into one of the identifiers.
    void put_DefaultValue(String const& value) override;

    void WriteProperties() override;
    void ReadProperties() override;

    // The stored text of every list.
    String BuildIdentsText() const;

private:
    using Locales = std::map<String, smart_ptr<StringList>>;

    // 0x96512 when `extra` more identifiers do not fit.
    void CheckRoom(std::uint32_t extra) const;
    bool IsInAnyList(String const& ident) const;
    // Item by item: empty, repeated in the array, malformed, and (when
    // asked) already in one of the lists. Each check before any change.
    void CheckNewItems(StringPtrList const& idents, bool againstLists) const;
    void Append(StringList& list, String const& ident);
    void ChangeIn(StringList& list, String const& oldIdent, String const& newIdent);
    void AfterIdentsChange();
    StringList const& ListOf(String const& locale) const;
    // Fills the lists from a stored text; a damaged text is refused.
    void ParseIdentsText(String const& text);

    smart_ptr<StringList> mIdents;
    Locales mLocales;
    std::uint32_t mMaxIdentLength = 0;
    std::uint16_t mMaxIdentCount = 255;
};

// The identifier a default-value text names: an identifier, or the decimal
// number of one; empty for an empty text. Anything else is refused with
// xValueError 0x62509.
String GetEnumValueAsString(String const& text, smart_ptr<I_Type_Enumerated> type);

}  // namespace orx
