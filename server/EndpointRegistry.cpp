/*
 * Keeps services by exact path and finds them by a request target without its query.
 */
#include "server/EndpointRegistry.h"

#include <stdexcept>

namespace tiravel::server {

void EndpointRegistry::Register(std::string path, std::shared_ptr<Service> service) {
    if (!services.emplace(path, std::move(service)).second) {
        throw std::logic_error("endpoint " + path + " is registered twice");
    }
}

Service* EndpointRegistry::Find(std::string_view target) const {
    // Without a '?' find gives npos, and substr then keeps the whole target.
    const std::string_view path = target.substr(0, target.find('?'));
    auto found = services.find(path);
    return found == services.end() ? nullptr : found->second.get();
}

}  // namespace tiravel::server
