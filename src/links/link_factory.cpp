#include "links/link_factory.h"

namespace orx {

CreateLinkFn pCreateLinkFactory = nullptr;

smart_ptr<I_Link> CreateLink(I_DatabaseEx* database, std::int32_t id, String const& name, std::uint32_t kind,
                             smart_ptr<I_PropertyContainer const> properties, bool flag, bool temporary) {
    if (kind == 1 || kind == 4 || kind > 5 || !pCreateLinkFactory) return nullptr;
    return pCreateLinkFactory(database, id, name, kind, std::move(properties), flag, temporary);
}

}  // namespace orx
