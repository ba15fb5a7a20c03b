/*
 * Decides whether a search may go through a field's index, and makes or drops a field's temporary
 * index. The answers rest on the field's maximum length, on whether its storage indexes by words,
 * and on the length or word count of the value sought. No state is kept between calls; some paths
 * also log a warning when warnings are on.
 */
#include "kernel/objects/index_usability.h"

#include "indexes/i_index.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/i_table_ex.h"

namespace orx {
namespace {

constexpr std::uint32_t kLongValue = 128;
// String index keys keep the first 127 units of a text, so a value of 127
// units is also the key of every longer text that starts with it: only a
// shorter value is told apart by its key alone.
constexpr std::uint32_t kWholeKeyValue = 127;

bool ByWords(I_FieldEx const* field) {
    smart_ptr<I_FldStorage> s = field->get_Storage();
    return s && (s->get_Flags() & kFieldIndexByWords) != 0;
}

String QualifiedName(I_FieldEx const* field) {
    String s;
    if (I_TableEx* t = field->get_TableEx()) s << t->get_Name();
    s << "::" << field->get_Name();
    return s;
}

}  // namespace

// For a field of 128 or more that is not indexed by words, a value of 126 units is accepted, while
// one of 127 units or a null value is refused. A field of 127 accepts even a null value.
bool IsIndexSearchAvailable(I_FieldEx const* field, I_Index const* index, I_Value const* value, ESearch kind) {
    if (kind != kSearchUseIndex || !index || !field) return false;
    if (field->get_MaxLength() < kLongValue || ByWords(field)) return true;
    return value && value->get_Length() < kWholeKeyValue;
}

bool IsIndexSearchAvailable(I_FieldEx const* field, I_Index const* index, I_Value const* value, ESearch kind,
                            std::uint16_t mode, char const* operation) {
    if (kind != kSearchUseIndex || !index || !field) return false;
    bool byWords = ByWords(field);
    bool answer;
    // Here an index by words does not make up for length: such a field of length 200 gets false.
    if (mode & 0x1) {
        answer = field->get_MaxLength() < kLongValue;
    } else if (field->get_MaxLength() < kLongValue || byWords) {
        answer = true;
    } else {
        // byWords is false on this path, so neither the 0x2 test nor the warning below could
        // apply.
        return value && value->get_Length() < kWholeKeyValue;
    }
    if (answer && (mode & 0x2)) return !byWords;
    // Only logs; the answer stays as it is. A null value warns too, as it has no words to count.
    if (gWarningsMode.get_value() != 0 && byWords &&
        (!value || index->WordCount(value->get_String(-1)) >= 2)) {
        String message(operation ? operation : "");
        message << " " << QualifiedName(field);
        LogWarning("Index-By_Words search", message, true);
    }
    return answer;
}

bool IfLikeCanUseIndex_ByWords(I_FieldEx const*, I_Index const* index, I_Value const* pattern) {
    return index && pattern && index->WordCount(pattern->get_String(-1)) == 1;
}

bool IfLikeCanUseIndex(I_FieldEx const* field, I_Index const* index, I_Value const* pattern, ESearch kind) {
    if (kind != kSearchUseIndex || !index || !field) return false;
    // Unlike in IsIndexSearchAvailable, a short pattern does not open the index of a long field.
    if (!ByWords(field)) return field->get_MaxLength() < kLongValue;
    return IfLikeCanUseIndex_ByWords(field, index, pattern);
}

void CreateTemporaryIndex(I_FieldEx* field) {
    if (!field) return;
    // A field with this flag among its always-off ones gets no index: the call does nothing but
    // warn, and without warnings it returns silently.
    if (!(field->get_FlagsAlwaysOFF() & kFieldIndexed)) {
        if (smart_ptr<I_FldStorage> s = field->get_Storage()) s->MakeTmpIndexed();
    } else if (gWarningsMode.get_value() != 0) {
        String message("Field ");
        if (I_TableEx* t = field->get_TableEx()) message << t->get_Name();
        message << "." << field->get_Name() << " can not be indexed.";
        LogWarning("Set indexed ignored", message, true);
    }
}

void DropTemporaryIndex(I_FieldEx* field) {
    if (field && field->get_Indexed())
        if (smart_ptr<I_FldStorage> s = field->get_Storage()) s->DropTmpIndexed();
}

}  // namespace orx
