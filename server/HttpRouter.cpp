/*
 * Passes a request to the first route that fits, in the order the routes were added, and answers
 * 404 itself when none does.
 */
#include "server/HttpRouter.h"

namespace tiravel::server {

namespace http = boost::beast::http;

void HttpRouter::Add(std::string route, HttpHandler handler) {
    routes.push_back(Route{std::move(route), std::move(handler)});
}

std::string_view HttpRouter::QueryOf(std::string_view target) {
    const std::size_t mark = target.find('?');
    // "/a?x=1" gives "x=1"; "/a" and "/a?" both give an empty view.
    return mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);
}

void HttpRouter::Handle(const HttpRequest& request, HttpRespond respond) const {
    const std::string_view path = PathOf(request.target());
    for (const Route& route : routes) {
        // "/docs/" takes "/docs/a" but not "/docs", while "/docs" takes only itself.
        const bool matches = route.path.ends_with('/') ? path.starts_with(route.path) : path == route.path;
        if (matches) {
            route.handler(request, std::move(respond));
            return;
        }
    }
    respond(MakeResponse(request, http::status::not_found, "text/plain; charset=utf-8", "Not found\n"));
}

HttpResponse HttpRouter::MakeResponse(const HttpRequest& request, http::status status,
                                      std::string_view contentType, std::string body) {
    HttpResponse response{status, request.version()};
    response.set(http::field::server, "tiravel-server");
    response.set(http::field::content_type, contentType);
    response.set("X-Content-Type-Options", "nosniff");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    // Derives the Content-Length from the body, so it has to come after the body is set.
    response.prepare_payload();
    return response;
}

}  // namespace tiravel::server
