// Expression values to JSON and back.
#include "functions/json/json_values.h"

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"

namespace orx {

// The value is read before is_null is asked, because a node's NULL flag describes its last read.
// Asked first, it would tell about an earlier record.
Json JsonOfValue(I_ENode& node, RecID id) {
    switch (node.get_ResultType()) {
        case I_ENode::kNull: return Json::Null();
        case I_ENode::kInt: {
            long long v = node.llong_val(id);
            return node.is_null() ? Json::Null() : Json::Number(v);
        }
        case I_ENode::kDouble:
        case I_ENode::kMoney: {
            double v = node.double_val(id);
            return node.is_null() ? Json::Null() : Json::Number(v);
        }
        case I_ENode::kArray: {
            smart_ptr<I_ENode> a = node.array_val(id);
            auto* array = dynamic_cast<ENode_Array*>(a.get());
            // A result that is no array node counts as NULL, like a NULL node or a NULL array. An
            // array with no items passes on and gives [].
            if (!array || node.is_null() || array->is_null()) return Json::Null();
            return JsonOfArray(*array, id);
        }
        default: {
            std::unique_ptr<String> text = node.str_val(id, -1);
            if (node.is_null() || !text) return Json::Null();
            return Json::Text(*text);
        }
    }
}

Json JsonOfArray(ENode_Array& array, RecID id) {
    Json result = Json::CreateArray();
    for (std::uint32_t i = 1; i <= array.get_ArrayItemsCount(); ++i) {
        // Item positions run from 1 to the count inclusive. A missing item is added as null, so
        // the items after it keep their positions.
        smart_ptr<I_ENode> item = array.get_ItemAt(i);
        result.AddItemToArray(item ? JsonOfValue(*item, id) : Json::Null());
    }
    return result;
}

namespace {

smart_ptr<I_ENode> ItemOf(Json const& item) {
    switch (item.get_Type()) {
        case Json::kTrue: return smart_ptr<I_ENode>(new ENode_Int(1));
        case Json::kFalse: return smart_ptr<I_ENode>(new ENode_Int(0));
        case Json::kNumber: {
            long long whole = 0;
            // 5 becomes an INT; 2.5, or a whole number too large for 64 bits, goes on to the
            // DOUBLE below.
            if (item.get_Integer(whole)) return smart_ptr<I_ENode>(new ENode_Int(whole));
            return smart_ptr<I_ENode>(new ENode_Double(item.get_Double()));
        }
        case Json::kString: return smart_ptr<I_ENode>(new ENode_Str(item.get_String()));
        // Recurses through ArrayOfJson for each nesting level. The temporary pointer lives until
        // the end of the statement, so the array is still held when the new pointer takes it.
        case Json::kArray: return smart_ptr<I_ENode>(ArrayOfJson(item).get());
        case Json::kObject: return smart_ptr<I_ENode>(new ENode_Str(String::fromUtf8(item.PrintUnformatted())));
        default: return smart_ptr<I_ENode>(new ENode_Null);
    }
}

}  // namespace

smart_ptr<ENode_Array> ArrayOfJson(Json const& document) {
    // A null pointer means "not an array"; the document [] gives an array node without items
    // instead.
    if (document.get_Type() != Json::kArray) return nullptr;
    smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems))));
    for (std::uint32_t i = 0; i < document.get_ArraySize(); ++i) array->AppendItem(ItemOf(document.get_ArrayItem(i)));
    return array;
}

Json ReadJson(I_ENode& node, RecID id, bool& isNull) {
    std::unique_ptr<String> text = node.str_val(id, -1);
    isNull = node.is_null() || !text;
    // isNull lets the caller tell a NULL from text that is not JSON, as the document is invalid in
    // both cases.
    if (isNull) return Json();
    return Json(text->toUtf8());
}

}  // namespace orx
