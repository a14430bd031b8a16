#pragma once
// Named mutexes between this user's processes.
//
// A named mutex is a lock file in a private per-user folder under $XDG_RUNTIME_DIR (else
// /tmp/qpx-mutex-<uid>), held with flock(LOCK_EX). The first creator holds the lock and gets
// ERROR_SUCCESS; any later creator, in this process or another, gets a valid handle and
// ERROR_ALREADY_EXISTS. The lock dies with the holding handle or process, so a crashed first
// instance never blocks the next start. Only creating and closing exist: the program uses a
// named mutex to mark a running instance, never to wait on it, and initialOwner is ignored.
// Unlike Windows, a handle of a later creator does not keep the name alive after the holder
// is gone (the next creator then becomes the holder).

#include "win/types.h"

// NULL with ERROR_INVALID_PARAMETER for a missing or empty name, or with the file error when
// the lock file cannot be opened.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
