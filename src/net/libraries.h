#pragma once

namespace orvik::net {

// Sets up the HTTP and crypto libraries once for the whole process; every call after the first
// does nothing. Each user of them calls it first, and a program calls it at its start, before
// anything else can set them up with their defaults.
//
// The crypto library is told not to tear itself down at exit: a worker thread may still be
// inside a transfer or a digest when the main thread returns, and a teardown running beside it
// frees state that thread is using. The system takes the memory back with the process.
void init_libraries();

}  // namespace orvik::net
