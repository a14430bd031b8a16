/*
 * Checks the Windows module calls on Linux, where a requested .dll name is served by a .so file. A
 * fixture library beside the test executable is loaded by bare name, by full path and by relative
 * path, and its exported function is called to prove that the handle is usable. Failed loads are
 * judged by a null handle together with the last error, which has to be read before another call
 * can replace it.
 */
#include "support/TempDir.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>

using qpxtest::TempDir;
using qpxtest::Widen;

namespace {

// The test executable's folder is the program folder; the fixture library sits there.
std::string ProgramDir() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length; a failure
  // gives an empty string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
  // Keeps the trailing slash, so "/a/b/tests" becomes "/a/b/" and a file name can be appended
  // directly.
  return exe.substr(0, exe.rfind('/') + 1);
}

int CallAnswer(HMODULE module) {
  // The step through void (*)() is the generic function type that GCC's cast warning accepts. A
  // missing export gives -1, which cannot be mistaken for the expected 42.
  auto fn = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "QpxTestAnswer")));
  return fn ? fn() : -1;
}

}  // namespace

TEST(LoadLibrary, BareDllNameLoadsTheSharedLibraryFromTheProgramFolder) {
  HMODULE module = LoadLibraryW(L"qpxtestmod.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(CallAnswer(module), 42);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  char real[PATH_MAX];
  // The reported path is the resolved .so file on disk, not the .dll name that was asked for.
  ASSERT_NE(realpath((ProgramDir() + "qpxtestmod.so").c_str(), real), nullptr);
  EXPECT_EQ(std::wstring(path), Widen(real));
  EXPECT_EQ(n, std::wcslen(path));

  EXPECT_EQ(GetModuleHandleW(L"qpxtestmod.dll"), module);
  EXPECT_EQ(GetModuleHandleW(L"qpxtestmod"), module);  // ".dll" is implied, as on Windows
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(LoadLibrary, PathsKeepTheirFolderAndLibPrefixedFilesAreFound) {
  TempDir dir;
  std::filesystem::copy_file(ProgramDir() + "qpxtestmod.so", dir.File("libcomp.so"));
  HMODULE module = LoadLibraryW((dir.WPath() + L"/comp.dll").c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(CallAnswer(module), 42);
  FreeLibrary(module);
}

TEST(LoadLibrary, BareNameIsNeverTakenFromTheCurrentFolder) {
  TempDir dir;
  std::filesystem::copy_file(ProgramDir() + "qpxtestmod.so", dir.File("planted.so"));
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  HMODULE bare = LoadLibraryW(L"planted.dll");
  DWORD error = GetLastError();
  HMODULE explicitRelative = LoadLibraryW(L"./planted.dll");
  // The current folder belongs to the whole process, so it is restored before the assertions,
  // which may leave the test early.
  std::filesystem::current_path(saved);
  EXPECT_EQ(bare, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  ASSERT_NE(explicitRelative, nullptr);
  EXPECT_EQ(CallAnswer(explicitRelative), 42);
  FreeLibrary(explicitRelative);
}

TEST(LoadLibrary, MissingSystemAndInvalidLibrariesFailWithTheirErrors) {
  TempDir dir;
  // The file exists under the name looked up, so the failure is about its format and not about a
  // missing module.
  dir.Write("broken.so", "not an ELF file");
  struct Case {
    std::wstring name;
    DWORD error;
  } cases[] = {
      {L"Shcore.dll", ERROR_MOD_NOT_FOUND},
      // A system library of the same name is never taken from the library path.
      {L"z.dll", ERROR_MOD_NOT_FOUND},
      {L"libc.so.6", ERROR_MOD_NOT_FOUND},
      {dir.WPath() + L"/broken.dll", ERROR_BAD_EXE_FORMAT},
      {L"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.name));
    EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(GetModuleHandleW(L"Shcore.dll"), nullptr);
}

TEST(ModuleFileName, ProgramPathAndShortBuffers) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  ASSERT_GT(n, 0u);
  char exe[PATH_MAX];
  ssize_t len = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  exe[len] = 0;
  EXPECT_EQ(std::wstring(path), Widen(exe));
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), path, MAX_PATH), n);

  wchar_t small[5];
  // Five characters hold four of the path plus the terminator, yet the result is the buffer size
  // 5, which together with the last error marks the cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::wstring(small), std::wstring(path).substr(0, 4));
}
