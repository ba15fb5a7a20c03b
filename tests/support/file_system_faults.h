// A fault-injecting table for the OS seam of file_system_ops.h, for crash
// and power-loss tests only: nothing installs it outside tests. It counts
// the calls that change a file (write, truncate, sync) and fails the n-th,
// either by ending the process at once or by answering an I/O error. In
// power-loss mode it also keeps each file's image as of its last sync, so
// that a simulated power cut can leave behind what a disk might hold.
#pragma once

#include <cstdint>

namespace orx {

enum class EFaultAction : std::uint8_t {
    kExit,   // _exit at the failing call, before it reaches the disk
    kError,  // the failing call and every later changing call answer EIO
    kFailOnce,  // the failing call alone answers EIO; later calls reach the disk
};

struct FaultPlan {
    // The changing call (counted from 1) that fails; 0 for none.
    std::uint64_t failAt = 0;
    EFaultAction action = EFaultAction::kExit;
    // Keep the synced image of every file opened from now on; an exit at
    // failAt then first leaves each file as a power cut might.
    bool powerLoss = false;
    std::uint64_t seed = 1;
    int exitCode = 86;
    // Syncs are counted (and taken as done by the power-loss model) but not
    // passed to the disk: a killed process loses nothing the OS holds, so
    // crash loops need not wait for the medium.
    bool fakeSync = false;
};

// Puts the faulting table in place of the one in use. Files already open
// are taken in with their present bytes as their synced image.
void InstallFaultInjection(FaultPlan const& plan);
// Puts the plain POSIX table back and forgets all tracked images.
void RemoveFaultInjection();
bool IsFaultInjectionInstalled();
// Changing calls seen since the install.
std::uint64_t GetFaultCallCount();
// Syncs seen since the install.
std::uint64_t GetFaultSyncCount();
// Bytes written since the install to files whose path ends with `suffix`.
std::uint64_t GetFaultBytesWritten(char const* suffix);
// The first and the last changing call since the install that reached a
// file whose path ends with `suffix`; false when none did.
bool GetFaultCallRange(char const* suffix, std::uint64_t& first, std::uint64_t& last);

// Power-loss mode: rewrites every tracked file as a power cut would leave
// it: its synced image plus a random subset of the later writes (some torn
// at 512-byte sectors), at its synced length. Unsynced truncations are
// lost. Tracking then goes on from the images left.
void SimulatePowerCut(std::uint64_t seed);

}  // namespace orx
