// Embedded files re-encrypt their pages when a new cipher pair is applied:
// every page is rewritten under the new encryptor, reads under the pair
// afterwards give the plain bytes back, and the journal receives each page
// exactly as it stood on disk before (under the old key), so that a
// rollback of an interrupted re-encryption puts back readable pages.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kernel/encryption/create_encryptor.h"
#include "storage/volume/cache_fixture.h"
#include "storage/files/i_encryptable_file.h"
#include "storage/files/logical_file.h"
#include "storage/volume/volume_test_support.h"
#include "zshared/codecs/encryption_key.h"

namespace orx {
namespace {

// Keeps the first copy of each page, as the real journal does between commits.
class FirstCopyJournal : public I_RollbackJournal {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    explicit FirstCopyJournal(I_File* file) : mFile(file) {}
    void AddPage(I_File* file, std::uint64_t position, char const* page) override {
        // The volume's own pages (map, files table) are not the file's.
        if (file == mFile) copies.try_emplace(position, page, page + kPageSize);
    }
    void Flush() override {}
    std::map<std::uint64_t, std::string> copies;

private:
    I_File* mFile;
};

struct Pair {
    smart_ptr<I_Encryptor> enc, dec;
};

Pair PairOf(char const* key) {
    if (!key) return {};
    smart_ptr<EncryptionKey> k(new EncryptionKey(key));
    return {CreateEncryptor(kEncryptorBlowfish, k, I_Encryptor::kEncrypt),
            CreateEncryptor(kEncryptorBlowfish, k, I_Encryptor::kDecrypt)};
}

// What a field does: the new encryptor with the decryptor the pages are
// still under, apply, then keep the new pair.
void Reencrypt(smart_ptr<I_File> const& f, Pair const& from, Pair const& to) {
    auto* ef = static_cast<I_EncryptableFile*>(f->QueryInterface(I_EncryptableFile::kIID));
    ASSERT_NE(ef, nullptr);
    ef->SetEncryptorRequired(to.enc != nullptr);
    ef->SetEncryptor(to.enc.get(), 0);
    ef->SetEncryptor(from.dec.get(), 1);
    ef->ApplyEncryptionAttributes();
    ef->SetEncryptor(to.dec.get(), 1);
    ef->put_EncryptionAttributesApplied(true);
}

std::string RawBytes(smart_ptr<I_File> const& f) {
    std::string raw(f->get_Length(), '\0');
    f->Read(raw.data(), 0, static_cast<std::uint32_t>(raw.size()));
    return raw;
}

std::string Plain(std::uint64_t n) {
    std::string s;
    for (std::uint64_t i = 0; s.size() < n; ++i) s += "record-" + std::to_string(i) + ";";
    s.resize(n);
    return s;
}

TEST(EmbeddedFileEncryption, ApplyRewritesEveryPageAndJournalsTheOnDiskBytes) {
    struct Case {
        char const* from;
        char const* to;
    } const cases[] = {{nullptr, "first key"}, {"first key", "second key"}, {"first key", nullptr}};
    // Five whole pages and a partial one; the cache holds fewer, so pages
    // are evicted and loaded again while the file is rewritten.
    const std::string plain = Plain(5 * kPageSize + 100);
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.from ? c.from : "plain") + " -> " + (c.to ? c.to : "plain"));
        Cache cache(3 * 4096, 4096, Cache::kMain);
        test::RamVolume rv(4096, false);
        smart_ptr<I_File> f = rv.NewFile(7);
        new File_Aspect_Cached(f, &cache);
        smart_ptr<I_LogicalFile> lf(new LogicalFile_Imp(f, 1));
        Pair from = PairOf(c.from), to = PairOf(c.to);
        lf->Write(plain.data(), 0, static_cast<std::uint32_t>(plain.size()));
        lf->Flush();
        if (from.enc) Reencrypt(f, {}, from);
        cache.FreePagesOf(Get_Aspect_Cached(f), true);
        std::string before = RawBytes(f);
        EXPECT_EQ(before.find("record-"), from.enc ? std::string::npos : 0u);

