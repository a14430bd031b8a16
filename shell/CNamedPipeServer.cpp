/*
 * Creates one pipe, waits for its client and writes to it. m_connected is either invalid or a copy
 * of m_pipe, so there is one handle: Close closes it once and resets both.
 */
#include "shell/CNamedPipeServer.h"

CNamedPipeServer::CNamedPipeServer(const std::wstring& name) {
  m_pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | WRITE_DAC | FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                              10240, 10240, 0, nullptr);
}

HANDLE CNamedPipeServer::WaitConnect(DWORD milliseconds) {
  // When creation failed, m_connected was never set, so this returns INVALID_HANDLE_VALUE at once
  // instead of waiting.
  if (m_pipe == INVALID_HANDLE_VALUE || m_connected != INVALID_HANDLE_VALUE) return m_connected;
  if (::WinConnectNamedPipeWithin(m_pipe, milliseconds) || ::GetLastError() == ERROR_PIPE_CONNECTED)
    m_connected = m_pipe;
  return m_connected;
}

void CNamedPipeServer::Close() {
  if (m_pipe != INVALID_HANDLE_VALUE) ::CloseHandle(m_pipe);
  m_pipe = INVALID_HANDLE_VALUE;
  m_connected = INVALID_HANDLE_VALUE;
}

bool CNamedPipeServer::Write(const std::string& bytes) {
  if (m_pipe == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  return ::WriteFile(m_pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}
