/*
 * Connects to a Unix stream socket by path and collects whatever the peer sends.
 */
#include "support/SocketClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qpxtest {

int ConnectLocalSocket(const std::string& path) {
  sockaddr_un address{};
  // The terminating zero is copied too, so a path exactly as long as sun_path is already refused.
  if (path.size() >= sizeof(address.sun_path)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

std::string ReadAvailable(int fd, int quietMs) {
  std::string out;
  char buffer[256];
  pollfd p{fd, POLLIN, 0};
  // The wait starts anew after each chunk: quietMs limits the gap between chunks, not the total
  // time.
  while (poll(&p, 1, quietMs) > 0) {
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace qpxtest
