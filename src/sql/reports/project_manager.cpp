// The door to the installed reports product.
#include "sql/reports/project_manager.h"

#include <mutex>

namespace orx::zsql {

namespace {

std::mutex gProductLock;

smart_ptr<I_ZReportsProduct>& InstalledProduct() {
    // Never destroyed, as the manager: a late stop still finds it.
    static auto* const product = new smart_ptr<I_ZReportsProduct>;
    return *product;
}

}  // namespace

ProjectManager& ProjectManager::get_ProjectManager() {
    // Never destroyed, as the database list: a late stop still finds it.
    static ProjectManager* const manager = new ProjectManager;
    return *manager;
}

smart_ptr<I_ZReportsProduct> ProjectManager::get_Product() {
    std::lock_guard<std::mutex> hold(gProductLock);
    return InstalledProduct();
}

void ProjectManager::put_Product(smart_ptr<I_ZReportsProduct> product) {
    smart_ptr<I_ZReportsProduct> old;
    {
        std::lock_guard<std::mutex> hold(gProductLock);
        old = InstalledProduct();
        InstalledProduct() = product;
    }
    // The old product is let go outside the lock: its destructor is the product's.
}

smart_ptr<I_ZProject> ProjectManager::get_Project(String const& name) {
    smart_ptr<I_ZReportsProduct> product = get_Product();
    return product ? product->get_Project(name) : nullptr;
}

void ProjectManager::Destroy_Projects(bool onlyTemporary) {
    if (smart_ptr<I_ZReportsProduct> product = get_Product()) product->DestroyProjects(onlyTemporary);
}

void InstallReportsProduct(smart_ptr<I_ZReportsProduct> product) {
    ProjectManager::get_ProjectManager().put_Product(std::move(product));
}

}  // namespace orx::zsql

namespace orx {

bool LoadZProjectDll() { return zsql::ProjectManager::get_ProjectManager().get_Product() != nullptr; }

}  // namespace orx
