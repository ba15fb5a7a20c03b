// String search, spans, the normalization test and list counts.
#include "functions/string_search/string_search.h"

#include <unicode/unorm.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <string_view>

#include "expressions/functions/func_factory.h"
#include "functions/icu_entry_points.h"
#include "functions/operator_makers.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/i_collator.h"

namespace orx {
namespace {

// Argument n's whole text for the record (the String form, so a value of
// unbounded length needs no buffer of its maximum); null and the node
// NULL for NULL.
std::unique_ptr<String> TextOf(ENode_Func& node, std::uint32_t n, RecID id) {
    I_ENode* arg = node.Arg(n);
    // The text is read first, then is_null() is asked about that read. A caller that gets null
    // just returns 0, because the node's NULL flag is already set here.
    std::unique_ptr<String> text = arg->str_val(id, -1);
    node.put_IsNull(arg->is_null() || !text);
    return node.is_null() ? nullptr : std::move(text);
}

}  // namespace

// ---- LOCATE -------------------------------------------------------------------------

ENode_Func_Locate::ENode_Func_Locate() { Init(); }

ENode_Func_Locate::ENode_Func_Locate(smart_ptr<I_ENode> subStr, smart_ptr<I_ENode> str)
    : Cloneable(std::move(subStr), std::move(str)) {
    Init();
}

ENode_Func_Locate::~ENode_Func_Locate() { CloseSearch(); }

void ENode_Func_Locate::Init() {
    put_Name("Locate");
    put_ArgLimits(2, 3);
    put_Descriptions("SubStr, Str, Pos = 0",
                     "Returns the position of the first occurrence of substring substr in string str. If the "
                     "parameter pos is given, then search starts from the specified position. Returns 0 if substr "
                     "is not in str.");
}

void ENode_Func_Locate::CloseSearch() {
    if (mSearch) usearch_close(mSearch);
    mSearch = nullptr;
}

void ENode_Func_Locate::InitSearch() {
    CloseSearch();
    I_Collator* collator = get_Collator();
    UCollator* imp = collator ? collator->get_Imp() : nullptr;
    // Without a collator mSearch stays null and llong_val compares units exactly.
    if (!imp) return;
    UErrorCode status = U_ZERO_ERROR;
    // ICU refuses to open a searcher on an empty text or pattern, so it gets a placeholder until
    // llong_val sets real ones. The array is static because the searcher keeps pointers to its
    // texts, not copies.
    static UChar const kDummy[] = u"dummy";
    mSearch = usearch_openFromCollator(kDummy, 5, kDummy, 5, imp, nullptr, &status);
    if (U_FAILURE(status)) CloseSearch();
}

smart_ptr<I_ENode> ENode_Func_Locate::Preprocess(Environment* env) {
    ENode_Func_Int::Preprocess(env);
    InitSearch();
    return nullptr;
}

long long ENode_Func_Locate::llong_val(RecID id) {
    mIsNull = false;
    long long pos = 0;
    if (get_ChildCount() >= 3) {
        // Pos is evaluated before the texts, so a NULL or negative Pos returns without reading
        // them. 0 and 1 both mean the first unit.
        pos = Arg(3)->llong_val(id);
        mIsNull = Arg(3)->is_null();
        if (mIsNull) return 0;
        if (pos < 0) return 0;
    }
    std::unique_ptr<String> sub = TextOf(*this, 1, id);
    if (!sub) return 0;
    std::unique_ptr<String> str = TextOf(*this, 2, id);
    if (!str) return 0;
    long long const subLength = sub->length();
    long long const strLength = str->length();
    // No match of subLength units can start later than this. With Str banana and SubStr na the
    // last start is 6 - 2 + 1 = 5, so Pos 6 gives 0.
    if (pos > strLength - subLength + 1) return 0;
    long long const start = pos > 1 ? pos - 1 : 0;
    // Answered here because ICU takes no empty pattern. With Str abc, Pos 4 gives 4, and Pos 5 has
    // already given 0 above.
    if (subLength == 0) return start + 1;
    if (mSearch) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU calls do nothing once status holds an error, so one test after both is enough. An
        // empty Str fails in usearch_setText and ends as 0.
        usearch_setText(mSearch, str->c_str() + start, static_cast<std::int32_t>(strLength - start), &status);
        usearch_setPattern(mSearch, sub->c_str(), static_cast<std::int32_t>(subLength), &status);
        std::int32_t at = U_SUCCESS(status) ? usearch_first(mSearch, &status) : USEARCH_DONE;
        // Leave no pointer into this record's texts behind.
        UErrorCode ignored = U_ZERO_ERROR;
        static UChar const kDummy[] = u"dummy";
        usearch_setText(mSearch, kDummy, 5, &ignored);
        if (U_FAILURE(status) || at == USEARCH_DONE) return 0;
        // at counts from start, so start is added back: banana, na and Pos 4 search ana from start
        // 3, find at = 1 and give 5.
        return start + at + 1;
    }
    // found points into the whole Str, so start is not added again on this path.
    UChar const* found = u_strFindFirst(str->c_str() + start, static_cast<std::int32_t>(strLength - start),
                                        sub->c_str(), static_cast<std::int32_t>(subLength));
    return found ? (found - str->c_str()) + 1 : 0;
}

