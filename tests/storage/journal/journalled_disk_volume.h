// A cached disk volume with its journal owner, as the journal tests set one
// up: the volume is made over the file at `path` but neither created nor
// opened; the journal is the test's to create or open.
#pragma once

#include <cstdint>
#include <string>

#include "storage/journal/rollback_journal_ops.h"
#include "storage/journal/volume_journal_owner.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/volume.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace orx::test {

struct JournalledDiskVolume {
    Cache cache;
    smart_ptr<I_Location> location;
    smart_ptr<VolumeOnFile> volume;
    VolumeJournalOwner owner;
    smart_ptr<RollbackJournal> journal;

    JournalledDiskVolume(std::string const& path, std::uint32_t cachePages, std::uint32_t segmentSize,
                         bool bigEndian = false)
        : cache(cachePages * 4096, 4096, Cache::kMain),
          location(CreateDiskLocation(String::fromUtf8(path))),
          owner(location) {
        volume = Create_VolumeOver(kVolumeDescription, CreateFile(location), &cache);
        volume->put_SegmentSize(segmentSize);
        volume->put_BigEndian(bigEndian);
        owner.put_Volume(0, volume);
    }
};

}  // namespace orx::test
