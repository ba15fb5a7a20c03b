// The global properties object and the language list.
#include <gtest/gtest.h>

#include <string>

#include "kernel/process/components_folder.h"
#include "kernel/errors/error_resources.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/global_properties.h"
#include "support/temp_folder.h"
#include "zshared/system/foreign_plugin.h"

namespace orx {
namespace {

// Runs the global properties object against a throw-away resource tree. The fixture writes one
// folder per language, each with two XML error files, and points the components path at it; the
// tests then set or query languages and compare the ids with the growth of the process-wide list.
// A language's folder has to be written before its name is first asked for. Xml pastes code and
// message in unescaped, so both must be free of markup characters.
std::string Xml(std::string const& code, std::string const& message) {
    return "<?xml version=\"1.0\"?><ERRORS><SQLSTATE code=\"" + code + "\"><MESSAGE>" + message +
           "</MESSAGE></SQLSTATE></ERRORS>";
}

// The language list is process-wide and only grows, so tests use language
// names of their own and count ids from the list's size.
class GlobalPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetComponentsPath(mDir.str());
        // A fresh object reports "en", so each test gets that folder even if it names no language
        // itself.
        AddLanguage("en", "Table '%1' not found.");
    }
    // Undoes process-wide state. mDir is a member and is destroyed only after TearDown, so the
    // folder still exists while these calls run.
    void TearDown() override {
        FreeErrorResource();
        ClearComponentsPath();
    }
    // Both files carry the same text under different codes; the tests look it up through 0x70503.
    void AddLanguage(std::string const& name, std::string const& text) {
        mDir.Write("zresources/" + name + "/kernel_errors.xml", Xml("0x70503", text));
        mDir.Write("zresources/" + name + "/sql_errors.xml", Xml("0x42510", text));
    }
    // Ids count from 1, so the next language to load gets ListSize() + 1.
    static std::size_t ListSize() { return GetGlobalLanguageArray()->get_Count(); }

    test::TempFolder mDir;
};

TEST_F(GlobalPropertiesTest, StartsWithEnglishAsId1) {
    smart_ptr<GlobalProperties> p = CreateGlobalProperties();
    EXPECT_EQ(p->get_Language(), String(u"en"));
    EXPECT_EQ(p->get_LanguageID(), 1u);
    EXPECT_EQ(GetGlobalLanguageArray()->get_ItemAt(1).mName, String(u"en"));
    EXPECT_EQ(GetGlobalLanguageArray()->get_ItemAt(1).mID, 1u);
    // Lookup ignores case, while the getter answers the spelling held in the list.
    p->put_Language(String(u"EN"));
    EXPECT_EQ(p->get_Language(), String(u"en"));
    EXPECT_EQ(p->get_LanguageIDFor(String(u"En")), 1u);
}

TEST_F(GlobalPropertiesTest, NewLanguageLoadsOnceAndKeepsItsId) {
    AddLanguage("gp_de", "Tabelle '%1' fehlt.");
    smart_ptr<GlobalProperties> p = CreateGlobalProperties();
    // Taken after the object is created, so anything its creation adds to the list is not counted
    // as the new language.
    std::size_t before = ListSize();
    p->put_Language(String(u"gp_de"));
    auto id = static_cast<std::uint32_t>(before + 1);
    EXPECT_EQ(p->get_LanguageID(), id);
    EXPECT_EQ(ListSize(), before + 1);
    // The id from the list also selects the text inside an error entry. The text is still the raw
    // pattern, with %1 not filled in.
    EXPECT_EQ(std::u16string(FindErrorEntry(0x70503)->mTexts->get_Text(id)), u"Tabelle '%1' fehlt.");

    p->put_Language(String(u"en"));
    EXPECT_EQ(p->get_LanguageID(), 1u);
    // A case-sensitive lookup would miss the entry here and try to load a second one.
    p->put_Language(String(u"GP_DE"));
    EXPECT_EQ(p->get_LanguageID(), id);
    EXPECT_EQ(p->get_Language(), String(u"gp_de"));  // the stored spelling
    EXPECT_EQ(ListSize(), before + 1);                 // not loaded again
}

TEST_F(GlobalPropertiesTest, LanguageIdForLoadsWithoutChangingTheCurrentLanguage) {
    AddLanguage("gp_fr", "Table '%1' introuvable.");
    smart_ptr<GlobalProperties> p = CreateGlobalProperties();
    std::size_t before = ListSize();
    std::uint32_t id = p->get_LanguageIDFor(String(u"gp_fr"));
    EXPECT_EQ(id, before + 1);
    EXPECT_EQ(p->get_Language(), String(u"en"));
    // The second query must find the entry made by the first, or the list would grow to before +
    // 2.
    EXPECT_EQ(p->get_LanguageIDFor(String(u"gp_fr")), id);
    EXPECT_EQ(ListSize(), before + 1);
}

