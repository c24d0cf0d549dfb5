#pragma once

#include <boost/beast/http.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tiravel::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
// Hands the response back; may be called from any thread, exactly once.
using HttpRespond = std::function<void(HttpResponse)>;
using HttpHandler = std::function<void(const HttpRequest& request, HttpRespond respond)>;

// The plain HTTP pages served on the WebSocket port. A route ending in '/' matches every path under
// it; any other route matches its path exactly. Routes are added before the server starts.
class HttpRouter {
  public:
    void Add(std::string route, HttpHandler handler);
    void Handle(const HttpRequest& request, HttpRespond respond) const;

    static HttpResponse MakeResponse(const HttpRequest& request, boost::beast::http::status status,
                                     std::string_view contentType, std::string body);
    static std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }
    static std::string_view QueryOf(std::string_view target);

  private:
    struct Route {
        std::string path;
        HttpHandler handler;
    };
    std::vector<Route> routes;
};

}  // namespace tiravel::server
