// OLE drag-and-drop fed from Qt's drag events, CF_HDROP blocks and the COM basics.

#include "win/ole.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win/error.h"
#include "win/input.h"
#include "utf8.h"
#include "window_internal.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The file-open dialog's class factory (dialogs.cpp).
HRESULT WinCreateFileOpenDialog(REFIID iid, void** object);
extern const CLSID CLSID_FileOpenDialog;

namespace winimpl {
namespace {

// The data of one drag: the dragged local files, or nothing usable.
class DragData final : public IDataObject {
 public:
  explicit DragData(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}

  // Both identifiers get the same pointer, with a reference added that the caller must release.
  // For any other interface *object is set to null, so a caller that ignores the result holds no
  // stale pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The decision rests on the value this decrement returned. Reading refs_ again could see
    // another thread's change and delete twice or not at all.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // Each successful call builds a new block that belongs to the caller. With pUnkForRelease null,
  // ReleaseStgMedium frees it through GlobalFree.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!medium) return E_POINTER;
    const HRESULT hr = QueryGetData(format);
    if (hr != S_OK) return hr;
    std::vector<const wchar_t*> ptrs;
    for (auto& p : paths_) ptrs.push_back(p.c_str());
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = WinMakeDropFiles(ptrs.data(), ptrs.size());
    medium->pUnkForRelease = nullptr;
    return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format) return E_POINTER;
    // A drag without local files, such as plain text or a web address, is offered as having no
    // CF_HDROP at all rather than an empty list.
    if (format->cfFormat != CF_HDROP || paths_.empty()) return DV_E_FORMATETC;
    // tymed is a bit mask, so a caller may name several media as long as TYMED_HGLOBAL is among
    // them.
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }

 private:
  // Private, so that Release is the only way to destroy the object and it cannot live on the
  // stack.
  ~DragData() = default;
  // Starts at 1: whoever calls new holds the first reference and owes one Release.
  std::atomic<ULONG> refs_{1};
  std::vector<std::wstring> paths_;
};

std::vector<std::wstring> LocalFiles(const QMimeData* md) {
  std::vector<std::wstring> out;
  if (!md || !md->hasUrls()) return out;
  for (const QUrl& url : md->urls()) {
    // Remote addresses are no files of this machine.
    // The path's own bytes (percent-decoded), not Qt's text of them: a name that is not
    // UTF-8 keeps its bytes.
    if (url.isLocalFile())
      out.push_back(winlayer::WideFromUtf8(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString()));
  }
  return out;
}

// The bits are independent: Copy and Move together give DROPEFFECT_COPY | DROPEFFECT_MOVE, the set
// from which the drop target chooses.
DWORD EffectsFromActions(Qt::DropActions actions) {
  DWORD e = DROPEFFECT_NONE;
  if (actions & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

// Qt takes a single action, so when several bits are set link wins over copy and copy over move:
// COPY | MOVE gives CopyAction. An effect with none of the three bits becomes IgnoreAction.
Qt::DropAction ActionFromEffect(DWORD effect) {
  if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
  if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  return Qt::IgnoreAction;
}

DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  DWORD k = static_cast<DWORD>(MouseKeyState(buttons, mods));
  if (mods & Qt::AltModifier) k |= 0x20;  // MK_ALT
  return k;
}

// The drag in progress over a window: its data object, released when the drag ends.
struct ActiveDrag {
  HWND hwnd = nullptr;
  DragData* data = nullptr;
};
// Per thread, like the windows it refers to: registration is accepted only on the window's own
// thread.
thread_local ActiveDrag t_drag;

// Gives up only the reference held here; a target that called AddRef keeps the data object alive.
// Calling it with no drag in progress changes nothing.
void EndDrag() {
  if (t_drag.data) t_drag.data->Release();
  t_drag = ActiveDrag{};
}

void Answer(QDropEvent* ev, DWORD effect) {
  const Qt::DropAction action = ActionFromEffect(effect);
  if (action == Qt::IgnoreAction) {
    ev->ignore();
    return;
  }
  ev->setDropAction(action);
  ev->accept();
}

thread_local int t_oleInits = 0;
thread_local int t_comInits = 0;

}  // namespace

