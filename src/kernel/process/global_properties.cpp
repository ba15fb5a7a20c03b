#include "kernel/process/global_properties.h"

#include <mutex>

#include "kernel/process/components_folder.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/error_resources.h"
#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

std::mutex sGlobalPropertiesSingletonMutex;
std::mutex sGlobalLanguageArraySingletonMutex;
std::atomic<GlobalProperties*> sGlobalProperties{nullptr};
std::atomic<ArrayOfClasses<LanguageEntry>*> sGlobalLanguageArray{nullptr};

bool SameName(String const& a, String const& b) { return a.caseCompare(b) == 0; }

}  // namespace

smart_ptr<ArrayOfClasses<LanguageEntry>> GetGlobalLanguageArray() {
    using List = ArrayOfClasses<LanguageEntry>;
    if (List* list = sGlobalLanguageArray.load(std::memory_order_acquire)) return smart_ptr<List>(list);
    std::lock_guard<std::mutex> lock(sGlobalLanguageArraySingletonMutex);
    if (List* list = sGlobalLanguageArray.load(std::memory_order_relaxed)) return smart_ptr<List>(list);
    auto* list = new List(10, kOwnItems);
    list->AddRef();  // the process's own reference, kept until unload
    list->AddItem(LanguageEntry{String(gDefaultLocaleName), 1});
    sGlobalLanguageArray.store(list, std::memory_order_release);
    return smart_ptr<List>(list);
}

GlobalProperties::GlobalProperties() : mLanguage(gDefaultLocaleName) {}

void* GlobalProperties::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {
        {IID_I_GlobalPropertiesEx, InterfaceOffset<GlobalProperties, I_GlobalPropertiesEx>()},
        {IID_I_ForeignPlugin, InterfaceOffset<GlobalProperties, ForeignPlugin_imp>()},
        {0, 0},
    };
    return InterfaceTableQueryInterface(this, table, iid);
}

void GlobalProperties::put_Language(String const& name) {
    if (SameName(name, mLanguage)) return;
    LanguageEntry found = FindLanguageEntry(name);
    if (found.mID != 0) {
        mLanguage = found.mName;
        mLanguageID = found.mID;
        return;
    }
    std::uint32_t id = LoadLanguage(name);
    mLanguage = name;
    mLanguageID = id;
}

std::uint32_t GlobalProperties::get_LanguageIDFor(String const& name) {
    if (SameName(name, mLanguage)) return mLanguageID;
    LanguageEntry found = FindLanguageEntry(name);
    if (found.mID != 0) return found.mID;
    return LoadLanguage(name);
}

smart_ptr<ArrayOfClasses<String>> GlobalProperties::get_AvailableLanguages() const {
    return GetAvailableLanguages(BuildResourcePath());
}

smart_ptr<GlobalProperties> CreateGlobalProperties() { return smart_ptr<GlobalProperties>(new GlobalProperties()); }

smart_ptr<GlobalProperties> GetGlobalProperties() {
    if (auto* p = sGlobalProperties.load(std::memory_order_acquire)) return smart_ptr<GlobalProperties>(p);
    std::lock_guard<std::mutex> lock(sGlobalPropertiesSingletonMutex);
    if (auto* p = sGlobalProperties.load(std::memory_order_relaxed)) return smart_ptr<GlobalProperties>(p);
    auto* p = new GlobalProperties();
    p->AddRef();  // the process's own reference, kept until unload
    sGlobalProperties.store(p, std::memory_order_release);
    return smart_ptr<GlobalProperties>(p);
}

LanguageEntry FindLanguageEntry(String const& name) {
    smart_ptr<ArrayOfClasses<LanguageEntry>> list = GetGlobalLanguageArray();
    for (std::uint32_t i = 1; i <= list->get_Count(); ++i)
        if (SameName(list->get_ItemAt(i).mName, name)) return list->get_ItemAt(i);
    return LanguageEntry{};
}

bool IsPlainLanguageName(String const& name) {
    if (name.isEmpty()) return false;
    for (int i = 0; i < name.length(); ++i) {
        char16_t c = name[i];
        bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                  c == u'-';
        if (!ok) return false;
    }
    return true;
}

std::uint32_t LoadLanguage(String const& name) {
    String folder = BuildLanguagePath(name);
    // The name comes from SQL text; only a plain folder name may become part
    // of a path, so "../x" and "a/b" never leave the resources folder.
    if (!IsPlainLanguageName(name)) {
        String full = String::fromUtf8(ComponentsRelativePath(folder.toUtf8()));
        throw xOSFileError(kErrFileNotFound, full);
    }
    smart_ptr<ArrayOfClasses<LanguageEntry>> list = GetGlobalLanguageArray();
    std::uint32_t id = list->get_Count() + 1;
    LoadErrorResource(folder.c_str(), id);
    list->AddItem(LanguageEntry{name, id});
    return id;
}

String BuildResourcePath() { return String(u"/zresources"); }

String BuildLanguagePath(String const& name) {
    String path = BuildResourcePath();
    path << u"/" << name << u"/";
    return path;
}

}  // namespace orx