        smart_ptr<FirstCopyJournal> journal(new FirstCopyJournal(f.get()));
        rv.volume->Set_RB_Journal(journal.get());
        Reencrypt(f, from, to);
        rv.volume->Set_RB_Journal(nullptr);

        // The journal holds every page, each as it was on disk.
        ASSERT_EQ(journal->copies.size(), 6u);
        for (auto const& [pos, copy] : journal->copies) {
            std::string expected = before.substr(pos, kPageSize);
            expected.resize(kPageSize, '\0');
            EXPECT_EQ(copy, expected) << "page at " << pos;
        }
        std::string after = RawBytes(f);
        if (to.enc) {
            EXPECT_EQ(after.find("record-"), std::string::npos);
            EXPECT_NE(after.substr(0, kPageSize), before.substr(0, kPageSize));
        } else {
            EXPECT_EQ(after.substr(0, plain.size()), plain);
        }
        // Read back through the cache under the kept pair, from disk.
        cache.FreePagesOf(Get_Aspect_Cached(f), true);
        std::string back(plain.size(), '\0');
        lf->Read(back.data(), 0, static_cast<std::uint32_t>(back.size()));
        EXPECT_EQ(back, plain);
        lf->Close();
    }
}

TEST(EmbeddedFileEncryption, PagesNotYetWrittenAreEncryptedWithoutAJournalCopy) {
    // Written but not flushed: the cache holds pages the volume has not
    // seen yet, and only the first page was ever on disk.
    Cache cache(16 * 4096, 4096, Cache::kMain);
    test::RamVolume rv(4096, false);
    smart_ptr<I_File> f = rv.NewFile(7);
    new File_Aspect_Cached(f, &cache);
    smart_ptr<I_LogicalFile> lf(new LogicalFile_Imp(f, 1));
    const std::string first = Plain(kPageSize);
    lf->Write(first.data(), 0, static_cast<std::uint32_t>(first.size()));
    lf->Flush();
    const std::string plain = Plain(5 * kPageSize + 100);
    lf->Write(plain.data(), 0, static_cast<std::uint32_t>(plain.size()));

    smart_ptr<FirstCopyJournal> journal(new FirstCopyJournal(f.get()));
    rv.volume->Set_RB_Journal(journal.get());
    Pair key = PairOf("key");
    Reencrypt(f, {}, key);
    rv.volume->Set_RB_Journal(nullptr);

    ASSERT_EQ(journal->copies.size(), 1u);
    EXPECT_EQ(journal->copies.begin()->second, first);
    std::string raw = RawBytes(f);
    EXPECT_EQ(raw.find("record-"), std::string::npos);
    cache.FreePagesOf(Get_Aspect_Cached(f), true);
    std::string back(plain.size(), '\0');
    lf->Read(back.data(), 0, static_cast<std::uint32_t>(back.size()));
    EXPECT_EQ(back, plain);
    lf->Close();
}

TEST(EmbeddedFileEncryption, ASecondApplyOfTheSamePairRewritesNothing) {
    Cache cache(8 * 4096, 4096, Cache::kMain);
    test::RamVolume rv(4096, false);
    smart_ptr<I_File> f = rv.NewFile(7);
    new File_Aspect_Cached(f, &cache);
    smart_ptr<I_LogicalFile> lf(new LogicalFile_Imp(f, 1));
    std::string plain = Plain(2 * kPageSize);
    lf->Write(plain.data(), 0, static_cast<std::uint32_t>(plain.size()));
    Pair key = PairOf("k");
    Reencrypt(f, {}, key);
    std::string once = RawBytes(f);
    // Applied already: another apply under the same pair changes no byte
    // (a second pass would encrypt the encrypted pages once more).
    static_cast<I_EncryptableFile*>(f->QueryInterface(I_EncryptableFile::kIID))->ApplyEncryptionAttributes();
    cache.FreePagesOf(Get_Aspect_Cached(f), true);
    EXPECT_EQ(RawBytes(f), once);
    std::string back(plain.size(), '\0');
    lf->Read(back.data(), 0, static_cast<std::uint32_t>(back.size()));
    EXPECT_EQ(back, plain);
    lf->Close();
}

}  // namespace
}  // namespace orx
