// Loader_SQL: replays a file of SQL statements (an SQL dump) against an SQL
// database. It reads the file in chunks, turns them into UTF-8 whatever the
// file's encoding, and hands the SQL layer one statement at a time; a
// statement cut off at the end of a chunk is read again with more text
// behind it, the buffer doubling while one statement does not fit.
// Task_SqlLoader runs it on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sql/i_sql_loader.h"
#include "tasks/task.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class I_Converter;
class I_FileIterator;
class I_Location;
}  // namespace orx

namespace orx::zsql {

class I_SqlDatabase;

class Loader_SQL : public I_SqlLoader {
    ORX_IMPLEMENT_REFCOUNT
public:
    static constexpr std::uint32_t kInitialCapacity = 4096;

    Loader_SQL(smart_ptr<I_Location> location, smart_ptr<I_SqlDatabase> database, String const& encoding);
    ~Loader_SQL() override;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    // Runs the whole file; answers the number of statements handled.
    std::uint32_t Load();

    // Load as a task on the calling thread.
    void Run() override;
    std::uint32_t get_StatementCount() const override { return mStatements; }
    std::uint32_t get_ErrorCount() const override { return mErrors; }
    std::uint32_t get_Capacity() const { return mCapacity; }

private:
    void OpenFile();
    void CloseFile() noexcept;
    void SetupConverter();
    void CreateConverterIfNeeded(String const& encoding);
    void ReadNextChuck(bool append);
    std::size_t PrepareBufferForAdd(std::uint32_t& count, std::uint32_t capacity);
    // Makes room for `need` bytes of text at `at` (and the zero after it).
    void EnsureRoom(std::size_t at, std::size_t need);

    smart_ptr<I_FileIterator> mIterator;
    smart_ptr<I_Location> mLocation;
    smart_ptr<I_SqlDatabase> mDatabase;
    String mEncoding;
    std::unique_ptr<I_Converter> mConverter;
    bool mUtf8 = false;  // the file is UTF-8: bytes go in as they are
    std::uint32_t mCapacity = kInitialCapacity;
    bool mGrown = false;
    std::vector<char> mBuffer;
    bool mHasPosition = false;
    std::size_t mPosition = 0;
    std::size_t mEnd = 0;
    String mMessageContext;
    std::uint32_t mStatements = 0;
    std::uint32_t mErrors = 0;
    bool mSavedZeroPtr;
};

class Task_SqlLoader : public Task {
public:
    explicit Task_SqlLoader(smart_ptr<Loader_SQL> loader) : Task(String("SQL Loader")), mLoader(std::move(loader)) {}
    void Run() override { mLoader->Load(); }
    smart_ptr<Set> get_AffectedRecords() const override { return nullptr; }
    double get_Completion() const override { return 1.0; }

private:
    smart_ptr<Loader_SQL> mLoader;
};

}  // namespace orx::zsql
