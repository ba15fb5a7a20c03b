// Memory for multi-thread task objects, kept per thread.
//
// Tasks are mostly made on one thread and destroyed on the workers. With
// the general allocator every new task then takes the allocator's lock
// that the workers are freeing into, and the making thread finds nothing
// in its own per-thread cache. Here a thread keeps the blocks it frees in
// lists of its own, passes full batches on to a stack shared by all
// threads, and takes that whole stack in one exchange when its own lists
// run dry. Every block is an allocator block of its size class, so any
// thread may give one back to the allocator when the lists are full.
#pragma once

#include <cstddef>

namespace orx {

class TaskBlockPool {
public:
    // A block of at least `size` bytes, aligned as operator new's; throws
    // std::bad_alloc when there is no memory.
    static void* Allocate(std::size_t size);
    // Takes back a block that Allocate gave for the same `size`.
    static void Free(void* block, std::size_t size) noexcept;
};

}  // namespace orx
