#include "storage/index_maker.h"

#include <atomic>

namespace orx {

namespace {
// Constant-initialised, so a registration made while the library loads
// never races the variable's own initialisation.
std::atomic<IndexMakerFn> gIndexMaker{nullptr};
}  // namespace

void put_IndexMaker(IndexMakerFn maker) { gIndexMaker.store(maker); }

IndexMakerFn get_IndexMaker() { return gIndexMaker.load(); }

smart_ptr<I_Index> MakeIndexThroughHook(std::uint32_t kind, smart_ptr<I_FieldEx> field,
                                        smart_ptr<I_Value const> value, smart_ptr<I_File> file, int id,
                                        String const& name, smart_ptr<I_IndexStyle> style,
                                        I_Converter* converter) {
    IndexMakerFn maker = get_IndexMaker();
    if (!maker) return nullptr;
    return maker(kind, std::move(field), std::move(value), std::move(file), id, name, std::move(style), converter);
}

}  // namespace orx
