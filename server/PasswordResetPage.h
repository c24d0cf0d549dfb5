#pragma once

#include "server/HttpRouter.h"
#include "server/ServerContext.h"

namespace tiravel::server {

// The page behind the link of a recovery mail: GET shows a form for the new password, POST sets it
// when the link is unused and unexpired, and spends the link.
class PasswordResetPage {
  public:
    static constexpr std::string_view kPath = "/reset-password";

    explicit PasswordResetPage(ServerContext& context) : context(context) {}

    void Handle(const HttpRequest& request, HttpRespond respond) const;

  private:
    void ShowForm(const HttpRequest& request, const HttpRespond& respond) const;
    void SetPassword(const HttpRequest& request, HttpRespond respond) const;

    ServerContext& context;
};

}  // namespace tiravel::server
