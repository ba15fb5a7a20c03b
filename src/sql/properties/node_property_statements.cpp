/*
 * Assigns, reads and lists the properties of the object that a PropertyScope stands for.
 * Preparation resolves the scope and turns the property names into codes; execution uses a code to
 * send the work to the localizable, encryption or custom helpers or to the scope itself. Setting
 * evaluates and checks the whole list, then applies it with the old values kept for a rollback,
 * while reading and listing build their rows in memory and leave a cursor in the environment. A
 * clone carries an unresolved scope and no codes, so it has to be prepared before it runs.
 */
#include "sql/properties/node_property_statements.h"

#include <algorithm>
#include <functional>

#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/enode_array.h"
#include "expressions/i_enode.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "schema/custom_properties.h"
#include "sql/cursor_on_values.h"
#include "sql/nodes/expression_factories.h"
#include "sql/properties/property_groups.h"
#include "sql/sql_environment.h"
#include "tables/derived/table_on_enodes.h"
#include "tables/derived/table_on_values.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

namespace {

// The clone comes back as an I_Node and is cast to the list type; copy holds it until the typed
// pointer has been made. A statement without a name list stays without one.
smart_ptr<PropertyName_List> CopyNames(PropertyName_List* names) {
    if (!names) return nullptr;
    smart_ptr<I_Node> copy = names->Clone();
    return smart_ptr<PropertyName_List>(dynamic_cast<PropertyName_List*>(copy.get()));
}

// Positions count from 1. A position without a name yields the static empty string, which outlives
// the call, so the returned reference stays valid.
String const& NameAt(PropertyName_List const& names, std::uint32_t position) {
    static String const empty;
    String const* name = names.get_Name(position);
    return name ? *name : empty;
}

// Both ends belong to the range. The statements test these ranges before they turn to the scope,
// so a scope's own codes must lie outside them, or the work would go to the wrong helper.
bool IsLocalizableCode(int code) { return code >= kFirstLocalizable && code <= kLastLocalizable; }
bool IsEncryptionCode(int code) { return code >= kEncrypted && code <= kRequiresEncryptionKey; }

// Turns a property's value into the constant that fills one column of GET PROPERTY's row. A date
// and time returns early, because it is built from an I_Value and not by one of the make_enode
// functions. kNone becomes a NULL constant, so a property without a value still fills its column.
smart_ptr<I_ENode> ConstantOf(PropertyValue const& value) {
    smart_ptr<ENode> node;
    switch (value.kind) {
        case PropertyValue::Kind::kInteger: node = make_enode_int(value.number); break;
        case PropertyValue::Kind::kText: node = make_enode_str(value.text); break;
        case PropertyValue::Kind::kDateTime: {
            smart_ptr<I_Value> moment = internal::CreateValue(kTypeDateTime);
            moment->put_LLong(value.number);
            return MakeENodeFromValue(moment);
        }
        case PropertyValue::Kind::kNone: node = make_enode_null(); break;
    }
    return smart_ptr<I_ENode>(node.get());
}

}  // namespace

// ---- SET PROPERTY -------------------------------------------------------------------

Node_SetProperty::Node_SetProperty(std::unique_ptr<PropertyScope> scope) : mScope(std::move(scope)) {}

// The copy gets its own names and value nodes, but mItems stays empty. If PreprocessSql did not
// run first, ExecuteSql would find no items in the copy and apply nothing.
Node_SetProperty::Node_SetProperty(Node_SetProperty const& other)
    : SqlNode(other), mScope(other.mScope->CopyUnresolved()), mNames(CopyNames(other.mNames.get())) {
    if (other.mValues) {
        mValues = new PropertyValueList(other.mValues->get_Count() > 10 ? other.mValues->get_Count() : 10, kOwnItems);
        for (std::uint32_t i = 1; i <= other.mValues->get_Count(); ++i)
            mValues->AddItem(CopyChild(other.mValues->get_ItemAt(i).get()));
    }
}

Node_SetProperty::~Node_SetProperty() = default;

smart_ptr<I_Node> Node_SetProperty::Clone() { return smart_ptr<I_Node>(new Node_SetProperty(*this)); }

void Node_SetProperty::Dump(I_OStream& stream) {
    print(stream, "Set_Property");
    stream.IndentRight();
    mScope->DumpOn(stream);
    if (mNames) mNames->Dump(stream);
    print(stream, "=");
    // A statement without a value list ends its dump at the equals sign.
    for (std::uint32_t i = 1; mValues && i <= mValues->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mValues->get_ItemAt(i).get())));
    stream.IndentLeft();
}

