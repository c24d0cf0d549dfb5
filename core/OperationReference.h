#pragma once

#include <string>

namespace tiravel {

// A new reference for a wallet operation (a purchase, a spin, an offline match): 128 random bits in hex,
// so that a request sent again after a lost answer is recognised and a new one never is.
std::string NewOperationReference();

}  // namespace tiravel
