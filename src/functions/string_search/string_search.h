// The integer functions that look into a text: LOCATE (and the POSITION
// operator) finds a substring under the collation of its arguments (a
// collator that ignores case or accents finds such variants), STRSPN and
// STRCSPN measure the initial run of characters inside or outside a set,
// ISNORMALIZED tests for Unicode normalization form C, LIST_ITEMCOUNT counts
// the items of a delimited list. Positions and lengths count UTF-16 units.
//
// NULL in, NULL out, except LIST_ITEMCOUNT, which is never NULL (a NULL list
// has 0 items). Threading: see expressions/i_enode.h; a LOCATE node changes
// its searcher at every read.
#pragma once

#include "expressions/cloneable.h"
#include <unicode/usearch.h>

#include "expressions/functions/enode_func_typed.h"

namespace orx {

// LOCATE(SubStr, Str [, Pos]): the position (from 1) of SubStr's first
// occurrence in Str at or after Pos, 0 when there is none. An empty SubStr
// is found at the start position.
class ENode_Func_Locate : public Cloneable<ENode_Func_Locate, ENode_Func_Int> {
public:
    ENode_Func_Locate();
    ENode_Func_Locate(smart_ptr<I_ENode> subStr, smart_ptr<I_ENode> str);
    // A copy opens its own searcher when it is prepared.
    ENode_Func_Locate(ENode_Func_Locate const& other) : Cloneable(other) {}
    ~ENode_Func_Locate() override;

    std::uint32_t get_FuncType() const override { return 3; }
    std::uint32_t get_Family() const override { return kFamilyString; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override;

private:
    void Init();
    void InitSearch();
    void CloseSearch();

    UStringSearch* mSearch = nullptr;
};

class ENode_Func_StrSpn : public Cloneable<ENode_Func_StrSpn, ENode_Func_Int> {
public:
    ENode_Func_StrSpn();
    long long llong_val(RecID id) override;
};

class ENode_Func_StrcSpn : public Cloneable<ENode_Func_StrcSpn, ENode_Func_Int> {
public:
    ENode_Func_StrcSpn();
    long long llong_val(RecID id) override;
};

// Needs ICU's normalization test: without it xFeatureError 0xA000.
class ENode_Func_IsNormalized : public Cloneable<ENode_Func_IsNormalized, ENode_Func_Int> {
public:
    ENode_Func_IsNormalized();
    long long llong_val(RecID id) override;
};

// LIST_ITEMCOUNT(inList [, delimiter = ',']): the delimiter's
// non-overlapping occurrences plus 1; a list over constants is counted once.
// An empty delimiter splits nothing (1 item); a NULL delimiter keeps ",".
class ENode_Func_GetListCount : public Cloneable<ENode_Func_GetListCount, ENode_Func_Int> {
public:
    ENode_Func_GetListCount();
    std::uint32_t get_Family() const override { return kFamilyList; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    long long llong_val(RecID id) override;

private:
    void PrepareParams(RecID id);

    String mDelimiter;
    std::uint32_t mCount = 0;
    bool mAllConstant = true;
};

}  // namespace orx