// ---- STRSPN, STRCSPN ----------------------------------------------------------------

ENode_Func_StrSpn::ENode_Func_StrSpn() {
    put_Name("StrSpn");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, CharSet",
                     "Returns the length of the initial segment of the string Str that contains only characters from "
                     "the CharSet.");
}

long long ENode_Func_StrSpn::llong_val(RecID id) {
    std::unique_ptr<String> str = TextOf(*this, 1, id);
    if (!str) return 0;
    std::unique_ptr<String> set = TextOf(*this, 2, id);
    if (!set) return 0;
    // Reads both texts up to their terminating zero. For aab1 and the set ab the result is 3; an
    // empty set gives 0.
    return u_strspn(str->c_str(), set->c_str());
}

ENode_Func_StrcSpn::ENode_Func_StrcSpn() {
    put_Name("StrcSpn");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, CharSet",
                     "Returns the length of the initial segment of the string Str that contains no characters from "
                     "the CharSet.");
}

long long ENode_Func_StrcSpn::llong_val(RecID id) {
    std::unique_ptr<String> str = TextOf(*this, 1, id);
    if (!str) return 0;
    std::unique_ptr<String> set = TextOf(*this, 2, id);
    if (!set) return 0;
    // Here an empty set excludes nothing, so the run goes on to the terminating zero. For ab1 and
    // the set 123 the result is 2.
    return u_strcspn(str->c_str(), set->c_str());
}

// ---- ISNORMALIZED -------------------------------------------------------------------

ENode_Func_IsNormalized::ENode_Func_IsNormalized() {
    put_Name("IsNormalized");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns TRUE if the given string is a normalized unicode string.");
    put_Volatility(kVolatile);
}

