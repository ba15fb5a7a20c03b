/*
 * Keeps the process-wide formatter factory in an atomic pointer, so installing and fetching it may
 * happen on different threads.
 */
#include "zshared/values/i_value_formater.h"

#include <atomic>

namespace orx {
namespace {
std::atomic<CreateValueFormaterFn> gCreateValueFormater{nullptr};
}

void SetCreateValueFormaterFunction(CreateValueFormaterFn fn) { gCreateValueFormater.store(fn); }

CreateValueFormaterFn GetCreateValueFormaterFunction() { return gCreateValueFormater.load(); }

}  // namespace orx
