/*
 * Draws a random number from the kernel's getrandom, looping until all its bytes are filled.
 */
#include "win/misc.h"

#include <sys/random.h>

#include <cerrno>

errno_t rand_s(unsigned int* value) {
  if (value == nullptr) return EINVAL;
  unsigned int drawn = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&drawn);
  size_t got = 0;
  while (got < sizeof drawn) {
    ssize_t n = getrandom(bytes + got, sizeof drawn - got, 0);
    if (n < 0) {
      // A signal interrupted the call, so it is simply repeated.
      if (errno == EINTR) continue;
      *value = 0;
      return errno;
    }
    got += static_cast<size_t>(n);
  }
  *value = drawn;
  return 0;
}
