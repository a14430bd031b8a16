/*
 * Answers Windows queries about the system version, processor, process token and file version
 * resources. Version and hardware data come from the kernel and sysconf, while token answers are
 * fixed: the process is never reported as elevated. Tokens are ordinary entries in the shared
 * handle table, so they are opened here, checked on use and released through CloseHandle. Version
 * resource queries report that none exists.
 */
#include "win/sysinfo.h"

#include "kernel_object.h"
#include "machine_info.h"
#include "win/error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW info) {
  if (!info) return STATUS_INVALID_PARAMETER;
  // The caller must fill in the size beforehand; it tells which of the two structures was passed
  // and how much may be written.
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))
    return STATUS_INVALID_PARAMETER;
  // Clears everything after the size field, so the service pack and other unset members read as
  // zero.
  std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  winlayer::KernelVersion kernel = winlayer::CurrentKernelVersion();
  info->dwMajorVersion = kernel.major;
  info->dwMinorVersion = kernel.minor;
  info->dwBuildNumber = kernel.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // wProductType exists only in the larger structure; writing it to the smaller one would run past
  // its end.
  if (size == sizeof(OSVERSIONINFOEXW))
    reinterpret_cast<PRTL_OSVERSIONINFOEXW>(info)->wProductType = VER_NT_WORKSTATION;
  return STATUS_SUCCESS;
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof(*info));
  info->wProcessorArchitecture = winlayer::ProcessorArchitectureOf(winlayer::MachineName());
  long page = sysconf(_SC_PAGESIZE);
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on failure, which would turn into a huge DWORD; 4096 and 1 stand in for it.
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->dwAllocationGranularity = info->dwPageSize;
  info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  // One bit per processor: 8 give (1 << 8) - 1 = 0xFF. At the full width of the mask the shift
  // would be undefined, so all bits are set directly.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8
          ? ~static_cast<DWORD_PTR>(0)
          : (static_cast<DWORD_PTR>(1) << info->dwNumberOfProcessors) - 1;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x00007FFFFFFEFFFFull));
}

// There is no emulated 32-bit view, in line with IsWow64Process, so both calls give the same
// answer.
void GetSystemInfo(LPSYSTEM_INFO info) { GetNativeSystemInfo(info); }

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
  if (!process || !wow64) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *wow64 = FALSE;
  return TRUE;
}

namespace {

// The one kind of token there is: the caller's own, not elevated.
class ProcessToken : public winlayer::KernelObject {};

// Tells token handles from other kinds, such as semaphores, in the same table.
bool IsToken(HANDLE handle) {
  return winlayer::LookupKernelObjectAs<ProcessToken>(handle) != nullptr;
}

template <typename T>
BOOL AnswerTokenInfo(const T& answer, LPVOID info, DWORD infoLength, DWORD* returnLength) {
  // Set before the size check, so a first call with a null buffer fails with
  // ERROR_INSUFFICIENT_BUFFER but tells the caller how much to allocate.
  if (returnLength) *returnLength = sizeof(T);
  if (!info || infoLength < sizeof(T)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(info, &answer, sizeof(T));
  return TRUE;
}

}  // namespace

// Each call registers a new object, which the caller must close. The requested access is not
// recorded.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token) {
  if (!process || !token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = winlayer::RegisterKernelObject(std::make_shared<ProcessToken>());
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                         DWORD infoLength, DWORD* returnLength) {
  if (!IsToken(token)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (infoClass) {
    case TokenElevationType:
      return AnswerTokenInfo(TokenElevationTypeDefault, info, infoLength, returnLength);
    case TokenElevation:
      return AnswerTokenInfo(TOKEN_ELEVATION{0}, info, infoLength, returnLength);
    // A linked token belongs to a split administrator logon, which the default elevation type
    // above rules out.
    case TokenLinkedToken:
      SetLastError(ERROR_NO_TOKEN);
      return FALSE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

// Checks the handle and switches no identity, which is why RevertToSelf has nothing to undo.
BOOL ImpersonateLoggedOnUser(HANDLE token) {
  if (!IsToken(token)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL RevertToSelf() { return TRUE; }

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  struct stat st {};
  // Both outcomes return 0; the error code tells a missing file from one without a version
  // resource.
  if (!fileName || stat(winlayer::Utf8FromWide(fileName).c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return 0;
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data) {
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  // Outputs are cleared so that a caller ignoring the result finds null and 0, not stale values.
  if (buffer) *buffer = nullptr;
  if (length) *length = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}
