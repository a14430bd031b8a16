#pragma once
// Named pipes, server end, one client at a time.
//
// A pipe "\\.\pipe\NAME" is a Unix-domain stream socket at <private runtime folder>/NAME,
// where the private folder is $XDG_RUNTIME_DIR/qpx-pipes (else /tmp/qpx-pipes-<uid>), mode
// 0700 and owned by this user, so no other user can reach or plant it. The name is held by
// an advisory lock on NAME.lock for as long as the server handle is open: with
// FILE_FLAG_FIRST_PIPE_INSTANCE a second server (another process, or this one) is refused
// with ERROR_ACCESS_DENIED; a crashed holder leaves nothing behind that blocks the next.
//
// As on Windows, a client may connect before the server asks: WriteFile takes a waiting
// client when none is connected yet. Writes never block: they fail with
// ERROR_PIPE_LISTENING while no client is there and ERROR_NO_DATA once it has gone (a
// reader that stops reading makes writes fail once the socket's buffer is full). Only byte
// mode exists; overlapped I/O is not available (see WinConnectNamedPipeWithin).

#include "win/types.h"
#include "win/file.h"

#define PIPE_ACCESS_INBOUND 0x00000001u
#define PIPE_ACCESS_OUTBOUND 0x00000002u
#define PIPE_ACCESS_DUPLEX 0x00000003u
#define FILE_FLAG_FIRST_PIPE_INSTANCE 0x00080000u
#ifndef WRITE_DAC
#define WRITE_DAC 0x00040000u
#endif
#define PIPE_TYPE_BYTE 0x00000000u
#define PIPE_TYPE_MESSAGE 0x00000004u
#define PIPE_READMODE_BYTE 0x00000000u
#define PIPE_READMODE_MESSAGE 0x00000002u
#define PIPE_WAIT 0x00000000u
#define PIPE_NOWAIT 0x00000001u
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008u
#define PIPE_UNLIMITED_INSTANCES 255u

// Fails with INVALID_HANDLE_VALUE and ERROR_INVALID_NAME (not "\\.\pipe\" + a plain
// name), ERROR_NOT_SUPPORTED (message type), ERROR_ACCESS_DENIED (held by another server),
// or the socket's error. maxInstances, the buffer sizes and the time-out are accepted; one
// client is served at a time.
HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                        DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeOut,
                        LPSECURITY_ATTRIBUTES security);

// Waits without a time limit for a client. TRUE when one connected; FALSE with
// ERROR_PIPE_CONNECTED when one was already there. A non-null OVERLAPPED is refused with
// ERROR_INVALID_PARAMETER.
BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped);
// Drops the connected client; the pipe listens again.
BOOL DisconnectNamedPipe(HANDLE pipe);

// --- Linux layer ---
// ConnectNamedPipe with a time limit, in place of an overlapped connect and its event:
// TRUE when a client connected within the time, FALSE with ERROR_PIPE_CONNECTED when one
// already was, FALSE with WAIT_TIMEOUT when none came.
BOOL WinConnectNamedPipeWithin(HANDLE pipe, DWORD milliseconds);
// The socket path a pipe name stands for (for the client program's argument), or empty.
// Makes the private folder when missing.
BOOL WinNamedPipePath(LPCWSTR name, LPWSTR path, DWORD size);
