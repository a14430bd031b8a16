// Global memory blocks and the clipboard over QClipboard.

#include "win/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "win/error.h"
#include "window_internal.h"

namespace {

// An HGLOBAL is the address of this record, not of the bytes. The bytes never move, so locking
// only counts.
struct Block {
  size_t size = 0;
  int locks = 0;
  unsigned char* data = nullptr;
};

// Allocated once and never deleted, like the set below, so both still exist while static objects
// are destroyed at exit.
std::mutex& BlockMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::set<Block*>& Blocks() {
  static auto* s = new std::set<Block*>;
  return *s;
}

// The caller must hold BlockMutex. The handle is looked up by its value and not dereferenced
// before it is found, so a stale or foreign one gives null.
Block* Checked(HGLOBAL mem) {
  auto* b = static_cast<Block*>(mem);
  return Blocks().count(b) ? b : nullptr;
}

// The clipboard state of this process.
struct Clip {
  // Not recursive: OpenedHere and FreeHandedOut lock it themselves, so call them before taking it.
  std::mutex mutex;
  DWORD openBy = 0;            // thread that has it open, 0 when closed
  std::wstring localText;      // without a usable Qt clipboard
  bool localHasText = false;
  std::set<HGLOBAL> handedOut;  // blocks given by GetClipboardData, freed on close
};

Clip& State() {
  static auto* c = new Clip;
  return *c;
}

// Qt's clipboard is used only on the application object's thread; elsewhere, or without a
// QGuiApplication, the text lives in localText.
bool QtClipboardUsable() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

HGLOBAL BlockWith(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), bytes, size);
  GlobalUnlock(h);
  return h;
}

bool OpenedHere() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().openBy == winimpl::CurrentThreadId();
}

// The set is swapped out under the lock and freed after it, so this mutex and BlockMutex are never
// held together.
void FreeHandedOut() {
  std::set<HGLOBAL> blocks;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    blocks.swap(State().handedOut);
  }
  for (HGLOBAL h : blocks) GlobalFree(h);
}

bool ReadText(std::wstring* text) {
  if (QtClipboardUsable()) {
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    if (!md || !md->hasText()) return false;
    *text = md->text().toStdWString();
    return true;
  }
  std::lock_guard<std::mutex> lock(State().mutex);
  *text = State().localText;
  return State().localHasText;
}

// Null clears the clipboard. A pointer to an empty string is different: in the local store it
// still counts as text being present.
void WriteText(const std::wstring* text) {
  if (QtClipboardUsable()) {
    if (text) QGuiApplication::clipboard()->setText(QString::fromStdWString(*text));
    else QGuiApplication::clipboard()->clear();
    return;
  }
  std::lock_guard<std::mutex> lock(State().mutex);
  State().localHasText = text != nullptr;
  State().localText = text ? *text : std::wstring();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto* b = new Block;
  b->size = bytes;
  // A request for 0 bytes allocates 1, because malloc(0) may return null and would look like
  // exhausted memory. GlobalSize still reports 0.
  b->data = static_cast<unsigned char*>((flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                                                 : std::malloc(bytes ? bytes : 1));
  if (!b->data) {
    delete b;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(BlockMutex());
  Blocks().insert(b);
  return b;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(BlockMutex());
  Block* b = Checked(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(BlockMutex());
  Block* b = Checked(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (b->locks > 0) --b->locks;
  // FALSE has two meanings, told apart by the last error: NO_ERROR when the count reached 0,
  // ERROR_INVALID_HANDLE for an unknown block. After two locks the first unlock returns TRUE, the
  // second FALSE.
  SetLastError(NO_ERROR);
  return b->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(BlockMutex());
  Block* b = Checked(mem);
  return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  Block* b;
  {
    std::lock_guard<std::mutex> lock(BlockMutex());
    b = Checked(mem);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    // Unregistering under the lock lets only one of two racing calls get past the check, so the
    // memory can be released outside it.
    Blocks().erase(b);
  }
  std::free(b->data);
  delete b;
  return nullptr;
}

BOOL OpenClipboard(HWND) {
  std::lock_guard<std::mutex> lock(State().mutex);
  const DWORD me = winimpl::CurrentThreadId();
  // The owning thread may open again, but nothing is counted: one CloseClipboard ends it.
  if (State().openBy && State().openBy != me) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  State().openBy = me;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  // Runs before the lock below because it takes the same mutex. openBy is still set, so no other
  // thread can open meanwhile. Pointers into blocks from GetClipboardData end here.
  FreeHandedOut();
  std::lock_guard<std::mutex> lock(State().mutex);
  State().openBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  WriteText(nullptr);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format != CF_UNICODETEXT && format != CF_TEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(mem));
  // GlobalLock has set the last error; the block stays the caller's, as on the failures above.
  if (!bytes) return nullptr;
  const size_t size = GlobalSize(mem);
  std::wstring text;
  if (format == CF_UNICODETEXT) {
    const auto* w = reinterpret_cast<const wchar_t*>(bytes);
    const size_t max = size / sizeof(wchar_t);
    // Stops at the first 0 or at the block's end, so an unterminated block is not overrun. With a
    // 4-byte wchar_t, 10 bytes give max 2.
    text.assign(w, std::find(w, w + max, L'\0'));
  } else {
    const auto* c = reinterpret_cast<const char*>(bytes);
    text = QString::fromUtf8(c, static_cast<qsizetype>(std::find(c, c + size, '\0') - c)).toStdWString();
  }
  GlobalUnlock(mem);
  WriteText(&text);
  // The clipboard owns the block now; its text has been taken over, so it can go.
  GlobalFree(mem);
  // Only a sign of success: the block is already freed and the handle no longer locks.
  return mem;
}

HANDLE GetClipboardData(UINT format) {
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format != CF_UNICODETEXT && format != CF_TEXT) return nullptr;
  std::wstring text;
  if (!ReadText(&text)) return nullptr;
  HGLOBAL h;
  if (format == CF_UNICODETEXT) {
    // The terminator is copied too: "ab" takes 3 wchar_t.
    h = BlockWith(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  } else {
    const QByteArray utf8 = QString::fromStdWString(text).toUtf8();
    h = BlockWith(utf8.constData(), static_cast<size_t>(utf8.size()) + 1);
  }
  if (h) {
    std::lock_guard<std::mutex> lock(State().mutex);
    // Remembered so that CloseClipboard frees it; the caller must not.
    State().handedOut.insert(h);
  }
  return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format != CF_UNICODETEXT && format != CF_TEXT) return FALSE;
  std::wstring text;
  return ReadText(&text) ? TRUE : FALSE;
}
