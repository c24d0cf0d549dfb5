#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "server/Service.h"

namespace tiravel::server {

// Maps each WebSocket path to the service behind it. Services are added before the server starts
// listening and never removed, so lookups during operation need no lock.
//
// How a service gets in: server/Services.cpp installs every service of the build into a Server
// (InstallServices). A folder server/<name>/ with its own CMakeLists.txt defines the library
// tiravel_server_<name> and, in server/<name>/<Name>Endpoints.h, the function
// `void Install<Name>Endpoints(ServerContext&, EndpointRegistry&)`; server/CMakeLists.txt links it
// and Services.cpp calls it when that library is part of the build (realtime and chat do so).
class EndpointRegistry {
  public:
    // Throws std::logic_error when the path is taken.
    void Register(std::string path, std::shared_ptr<Service> service);
    // The service of a request target ("/backend" or "/backend?x=1"); null when none.
    Service* Find(std::string_view target) const;

  private:
    std::map<std::string, std::shared_ptr<Service>, std::less<>> services;
};

}  // namespace tiravel::server
