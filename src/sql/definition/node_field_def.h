// Node_FieldDef: one column of CREATE TABLE: its name, its data type and
// the settings that belong to the field itself (NOT NULL, DEFAULT, METHOD,
// WORDS, HASH, COMPRESSED, TEMPORARY, AUTOINCREMENT). Column options that
// are constraints (UNIQUE, PRIMARY KEY, INDEXED, REFERENCES, CHECK) are
// table constraints on the one column, not kept here. The tree builder
// fills the public members; the owning statement gives the table before
// ExecuteSql, which creates the field and sets its default.
#pragma once

#include <cstdint>

#include "expressions/enode.h"
#include "expressions/enode_type_def.h"
#include "links/i_link.h"
#include "schema/i_sequence.h"
#include "sql/sql_node.h"
#include "tables/i_table_ex.h"
#include "zshared/system/property_container.h"

namespace orx::zsql {

class Node_FieldDef : public SqlNode {
public:
    Node_FieldDef() = default;
    // Copies the written definition; the copy has no table.
    Node_FieldDef(Node_FieldDef const& other);
    ~Node_FieldDef() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // Prepares the type and the default and checks the name: 0x80502 for a
    // name that is not well formed, 0x8050A for no type, 0xA000 for a
    // default that is not a constant.
    void PreprocessSql(SqlEnvironment& env) override;
    // Creates the field in the table given (a serial type with its
    // sequence first) and sets its default.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    void put_Table(I_TableEx* table) { mTable = table; }
    // The field flag word of the settings.
    std::uint16_t GetFlags() const;
    // The field properties of the type (lengths, precision, an array's
    // item type, the method text); a serial type gets its sequence here.
    smart_ptr<PropertyContainer> GetProperties(SqlEnvironment& env);
    // A length past the type's longest is refused where it is declared
    // (0xA000), not taken as the longest.
    void RefuseLongerThan(std::uint32_t longest, char const* type, char const* unitsAndOther) const;
    void SetDefaultValue(I_FieldEx& field);
    // The constant default as the field would hold it (null for none or a
    // method text): a default the field cannot hold is refused (22018,
    // 22003, 22001) without anything being changed.
    smart_ptr<I_Value> DefaultValueFor(I_FieldEx const& field) const;
    // A BLOB or picture field keeps no default (a new record's value is
    // NULL): any other default is refused rather than dropped.
    static void RefuseBlobDefault(std::uint32_t type, ENode* value, String const& column);
    // ON UPDATE is refused, COLLATE on a column that holds no text or with a
    // collation the system lacks too: 0xA000 naming the clause and its place.
    void CheckClausesKept() const;
    // The field type code the definition makes (after preparation).
    std::uint32_t get_TypeCode() const { return mTypeCode; }
    // An ObjectPtr column's target, given by its REFERENCES: the field is
    // made pointing there with the deletion rule.
    void put_PointerTarget(String const& table, EOnDeletion onDelete) {
        mPointerTarget = table;
        mPointerOnDelete = onDelete;
    }
    // The one column of a new table's primary key: the key takes NULL
    // away anyway, so the field is made without NULLs rather than made
    // with a file of them the key throws out again.
    void put_SoleKeyColumn(bool on) { mSoleKeyColumn = on; }
    // The sequences this definition made (a serial type), for the
    // statement to drop when it fails.
    smart_ptr<I_Sequence> const& get_MadeSequence() const { return mMadeSequence; }

    // What the tree builder sets.
    String mName;
    smart_ptr<ENode_TypeDef> mType;
    smart_ptr<ENode> mDefault;
    bool mAutoincrement = false;
    bool mCompressed = false;
    String mMethod;
    bool mNotNull = false;
    bool mTemporary = false;
    bool mWords = false;
    bool mHashed = false;
    // COLLATE: the collation's name and the clause's place ("line L:C");
    // ON UPDATE: its place, empty when not written.
    String mCollation;
    String mCollationAt;
    String mOnUpdateAt;

private:
    std::uint32_t mTypeCode = 0;
    I_TableEx* mTable = nullptr;  // not owned
    smart_ptr<I_Type> mCustomType;
    smart_ptr<I_Sequence> mMadeSequence;
    String mPointerTarget;
    EOnDeletion mPointerOnDelete = kOnDelete_Restrict;
    bool mSoleKeyColumn = false;
};

using FieldDefArray = ArrayOfSmartPtrs<smart_ptr<Node_FieldDef>>;

}  // namespace orx::zsql
