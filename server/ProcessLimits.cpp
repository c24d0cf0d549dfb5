/*
 * Asks the operating system how many files this process may open and which cores it may use, and
 * carries on with what it has when a call fails.
 */
#include "server/ProcessLimits.h"

#include <sched.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace tiravel::server {

void RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        spdlog::warn("open files: the limit cannot be read: {}", std::strerror(errno));
        return;
    }
    const rlim_t before = limit.rlim_cur;
    if (limit.rlim_cur != limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            spdlog::warn("open files: the soft limit stays {}: {}", before, std::strerror(errno));
            return;
        }
    }
    // The estimate sets 100 descriptors aside. rlim_t is unsigned, so the comparison keeps a limit
    // such as 64 from wrapping around and gives 0.
    spdlog::info("open files: soft limit {} (was {}, hard limit {}), about {} connections", limit.rlim_cur,
                 before, limit.rlim_max, limit.rlim_cur > 100 ? limit.rlim_cur - 100 : 0);
}

unsigned UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
    // Reached when the affinity cannot be read. hardware_concurrency() may return 0 for "unknown",
    // which becomes 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tiravel::server
