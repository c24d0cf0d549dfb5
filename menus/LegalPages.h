#pragma once

#include <string>

namespace tiravel {

// The addresses of the game's terms of service and privacy policy, which the settings window opens. An
// operator who publishes the game under other terms sets them with --terms-url and --privacy-url.
struct LegalPages {
    static constexpr const char* kDefaultTerms = "https://tiravel.quorvane.com/terms";
    static constexpr const char* kDefaultPrivacy = "https://tiravel.quorvane.com/privacy";

    std::string terms = kDefaultTerms;
    std::string privacy = kDefaultPrivacy;
};

}  // namespace tiravel
