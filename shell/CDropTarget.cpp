/*
 * Moves files from an OLE drag to the handler. Drop pulls an HDROP out of the data object and
 * lends it to the handler for the length of one call; DroppedPaths turns such a handle into
 * strings. The reference count starts at 1 for the creator, and the Release that brings it to 0
 * deletes the object.
 */
#include "shell/CDropTarget.h"

HRESULT CDropTarget::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropTarget) {
    *object = this;
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CDropTarget::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT CDropTarget::DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) {
  if (effect) *effect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT CDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (effect) *effect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT CDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (!data) return S_FALSE;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&format, &medium) != S_OK) return S_FALSE;
  auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (!drop) {
    ReleaseStgMedium(&medium);
    return S_FALSE;
  }
  // The handle is valid only during this call, since the memory is unlocked and released right
  // after; a handler must copy the paths it wants to keep.
  if (m_handler) m_handler->OnDropFiles(drop);
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  if (effect) *effect = DROPEFFECT_LINK;
  return S_OK;
}

std::vector<std::wstring> DroppedPaths(HDROP drop) {
  std::vector<std::wstring> paths;
  // Index 0xFFFFFFFF asks for the number of files instead of a path.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    // The reported length leaves out the terminator: a path of 8 characters needs a buffer of 9,
    // and the resize to the 8 copied drops the extra null.
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(copied);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}
