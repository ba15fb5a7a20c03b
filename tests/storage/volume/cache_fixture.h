// Test doubles for the page cache: a memory file that answers the cache's
// traits and records its writes, a spy journal, an XOR test cipher and a
// counting byte swapper. Events of the file and the journal go into one log
// so tests can check their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/volume/file_aspect_byte_swapped.h"
#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/i_page_cache_file.h"
#include "zshared/streams/file_ram.h"

namespace orx::test {

struct EventLog {
    std::vector<std::string> events;
    void Add(std::string e) { events.push_back(std::move(e)); }
};

class XorCipher : public I_Encryptor {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool IsEqual(I_Encryptor const* other) const override { return other == this; }
    char const* GetExampleString() const override { return nullptr; }
    std::uint32_t GetExampleLength() const override { return 0; }
    void ProcessBlock(unsigned char* buffer, unsigned int length) const override {
        for (unsigned int i = 0; i + 8 <= length; i += 8)
            for (unsigned int j = 0; j < 8; ++j) buffer[i + j] ^= static_cast<unsigned char>(0x5A + j);
    }
};

class SpyJournal : public I_RollbackJournal {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit SpyJournal(EventLog* log) : mLog(log) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    void AddPage(I_File*, std::uint64_t position, char const* page) override {
        pages.push_back(position);
        firstBytes.emplace_back(page, page + 16);
        mLog->Add("journal " + std::to_string(position));
    }
    void Flush() override {
        ++flushes;
        mLog->Add("journal flush");
    }
    std::vector<std::uint64_t> pages;
    std::vector<std::string> firstBytes;
    int flushes = 0;

private:
    EventLog* mLog;
};

// Reverses every 4-byte word of the page.
class WordSwapper : public I_Page_ByteSwapper {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    void put_Page(Page*) override {}
    void SwapFromNative(CachePtr<char> page) override {
        ++fromNative;
        Swap(page.begin());
    }
    void SwapToNative(CachePtr<char> page) override {
        ++toNative;
        Swap(page.begin());
    }
    int fromNative = 0, toNative = 0;

private:
    static void Swap(char* p) {
        for (std::uint32_t i = 0; i < kPageSize; i += 4) {
            std::swap(p[i], p[i + 3]);
            std::swap(p[i + 1], p[i + 2]);
        }
    }
};

class TestFile : public File_RAM, public I_PageCacheFile {
public:
    explicit TestFile(EventLog* log = nullptr) : mLog(log) {}
    // Closes while the traits still answer: closing writes cached pages back.
    ~TestFile() override {
        try {
            Close();
        } catch (...) {
        }
    }
    void* QueryInterface(unsigned int iid) const override {
        if (iid == I_PageCacheFile::kIID)
            return static_cast<I_PageCacheFile*>(const_cast<TestFile*>(this));
        if (iid == File_RAM::kIID && !showsMemory) return nullptr;
        return File_RAM::QueryInterface(iid);
    }
    bool DetectIfSwap() const override { return swap; }
    bool GetEncryptorRequired() const override { return encryptionRequired; }
    I_Encryptor* GetEncryptor(int direction) const override {
        return direction == 0 ? encryptor.get() : decryptor.get();
    }
    I_RollbackJournal* Get_RB_Journal() const override { return journal.get(); }

    bool swap = false;
    bool encryptionRequired = false;
    // false: the file passes for a plain file, reached through a direct
    // iterator rather than through its memory.
    bool showsMemory = true;
    smart_ptr<I_Encryptor> encryptor, decryptor;
    smart_ptr<I_RollbackJournal> journal;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;

protected:
    std::uint32_t DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) override {
        writes.emplace_back(pos, n);
        if (mLog) mLog->Add("write " + std::to_string(pos));
        return File_RAM::DoWrite(buffer, pos, n);
    }

private:
    EventLog* mLog;
};

// A created test file of `length` bytes, byte i = i * 7 + (i >> 12).
inline smart_ptr<TestFile> MakeTestFile(std::uint64_t length, EventLog* log = nullptr) {
    smart_ptr<TestFile> f(new TestFile(log));
    f->Create();
    std::string bytes(length, '\0');
    for (std::uint64_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 12));
    if (length) f->Write(bytes.data(), 0, static_cast<std::uint32_t>(length));
    f->writes.clear();
    return f;
}

inline char PatternByte(std::uint64_t i) { return static_cast<char>(i * 7 + (i >> 12)); }

// Attaches a page-cache aspect to the file.
inline File_Aspect_Cached* Attach(smart_ptr<TestFile> const& f, Cache& cache) {
    return new File_Aspect_Cached(smart_ptr<I_File>(f.get()), &cache);
}

}  // namespace orx::test
