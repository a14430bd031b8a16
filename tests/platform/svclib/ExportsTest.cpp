// The built library, loaded as the program loads it: by absolute path from the program folder.

#include "svclib/ServicesApi.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

// The program folder: QPX_BIN_DIR when set, else the build's.
std::string BinDir() {
  // An empty QPX_BIN_DIR counts as unset, so the build's folder is used then as well.
  if (const char* bin = std::getenv("QPX_BIN_DIR"); bin && *bin) return bin;
  return QPX_BIN_DIR_DEFAULT;
}

std::string LibraryPath() { return BinDir() + "/libQpxServices.so"; }

IServicesRoot* LoadRoot(const std::wstring& dataFolder) {
  // RTLD_NOW resolves the symbols here, so an unresolved one shows up as a failed load. The handle
  // is not closed, because the returned root lives in the library.
  void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto root = reinterpret_cast<SvcRootFunction>(dlsym(library, SVC_ROOT_EXPORT));
  if (!root) return nullptr;
  SvcLibraryInfo info{SVC_API_VERSION, L"QorvapixCvt", dataFolder.c_str(), L"3.6.7", L"367"};
  return root(&info);
}

// The result becomes the exit code of the child process: 0 for the expected answers, 1 for a wrong
// one, 2 when there is no root to ask.
int CheckNullServices(const std::wstring& folder) {
  IServicesRoot* root = LoadRoot(folder);
  if (!root) return 2;
  bool empty = std::wstring(root->Product()->GetLocalVersion()).empty() &&
               std::wstring(root->User()->GetUserId()).empty() && !root->Config()->IsAdEnabled() &&
               std::wstring(root->Pages()->BuildPageUrl(L"{}", L"p?", L"https://h.test")).empty();
  // There is no result to compare; a crash in this call would keep the child from ending with code
  // 0.
  root->Events()->SendEvent(L"1", L"{}");
  return empty ? 0 : 1;
}

int CheckLocalServices(const std::wstring& folder) {
  IServicesRoot* root = LoadRoot(folder);
  if (!root) return 2;
  // The last condition asks for a root with a different folder and expects the same pointer, so
  // the first call's folder stays in force.
  bool local = std::wstring(root->Product()->GetLocalVersion()) == L"367" &&
               std::wstring(root->Config()->GetServerVersion()) == L"368" &&
               LoadRoot(L"/elsewhere/") == root;
  return local ? 0 : 1;
}

int CheckVersionRefused() {
  void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  // A missing library or export leaves root null and ends in 1, so a failed load is not taken for
  // a refusal.
  auto root = library ? reinterpret_cast<SvcRootFunction>(dlsym(library, SVC_ROOT_EXPORT)) : nullptr;
  SvcLibraryInfo info{SVC_API_VERSION + 1, L"x", L"/tmp/", L"1", L"1"};
  return root && root(&info) == nullptr ? 0 : 1;
}

// Each case runs in a child process: the root is made once per process.
TEST(ExportsTest, WithoutSettingsFileEverythingIsEmpty) {
  qpxtest::TempDir dir;
  const std::wstring folder = dir.WPath() + L"/";
  // EXPECT_EXIT wants the statement to end the process, hence std::exit around the check.
  EXPECT_EXIT(std::exit(CheckNullServices(folder)), ::testing::ExitedWithCode(0), "");
}

TEST(ExportsTest, SettingsFileInTheDataFolderChoosesTheLocalServices) {
  qpxtest::TempDir dir;
  dir.Write("services.ini", "[server]\nServerVersion=368\n");
  const std::wstring folder = dir.WPath() + L"/";
  EXPECT_EXIT(std::exit(CheckLocalServices(folder)), ::testing::ExitedWithCode(0), "");
}

TEST(ExportsTest, RefusesAnotherInterfaceVersion) {
  EXPECT_EXIT(std::exit(CheckVersionRefused()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
