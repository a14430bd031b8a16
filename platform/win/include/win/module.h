#pragma once
// Modules: the program's own executable and the companion libraries loaded at run time.
//
// A module name "name.dll" is the shared library "name.so" (or "libname.so"); a name without
// an extension gets ".dll" first, as on Windows, so the same rule applies. A bare name is
// looked up in the program's folder and then in the current folder, never on the system's
// library path, so a system library of the same name is never picked up by accident. A
// name with a "/" is used as it stands (relative to the current folder), with the same
// extension rule. Windows system libraries ("Shcore.dll", "User32.dll", ...) do not exist
// here: loading them fails with ERROR_MOD_NOT_FOUND and callers take their fallbacks.

#include "win/types.h"

// The untyped entry callers cast to the real type; void (*)() is the one type a function
// pointer casts from without -Wcast-function-type.
typedef void (*FARPROC)();

// dlopen with RTLD_NOW | RTLD_LOCAL. NULL with ERROR_MOD_NOT_FOUND when no file fits,
// ERROR_BAD_EXE_FORMAT when the file is no loadable library.
HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryA(LPCSTR name);
// dlsym; NULL with ERROR_PROC_NOT_FOUND. Ordinals (names below 0x10000) are not supported.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// NULL: the program itself. A name: that module when it is already loaded (the same lookup
// as LoadLibraryW, without loading anything); NULL with ERROR_MOD_NOT_FOUND otherwise.
HMODULE GetModuleHandleW(LPCWSTR name);

// The full path of a module: for NULL (or the program's own handle) the executable
// (/proc/self/exe); for a loaded library its file. Windows size rules: a short buffer gets
// the truncated path with its terminator, the result is the size and the last error
// ERROR_INSUFFICIENT_BUFFER. 0 with the last error on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
