#pragma once

namespace tiravel::server {

// Raises the process's open-file soft limit to its hard limit (each connection holds one) and logs what
// it got. docs/server.md says how many the operating system should allow.
void RaiseOpenFileLimit();

// How many cores this process may run on (its CPU affinity, e.g. under taskset), at least 1.
unsigned UsableCores();

}  // namespace tiravel::server