TEST_F(GlobalPropertiesTest, MissingLanguageThrowsAndChangesNothing) {
    smart_ptr<GlobalProperties> p = CreateGlobalProperties();
    std::size_t before = ListSize();
    try {
        p->put_Language(String(u"gp_missing"));
        FAIL() << "no exception";
    } catch (xOSFileError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
        // The argument names the kernel file, although the SQL file is missing as well.
        EXPECT_EQ(String(e.get_Arg(0)), String::fromUtf8(mDir.str() + "/zresources/gp_missing/kernel_errors.xml"));
    }
    EXPECT_EQ(p->get_Language(), String(u"en"));
    EXPECT_EQ(p->get_LanguageID(), 1u);
    // A failed load may leave no entry behind, because that would shift the id of the next
    // language.
    EXPECT_EQ(ListSize(), before);
    EXPECT_THROW(p->get_LanguageIDFor(String(u"gp_missing")), xOSFileError);
    EXPECT_EQ(ListSize(), before);
}

TEST_F(GlobalPropertiesTest, NamesThatCouldLeaveTheResourcesFolderAreRefused) {
    // Files an escaping name would reach if it were used as a path.
    mDir.Write("evil/kernel_errors.xml", Xml("0x70503", "escaped"));
    mDir.Write("evil/sql_errors.xml", Xml("0x42510", "escaped"));
    // The folder gp_ok has to exist, or "gp_ok/../../evil" would fail merely because a path
    // component is missing.
    AddLanguage("gp_ok", "fine");
    // Several names lead to real files when joined to the path: zresources/../evil is the folder
    // written above, and "gp_ok/" is a valid language folder. Only a check of the name itself can
    // refuse those.
    char16_t const* names[] = {u"../evil", u"..", u"gp_ok/../../evil", u"a/b", u"", u"gp ok", u"gp_ok/", u"\\evil"};
    smart_ptr<GlobalProperties> p = CreateGlobalProperties();
    std::size_t before = ListSize();
    for (char16_t const* name : names) {
        SCOPED_TRACE(String(name).toUtf8());
        try {
            p->put_Language(String(name));
            FAIL() << "accepted";
        } catch (xOSFileError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
            // A refused name is reported as a folder with a trailing slash, such as
            // ".../zresources/../" for "..", whereas a missing language reports a file. The
            // argument thus shows which of the two happened.
            String expected = String::fromUtf8(mDir.str() + "/zresources/" + String(name).toUtf8() + "/");
            EXPECT_EQ(String(e.get_Arg(0)), expected);
        }
        EXPECT_THROW(p->get_LanguageIDFor(String(name)), xOSFileError);
    }
    EXPECT_EQ(ListSize(), before);
    EXPECT_EQ(p->get_LanguageID(), 1u);
    // Letters of both cases, a digit, a hyphen and an underscore are all accepted.
    EXPECT_TRUE(IsPlainLanguageName(String(u"pt-BR_2")));
}

TEST_F(GlobalPropertiesTest, AvailableLanguagesListFolders) {
    AddLanguage("gp_it", "x");
    smart_ptr<GlobalProperties> p = CreateGlobalProperties();
    smart_ptr<ArrayOfClasses<String>> names = p->get_AvailableLanguages();
    // The count comes from the folders on disk, "en" and "gp_it"; nothing here has loaded gp_it
    // into the list.
    EXPECT_EQ(names->get_Count(), 2u);
    ClearComponentsPath();
    // The same object must follow the new path, and a folder that does not exist is an error
    // rather than an empty list.
    SetComponentsPath(mDir.str() + "/nothing");
    EXPECT_THROW(p->get_AvailableLanguages(), xOSFileError);
}

TEST_F(GlobalPropertiesTest, ProcessWideObjectIsSharedAndAnswersItsInterfaces) {
    smart_ptr<GlobalProperties> a = GetGlobalProperties();
    smart_ptr<GlobalProperties> b = GetGlobalProperties();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(CreateGlobalProperties().get(), a.get());

    auto* props = static_cast<I_GlobalPropertiesEx*>(a->QueryInterface(IID_I_GlobalPropertiesEx));
    // The result is cast straight to the requested interface, so QueryInterface must return a
    // pointer already adjusted to that base.
    EXPECT_EQ(props, static_cast<I_GlobalPropertiesEx*>(a.get()));
    auto* plugin = static_cast<I_ForeignPlugin*>(a->QueryInterface(IID_I_ForeignPlugin));
    ASSERT_NE(plugin, nullptr);
    int data = 0;
    plugin->put_Xtra(&data);
    EXPECT_EQ(a->get_Xtra(), &data);
    // The object outlives this test and data is a local, so the pointer must be taken out again.
    plugin->put_Xtra(nullptr);
    EXPECT_EQ(a->QueryInterface(12345), nullptr);
}

TEST_F(GlobalPropertiesTest, ProcessLanguageChoosesMessageTexts) {
    AddLanguage("gp_es", "Tabla '%1' no encontrada.");
    LoadErrorResource(nullptr, 1);
    smart_ptr<GlobalProperties> global = GetGlobalProperties();
    // The exceptions below are given no properties object, so the language has to be set on the
    // shared one; an object from CreateGlobalProperties would not do.
    global->put_Language(String(u"gp_es"));
    EXPECT_EQ(xTableError(0x70503, "T").get_ErrorString(), String(u"Tabla 'T' no encontrada."));
    // Checks the way back and also leaves the shared object in English for later tests.
    global->put_Language(String(u"en"));
    EXPECT_EQ(xTableError(0x70503, "T").get_ErrorString(), String(u"Table 'T' not found."));
}

}  // namespace
}  // namespace orx
