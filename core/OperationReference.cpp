/*
 * Builds the reference from four 32-bit draws of the system's random device.
 */
#include "core/OperationReference.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace tiravel {

std::string NewOperationReference() {
    std::random_device device;
    std::string reference;
    for (int word = 0; word < 4; ++word) {
        // Eight digits and the closing zero; padding with zeros keeps every reference 32
        // characters long.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(static_cast<std::uint32_t>(device())));
        reference += hex;
    }
    return reference;
}

}  // namespace tiravel
