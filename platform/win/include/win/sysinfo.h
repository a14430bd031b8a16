#pragma once
// System version, processor, process token and file version information.
//
// The "Windows version" here is the kernel's: release "6.1.0-18-amd64" reads as major 6,
// minor 1, build 0 (and 18 as the update revision in the registry's UBR). The platform is
// VER_PLATFORM_WIN32_NT and the product type VER_NT_WORKSTATION. The processor architecture
// comes from uname's machine name. Linux executables carry no version resources, so the
// file version calls answer "no version".

#include "win/types.h"

typedef LONG NTSTATUS;
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#endif
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW, RTL_OSVERSIONINFOW, *PRTL_OSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW, RTL_OSVERSIONINFOEXW,
    *PRTL_OSVERSIONINFOEXW;

// Fills either record; dwOSVersionInfoSize must be the size of one of them, else
// STATUS_INVALID_PARAMETER. Called directly: there is no ntdll to look it up in.
NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW info);

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// Architecture from uname (x86_64 → AMD64, aarch64 → ARM64, i?86 → INTEL, arm* → ARM,
// ia64 → IA64, else UNKNOWN), processor count online, page size. The process runs natively,
// so both calls give the same answer.
void GetNativeSystemInfo(LPSYSTEM_INFO info);
void GetSystemInfo(LPSYSTEM_INFO info);

// A 64-bit process never runs under emulation here: *wow64 := FALSE. NULL process handle or
// NULL out pointer: FALSE with ERROR_INVALID_PARAMETER.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

// Process tokens. There is no split administrator token on Linux, so every process is
// "not elevated, same user": the elevation type is TokenElevationTypeDefault, there is no
// linked token, and impersonating the caller's own token and reverting succeed without effect.
// Token handles are closed with CloseHandle.
#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_ALL_ACCESS 0xF01FF

typedef enum _TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenElevationType = 18,
  TokenLinkedToken = 19,
  TokenElevation = 20,
} TOKEN_INFORMATION_CLASS;

typedef enum _TOKEN_ELEVATION_TYPE {
  TokenElevationTypeDefault = 1,
  TokenElevationTypeFull = 2,
  TokenElevationTypeLimited = 3,
} TOKEN_ELEVATION_TYPE, *PTOKEN_ELEVATION_TYPE;

typedef struct _TOKEN_LINKED_TOKEN {
  HANDLE LinkedToken;
} TOKEN_LINKED_TOKEN;

typedef struct _TOKEN_ELEVATION {
  DWORD TokenIsElevated;
} TOKEN_ELEVATION;

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
// TokenElevationType and TokenElevation (TokenIsElevated 0) are answered; TokenLinkedToken
// fails with ERROR_NO_TOKEN; other classes with ERROR_INVALID_PARAMETER. A short buffer gives
// ERROR_INSUFFICIENT_BUFFER with the size needed in *returnLength.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                         DWORD infoLength, DWORD* returnLength);
BOOL ImpersonateLoggedOnUser(HANDLE token);
BOOL RevertToSelf();

// File version resources: none exist. GetFileVersionInfoSizeW gives 0 with
// ERROR_RESOURCE_TYPE_NOT_FOUND (ERROR_FILE_NOT_FOUND for a missing file);
// GetFileVersionInfoW and VerQueryValueW give FALSE.
typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

// For tests: take the os-release file, the kernel release and the machine name from here
// instead of /etc/os-release and uname (each NULL restores its default).
void WinSysInfoSetSourcesForTesting(const char* osReleasePath, const char* kernelRelease,
                                    const char* machine);