// Rebuilds mItems from empty, so preparing twice does not double the list. The scope is resolved
// first, since the groups, the localizable settings and the custom property checks below are all
// asked of it.
void Node_SetProperty::PreprocessSql(SqlEnvironment& env) {
    mItems.clear();
    mScope->Resolve(env);
    std::uint32_t const names = mNames ? mNames->get_Count() : 0;
    std::uint32_t const values = mValues ? mValues->get_Count() : 0;
    // After these two checks one position serves both lists. Three names with two values fail with
    // 0x21501, two names with three values with 0x21502.
    if (names > values) throw xCardinalitySQLError(0x21501);
    if (names < values) throw xCardinalitySQLError(0x21502);
    for (std::uint32_t i = 1; i <= values; ++i) {
        // This is a reference into the list, so a replacement returned by Preprocess takes the
        // node's place there. A null result keeps the node as it is.
        smart_ptr<I_ENode>& value = mValues->get_ItemAt(i);
        if (smart_ptr<I_ENode> replacement = value ? value->Preprocess(&env) : nullptr) value = replacement;
    }
    std::uint8_t const groups = mScope->get_Groups();
    for (std::uint32_t i = 1; i <= names; ++i) {
        String const& name = NameAt(*mNames, i);
        Item item;
        // The order of the tests decides who owns a name: localizable names, then encryption
        // names, then the scope's own, and what is left is custom. A code of 0 means that the name
        // is not in the group.
        if (int const code = (groups & PropertyScope::kLocalizableNames) ? LocalizableCode(name) : 0) {
            // A setting the object does not have would change nothing.
            if (!mScope->get_Localizable()) throw xZSQL_Semantic(0x55502, name);
            item = Item{code, true, EValueForm::kText};
        } else if ((groups & PropertyScope::kEncryptionInSet) && EncryptionCode(name) != 0) {
            // Encryption names are recognised here only to be refused; without this branch they
            // would go on to SetCode and could end up as custom properties.
            RefuseAssignment();
        } else if (int const own = mScope->SetCode(name); own > 0) {
            // SetCode gives a positive code for a built-in name that may be set. With any other
            // result the item keeps its defaults: a custom property, taken as text.
            item = Item{own, true, mScope->SetForm(own)};
        } else if (!mScope->get_OwnsCustom()) {
            // The scope does not keep custom properties itself, so the object behind it must be
            // able to hold them.
            RequireCustomProperties(mScope->get_Storable());
        }
        // A NULL for a built-in property is refused here when it is written
        // as NULL, and when the statement runs when a variable holds it.
        I_ENode* value = mValues->get_ItemAt(i).get();
        if (item.builtIn && value && value->is_const() && value->is_null())
            throw xDataSQLError(0x22023, "NULL for a built-in property");
        mItems.push_back(item);
    }
}

// Computes one value in the form its item asks for. For kTruth any nonzero number counts as true,
// so 5 becomes Flag(true); kCodeUnit is read as text just like kText. On NULL the value stays at
// kNone.
PropertyValue Node_SetProperty::Evaluate(std::uint32_t position, Item const& item) {
    I_ENode* node = mValues->get_ItemAt(position).get();
    if (!node) throw xDataSQLError(0x22023, "no value");
    PropertyValue value;
    switch (item.form) {
        case EValueForm::kInteger:
        case EValueForm::kTruth: {
            long long const number = node->llong_val(0);
            if (node->is_null()) break;
            value = item.form == EValueForm::kTruth ? PropertyValue::Flag(number != 0) : PropertyValue::Integer(number);
            break;
        }
        case EValueForm::kText:
        case EValueForm::kCodeUnit: {
            std::unique_ptr<String> text = node->str_val(0, -1);
            if (node->is_null()) break;
            value = PropertyValue::Text(text ? *text : String());
            break;
        }
    }
    // Only built-in properties refuse NULL; for a custom one kNone travels on to Apply as the new
    // value.
    if (value.kind == PropertyValue::Kind::kNone && item.builtIn)
        throw xDataSQLError(0x22023, "NULL for a built-in property");
    return value;
}

