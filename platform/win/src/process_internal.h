#pragma once
// Spawning and process handles, shared by CreateProcessW and ShellExecute. Private.

#include "win/types.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace winlayer {

// Windows command-line splitting. With firstIsProgram the first word follows the program
// rule (up to the closing quote, no backslash handling).
std::vector<std::wstring> SplitCommandLine(const std::wstring& line, bool firstIsProgram);

// The executable file a program name stands for, or empty with *error set
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED).
std::string ResolveProgram(const std::wstring& program, DWORD* error);

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0] is the executable's path
  std::string directory;          // empty: the parent's
  int stdFds[3] = {-1, -1, -1};   // -1: the parent's
  const std::vector<std::string>* environment = nullptr;  // null: the parent's
};

// posix_spawn; false with the last error set.
bool Spawn(const SpawnRequest& request, pid_t* pid);

// Handles of a spawned child; thread may be null when no thread handle is wanted.
HANDLE RegisterProcess(pid_t pid, HANDLE* thread);

// Lets a child nobody waits for be reaped when it ends.
void ReapInBackground(pid_t pid);

}  // namespace winlayer
