// The (empty) report project list.
#include "zshared/project_manager.h"

namespace orx::zsql {

ProjectManager& ProjectManager::get_ProjectManager() {
    static ProjectManager manager;
    return manager;
}

void ProjectManager::Destroy_Projects(bool) {}

}  // namespace orx::zsql
