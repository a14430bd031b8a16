#pragma once
// COM basics and OLE drag-and-drop.
//
// Interfaces are C++ classes with the COM method order and reference counting; no COM
// runtime exists behind them. A window's registered IDropTarget is fed from Qt's drag
// events of that window only. Local files dropped on it are offered as CF_HDROP (a DROPFILES
// block with wchar_t paths, as a wide Windows program expects); anything else offers no
// format, so GetData fails with DV_E_FORMATETC.

#include "win/clipboard.h"
#include "win/shellfolder.h"  // CoTaskMemAlloc, CoTaskMemFree
#include "win/types.h"

// IUnknown and friends.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  ~IUnknown() = default;  // released through Release, never deleted through the interface
};

extern const IID IID_IUnknown;
extern const IID IID_IDropTarget;
extern const IID IID_IDataObject;

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef WORD CLIPFORMAT;

#define DVASPECT_CONTENT 1
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  void* ptd;  // target device; always null here
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

typedef struct tagSTGMEDIUM {
  DWORD tymed;
  HGLOBAL hGlobal;
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

// The data of a drag. Only what the program reads exists.
struct IDataObject : IUnknown {
  // Fills a medium the caller releases with ReleaseStgMedium.
  virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) = 0;

 protected:
  ~IDataObject() = default;
};

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000

struct IDropTarget : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
  virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

// The CF_HDROP block.
typedef struct _DROPFILES {
  DWORD pFiles;  // offset of the double-terminated path list
  POINT pt;
  BOOL fNC;
  BOOL fWide;  // wchar_t paths when set, UTF-8 otherwise
} DROPFILES, *LPDROPFILES;

#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)

#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_ALL 0x17

// Nothing to start here; counted per thread so that the calls pair up as on Windows
// (S_FALSE for a nested initialisation).
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// Classes known here: the file-open dialog (dialogs.h).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Registers the window (on its thread) for drops; the target is AddRef'd until revoked or the
// window is destroyed.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);

// A global block: freed; an IUnknown to release: released.
void ReleaseStgMedium(STGMEDIUM* medium);

// drop: a locked DROPFILES block (or its HGLOBAL). index 0xFFFFFFFF gives the count; a null
// buffer gives the length of path index (without terminator); otherwise copies at most
// size - 1 characters and returns how many. Paths are never cut by the layer itself.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size);
// Frees an HDROP that is an HGLOBAL; a locked block belongs to its medium.
void DragFinish(HDROP drop);

// --- Linux layer ---
// A DROPFILES block (HGLOBAL, wide paths) for the paths, as a drop of those files gives it.
HGLOBAL WinMakeDropFiles(const wchar_t* const* paths, size_t count);
