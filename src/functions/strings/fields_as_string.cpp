// GET_FIELDS_AS_STRING, its include and exclude forms.
#include "functions/strings/fields_as_string.h"

#include <algorithm>

#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "fields/i_field_ex.h"
#include "storage/tables/table_or_alias.h"
#include "tables/i_table_ex.h"
#include "zshared/values/i_value.h"

namespace orx {
namespace {

char const kArguments[] =
    "[fld_delimiter = ',' ], [show_field_names_flag = true], [ field_value_delimiter = '=' ], [ field_name_list ]";
char const kHelp[] =
    "Returns the string that results from concatenating all fields of the tables which take part in the query. "
    "Returns NULL if no fields detected. May have one, two or three arguments.";

}  // namespace

ENode_Func_GetFieldsAsString_Imp::ENode_Func_GetFieldsAsString_Imp(bool includeMode) : mIncludeMode(includeMode) {
    put_Descriptions(kArguments, kHelp);
}

// The tables, the chosen fields and mListNull are not carried over, since they come from the
// environment the other node was prepared in. Preprocess sets them for the copy.
ENode_Func_GetFieldsAsString_Imp::ENode_Func_GetFieldsAsString_Imp(ENode_Func_GetFieldsAsString_Imp const& other)
    : ENode_Func_StringBuilt(other), mShowNames(other.mShowNames), mFieldDelimiter(other.mFieldDelimiter),
      mValueDelimiter(other.mValueDelimiter), mIncludeMode(other.mIncludeMode), mParamsConst(other.mParamsConst),
      mNamesConst(other.mNamesConst) {}

ENode_Func_GetFieldsAsString_Include::ENode_Func_GetFieldsAsString_Include()
    : Cloneable(true) {
    put_Name("get_fields_as_string_include");
    put_ArgLimits(0, kNoMaxArgs);
}

ENode_Func_GetFieldsAsString_Exclude::ENode_Func_GetFieldsAsString_Exclude()
    : Cloneable(false) {
    put_Name("get_fields_as_string_exclude");
    // The first three arguments are the delimiters and the name flag, so a minimum of four asks
    // for at least one field name to leave out.
    put_ArgLimits(4, kNoMaxArgs);
}

// Sets the defaults, then does once whatever does not depend on the record: constant parameters
// and a constant name list are worked out here, and Build repeats only the part that varies.
smart_ptr<I_ENode> ENode_Func_GetFieldsAsString_Imp::Preprocess(Environment* env) {
    ENode_Func_StringBuilt::Preprocess(env);
    mTables = env ? env->get_Tables() : nullptr;
    mFieldDelimiter = String(u",");
    mShowNames = true;
    mValueDelimiter = String(u"=");
    mParamsConst = mNamesConst = false;
    mFields.clear();
    mListNull = true;
    // Without tables both constant flags stay false, so each Build goes through PrepareFieldList,
    // which answers false, and the value is NULL.
    if (!mTables) return nullptr;
    mParamsConst = mNamesConst = true;
    std::uint32_t n = get_ChildCount();
    // Missing arguments count as constant. With one argument the loop tests that one alone, and
    // without any the defaults set above stand. Record 0 can be passed below because constants do
    // not depend on the record.
    for (std::uint32_t i = 1; i <= n && i <= 3; ++i) mParamsConst = mParamsConst && Arg(i)->is_const();
    if (mParamsConst) PrepareParams(0);
    // With three arguments or fewer there are no names to test, so the flag stays true and the
    // field list is fixed for all records.
    for (std::uint32_t i = 4; i <= n; ++i) mNamesConst = mNamesConst && Arg(i)->is_const();
    if (mNamesConst) mListNull = !PrepareFieldList(0);
    return nullptr;
}

void ENode_Func_GetFieldsAsString_Imp::PrepareParams(RecID id) {
    std::uint32_t n = get_ChildCount();
    if (n >= 1) {
        std::unique_ptr<String> text = Arg(1)->str_val(id, -1);
        if (!Arg(1)->is_null() && text) mFieldDelimiter = *text;
    }
    if (n >= 2) mShowNames = Arg(2)->long_val(id) != 0;
    if (n >= 3) {
        std::unique_ptr<String> text = Arg(3)->str_val(id, -1);
        if (!Arg(3)->is_null() && text) mValueDelimiter = *text;
    }
}

// Fills mFields with the chosen fields in table order, then field order; the order of the name
// arguments has no effect. False means there is nothing to show, which Build turns into NULL.
bool ENode_Func_GetFieldsAsString_Imp::PrepareFieldList(RecID id) {
    mFields.clear();
    if (!mTables) return false;
    std::vector<String> names;
    // Taken from the argument count, not from the names gathered. If each name is NULL the list is
    // empty but still a list: the include form then chooses no field and the exclude form chooses
    // all of them.
    bool hasList = get_ChildCount() >= 4;
    for (std::uint32_t i = 4; i <= get_ChildCount(); ++i) {
        std::unique_ptr<String> name = Arg(i)->str_val(id, -1);
        if (Arg(i)->is_null() || !name) continue;
        names.push_back(*name);
    }
    for (std::uint32_t t = 1; t <= mTables->get_Count(); ++t) {
        smart_ptr<TableOrAlias> const& entry = mTables->get_ItemAt(t);
        I_TableEx* table = entry ? entry->get_Table() : nullptr;
        // One entry without a table voids the whole choice, so a text made from only some of the
        // tables is never given.
        if (!table) {
            mFields.clear();
            return false;
        }
        for (std::uint16_t f = 1; f <= table->get_FieldCount(); ++f) {
            I_FieldEx* field = table->get_FieldEx(f);
            if (!field) continue;
            bool add = true;
            if (hasList) {
                String fieldName = field->get_Name();
                bool found = std::any_of(names.begin(), names.end(),
                                         [&](String const& n) { return n.caseCompare(fieldName) == 0; });
                // Serves both forms. For the name "id" and the fields id and name, include mode
                // keeps id (found, true) and exclude mode keeps name (not found, false).
                add = found == mIncludeMode;
            }
            if (add) mFields.push_back(field);
        }
    }
    return !mFields.empty();
}

// Parameters and fields that vary are worked out again for this record before any text is made. A
// name list that was constant but chose nothing answers NULL through mListNull without another
// search.
bool ENode_Func_GetFieldsAsString_Imp::Build(RecID id, std::int64_t room, String& out) {
    if (!mParamsConst) PrepareParams(id);
    bool chosen = mNamesConst ? !mListNull : PrepareFieldList(id);
    if (!chosen) return false;
    // Stops once the text is longer than the room, sparing the reads of the remaining fields. With
    // room 5, "id=1" has 4 units, so the next field is added to give "id=1,name=x"; that ends the
    // loop, and the cut below leaves "id=1,".
    for (std::size_t i = 0; i < mFields.size() && out.length() <= room; ++i) {
        I_FieldEx* field = mFields[i];
        if (i > 0) out << mFieldDelimiter;
        if (mShowNames) out << field->get_Name() << mValueDelimiter;
        // The record is read into a clone, so the field's own value object is not the target. A
        // field without a value object keeps its delimiter and name in the text, with nothing
        // after them.
        smart_ptr<I_Value> value = field->get_Value() ? field->get_Value()->Clone() : nullptr;
        if (!value) continue;
        field->ReadValue(id, value.get());
        // The whole value, however many digits its storage holds.
        out << value->get_String();
        // Checked after each field, so an unbounded read is refused as soon as it passes the
        // maximum and not after all fields have been gathered.
        CheckTextLength(static_cast<std::uint64_t>(out.length()), get_NodeName());
    }
    if (out.length() > room) out.truncate(static_cast<int>(room));
    return true;
}

// The length depends on the record's values, so it is measured by building the whole text: each
// call reads all chosen fields of the record.
std::uint32_t ENode_Func_GetFieldsAsString_Imp::define_length(RecID id) { return WholeLength(id); }

namespace {
ENode_Func* make_include() { return new ENode_Func_GetFieldsAsString_Include; }
ENode_Func* make_exclude() { return new ENode_Func_GetFieldsAsString_Exclude; }
}  // namespace

// The plain name is the include form, so without a name list it shows the fields of all tables.
ORX_REGISTER_FUNC("get_fields_as_string", make_include);
ORX_REGISTER_FUNC("get_fields_as_string_include", make_include);
ORX_REGISTER_FUNC("get_fields_as_string_exclude", make_exclude);

}  // namespace orx
