// The cores of the machine no other runnable thread holds at this moment:
// a piece of work split over more threads than that waits for the others
// to give their cores up, and loses to fewer threads.
#pragma once

#include <cstddef>

namespace orx {

// The cores this process may run on less the threads the system counts as
// runnable now, the calling thread not counted (it holds its own core);
// at least 1. Where the process may run on fewer cores than the system
// has, the runnable threads are taken as spread over all of them. Where
// the count of runnable threads cannot be read, every core the process
// may run on.
std::size_t IdleCores();

// The same from the cores the process may run on, the cores online and
// the text of /proc/loadavg ("1.00 0.80 0.50 3/412 1234": its fourth field
// the runnable threads, the calling one among them); every core where the
// text does not hold it.
std::size_t IdleCoresOf(std::size_t cores, std::size_t online, char const* loadavg);

}  // namespace orx
