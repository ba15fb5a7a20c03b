// ProjectManager: the list of report projects. This build has no reports
// product, so the list stays empty and destroying it does nothing.
#pragma once

#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class ProjectManager : private noncopyable {
public:
    static ProjectManager& get_ProjectManager();
    void Destroy_Projects(bool onlyTemporary);

private:
    ProjectManager() = default;
};

}  // namespace orx::zsql
