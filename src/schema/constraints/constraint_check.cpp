/*
 * Builds check constraints from a text or a ready expression tree, tests records against them and
 * writes their text to the schema. The factory obtains the tree, collects the table's fields it
 * reads and picks the one-field or many-field class by their number. Both classes share one
 * template, whose tests all end in a single evaluation of the tree, for a stored record or, with
 * id 0, for the record buffer. A refusal leaves as an exception, so callers get no result to look
 * at.
 */
#include "schema/constraints/constraint_check.h"

#include "database/i_schema.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/compile_expression.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/set_dependency.h"
#include "tables/i_table_ex.h"
#include "zshared/system/i_property_container.h"
#include "database/i_schema_storable.h"

namespace orx {

// ---- the condition ------------------------------------------------------------------------------

bool Constraint_Check_Imp::Holds(RecID id) const {
    // With no tree, as after OnLeaveTable has cleared it, nothing is left to judge by and the
    // record passes.
    if (!mExpression) return true;
    // Only a false condition refuses the record: an unknown one (NULL) lets
    // it pass, as SQL's CHECK does.
    bool const isTrue = mExpression->long_val(id) != 0;
    // is_null takes no record id, so it speaks of the value long_val has just read; keep the two
    // calls in this order.
    return isTrue || mExpression->is_null();
}

void Constraint_Check_Imp::WriteText(I_Schema& schema, std::uint32_t objectID) const {
    // The length picks the property form: 503 goes through SetProperty, 504 already through
    // SetPropertyText.
    if (mText.length() < 504)
        schema.SetProperty(objectID, kProp_ConstrExpression, mText, true);
    else
        schema.SetPropertyText(objectID, kProp_ConstrExpression, mText, true);
}

// ---- both classes ---------------------------------------------------------------------------------

template <class Base>
void* Constraint_Check_T<Base>::QueryInterface(unsigned int iid) const {
    // Base knows nothing of the consumer face, so it is answered here; the cast to I_Consumer must
    // come before the conversion to void*, since that face lies at its own offset in the object.
    if (iid == I_Consumer::kIID) return static_cast<I_Consumer*>(const_cast<Constraint_Check_T*>(this));
    return Base::QueryInterface(iid);
}

template <class Base>
I_TableEx* Constraint_Check_T<Base>::OwnerTable() const {
    // Fields count from 1. A condition over no field has none to ask, so the tree's own base table
    // is tried, and the result may be null.
    if (I_FieldEx* field = this->get_FieldEx(1)) return field->get_TableEx();
    smart_ptr<I_TableEx> base = mExpression ? mExpression->get_BaseTable() : nullptr;
    return base.get();
}

template <class Base>
String Constraint_Check_T<Base>::TableName() const {
    I_TableEx* table = OwnerTable();
    return table ? table->get_Name() : String();
}

template <class Base>
void Constraint_Check_T<Base>::Test(RecID id) const {
    this->mGone.Check();
    if (!Holds(id)) throw xConstraintError(0x23504, TableName(), this->mName, String("CHECK"));
}

template <class Base>
void Constraint_Check_T<Base>::OnAddToOwner() {
    this->mGone.Check();
    // Without fields no stored record can change the outcome, so the table stays null and one test
    // on the buffer decides.
    I_TableEx* table = this->get_FieldCount() ? OwnerTable() : nullptr;
    if (!table) {
        Test(0);
        return;
    }
    // In record order: the first record that fails names the refusal.
    if (smart_ptr<BitSet> all = table->SelectAllRecords()) all->ForEach([this](RecID id) { Test(id); });
}

template <class Base>
void Constraint_Check_T<Base>::WriteProperties() {
    I_Schema* schema = this->mSchema;
    if (!schema) return;
    // A temporary constraint stores nothing, but the schema's change counter still moves.
    if (this->mTemporary) {
        schema->IncreaseObjectsChangesCounter();
        return;
    }
    Base::WriteProperties();
    WriteText(*schema, this->mSchemaObjectID);
}

template <class Base>
void Constraint_Check_T<Base>::put_Text(String const& text) {
    this->mGone.Check();
    // Only the text is replaced here; the compiled tree that Test evaluates stays as it was.
    mText = text;
    I_Schema* schema = this->mSchema;
    if (!schema || this->mTemporary) return;
    // A short text and a long one are kept in different forms.
    schema->DropProperty(this->mSchemaObjectID, kProp_ConstrExpression);
    WriteText(*schema, this->mSchemaObjectID);
}

template <class Base>
String Constraint_Check_T<Base>::DescribeSelf() const {
    String s("constraint '");
    s << this->mName << "'";
    return s;
}

// The template's members are defined in this source file, so each base in use must be instantiated
// here; a further base without its own line would fail to link.
template class Constraint_Check_T<Constraint_Imp_1>;
template class Constraint_Check_T<Constraint_Imp_N>;

// ---- the factory ---------------------------------------------------------------------------------

namespace {

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;

// The table's fields the condition reads, in field order.
smart_ptr<FieldArray> GetDependentFields(I_TableEx& table, I_ENode& tree) {
    smart_ptr<FieldArray> fields(new FieldArray(4, kOwnItems));
    for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n; ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f && tree.DependOn(f)) fields->AddItem(smart_ptr<I_FieldEx>(f));
    return fields;
}

// A table that does not offer I_SchemaStorable counts as not reading its schema, so a text that
// fails to compile is then refused.
bool ReadingSchema(I_TableEx& table) {
    auto* storable = static_cast<I_SchemaStorable*>(table.QueryInterface(I_SchemaStorable::kIID));
    return storable && storable->get_DbOpening();
}

}  // namespace

