/*
 * Stands between the program and the POSIX file calls through a table that can fail a chosen
 * changing call, end the process there or model a power cut. Writes, truncations and syncs first
 * pass CountCall, which numbers them and applies the plan. With power loss, files also keep their
 * last synced image and the changes since: a successful sync merges these, a cut applies only some
 * and rewrites the file. The state is shared behind one mutex, so changing calls run one at a
 * time.
 */
#include "support/file_system_faults.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "zshared/streams/file_system_ops.h"

namespace orx {

namespace {

constexpr std::uint64_t kSector = 512;

// A change since the last sync of a tracked file.
struct PendingOp {
    bool truncate = false;
    std::uint64_t pos = 0;  // or the new length of a truncation
    std::string bytes;
};

// Applying `pending` in order to `durable` gives the content as written through the table.
struct TrackedFile {
    std::string durable;  // the image as of the last sync
    std::vector<PendingOp> pending;
};

struct FaultState {
    std::mutex mutex;
    FaultPlan plan;
    bool installed = false;
    // Once set, every changing call fails until the injection is installed anew or removed.
    bool failing = false;
    std::uint64_t calls = 0;
    std::uint64_t syncs = 0;
    std::map<int, std::string> paths;  // open descriptors
    std::map<std::string, TrackedFile> files;
    // Keyed by path, not descriptor, so the totals outlast a close and reopen.
    std::map<std::string, std::uint64_t> written;
    // The first and the last changing call that reached each path.
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> callRange;
};

FaultState& State() {
    static FaultState* state = new FaultState;  // outlives static destructors
    return *state;
}

FileSystemOps const& Posix() { return GetPosixFileSystemOps(); }

// Calls the POSIX table directly because FaultOpen holds the mutex here. A file that cannot be
// opened gives an empty image, which suits one about to be created.
std::string ReadWhole(char const* path) {
    std::string out;
    int fd = Posix().open(path, O_RDONLY, 0);
    if (fd < 0) return out;
    char buf[65536];
    std::uint64_t pos = 0;
    for (;;) {
        long long r = Posix().pread(fd, buf, sizeof buf, pos);
        if (r <= 0) break;
        out.append(buf, static_cast<std::size_t>(r));
        pos += static_cast<std::uint64_t>(r);
    }
    Posix().close(fd);
    return out;
}

void ApplyOp(std::string& image, PendingOp const& op) {
    if (op.truncate) {
        image.resize(op.pos);
        return;
    }
    // A write past the end fills the gap with zeros, as the file system does.
    if (image.size() < op.pos + op.bytes.size()) image.resize(op.pos + op.bytes.size());
    image.replace(op.pos, op.bytes.size(), op.bytes);
}

// Applies the part of a write that lands inside `image` as it stands,
// sector by sector when the write is torn.
void ApplyRandomly(std::string& image, PendingOp const& op, std::mt19937_64& rng) {
    // A coin toss drops about half the writes. Length changes are always dropped, so the image
    // keeps its synced length.
    if (op.truncate || (rng() & 1) == 0) return;
    bool torn = (rng() % 4) == 0;
    std::uint64_t end = op.pos + op.bytes.size();
    std::uint64_t at = op.pos;
    // Only bytes inside the image are applied. With an image of 1000 bytes, a write of 600 at 700
    // changes 700 to 999; the next sector starts at 1024, past the image, and the loop ends.
    while (at < end && at < image.size()) {
        std::uint64_t sectorEnd = std::min((at / kSector + 1) * kSector, end);
        std::uint64_t stop = std::min<std::uint64_t>(sectorEnd, image.size());
        if (!torn || (rng() & 1)) image.replace(at, stop - at, op.bytes, at - op.pos, stop - at);
        at = sectorEnd;
    }
}

void WriteImage(std::string const& path, std::string const& image) {
    // Without O_CREAT a file that is gone is not brought back.
    int fd = Posix().open(path.c_str(), O_WRONLY, 0);
    if (fd < 0) return;
    Posix().ftruncate(fd, image.size());
    std::uint64_t done = 0;
    while (done < image.size()) {
        long long r = Posix().pwrite(fd, image.data() + done, image.size() - done, done);
        if (r <= 0) break;
        done += static_cast<std::uint64_t>(r);
    }
    // No sync: whoever reads the image next runs on the same OS.
    Posix().close(fd);
}

// The caller holds the mutex. The files are visited in path order with one generator, so a seed
// gives the same result for the same history.
void PowerCutLocked(FaultState& s, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    for (auto& [path, file] : s.files) {
        if (file.pending.empty()) continue;
        std::string image = file.durable;
        for (PendingOp const& op : file.pending) ApplyRandomly(image, op, rng);
        WriteImage(path, image);
        // The image left by the cut is the new synced state, so a later cut starts from it.
        file.durable = image;
        file.pending.clear();
    }
}

// Counts a changing call; answers false when it must fail with EIO.
bool CountCall(FaultState& s, bool sync) {
    // Counted before the check for failure, so calls refused later still raise the number.
    ++s.calls;
    if (sync) ++s.syncs;
    if (s.failing) return false;
    // Calls are numbered from 1, so failAt 0 injects nothing. With failAt 3, calls 1 and 2 pass;
    // kFailOnce refuses only call 3 and lets 4 through.
    if (s.plan.failAt == 0 || s.calls < s.plan.failAt) return true;
    if (s.plan.action == EFaultAction::kFailOnce) return s.calls != s.plan.failAt;
    if (s.plan.action == EFaultAction::kExit) {
        // The files must be rewritten before the process ends. The chosen call itself never
        // reaches the disk, since this runs ahead of it.
        if (s.plan.powerLoss) PowerCutLocked(s, s.plan.seed);
        ::_exit(s.plan.exitCode);
    }
    s.failing = true;
    return false;
}

TrackedFile* Tracked(FaultState& s, int fd) {
    auto p = s.paths.find(fd);
    if (p == s.paths.end()) return nullptr;
    auto f = s.files.find(p->second);
    return f == s.files.end() ? nullptr : &f->second;
}

void NoteWritten(FaultState& s, int fd, std::uint64_t n) {
    auto p = s.paths.find(fd);
    if (p != s.paths.end()) s.written[p->second] += n;
}

void NoteCall(FaultState& s, int fd) {
    auto p = s.paths.find(fd);
    if (p == s.paths.end()) return;
    // The first call sets both ends of the range, later ones move only the last. Calls refused by
    // the plan are not noted.
    auto [range, added] = s.callRange.try_emplace(p->second, s.calls, s.calls);
    if (!added) range->second.second = s.calls;
}

int FaultOpen(char const* path, int flags, unsigned int mode) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    std::string key(path);
    // The old bytes must be read before the open, which may truncate them. A path already tracked
    // keeps its synced image and its pending changes.
    bool track = s.plan.powerLoss && !s.files.count(key);
    std::string before = track ? ReadWhole(path) : std::string();
    int fd = Posix().open(path, flags, mode);
    if (fd < 0) return fd;
    s.paths[fd] = key;
    if (track) s.files[key].durable = std::move(before);
    if ((flags & O_TRUNC) && s.plan.powerLoss) s.files[key].pending.push_back({true, 0, {}});
    return fd;
}

int FaultClose(int fd) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    // Only the descriptor is forgotten: closing does not sync, so the file's changes stay pending.
    s.paths.erase(fd);
    return Posix().close(fd);
}

