/*
 * Turns a METHOD_TEXT property into the method object that computes a field. The texts RecID and
 * OID, in any letter case, give a small built-in method that needs only the record id and the
 * table; other text goes to the SQL maker hook.
 */
#include "fields/create_method.h"

#include "fields/method_sql_maker.h"
#include "tables/i_table_ex.h"

namespace orx {
namespace {

// The record's RecID, or the object id (table ID in the high word).
class Method_RecID : public I_Method {
    ORX_IMPLEMENT_REFCOUNT
public:
    Method_RecID(I_TableEx* table, bool oid, String text) : mTable(table), mOID(oid), mText(std::move(text)) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    String get_Text() const override { return mText; }
    void put_Text(String const& text) override { mText = text; }
    std::uint32_t get_Language() const override { return 1; }
    bool get_IsDirty() const override { return false; }
    void UsePrevValues(bool) override {}
    // For an object id the table ID fills the upper 32 bits: table 5 and record 7 give 5 *
    // 4294967296 + 7 = 21474836487. Without a table the upper half is 0.
    void Evaluate(RecID id, I_Value* value) override {
        if (!value) return;
        if (mOID) {
            std::uint64_t tableID = mTable ? mTable->get_ID() : 0;
            value->put_LLong(static_cast<long long>((tableID << 32) | id));
        } else {
            value->put_ULLong(id);
        }
    }

private:
    // A plain pointer that does not keep the table alive, so the table must outlive the method.
    I_TableEx* mTable;
    bool mOID;
    String mText;
};

}  // namespace

smart_ptr<I_Method> CreateMethod(I_TableEx* table, I_Property const* property) {
    // A null property or one of another name yields no method at all.
    if (!property || property->get_Name().caseCompare(String("METHOD_TEXT")) != 0) return nullptr;
    String text = property->get_StringValue();
    if (text.caseCompare(String("RecID")) == 0) return smart_ptr<I_Method>(new Method_RecID(table, false, text));
    if (text.caseCompare(String("OID")) == 0) return smart_ptr<I_Method>(new Method_RecID(table, true, text));
    return MakeMethodSqlThroughHook(nullptr, text, table);
}

}  // namespace orx
