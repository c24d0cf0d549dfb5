/*
 * Fills a buffer from the kernel's random source, looping until every requested byte has arrived.
 */
#include "platform/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace tiravel {

std::vector<std::uint8_t> SecureRandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            // A signal interrupted the call before it gave any bytes, so the same request is
            // repeated.
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace tiravel