long long ENode_Func_IsNormalized::llong_val(RecID id) {
    std::unique_ptr<String> text = TextOf(*this, 1, id);
    if (!text) return 0;
    using GetInstanceFn = UNormalizer2 const* (*)(char const*, char const*, UNormalization2Mode, UErrorCode*);
    using IsNormalized2Fn = UBool (*)(UNormalizer2 const*, UChar const*, int32_t, UErrorCode*);
    using IsNormalizedFn = UBool (*)(UChar const*, int32_t, UNormalizationMode, UErrorCode*);
    // Looked up at run time, since the ICU library present may lack them. The casts are unchecked,
    // so the function types above must match ICU's signatures.
    auto getInstance = reinterpret_cast<GetInstanceFn>(FindIcuFunction("unorm2_getInstance"));
    auto isNormalized2 = reinterpret_cast<IsNormalized2Fn>(FindIcuFunction("unorm2_isNormalized"));
    UErrorCode status = U_ZERO_ERROR;
    if (getInstance && isNormalized2) {
        // The instance belongs to ICU and must not be closed. A null one leads on to the older
        // function.
        UNormalizer2 const* nfc = getInstance(nullptr, "nfc", UNORM2_COMPOSE, &status);
        if (nfc) return isNormalized2(nfc, text->c_str(), text->length(), &status) ? 1 : 0;
    }
    if (auto older = reinterpret_cast<IsNormalizedFn>(FindIcuFunction("unorm_isNormalized"))) {
        // Cleared because a failed getInstance leaves its error here, and ICU functions return at
        // once on a status that is already an error.
        status = U_ZERO_ERROR;
        return older(text->c_str(), text->length(), UNORM_NFC, &status) ? 1 : 0;
    }
    throw xFeatureError(0xA000, "Your version of OS X contains ICU library that doesn't support IsNormalized().");
}

// ---- LIST_ITEMCOUNT -----------------------------------------------------------------

ENode_Func_GetListCount::ENode_Func_GetListCount() {
    put_Name("GetListCount");
    put_ArgLimits(1, 2);
    put_Descriptions("inList, delimiter = ','", "Returns items count in the passed list.");
    put_Volatility(kVolatile);
}

smart_ptr<I_ENode> ENode_Func_GetListCount::Preprocess(Environment* env) {
    ENode_Func_Int::Preprocess(env);
    mDelimiter = String(",");
    mAllConstant = Arg(1)->is_const() && (get_ChildCount() < 2 || Arg(2)->is_const());
    // Constants do not depend on the record, so record 0 serves and llong_val then just returns
    // mCount.
    if (mAllConstant) PrepareParams(0);
    return nullptr;
}

void ENode_Func_GetListCount::PrepareParams(RecID id) {
    if (get_ChildCount() >= 2) {
        std::unique_ptr<String> delimiter = Arg(2)->str_val(id, -1);
        if (delimiter && !Arg(2)->is_null()) mDelimiter = *delimiter;
    }
    // Zero stands for a NULL list; an empty but non-null list goes on to count as 1 item.
    mCount = 0;
    std::unique_ptr<String> list = Arg(1)->str_val(id, -1);
    if (!list || Arg(1)->is_null()) return;
    mCount = 1;
    std::u16string_view const text(list->c_str(), static_cast<std::size_t>(list->length()));
    std::u16string_view const delimiter(mDelimiter.c_str(), static_cast<std::size_t>(mDelimiter.length()));
    // An empty delimiter would be found at the same place again and the loop would not end.
    if (delimiter.empty()) return;
    // Goes on after the whole delimiter, so matches do not overlap: a,b,,c gives 4 items, and
    // a,,,b split by two commas gives 2.
    for (std::size_t at = text.find(delimiter); at != std::u16string_view::npos;
         at = text.find(delimiter, at + delimiter.size()))
        ++mCount;
}

long long ENode_Func_GetListCount::llong_val(RecID id) {
    if (!mAllConstant) PrepareParams(id);
    mIsNull = false;
    return mCount;
}

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

ORX_REGISTER_FUNC("locate", Make<ENode_Func_Locate>);
ORX_REGISTER_FUNC("strspn", Make<ENode_Func_StrSpn>);
ORX_REGISTER_FUNC("strcspn", Make<ENode_Func_StrcSpn>);
ORX_REGISTER_FUNC("isnormalized", Make<ENode_Func_IsNormalized>);
ORX_REGISTER_FUNC("list_itemcount", Make<ENode_Func_GetListCount>);
// POSITION (a IN b)
ORX_REGISTER_OPERATOR(kENode_Locate, MakeBinaryOperator<ENode_Func_Locate>);

}  // namespace orx
