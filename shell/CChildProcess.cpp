#include "shell/CChildProcess.h"

namespace {

constexpr size_t kMaxCommandLine = 32767;  // with the terminating zero

// One argument quoted by the Windows rules: backslashes are literal except before a quote,
// where they are doubled and the quote escaped.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring CChildProcess::BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& argument : arguments) {
    line += L' ';
    AppendQuoted(line, argument);
  }
  return line;
}

int CChildProcess::Start(const std::wstring& program, const std::vector<std::wstring>& arguments, bool hidden) {
  std::wstring line = BuildCommandLine(program, arguments);
  if (line.size() + 1 > kMaxCommandLine || program.find(L'"') != std::wstring::npos) return kStartFailed;
  m_commandLine = line;
  STARTUPINFOW startup {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
  startup.hStdInput = m_stdInput;
  startup.hStdOutput = m_stdOutput;
  startup.hStdError = m_stdOutput;
  PROCESS_INFORMATION info {};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? kProgramNotFound : kStartFailed;
  // A process started before is let go (it runs on and is reaped by the layer).
  CloseProcess();
  if (m_thread) ::CloseHandle(m_thread);
  m_process = info.hProcess;
  m_thread = info.hThread;
  return 0;
}

bool CChildProcess::Terminate() {
  if (!m_process) return true;
  return ::TerminateProcess(m_process, 1) != FALSE;
}

bool CChildProcess::Wait(DWORD* exitCode) { return WaitFor(INFINITE, exitCode); }

bool CChildProcess::WaitFor(DWORD milliseconds, DWORD* exitCode) {
  if (!m_process) return true;
  if (::WaitForSingleObject(m_process, milliseconds) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  ::GetExitCodeProcess(m_process, &code);
  if (exitCode) *exitCode = code;
  return true;
}

void CChildProcess::CloseProcess() {
  if (m_process) ::CloseHandle(m_process);
  m_process = nullptr;
}

CChildProcess::~CChildProcess() {
  if (m_process) {
    // Whoever holds a child has ended it by now; a child that outlives its time is killed
    // rather than waited for without end.
    if (!WaitFor(5000, nullptr)) {
      Terminate();
      WaitFor(INFINITE, nullptr);
    }
    CloseProcess();
  }
  if (m_thread) ::CloseHandle(m_thread);
}
