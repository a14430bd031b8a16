#pragma once
// Child processes and the process's own limits.
//
// Programs start through posix_spawn with an argument vector: no shell ever sees a command
// line. A Windows command line is split into arguments by the Windows rules (quotes, and
// backslashes before a quote); the first argument is the program. A program "name.exe" is
// the file "name" (the exact name is tried first). A program without "/" is looked up in the
// program's folder, then on $PATH. Process and thread handles live in the kernel-object
// table: WaitForSingleObject waits for the child's end, CloseHandle lets it run on (it is
// reaped in the background when it ends, so no zombie stays behind).

#include "win/types.h"

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u

#define CREATE_NO_WINDOW 0x08000000u
#define CREATE_NEW_CONSOLE 0x00000010u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u

#define STILL_ACTIVE 259

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Starts a program. applicationName, when given, is the program and commandLine only its
// arguments (its first word is the program's own name, as on Windows); else the first word
// of commandLine is the program. With STARTF_USESTDHANDLES the child's standard input,
// output and error are the files behind those handles (any handle of the table with a file
// descriptor; NULL or INVALID_HANDLE_VALUE leaves the parent's); inheritHandles is
// otherwise meaningless, since nothing else is inherited. wShowWindow means nothing to a
// Linux program and is ignored. environment (when given) is a block of "NAME=value" texts,
// each ended by a zero, the block by a second zero (wide with CREATE_UNICODE_ENVIRONMENT,
// else UTF-8). currentDirectory: the child's starting folder. Failure: FALSE with
// ERROR_FILE_NOT_FOUND (no such program), ERROR_ACCESS_DENIED (not executable),
// ERROR_BAD_EXE_FORMAT (marked executable but no program), ERROR_DIRECTORY (bad folder),
// ERROR_INVALID_PARAMETER (no program).
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);

// STILL_ACTIVE while the child runs; its exit status when it ended; the code given to
// TerminateProcess when that ended it; 128 + the signal number when a signal did.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// SIGKILL; the exit code afterwards is the given one. An already ended child: TRUE.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);
[[noreturn]] void ExitProcess(UINT exitCode);

// The C run-time's limit of open streams is the process's limit of open files here: raises
// the soft RLIMIT_NOFILE to the hard limit (more when the hard limit is unlimited and the
// request is larger). Returns the request when the new soft limit reaches it, else -1 (the
// limit is still raised as far as the hard limit allows). Requests below 1 fail with -1.
int _setmaxstdio(int maximum);
// The current soft limit of open files.
int _getmaxstdio();
