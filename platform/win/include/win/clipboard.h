#pragma once
// Global memory blocks and the clipboard.
//
// HGLOBAL blocks are plain heap blocks behind a checked handle (a stale or foreign handle
// fails instead of being dereferenced); locking returns the same address every time.
// The clipboard is Qt's (the system clipboard of the GUI application; a process-local one
// without a GUI application or off the GUI thread). Text formats: CF_UNICODETEXT holds
// wchar_t text (UTF-32 here) with its terminator, CF_TEXT UTF-8 (the ANSI code page).

#include "win/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define CF_TEXT 1
#define CF_UNICODETEXT 13
#define CF_HDROP 15

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
// Null on success, the handle itself on failure (as on Windows).
HGLOBAL GlobalFree(HGLOBAL mem);

// One thread at a time has the clipboard open (ERROR_ACCESS_DENIED for the others).
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns the block afterwards (freed when replaced or emptied). Text formats only;
// the text reaches the system clipboard at once.
HANDLE SetClipboardData(UINT format, HANDLE mem);
// A block owned by the clipboard, valid until the clipboard is closed; null when absent.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