// Reads the value a property has now, so that ExecuteSql can restore it. The branches pair with
// those of Apply: what is read here goes back through the matching helper. Custom items are sorted
// out first, because their code does not say which property is meant; the name does.
PropertyValue Node_SetProperty::Current(std::uint32_t position, Item const& item, SqlEnvironment& env) {
    if (!item.builtIn && mScope->get_OwnsCustom()) return mScope->ReadOwnCustom(NameAt(*mNames, position), env);
    if (!item.builtIn) return CurrentCustom(*mScope->get_Storable(), NameAt(*mNames, position));
    if (IsLocalizableCode(item.code)) return CurrentLocalizable(*mScope->get_Localizable(), item.code);
    return mScope->Current(item.code, env);
}

// Also runs in the rollback of ExecuteSql, with a value that Current returned. A change to one
// branch here therefore needs the matching change in Current.
void Node_SetProperty::Apply(std::uint32_t position, Item const& item, PropertyValue const& value,
                             SqlEnvironment& env) {
    if (!item.builtIn && mScope->get_OwnsCustom())
        mScope->ApplyOwnCustom(NameAt(*mNames, position), value, env);
    else if (!item.builtIn)
        ApplyCustom(*mScope->get_Storable(), NameAt(*mNames, position), value);
    else if (IsLocalizableCode(item.code))
        ApplyLocalizable(*mScope->get_Localizable(), item.code, value);
    else
        mScope->Apply(item.code, value, env);
}

// Makes two passes over mItems, which PreprocessSql must have filled: the first evaluates and
// checks, the second changes. The schema is marked as changed only once every item has been
// applied, since a failure leaves through the rethrow.
void Node_SetProperty::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // Every value first: a value that cannot be taken changes nothing.
    std::vector<PropertyValue> values;
    values.reserve(mItems.size());
    for (std::uint32_t i = 1; i <= mItems.size(); ++i) {
        Item const& item = mItems[i - 1];
        PropertyValue value = Evaluate(i, item);
        // Only built-in values are checked in this pass; the code's range decides whether the
        // localizable helper or the scope does it.
        if (item.builtIn) {
            if (IsLocalizableCode(item.code))
                CheckLocalizable(item.code, value);
            else
                mScope->CheckValue(item.code, value);
        }
        values.push_back(std::move(value));
    }
    // A ROLLBACK in place puts back the custom properties of a schema
    // object; a built-in property set reads the database anew.
    StSchemaUndo undo(env.get_Database());
    I_SchemaStorable* owner = mScope->get_OwnsCustom() ? nullptr : mScope->get_Storable();
    // One built-in item is enough to make this false. With three custom names, kept gets three
    // entries; with two custom names and a built-in one it stays empty and no undo step is
    // registered below.
    bool const customOnly =
        owner && std::none_of(mItems.begin(), mItems.end(), [](Item const& item) { return item.builtIn; });
    std::vector<KeptCustomProperty> kept;
    // Taken before the second pass, so each entry holds the state from before the statement, even
    // for a name given twice.
    for (std::uint32_t i = 1; customOnly && i <= mItems.size(); ++i)
        kept.push_back(KeepCustomProperty(*owner, NameAt(*mNames, i)));
    // Then in order; a failure puts back what the statement changed.
    std::vector<std::pair<std::uint32_t, PropertyValue>> done;
    try {
        for (std::uint32_t i = 1; i <= mItems.size(); ++i) {
            Item const& item = mItems[i - 1];
            // The old value is read right before its own item changes, and the item enters done
            // only after Apply has returned. If one property is set to 1, then to 2, and a later
            // item fails, done holds the original value and 1. Going backwards writes 1 and then
            // the original; going forwards would leave 1 behind.
            PropertyValue old = Current(i, item, env);
            Apply(i, item, values[i - 1], env);
            done.emplace_back(i, std::move(old));
        }
    } catch (...) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            try {
                Apply(it->first, mItems[it->first - 1], it->second, env);
            } catch (xException const&) {
                // The first error is the one to report.
            }
        }
        throw;
    }
    // Reached only after success. The lambda takes over kept, because it can run after this
    // function has returned.
    if (customOnly)
        undo.Made([kept = std::move(kept)] {
            for (auto it = kept.rbegin(); it != kept.rend(); ++it) PutBackCustomProperty(*it);
        });
    env.MarkSchemaChanged();
}

// Working on a clone leaves this node's scope, values and items as they were. The database is set
// before preparation, because the scope is resolved through the environment it is given.
// Afterwards the query flags of inner are added to those env already has.
void Node_SetProperty::RunOn(I_DatabaseEx& db, SqlEnvironment& env, Node_Explain* explain) {
    SqlEnvironment inner(env);
    inner.Environment::put_Database(&db);
    smart_ptr<I_Node> copy = Clone();
    auto* node = dynamic_cast<Node_SetProperty*>(copy.get());
    node->PreprocessSql(inner);
    node->ExecuteSql(inner, explain);
    env.mQueryFlags = static_cast<EQueryFlags>(env.mQueryFlags | inner.mQueryFlags);
}

