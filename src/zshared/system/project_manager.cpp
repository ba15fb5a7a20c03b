// The (empty) report project list.
#include "zshared/system/project_manager.h"

namespace orx::zsql {

ProjectManager& ProjectManager::get_ProjectManager() {
    // Never destroyed, as the database list: a late stop still finds it.
    static ProjectManager* const manager = new ProjectManager;
    return *manager;
}

void ProjectManager::Destroy_Projects(bool) {}

}  // namespace orx::zsql