// Also ends a drag over this window, because DragEvent returns early without a target and would no
// longer reach EndDrag. The field is cleared before Release: that call may run the target's
// destructor, and a nested revoke must find nothing left to release.
void RevokeDropTargetOf(Window& w) {
  if (!w.dropTarget) return;
  if (t_drag.hwnd == w.hwnd) EndDrag();
  IDropTarget* t = w.dropTarget;
  w.dropTarget = nullptr;
  SetAcceptDrops(w, false);
  t->Release();
}

// Returns true when the window has a target and the event is one of the four drag events.
// DragEnter creates the data object, and DragLeave or Drop lets it go.
bool DragEvent(HWND hwnd, QEvent* ev) {
  auto w = Find(hwnd);
  if (!w || !w->dropTarget) return false;
  IDropTarget* target = w->dropTarget;
  target->AddRef();  // the target may revoke itself inside a call
  bool handled = true;
  switch (ev->type()) {
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(ev);
      // An earlier drag that got neither a leave nor a drop still holds its data object; it is
      // released before t_drag is overwritten.
      EndDrag();
      t_drag.hwnd = hwnd;
      t_drag.data = new DragData(LocalFiles(e->mimeData()));
      // Qt gives the position relative to the widget, while IDropTarget expects screen
      // coordinates. Without a widget the point is (0, 0).
      const QPoint g = WinGetWidget(hwnd) ? WinGetWidget(hwnd)->mapToGlobal(e->position().toPoint()) : QPoint();
      // In and out: the target receives the allowed effects and overwrites them with its choice.
      // On failure the value is reset, since the allowed set would otherwise pass for an answer.
      DWORD effect = EffectsFromActions(e->possibleActions());
      if (FAILED(target->DragEnter(t_drag.data, KeyState(e->buttons(), e->modifiers()), POINTL{g.x(), g.y()}, &effect)))
        effect = DROPEFFECT_NONE;
      // Accept the enter whatever the answer, so that the target keeps getting DragOver.
      e->setDropAction(ActionFromEffect(effect));
      e->accept();
      break;
    }
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(ev);
      const QPoint g = WinGetWidget(hwnd) ? WinGetWidget(hwnd)->mapToGlobal(e->position().toPoint()) : QPoint();
      DWORD effect = EffectsFromActions(e->possibleActions());
      if (FAILED(target->DragOver(KeyState(e->buttons(), e->modifiers()), POINTL{g.x(), g.y()}, &effect)))
        effect = DROPEFFECT_NONE;
      // Unlike the enter, a move is ignored when the target wants no effect, so the refusal
      // reaches the drag source.
      Answer(e, effect);
      break;
    }
    case QEvent::DragLeave:
      target->DragLeave();
      EndDrag();
      break;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(ev);
      const QPoint g = WinGetWidget(hwnd) ? WinGetWidget(hwnd)->mapToGlobal(e->position().toPoint()) : QPoint();
      DragData* data = t_drag.data;
      // Either branch leaves one reference that belongs to this call: the new object's first or an
      // added one. The data thus survives a target that revokes itself inside Drop, which runs
      // EndDrag, and the one Release below fits both cases.
      if (!data || t_drag.hwnd != hwnd) data = new DragData(LocalFiles(e->mimeData()));
      else data->AddRef();
      DWORD effect = EffectsFromActions(e->possibleActions());
      if (FAILED(target->Drop(data, KeyState(e->buttons(), e->modifiers()), POINTL{g.x(), g.y()}, &effect)))
        effect = DROPEFFECT_NONE;
      data->Release();
      EndDrag();
      Answer(e, effect);
      break;
    }
    default: handled = false; break;
  }
  target->Release();
  return handled;
}

}  // namespace winimpl

using namespace winimpl;

// Counts calls per thread: the first returns S_OK and nested ones S_FALSE. After two calls and one
// OleUninitialize the count is 1, so another call still returns S_FALSE.
HRESULT OleInitialize(LPVOID) { return t_oleInits++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  // Surplus calls are ignored; a count of -1 would make the next first initialisation return
  // S_FALSE.
  if (t_oleInits > 0) --t_oleInits;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The flags are ignored, so asking for a different threading model on the same thread is not
// refused. This count is separate from OleInitialize's.
HRESULT CoInitializeEx(LPVOID, DWORD) { return t_comInits++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_comInits > 0) --t_comInits;
}

