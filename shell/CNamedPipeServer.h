#pragma once
// The server end of a byte pipe, one instance, refused when another server holds the name
// (see the Windows layer's named pipes: a socket in the user's private runtime folder).

#include <string>

#include "win/windows.h"

class CNamedPipeServer {
 public:
  explicit CNamedPipeServer(const std::wstring& name);
  ~CNamedPipeServer() { Close(); }
  CNamedPipeServer(const CNamedPipeServer&) = delete;
  CNamedPipeServer& operator=(const CNamedPipeServer&) = delete;

  // The connected handle once a client is there (at once when one already is, or came
  // before the call), else INVALID_HANDLE_VALUE after the time.
  HANDLE WaitConnect(DWORD milliseconds);
  void Close();
  HANDLE Handle() const { return m_pipe; }
  // Writes the bytes in one call; false when nobody reads them (dropped).
  bool Write(const std::string& bytes);

 private:
  HANDLE m_pipe { INVALID_HANDLE_VALUE };
  HANDLE m_connected { INVALID_HANDLE_VALUE };
};
