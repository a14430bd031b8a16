/*
 * Drives CDropTarget through the OLE drag calls directly, with no window and no real drag.
 * FakeData plays the dragged object and RecordingHandler the receiver: Drop fetches a CF_HDROP
 * block from the first and hands it to the second, whose record the tests then compare. Targets
 * are created with new and end through Release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/CDropTarget.h"
#include "win/windows.h"

namespace {

// A drag's data: a file list (as the window layer offers local files) or nothing usable.
class FakeData : public IDataObject {
 public:
  explicit FakeData(std::vector<std::wstring> paths, bool hasFiles = true) : m_paths(std::move(paths)), m_hasFiles(hasFiles) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count is fixed because FakeData lives on the test's stack and must not be deleted by a
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // tymed is a bit mask, so a caller may offer several media at once and only the HGLOBAL bit
    // matters.
    if (!m_hasFiles || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    std::vector<const wchar_t*> raw;
    for (const std::wstring& p : m_paths) raw.push_back(p.c_str());
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = WinMakeDropFiles(raw.data(), raw.size());
    // By COM's rules a null pUnkForRelease leaves the receiver to free the block, so each call has
    // to build a new one.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return m_hasFiles && format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
  }

 private:
  std::vector<std::wstring> m_paths;
  bool m_hasFiles;
};

struct RecordingHandler : IFileDropHandler {
  bool OnDropFiles(HDROP drop) override {
    ++calls;
    // Keeps the paths as strings, so they can be compared after Drop has returned.
    paths = DroppedPaths(drop);
    return true;
  }
  int calls = 0;
  std::vector<std::wstring> paths;
};

TEST(CDropTarget, EveryDragShowsTheLinkCursor) {
  RecordingHandler handler;
  auto* target = new CDropTarget(&handler);
  FakeData text({}, false);
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(&text, 0, POINTL{1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
  // Reset so that the next check proves DragOver sets the effect itself and does not merely leave
  // the value from DragEnter.
  effect = DROPEFFECT_NONE;
  EXPECT_EQ(target->DragOver(0, POINTL{2, 2}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(target->DragLeave(), S_OK);
  // A count of 0 shows that the drag calls left no reference behind.
  EXPECT_EQ(target->Release(), 0u);
}

TEST(CDropTarget, DropWithoutFilesDoesNothing) {
  RecordingHandler handler;
  auto* target = new CDropTarget(&handler);
  FakeData text({}, false);
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(&text, 0, POINTL{1, 1}, &effect), S_FALSE);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(handler.calls, 0);
  target->Release();
}

TEST(CDropTarget, DroppedFilesReachTheHandlerWithTheirFullPaths) {
  // The 400 character folder name takes the path beyond MAX_PATH (260), so a buffer of that size
  // would cut it short.
  const std::wstring longPath = L"/tmp/" + std::wstring(400, L'长') + L"/photo.heic";
  const std::vector<std::wstring> paths = {L"/home/user/a.jpg", longPath, L"/mnt/disk/folder"};
  RecordingHandler handler;
  auto* target = new CDropTarget(&handler);
  FakeData files(paths);
  DWORD effect = DROPEFFECT_NONE;
  EXPECT_EQ(target->Drop(&files, 0, POINTL{5, 5}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.paths, paths);
  target->Release();
}

TEST(CDropTarget, AnswersOnlyTheDropTargetInterface) {
  auto* target = new CDropTarget(nullptr);
  void* out = nullptr;
  EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDropTarget*>(target));
  // Gives back the reference the successful QueryInterface added; the refused one below adds none,
  // so the last Release reaches 0.
  target->Release();
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(target->Release(), 0u);
}

}  // namespace