long long FaultPread(int fd, void* buffer, std::size_t n, std::uint64_t pos) {
    return Posix().pread(fd, buffer, n, pos);
}

long long FaultPwrite(int fd, void const* buffer, std::size_t n, std::uint64_t pos) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    if (!CountCall(s, false)) {
        errno = EIO;
        return -1;
    }
    NoteCall(s, fd);
    long long r = Posix().pwrite(fd, buffer, n, pos);
    if (r <= 0) return r;
    NoteWritten(s, fd, static_cast<std::uint64_t>(r));
    // Records just the r bytes the system took, so a short write is not modelled as a whole one.
    if (TrackedFile* f = Tracked(s, fd))
        f->pending.push_back({false, pos, std::string(static_cast<char const*>(buffer), r)});
    return r;
}

int FaultFtruncate(int fd, std::uint64_t length) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    if (!CountCall(s, false)) {
        errno = EIO;
        return -1;
    }
    NoteCall(s, fd);
    int r = Posix().ftruncate(fd, length);
    if (r == 0)
        if (TrackedFile* f = Tracked(s, fd)) f->pending.push_back({true, length, {}});
    return r;
}

int FaultFdatasync(int fd) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    if (!CountCall(s, true)) {
        errno = EIO;
        return -1;
    }
    NoteCall(s, fd);
    // A faked sync skips the disk, yet the model below still counts the changes as durable.
    int r = s.plan.fakeSync ? 0 : Posix().fdatasync(fd);
    if (r == 0)
        if (TrackedFile* f = Tracked(s, fd)) {
            for (PendingOp const& op : f->pending) ApplyOp(f->durable, op);
            f->pending.clear();
        }
    return r;
}

