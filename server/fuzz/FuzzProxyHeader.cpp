// libFuzzer target for the first bytes a balancer's connection sends: the PROXY header parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "server/ProxyHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tiravel::server;
    const std::span<const std::uint8_t> bytes(data, size);
    const ProxyHeader::Result result = ProxyHeader::Parse(bytes);
    // A header never claims more bytes than it was given, and a wait is always for more than there is.
    if (const auto* parsed = std::get_if<ProxyHeader::Parsed>(&result);
        parsed != nullptr && parsed->bytes > size) {
        std::abort();
    }
    if (const auto* needs = std::get_if<ProxyHeader::NeedsBytes>(&result);
        needs != nullptr &&
        (needs->total <= size || needs->total > ProxyHeader::kFixedBytes + ProxyHeader::kMostTrailingBytes)) {
        std::abort();
    }
    return 0;
}
