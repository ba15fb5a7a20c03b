// ALTER TYPE name and one action (Node_Alter_Type): RENAME {AS | TO}
// new_name, and the edits of an enumeration's values: ADD VALUE 'v' [,
// locale : 'v'] ..., ADD VALUES ('v', ...) [, locale : ('v', ...)] ...,
// CHANGE VALUE [locale :] 'old' TO 'new', DROP VALUES locale.
//
// New values go to the end of the lists, so every value a field holds (the
// position of its identifier) keeps its meaning. A locale the type has
// names the new values only; a locale it has not yet must name every value
// the type will have. Everything is checked in preparation.
#pragma once

#include "schema/i_type.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"

namespace orx::zsql {

class Node_Alter_Type_Action : public SqlNode {
public:
    Node_Alter_Type_Action() = default;
    // The type of a copy is handed over by the copy's statement.
    Node_Alter_Type_Action(Node_Alter_Type_Action const& other) : SqlNode(other) {}
    virtual void Init(smart_ptr<I_Type> type) { mType = std::move(type); }

protected:
    smart_ptr<I_Type> mType;
};

class Node_Alter_EnumType_Action : public Node_Alter_Type_Action {
public:
    using Node_Alter_Type_Action::Node_Alter_Type_Action;
    // A type that is no enumeration: xTypeError 0x96511.
    void Init(smart_ptr<I_Type> type) override;

protected:
    I_Type_Enumerated* mEnum = nullptr;  // the type's own face, held through mType
};

class Node_Alter_Type : public SqlNode {
public:
    Node_Alter_Type(String name, smart_ptr<Node_Alter_Type_Action> action)
        : mName(std::move(name)), mAction(std::move(action)) {}
    Node_Alter_Type(Node_Alter_Type const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    smart_ptr<Node_Alter_Type_Action> mAction;
};

class Node_Alter_Type_AddValues : public Node_Alter_EnumType_Action {
public:
    using Idents = ArrayOfPtrs<String*>;
    explicit Node_Alter_Type_AddValues(smart_ptr<Idents> defaults) : mDefaults(std::move(defaults)) {}
    Node_Alter_Type_AddValues(Node_Alter_Type_AddValues const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    // A locale given twice: xTypeError 0x96513 (locale, type name).
    void AddLocaleList(String const& locale, smart_ptr<Idents> list);

private:
    void CheckIdents(String const* locale, Idents const& list) const;

    smart_ptr<Idents> mDefaults;
    smart_ptr<Idents> mLocales;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<Idents>>> mLocaleLists;
};

class Node_Alter_Type_Change : public Node_Alter_EnumType_Action {
public:
    Node_Alter_Type_Change(String locale, String oldIdent, String newIdent)
        : mLocale(std::move(locale)), mOld(std::move(oldIdent)), mNew(std::move(newIdent)) {}
    Node_Alter_Type_Change(Node_Alter_Type_Change const& other)
        : Node_Alter_EnumType_Action(other), mLocale(other.mLocale), mOld(other.mOld), mNew(other.mNew) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mLocale;
    String mOld;
    String mNew;
};

class Node_Alter_Type_Drop_Locale : public Node_Alter_EnumType_Action {
public:
    explicit Node_Alter_Type_Drop_Locale(String locale) : mLocale(std::move(locale)) {}
    Node_Alter_Type_Drop_Locale(Node_Alter_Type_Drop_Locale const& other)
        : Node_Alter_EnumType_Action(other), mLocale(other.mLocale) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mLocale;
};

class Node_Alter_Type_Rename : public Node_Alter_Type_Action {
public:
    explicit Node_Alter_Type_Rename(String newName) : mNewName(std::move(newName)) {}
    Node_Alter_Type_Rename(Node_Alter_Type_Rename const& other)
        : Node_Alter_Type_Action(other), mNewName(other.mNewName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mNewName;
};

// Whether the enumeration has the locale and, in it, the identifier.
bool CheckLocaleIdentPresence(I_Type_Enumerated const* enumeration, String const* locale, String const& ident);

}  // namespace orx::zsql
