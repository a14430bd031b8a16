#pragma once
// A control's drop target: takes dropped files (CF_HDROP) and hands them to the page's
// drop handler. Everything dragged shows the link cursor; a drop without files does nothing.

#include <string>
#include <vector>

#include "shell/IFileDropHandler.h"
#include "win/ole.h"

class CDropTarget : public IDropTarget {
 public:
  explicit CDropTarget(IFileDropHandler* handler) : m_handler(handler) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;

 private:
  virtual ~CDropTarget() = default;  // Release deletes

  IFileDropHandler* m_handler;  // not owned
  ULONG m_refs { 1 };
};

// Every path of a drop, each read at its full length (however long it is).
std::vector<std::wstring> DroppedPaths(HDROP drop);
