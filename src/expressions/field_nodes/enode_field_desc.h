// ENode_Field_Desc: the unresolved reference to a column as the SQL text
// names it: a bare name, a name qualified by a table or alias, OLD or NEW
// in a trigger body, a chain of names joined by "->" that follows ObjectPtr
// fields and links (a->b->c, a->b->* and a->b->**), an element of an array
// field (f[i]) or a select-list column by its position.
//
// A reference evaluates nothing. Preprocess resolves it against the
// environment and answers the node that replaces it: a field node for a
// plain column (which keeps this reference as its description, so a later
// preparation resolves afresh), a pointed field for a chain, a link node
// for a link's name, or the node of a parameter or variable. A name that
// resolves to nothing is refused (the table of errors is in the .cpp).
// PreprocessLite is the short resolution against one known table (the
// column lists of data-changing statements).
//
// Ownership: the chain strings are shared with the builder that gave them;
// a copy owns copies of them. Threading: see i_enode.h.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_pointed_field.h"
#include "values/array_forms.h"

namespace orx {

class I_Link;

class ENode_Field_Desc : public ENode_Field {
public:
    using NameChain = ArrayOfPtrs<String*>;

    explicit ENode_Field_Desc(std::uint32_t position);
    explicit ENode_Field_Desc(String const& name);
    ENode_Field_Desc(String const& table, String const& name);
    ENode_Field_Desc(String const& name, smart_ptr<NameChain> chain, int asteriskKind);
    ENode_Field_Desc(String const& table, String const& name, smart_ptr<NameChain> chain, int asteriskKind);
    ENode_Field_Desc(String const& name, ETriggerReferencing referencing);
    ENode_Field_Desc(String const& name, smart_ptr<I_ENode> index);
    ENode_Field_Desc(ENode_Field_Desc const& other);
    ~ENode_Field_Desc() override;

    // ---- I_Node
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Field_Desc(*this)); }
    void Dump(I_OStream& stream) override;

    // ---- I_ENode
    std::uint32_t get_PointedAsterisks() const override { return static_cast<std::uint32_t>(mAsteriskKind); }
    // Never empty: a name that resolves to nothing throws.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // An unresolved reference is bound to no record.
    smart_ptr<I_TableEx> get_BaseTable() const override;

    // ---- ENode_Field
    smart_ptr<ENode_Field> PreprocessLite(Environment* env, I_TableEx* table) override;

    // ---- the reference
    bool get_IsPointedFldName() const { return mChain && mChain->get_Count() > 0; }
    void put_TableName(String const& name);
    String const& get_TableName() const { return mTableName; }
    String const& get_FieldName() const { return mFieldName; }
    std::uint32_t get_ColumnPosition() const { return mColumnPosition; }
    bool get_OldOnDelete() const { return mOldOnDelete; }
    smart_ptr<I_ENode> const& get_IndexExpression() const { return mIndex; }
    smart_ptr<NameChain> const& get_Chain() const { return mChain; }

    // For a chain ending with "*" or "**": the steps that lead to the table
    // whose fields the asterisk stands for.
    smart_ptr<PointedSteps> PreprocessPointedAsterisk(Environment* env);
    // A pointed field for the field, reached through the steps.
    smart_ptr<I_ENode> PreprocessPointedFld(smart_ptr<PointedSteps> steps, I_FieldEx* field);

private:
    // A field of the table at a position of the table list.
    struct Placed {
        I_FieldEx* field;
        std::uint32_t tableIndex;
    };
    struct Candidates {
        I_FieldEx* mField = nullptr;
        smart_ptr<I_Link> mLink;
        std::uint32_t mTableIndex = 0;
        smart_ptr<I_ENode> mParameter;
        // A column a full join shares: after mField, the fields read when
        // the earlier ones have no row.
        std::vector<Placed> mEither;
    };

    Candidates Collect(Environment* env);
    // CURRENT_DATE and CURRENT_TIME written without parentheses, where no
    // field, link, parameter or variable has the name: the prepared call
    // of the function of that name (a column so named keeps its name).
    smart_ptr<I_ENode> ClockValue(Environment* env) const;
    bool Correlated(Environment* env, Candidates& c) const;
    // The field of an unqualified name among the tables in scope; a name
    // of several is refused unless a USING or NATURAL join made them one
    // column (`either` then receives the full join's other sides).
    I_FieldEx* SearchField(Environment* env, std::uint32_t& tableIndex, std::vector<Placed>* either = nullptr);
    I_FieldEx* SearchTriggerField(Environment* env);
    smart_ptr<I_Link> SearchLink(Environment* env) const;
    smart_ptr<I_ENode> FromField(Environment* env, I_FieldEx* field, std::uint32_t tableIndex);
    smart_ptr<I_ENode> FromLink(smart_ptr<I_Link> link, std::uint32_t tableIndex);
    // The steps of the chain from the first name's link.
    smart_ptr<PointedSteps> BuildChain(smart_ptr<I_Link> first);
    smart_ptr<I_ENode> TargetOfChain(smart_ptr<PointedSteps> steps, std::uint32_t tableIndex);
    smart_ptr<PointedSteps> StepsOf(Candidates const& c);

    String mTableName;
    String mFieldName;
    smart_ptr<NameChain> mChain;
    std::uint32_t mColumnPosition = 0;
    bool mOldOnDelete = false;
    int mAsteriskKind = 0;
    smart_ptr<I_ENode> mIndex;
    bool mIndexPrepared = false;
};

// The link a field stands for in a chain: an ObjectPtr field is its own
// link; any other field is the pointer field of a link on values of its
// table. None is refused with xLinkError 0x81502 "->".
smart_ptr<I_Link> FindLinkOfField(I_FieldEx* field);

using FieldDescList = ArrayOfSmartPtrs<smart_ptr<ENode_Field>>;
using FieldPlainList = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;

// Resolves every item (with Preprocess, or PreprocessLite against the table
// when one is given), puts each item's field node in its place and answers
// the fields in item order. A field named twice is refused (0x57502); an
// item that resolves to no field node (a variable, a link, a pointed
// field) is refused with xFeatureError 0xA000, as such a list holds fields.
smart_ptr<FieldPlainList> Preprocess_ArrayOfFieldDesc(Environment* env, smart_ptr<FieldDescList> items,
                                                      I_TableEx* table = nullptr);

}  // namespace orx
