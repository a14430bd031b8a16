#pragma once
// The client end of a local stream socket, for tests of the program's pipe servers.

#include <string>

namespace qpxtest {

// A connected socket, or -1.
int ConnectLocalSocket(const std::string& path);
// What arrives until nothing more comes within quietMs (or the peer closes).
std::string ReadAvailable(int fd, int quietMs = 200);

}  // namespace qpxtest
