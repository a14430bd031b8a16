#pragma once
// A child program started with an argument vector. Each argument reaches the child as it
// stands: the command line is quoted so that the Windows layer's splitter gives back exactly
// these arguments, and the layer spawns the program directly (posix_spawn), never through a
// shell.

#include <string>
#include <vector>

#include "win/windows.h"

class CChildProcess {
 public:
  static constexpr int kStartFailed = -22;
  static constexpr int kProgramNotFound = -23;

  CChildProcess() = default;
  ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  void SetStdInput(HANDLE handle) { m_stdInput = handle; }
  void SetStdOutput(HANDLE handle) { m_stdOutput = handle; }

  // 0 when started; kProgramNotFound when there is no such program, kStartFailed for any
  // other failure and for a command line above 32767 characters (nothing is started).
  int Start(const std::wstring& program, const std::vector<std::wstring>& arguments, bool hidden);

  // True when no process is held; else whether it was ended (exit code 1).
  bool Terminate();
  // True when no process is held (exitCode untouched) or when it ended and its code was read.
  bool Wait(DWORD* exitCode);
  // The same within a time limit; false on time-out.
  bool WaitFor(DWORD milliseconds, DWORD* exitCode);
  void CloseProcess();

  bool IsHeld() const { return m_process != nullptr; }
  const std::wstring& CommandLine() const { return m_commandLine; }

  // The quoted command line an argument vector is passed as.
  static std::wstring BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

 private:
  std::wstring m_commandLine;
  HANDLE m_stdInput { INVALID_HANDLE_VALUE };
  HANDLE m_stdOutput { INVALID_HANDLE_VALUE };
  HANDLE m_process { nullptr };
  HANDLE m_thread { nullptr };
};
