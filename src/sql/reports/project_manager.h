// ProjectManager: the process-wide door to the report projects of the
// reports product a host installed (sql/reports/reports_product.h). Without
// a product it knows no project and destroying the projects does nothing.
#pragma once

#include "sql/reports/reports_product.h"
#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class ProjectManager : private noncopyable {
public:
    static ProjectManager& get_ProjectManager();

    // The project of that name, or null (also without a product).
    smart_ptr<I_ZProject> get_Project(String const& name);
    // Asks the product to let its projects go (only the temporary ones
    // when told); at the kernel's shut-down.
    void Destroy_Projects(bool onlyTemporary);

    // The installed product, or null; a null one takes it away.
    smart_ptr<I_ZReportsProduct> get_Product();
    void put_Product(smart_ptr<I_ZReportsProduct> product);

private:
    ProjectManager() = default;
};

}  // namespace orx::zsql
