// The library's one export: the root, created on the first call.

#include "LocalServices.h"
#include "NullServices.h"
#include "SvcText.h"

#include <sys/stat.h>

#include <mutex>

namespace {

IServicesRoot* CreateRoot(const SvcLibraryInfo& info) {
  const std::string settingsPath = svc::ToUtf8(svc::Copy(info.dataFolder)) + svc::kSettingsFileName;
  struct stat st {};
  if (info.dataFolder && *info.dataFolder && ::stat(settingsPath.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    // Lives until the process ends, as the program expects of the root.
    return new svc::LocalServices(info, settingsPath);
  }
  static svc::NullServices null;
  return &null;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) IServicesRoot* QpxServicesRoot(
    const SvcLibraryInfo* info) {
  static std::mutex lock;
  static IServicesRoot* root = nullptr;
  std::lock_guard<std::mutex> guard(lock);
  if (root) return root;
  if (!info || info->apiVersion != SVC_API_VERSION) return nullptr;
  root = CreateRoot(*info);
  return root;
}