// The class context is ignored. *object is cleared before the class is looked at, so the refusals
// below leave it null.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_CLASSNOTAVAILABLE;  // no aggregation
  if (clsid == CLSID_FileOpenDialog) return WinCreateFileOpenDialog(iid, object);
  return REGDB_E_CLASSNOTREG;
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  auto w = Find(hwnd);
  if (!w || w->remote || !OnOwnThread(*w)) return DRAGDROP_E_INVALIDHWND;
  if (w->dropTarget) return DRAGDROP_E_ALREADYREGISTERED;
  // The window's own reference, held until RevokeDropTargetOf releases it; the caller may drop its
  // own after this call.
  target->AddRef();
  w->dropTarget = target;
  SetAcceptDrops(*w, true);
  return S_OK;
}

// Applies the same window and thread checks as RegisterDragDrop, which RevokeDropTargetOf itself
// does not make.
HRESULT RevokeDragDrop(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->remote || !OnOwnThread(*w)) return DRAGDROP_E_INVALIDHWND;
  if (!w->dropTarget) return DRAGDROP_E_NOTREGISTERED;
  RevokeDropTargetOf(*w);
  return S_OK;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // When pUnkForRelease is set, that object owns the storage, so freeing the block here as well
  // would release it twice.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  *medium = STGMEDIUM{};
}

// Lays out a DROPFILES header, each path with its terminator, then one more zero. For "/a" and
// "/bc" chars is 1 + 3 + 4 = 8. Paths must not be empty, as an empty string marks the end of the
// list.
HGLOBAL WinMakeDropFiles(const wchar_t* const* paths, size_t count) {
  size_t chars = 1;  // the closing terminator
  for (size_t i = 0; i < count; ++i) chars += std::wcslen(paths[i]) + 1;
  const size_t bytes = sizeof(DROPFILES) + chars * sizeof(wchar_t);
  HGLOBAL h = GlobalAlloc(GHND, bytes);
  if (!h) return nullptr;
  auto* df = static_cast<DROPFILES*>(GlobalLock(h));
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<unsigned char*>(df) + sizeof(DROPFILES));
  for (size_t i = 0; i < count; ++i) {
    const size_t n = std::wcslen(paths[i]);
    std::wmemcpy(out, paths[i], n + 1);
    out += n + 1;
  }
  *out = 0;
  GlobalUnlock(h);
  return h;
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
  if (!drop) return 0;
  // An HDROP may be the block's handle or its locked memory.
  const DROPFILES* df = nullptr;
  size_t limit = SIZE_MAX;
  // A size of zero means the value is not a block handle, so it is then taken as a pointer to the
  // DROPFILES itself, whose length is unknown.
  const SIZE_T asHandle = GlobalSize(reinterpret_cast<HGLOBAL>(drop));
  if (asHandle) {
    df = static_cast<const DROPFILES*>(GlobalLock(reinterpret_cast<HGLOBAL>(drop)));
    GlobalUnlock(reinterpret_cast<HGLOBAL>(drop));
    limit = asHandle;
  } else {
    df = reinterpret_cast<const DROPFILES*>(drop);
  }
  if (!df || df->pFiles < sizeof(DROPFILES) || df->pFiles >= limit) return 0;
  const auto* base = reinterpret_cast<const unsigned char*>(df) + df->pFiles;
  std::vector<std::wstring> paths;
  if (df->fWide) {
    const auto* p = reinterpret_cast<const wchar_t*>(base);
    while (*p) {
      std::wstring s(p);
      p += s.size() + 1;
      paths.push_back(std::move(s));
    }
  } else {
    const auto* p = reinterpret_cast<const char*>(base);
    while (*p) {
      std::string s(p);
      p += s.size() + 1;
      paths.push_back(winlayer::WideFromUtf8(s));
    }
  }
  // This index asks for the number of files. A null buffer asks for the length of one path,
  // without its terminator.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
  if (index >= paths.size()) return 0;
  const std::wstring& path = paths[index];
  if (!buffer) return static_cast<UINT>(path.size());
  // Must come before the subtraction below: size is unsigned, so 0 - 1 would wrap to a huge limit.
  // With size 4, a path of 5 characters is cut to 3 plus the terminator, and 3 is returned.
  if (size == 0) return 0;
  const size_t n = std::min<size_t>(path.size(), size - 1);
  std::wmemcpy(buffer, path.c_str(), n);
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

void DragFinish(HDROP drop) {
  // Uses the same test as DragQueryFileW: a value that is no block handle is left to whoever owns
  // that memory.
  if (GlobalSize(reinterpret_cast<HGLOBAL>(drop))) GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}
