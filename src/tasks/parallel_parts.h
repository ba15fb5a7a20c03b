// Runs the parts of one piece of work on the task manager's workers: part i
// of n is work(i). The calling thread runs every part that no worker has
// started, so the call returns once all parts ran, with or without free
// workers. Parts must not throw into each other: the first failure of a
// part is thrown again here, after all parts have finished.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace orx {

// How many parts a piece of `items` items is worth splitting into, at
// least `itemsPerPart` each, given the workers there are now: 1 when there
// is no manager, on a worker thread and below two parts' worth. No more
// than the cores idle now (IdleCores, looked at only where the parts may
// be several): each part's thread that waits for a core held by another
// process holds the whole piece up, so that on a loaded machine a part a
// worker loses to fewer parts.
std::size_t ParallelPartsFor(std::size_t items, std::size_t itemsPerPart);

// The same with `workers` workers (0: none) and `idleCores` cores idle.
std::size_t ParallelPartsOf(std::size_t items, std::size_t itemsPerPart, std::size_t workers,
                            std::size_t idleCores);

// The cores ParallelPartsFor takes as idle: 0, those idle now
// (IdleCores); n, n whatever the machine's load (tests set it, to have as
// many parts as their workers on a busy machine too).
extern std::atomic<std::size_t> gParallelParts_IdleCores;

// The workers a piece of work started here may be spread over: the
// manager's most threads; 0 when there is no manager and on a worker thread.
std::size_t ParallelWorkers();

void RunParallelParts(std::size_t parts, std::function<void(std::size_t part)> const& work);
// The same, and the calling thread runs `meanwhile` (which may be empty)
// once the parts are handed out, before it takes any part itself: work of
// its own beside the workers' (after all parts when there are no workers).
void RunParallelParts(std::size_t parts, std::function<void(std::size_t part)> const& work,
                      std::function<void()> const& meanwhile);

}  // namespace orx
