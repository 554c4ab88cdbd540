// How many files the process may hold open at once.
#pragma once

#include <cstdint>

namespace platform {

// Raises the process's soft limit of open files to its hard limit and returns the limit now in
// force. Every stick holds a few files open, and more while its small files are read back
// together: a hub of a hundred sticks passes the usual soft limit of 1024, which would fail
// sticks with "too many open files" while the system allows many more.
std::uint64_t RaiseOpenFileLimit();

}  // namespace platform
