#include "net/CCurlHttpGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// Guards gInitialised and the library's global init, which is not thread-safe itself.
std::mutex gInitLock;
bool gInitialised = false;

}  // namespace

bool CCurlHttpGlobal::GlobalInit() {
  std::lock_guard<std::mutex> lock(gInitLock);
  if (gInitialised) return true;
  // CURL_GLOBAL_DEFAULT is what the Windows-only flag amounts to here: SSL and the socket layer.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
  gInitialised = true;
  return true;
}

bool CCurlHttpGlobal::GlobalCleanup() {
  curl_global_cleanup();
  return true;
}