// ---- GET PROPERTY -------------------------------------------------------------------

Node_GetProperty::Node_GetProperty(std::unique_ptr<PropertyScope> scope) : mScope(std::move(scope)) {}

Node_GetProperty::Node_GetProperty(Node_GetProperty const& other)
    : Node_QueryExpr(other), mScope(other.mScope->CopyUnresolved()), mNames(CopyNames(other.mNames.get())) {}

Node_GetProperty::~Node_GetProperty() = default;

smart_ptr<I_Node> Node_GetProperty::Clone() { return smart_ptr<I_Node>(new Node_GetProperty(*this)); }

void Node_GetProperty::DoDump(I_OStream& stream) {
    print(stream, "Get_Property");
    stream.IndentRight();
    mScope->DumpOn(stream);
    if (mNames) mNames->Dump(stream);
    stream.IndentLeft();
}

// Tries the groups in the same order as SET PROPERTY, but encryption names get a code here instead
// of a refusal. A localizable name gets its code even if the object lacks the setting;
// DoExecuteSql then answers with NULL.
void Node_GetProperty::DoPreprocessSql(SqlEnvironment& env) {
    mCodes.clear();
    mScope->Resolve(env);
    std::uint8_t const groups = mScope->get_Groups();
    for (std::uint32_t i = 1; mNames && i <= mNames->get_Count(); ++i) {
        String const& name = NameAt(*mNames, i);
        int code = (groups & PropertyScope::kLocalizableNames) ? LocalizableCode(name) : 0;
        if (code == 0 && (groups & PropertyScope::kEncryptionInGet)) code = EncryptionCode(name);
        if (code == 0) code = mScope->GetCode(name);
        if (code == kCustomProperty && !mScope->get_OwnsCustom()) RequireCustomProperties(mScope->get_Storable());
        mCodes.push_back(code);
    }
}

// Gives one row, or none if the scope has no row. The codes run parallel to the names, mCodes[0]
// belonging to the name at position 1. Relies on DoPreprocessSql for the resolved scope and does
// not resolve it again.
void Node_GetProperty::DoExecuteSql(SqlEnvironment& env, Node_Explain*) {
    using Rows = CursorOnValues::ExpressionRows;
    smart_ptr<Rows> rows(new Rows(1, kOwnItems));
    if (!mScope->get_HasRow()) {
        // No row, and so no column to take a type from.
        env.mCursor = smart_ptr<I_Cursor>(new CursorOnValues(env.get_SqlDatabase(), rows, env.mText, nullptr));
        mCursor = env.mCursor.get();
        return;
    }
    // Comes once, ahead of every read for this row.
    mScope->BeginRead(env);
    smart_ptr<TableOnENodes::Row> row(new TableOnENodes::Row(mCodes.size() > 10 ? mCodes.size() : 10, kOwnItems));
    for (std::uint32_t i = 1; i <= mCodes.size(); ++i) {
        int const code = mCodes[i - 1];
        PropertyValue value;
        if (code == kCustomProperty && mScope->get_OwnsCustom())
            value = mScope->ReadOwnCustom(NameAt(*mNames, i), env);
        else if (code == kCustomProperty)
            value = ReadCustom(*mScope->get_Storable(), NameAt(*mNames, i));
        else if (IsEncryptionCode(code))
            value = mScope->get_Encryptable() ? ReadEncryption(*mScope->get_Encryptable(), code) : PropertyValue();
        else if (IsLocalizableCode(code))
            value = mScope->get_Localizable() ? ReadLocalizable(*mScope->get_Localizable(), code) : PropertyValue();
        else
            value = mScope->Read(code, env);
        row->AddItem(ConstantOf(value));
    }
    rows->AddItem(row);
    env.mCursor = smart_ptr<I_Cursor>(new CursorOnValues(env.get_SqlDatabase(), rows, env.mText, GetColumnNames(mNames.get())));
    mCursor = env.mCursor.get();
}

