/*
 * Tests the system information calls: kernel version, processor type, process token and file
 * version resources. Kernel release and machine name can be replaced through one testing hook,
 * where null selects the real source. Output variables are often preset to a wrong value, so that
 * a call which succeeds without writing is caught.
 */
#include "win/error.h"
#include "win/sync.h"
#include "win/sysinfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using qpxtest::TempDir;

namespace {

class SysInfoTest : public ::testing::Test {
 protected:
  // The replacements would outlast the test that set them, so each test ends by returning to the
  // real sources.
  void TearDown() override { WinSysInfoSetSourcesForTesting(nullptr, nullptr, nullptr); }
};

// Text after the numbers is ignored, so "6.1.0-18-amd64" gives 6, 1, 0. A missing third number
// counts as 0, and text without numbers gives three zeros while the call still succeeds.
TEST_F(SysInfoTest, VersionComesFromTheKernelRelease) {
  struct Case {
    const char* release;
    DWORD major, minor, build;
  } cases[] = {
      {"6.1.0-18-amd64", 6, 1, 0},
      {"6.18.44-fc-v4990", 6, 18, 44},
      {"5.15", 5, 15, 0},
      {"garbage", 0, 0, 0},
  };
  for (const Case& c : cases) {
    WinSysInfoSetSourcesForTesting(nullptr, c.release, nullptr);
    // The longer record is passed through a pointer to the shorter type. The size field tells the
    // call which one it got, and thus whether wProductType may be filled in.
    RTL_OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_EQ(RtlGetVersion(reinterpret_cast<PRTL_OSVERSIONINFOW>(&info)), STATUS_SUCCESS);
    EXPECT_EQ(info.dwMajorVersion, c.major) << c.release;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << c.release;
    EXPECT_EQ(info.dwBuildNumber, c.build) << c.release;
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
  }
}

TEST_F(SysInfoTest, VersionCallChecksTheRecordSize) {
  RTL_OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  EXPECT_EQ(RtlGetVersion(&plain), STATUS_SUCCESS);
  EXPECT_GT(plain.dwMajorVersion, 0u);  // the running kernel
  // 12 is the size of neither record, so the call has to refuse it.
  plain.dwOSVersionInfoSize = 12;
  EXPECT_EQ(RtlGetVersion(&plain), STATUS_INVALID_PARAMETER);
}

// Both calls must agree, as no emulated view exists. A machine name without a mapping here,
// riscv64, gives the unknown type instead of a guess. Processor count and page size still come
// from the real system.
TEST_F(SysInfoTest, ArchitectureComesFromTheMachineName) {
  struct Case {
    const char* machine;
    WORD arch;
  } cases[] = {
      {"x86_64", PROCESSOR_ARCHITECTURE_AMD64}, {"aarch64", PROCESSOR_ARCHITECTURE_ARM64},
      {"i686", PROCESSOR_ARCHITECTURE_INTEL},   {"armv7l", PROCESSOR_ARCHITECTURE_ARM},
      {"ia64", PROCESSOR_ARCHITECTURE_IA64},    {"riscv64", PROCESSOR_ARCHITECTURE_UNKNOWN},
  };
  for (const Case& c : cases) {
    WinSysInfoSetSourcesForTesting(nullptr, nullptr, c.machine);
    SYSTEM_INFO native{}, plain{};
    GetNativeSystemInfo(&native);
    GetSystemInfo(&plain);
    EXPECT_EQ(native.wProcessorArchitecture, c.arch) << c.machine;
    EXPECT_EQ(plain.wProcessorArchitecture, c.arch) << c.machine;
    EXPECT_EQ(native.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(native.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  }
}

// -1 is the pseudo handle for the current process. The flag starts as TRUE, so FALSE proves that
// it was written.
TEST_F(SysInfoTest, ProcessIsNeverUnderEmulation) {
  BOOL wow64 = TRUE;
  EXPECT_TRUE(IsWow64Process(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)), &wow64));
  EXPECT_FALSE(wow64);
  EXPECT_FALSE(IsWow64Process(nullptr, &wow64));
}

TEST_F(SysInfoTest, TokenAnswersNotElevatedAndSameUser) {
  HANDLE self = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(self, TOKEN_QUERY, &token));

  // Preset to a different type so that the expected default has to come from the call.
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeFull;
  DWORD length = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenElevationType, &type, sizeof type, &length));
  EXPECT_EQ(type, TokenElevationTypeDefault);
  EXPECT_EQ(length, sizeof type);
  // Two bytes are too few for the value; the call fails but still reports the size needed.
  EXPECT_FALSE(GetTokenInformation(token, TokenElevationType, &type, 2, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, sizeof type);

  TOKEN_LINKED_TOKEN linked{};
  // No elevated counterpart exists, so asking for the linked token fails.
  EXPECT_FALSE(GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &length));
  EXPECT_TRUE(ImpersonateLoggedOnUser(token));
  EXPECT_TRUE(RevertToSelf());

  ASSERT_TRUE(CloseHandle(token));
  // The token that worked above must be rejected once closed.
  EXPECT_FALSE(GetTokenInformation(token, TokenElevationType, &type, sizeof type, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ImpersonateLoggedOnUser(token));
}

TEST_F(SysInfoTest, FilesCarryNoVersionResource) {
  TempDir dir;
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape.
  std::string file = dir.Write("prog", "\x7f" "ELF");
  // Preset so that the 0 expected below shows the call wrote it.
  DWORD handle = 7;
  EXPECT_EQ(GetFileVersionInfoSizeW(qpxtest::Widen(file).c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(handle, 0u);
  // The handle pointer may be null, and a missing file gives a different error from one without a
  // resource.
  EXPECT_EQ(GetFileVersionInfoSizeW(dir.WFile("missing").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  char block[16] = {};
  // Pointer and length start with real values, so the checks show that a failed query clears both.
  void* found = block;
  UINT len = 5;
  EXPECT_FALSE(GetFileVersionInfoW(qpxtest::Widen(file).c_str(), 0, sizeof block, block));
  EXPECT_FALSE(VerQueryValueW(block, L"\\", &found, &len));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(len, 0u);
}

}  // namespace