smart_ptr<I_Constraint> CreateConstraint_Check_Instance(I_TableEx* table, String const& name, EConstraintLevel level,
                                                        bool temporary, I_PropertyContainer const& properties) {
    smart_ptr<I_Property> textProperty = properties.get_Property(String("METHOD_TEXT"));
    // Both text checks run before the table is looked at: a missing or empty text throws even when
    // the table is null, and a tree handed over does not replace the text.
    if (!textProperty) throw xConstraintError(0x23507, "METHOD_TEXT");
    String text = textProperty->get_StringValue();
    if (text.isEmpty()) throw xConstraintError(0x2350D, "Text", "String");
    if (!table) return nullptr;
    smart_ptr<I_ENode> tree;
    smart_ptr<ArrayOfPtrs<I_Goods*>> goods;
    if (smart_ptr<I_Property> given = properties.get_Property(String("Check"))) {
        smart_ptr<I_Unknown> object = given->get_Object();
        // An object without the I_ENode interface leaves the tree null, and the text is compiled
        // instead.
        tree = object ? static_cast<I_ENode*>(object->QueryInterface(I_ENode::kIID)) : nullptr;
    }
    String reason;
    if (!tree) {
        try {
            tree = CompileExpression(table, text, goods);
            if (!tree) reason = String("the text does not parse");
        } catch (xException const& e) {
            reason = e.get_ErrorString();
        }
    }
    if (!tree) {
        // A stored check the database cannot compile now stays in the schema
        // as it is; a new one is refused.
        if (ReadingSchema(*table)) return nullptr;
        String form("a condition that compiles over table '");
        form << table->get_Name() << "': " << reason;
        throw xConstraintError(0x2350D, "METHOD_TEXT", form);
    }
    smart_ptr<FieldArray> fields = GetDependentFields(*table, *tree);
    smart_ptr<I_Constraint> made;
    I_Consumer* consumer = nullptr;
    // A condition reading fields 2 and 5 gives a count of 2 and the many-field class; one reading
    // only field 2 gives the one-field class, and one reading none gets a null field.
    if (fields->get_Count() <= 1) {
        auto* check = new Constraint_Check(name, level, fields->get_Count() ? fields->get_ItemAt(1).get() : nullptr,
                                           tree, text, temporary);
        made = check;
        consumer = check;
    } else {
        auto* check = new Constraint_Check_N(name, level, fields.get(), tree, text, temporary);
        made = check;
        consumer = check;
    }
    // CompileExpression alone fills goods, so a tree handed over registers no dependencies here.
    if (goods && goods->get_Count() > 0) SetDependency(consumer, goods.get());
    return made;
}

}  // namespace orx
