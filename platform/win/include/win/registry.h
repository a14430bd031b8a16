#pragma once
// The registry: a persistent per-user store plus the machine's read-only values.
//
// HKEY_CURRENT_USER lives under $XDG_CONFIG_HOME/qpx/registry (default ~/.config): one folder
// per key, its values in one file that is replaced atomically on every change. Key and value
// names match without regard to case. Data is kept as the bytes the caller wrote: a REG_SZ
// written from wide text is UTF-32 with its terminator, as sizeof(wchar_t) dictates here.
//
// Both registry views share the user store, as the user's software keys do on 64-bit
// Windows. Asking for both view bits at once fails with ERROR_INVALID_PARAMETER.
//
// HKEY_LOCAL_MACHINE is read-only to this user: opening it for writing, creating keys and
// writing values fail with ERROR_ACCESS_DENIED. It answers the machine values the program
// reads under "SOFTWARE\Microsoft\Windows NT\CurrentVersion" (also under Wow6432Node):
// ProductName (PRETTY_NAME of /etc/os-release; absent when that cannot be read),
// CurrentBuild and CurrentBuildNumber (the kernel's patch level as text), UBR (the number
// after the first "-" of the kernel release, else 0), CurrentMajorVersionNumber and
// CurrentMinorVersionNumber (the kernel's major and minor numbers). Tests redirect these
// sources with WinSysInfoSetSourcesForTesting (win/sysinfo.h).

#include "win/types.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_WOW64_RES 0x0300
#define KEY_READ 0x20019
#define KEY_EXECUTE KEY_READ
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// Opens root\subKey; an empty or NULL subKey opens a new handle to the same key.
// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating it and every missing key above it. The class, options and
// security attributes are accepted and ignored.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                        DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES* securityAttributes, PHKEY result,
                        LPDWORD disposition);
// Windows rules: NULL data with a size asks for the size; a buffer that is too small gives
// ERROR_MORE_DATA with the size needed; a missing value gives ERROR_FILE_NOT_FOUND.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                         LPBYTE data, LPDWORD dataBytes);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                       const BYTE* data, DWORD dataBytes);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Closing a predefined root succeeds and does nothing.
LSTATUS RegCloseKey(HKEY key);

// Deletes key\subKey only when it holds neither sub-keys nor values; a key that still
// holds something stays and gives ERROR_KEY_HAS_CHILDREN (1020).
LSTATUS SHDeleteEmptyKeyW(HKEY key, LPCWSTR subKey);
// Deletes key\subKey with everything below it.
LSTATUS SHDeleteKeyW(HKEY key, LPCWSTR subKey);