// Each name is compared with all earlier ones, so ID, Text, ID gives ID, Text and a null entry.
// The null entry holds the place; without it later names would move to the column before their
// own.
smart_ptr<ArrayOfPtrs<String*>> GetColumnNames(PropertyName_List const* names) {
    if (!names || names->get_Count() == 0) return nullptr;
    smart_ptr<ArrayOfPtrs<String*>> columns(new ArrayOfPtrs<String*>(10, kOwnItems));
    for (std::uint32_t i = 1; i <= names->get_Count(); ++i) {
        String const& name = NameAt(*names, i);
        // A name given twice names its first column; the later ones are
        // numbered, as a table cannot hold two columns of one name.
        bool repeated = false;
        for (std::uint32_t k = 1; k < i && !repeated; ++k) repeated = NameAt(*names, k).caseCompare(name) == 0;
        columns->AddItem(isWellFormedName(name, false) && !repeated ? new String(name) : nullptr);
    }
    return columns;
}

// ---- SHOW PROPERTIES ----------------------------------------------------------------

Node_ShowProperty::Node_ShowProperty(std::unique_ptr<PropertyScope> scope) : mScope(std::move(scope)) {}

Node_ShowProperty::Node_ShowProperty(Node_ShowProperty const& other)
    : Node_QueryExpr(other), mScope(other.mScope->CopyUnresolved()) {}

Node_ShowProperty::~Node_ShowProperty() = default;

smart_ptr<I_Node> Node_ShowProperty::Clone() { return smart_ptr<I_Node>(new Node_ShowProperty(*this)); }

void Node_ShowProperty::DoDump(I_OStream& stream) { mScope->DumpShow(stream); }

void Node_ShowProperty::DoPreprocessSql(SqlEnvironment& env) { mScope->Resolve(env); }

// Localizable rows need both the group and an object with such settings, encryption rows only the
// object. Custom rows come from a single source: the scope if it keeps them itself, otherwise the
// stored object, and then only if that has custom properties.
PropertyRows Node_ShowProperty::MakeRows(SqlEnvironment& env) {
    // The object as it is when the statement runs.
    mScope->Resolve(env);
    PropertyRows rows;
    mScope->AddRows(rows, env);
    std::uint8_t const groups = mScope->get_Groups();
    if ((groups & PropertyScope::kLocalizableNames) && mScope->get_Localizable())
        AddLocalizableRows(*mScope->get_Localizable(), rows);
    if (mScope->get_Encryptable()) AddEncryptionRows(*mScope->get_Encryptable(), rows);
    if (mScope->get_OwnsCustom())
        mScope->AddOwnCustomRows(rows, env);
    else if (I_SchemaStorable* storable = mScope->get_Storable(); storable && storable->get_CustomProperties())
        AddCustomRows(*storable, rows);
    return rows;
}

void Node_ShowProperty::DoExecuteSql(SqlEnvironment& env, Node_Explain*) {
    PropertyRows const rows = MakeRows(env);
    // Rows of values: each text column is as long as its longest value.
    using Rows = CursorOnValues::ValueRows;
    smart_ptr<Rows> values(new Rows(rows.size() > 10 ? rows.size() : 10, kOwnItems));
    // Text values are created as nullable, the Booleans below are not.
    auto text = [](String const& s) {
        smart_ptr<I_Value> value = internal::CreateValue(kTypeText, internal::kValueNullable);
        value->put_String(s);
        return value;
    };
    auto flag = [](bool on) {
        smart_ptr<I_Value> value = internal::CreateValue(kTypeBoolean);
        value->put_Boolean(on);
        return value;
    };
    for (PropertyRow const& row : rows) {
        // The order of these six items must match the column names further down, and their number
        // must match what get_ColumnCount returns.
        smart_ptr<TableOnValues::Row> out(new TableOnValues::Row(6, kOwnItems));
        out->AddItem(text(row.name));
        out->AddItem(text(row.value));
        out->AddItem(flag(row.isSystem));
        out->AddItem(flag(row.isReadOnly));
        out->AddItem(flag(row.isTemporary));
        out->AddItem(flag(row.isInherited));
        values->AddItem(out);
    }
    smart_ptr<CursorOnValues::ColumnNames> names(new CursorOnValues::ColumnNames(6, kOwnItems));
    for (char const* name :
         {"fld_name", "fld_prop_value", "fld_isSystem", "fld_isReadOnly", "fld_isTemporary", "fld_isInherited"})
        names->AddItem(new String(name));
    env.mCursor = smart_ptr<I_Cursor>(new CursorOnValues(env.get_SqlDatabase(), values, env.mText, names));
    mCursor = env.mCursor.get();
}

}  // namespace orx::zsql