int FaultFsize(int fd, std::uint64_t* length) { return Posix().fsize(fd, length); }

int FaultStat(char const* path, std::uint64_t* length, bool* isFolder) {
    return Posix().stat(path, length, isFolder);
}

int FaultUnlink(char const* path) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    int r = Posix().unlink(path);
    // A deletion is taken as durable at once: the tests do not model lost
    // folder entries.
    if (r == 0) s.files.erase(path);
    return r;
}

// Writing back early makes nothing durable: with power loss modelled it
// changes nothing, so it is left out.
int FaultStartWriteBack(int, std::uint64_t, std::uint64_t) { return 0; }

// The entries are positional and must follow the order of the struct's members.
constexpr FileSystemOps kFaultOps = {FaultOpen,      FaultClose,     FaultPread,
                                     FaultPwrite,    FaultFtruncate, FaultFdatasync,
                                     FaultFsize,     FaultStat,      FaultUnlink,
                                     FaultStartWriteBack};

}  // namespace

// Files already open when the table goes in: their paths, and with power
// loss their present bytes as the synced image.
void AdoptOpenFiles(FaultState& s) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    int own = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
        int fd = std::atoi(e->d_name);
        // Skips "." and ".." and the descriptor of this listing itself.
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || fd == own) continue;
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        // Pipes and sockets link to names that do not start with a slash.
        if (n <= 0 || target[0] != '/') continue;
        target[n] = 0;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        s.paths[fd] = target;
        if (s.plan.powerLoss && !s.files.count(target)) s.files[target].durable = ReadWhole(target);
    }
    ::closedir(dir);
}

void InstallFaultInjection(FaultPlan const& plan) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    s.plan = plan;
    s.installed = true;
    s.failing = false;
    s.calls = 0;
    s.syncs = 0;
    s.files.clear();
    s.written.clear();
    s.callRange.clear();
    s.paths.clear();
    // Reads the plan and fills the maps, so it must follow both the assignment and the clearing
    // above.
    AdoptOpenFiles(s);
    gpFileSystemOps = &kFaultOps;
}

void RemoveFaultInjection() {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    gpFileSystemOps = &GetPosixFileSystemOps();
    // The call and sync counts are left alone and can still be read after removal, while the bytes
    // written and call ranges are gone.
    s.installed = false;
    s.failing = false;
    s.files.clear();
    s.paths.clear();
    s.written.clear();
    s.callRange.clear();
}

bool IsFaultInjectionInstalled() {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    return s.installed;
}

std::uint64_t GetFaultCallCount() {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

std::uint64_t GetFaultSyncCount() {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    return s.syncs;
}

std::uint64_t GetFaultBytesWritten(char const* suffix) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    std::string tail(suffix);
    std::uint64_t total = 0;
    for (auto const& [path, n] : s.written)
        if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
            total += n;
    return total;
}

// Joins the ranges of the matching paths: 3 to 9 and 5 to 12 give 3 to 12. With no match it
// answers false and leaves both outputs untouched.
bool GetFaultCallRange(char const* suffix, std::uint64_t& first, std::uint64_t& last) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    std::string tail(suffix);
    bool found = false;
    for (auto const& [path, range] : s.callRange) {
        if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0) continue;
        first = found ? std::min(first, range.first) : range.first;
        last = found ? std::max(last, range.second) : range.second;
        found = true;
    }
    return found;
}

// Rewrites the files in place while the process runs on. Without powerLoss in the plan no file is
// tracked and nothing happens.
void SimulatePowerCut(std::uint64_t seed) {
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    PowerCutLocked(s, seed);
}

}  // namespace orx
