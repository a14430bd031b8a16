#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "win/windows.h"

using namespace wintest;

namespace {

// Records what OLE hands a drop target and reads the dropped paths as the program does.
class RecordingTarget final : public IDropTarget {
 public:
  // A pointer handed out carries its own reference, while an unknown interface yields null.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts and never deletes, because the tests keep the target on the stack.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("enter");
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    calls.push_back("over");
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // Logged before the data is requested, so a drop without files still shows up in calls.
    calls.push_back("drop");
    FORMATETC fmt{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    dropResult = data->GetData(&fmt, &medium);
    // Leaves paths empty and the effect untouched; dropResult keeps the reason for the test to
    // check.
    if (dropResult != S_OK) return S_FALSE;
    auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // A null buffer returns the length without the terminator. The string is sized to that, and
      // the second call passes one more so that the terminator fits and the last character is not
      // cut.
      std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
      DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
      paths.push_back(path);
    }
    GlobalUnlock(medium.hGlobal);
    // Frees the block, so the paths have to be copied and the lock released before this.
    ReleaseStgMedium(&medium);
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }

  // Starts at 1 for the test's own reference; a registration raises it to 2, and revoking brings
  // it back to 1.
  ULONG refs = 1;
  std::vector<std::string> calls;
  std::vector<std::wstring> paths;
  HRESULT dropResult = E_FAIL;
};

class OleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before a widget can be created.
    qpxtest::EnsureQtApp();
    hwnd_ = MakeWindow(nullptr, nullptr, WS_POPUP, 0, L"drop", 0, 0, 300, 200);
    ShowWindow(hwnd_, SW_SHOWNA);
  }
  void TearDown() override {
    // A test may have destroyed the window itself. This runs after the test body's locals are
    // gone, so a target on the stack has to be released before the body ends.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }

  // Plays enter, move and drop of the mime data on the window; returns the accepted action.
  Qt::DropAction DropOn(HWND hwnd, QMimeData* md) {
    QWidget* w = WinGetWidget(hwnd);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::LinkAction, md, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction | Qt::LinkAction, md, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction | Qt::LinkAction, md, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    // sendEvent delivers synchronously, so the event already holds the target's answer here. A
    // drop nobody accepted is reported as IgnoreAction.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  HWND hwnd_ = nullptr;
};

TEST_F(OleTest, TheDropTargetReceivesTheDroppedPathsInFull) {
  RecordingTarget target;
  ASSERT_EQ(RegisterDragDrop(hwnd_, &target), S_OK);
  EXPECT_EQ(RegisterDragDrop(hwnd_, &target), DRAGDROP_E_ALREADYREGISTERED);
  const std::wstring deep = L"/tmp/" + std::wstring(300, L'长') + L"/照片 1.HEIC";
  QMimeData md;
  // A name that is not UTF-8 ("caf\xE9"), as a file manager sends it: percent-encoded bytes.
  md.setUrls({QUrl::fromLocalFile("/tmp/a b/IMG_0001.heic"), QUrl::fromLocalFile(QString::fromStdWString(deep)),
              QUrl("https://example.com/remote.jpg"), QUrl::fromEncoded("file:///tmp/caf%E9.png")});
  EXPECT_EQ(DropOn(hwnd_, &md), Qt::LinkAction);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_EQ(target.dropResult, S_OK);
  // Remote addresses are not files; long paths arrive uncut.
  EXPECT_EQ(target.paths, (std::vector<std::wstring>{L"/tmp/a b/IMG_0001.heic", deep, L"/tmp/caf\xDCE9.png"}));
  EXPECT_EQ(RevokeDragDrop(hwnd_), S_OK);
  EXPECT_EQ(target.refs, 1u);
  EXPECT_EQ(RevokeDragDrop(hwnd_), DRAGDROP_E_NOTREGISTERED);
}

TEST_F(OleTest, DataWithoutFilesOffersNoFileList) {
  RecordingTarget target;
  RegisterDragDrop(hwnd_, &target);
  QMimeData md;
  md.setText("just text");
  DropOn(hwnd_, &md);
  EXPECT_EQ(target.dropResult, DV_E_FORMATETC);
  EXPECT_TRUE(target.paths.empty());
  RevokeDragDrop(hwnd_);
}

TEST_F(OleTest, OnlyTheWindowsOwnTargetIsFedAndDestroyingTheWindowReleasesIt) {
  RecordingTarget target;
  HWND other = MakeWindow(nullptr, nullptr, WS_POPUP, 0, L"other", 0, 0, 100, 100);
  ShowWindow(other, SW_SHOWNA);
  RegisterDragDrop(hwnd_, &target);
  QMimeData md;
  md.setUrls({QUrl::fromLocalFile("/tmp/x.png")});
  EXPECT_EQ(DropOn(other, &md), Qt::IgnoreAction);
  EXPECT_TRUE(target.calls.empty());
  DestroyWindow(other);
  // The test's reference plus the registration's: destroying the other window did not touch this
  // target.
  EXPECT_EQ(target.refs, 2u);
  DestroyWindow(hwnd_);
  EXPECT_EQ(target.refs, 1u);
}

// The first path has 14 characters. With room for 8 it is cut to 7 plus the terminator, giving
// "/home/用" and the result 7. An index past the end or a buffer size of 0 gives 0.
TEST(DragQueryFile, CountsCopiesAndMeasuresPathsOfAFileList) {
  const wchar_t* paths[] = {L"/home/用户/a.jpg", L"/b"};
  HGLOBAL h = WinMakeDropFiles(paths, 2);
  auto drop = static_cast<HDROP>(GlobalLock(h));
  wchar_t buf[8];
  struct Case {
    UINT index;
    wchar_t* buffer;
    UINT size;
    UINT result;
    const wchar_t* text;
  } cases[] = {
      {0xFFFFFFFF, nullptr, 0, 2, nullptr},  {0, nullptr, 0, 14, nullptr}, {0, buf, 8, 7, L"/home/用"},
      {1, buf, 8, 2, L"/b"},                 {2, buf, 8, 0, nullptr},       {1, buf, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DragQueryFileW(drop, c.index, c.buffer, c.size), c.result) << c.index << "/" << c.size;
    // All rows share buf, so the text is compared before the next call overwrites it.
    if (c.text) {
      EXPECT_STREQ(buf, c.text);
    }
  }
  GlobalUnlock(h);
  // The block's handle works as an HDROP too.
  EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(h), 0xFFFFFFFF, nullptr, 0), 2u);
  // Releases the block itself, which is why its size then reads 0.
  DragFinish(reinterpret_cast<HDROP>(h));
  EXPECT_EQ(GlobalSize(h), 0u);
}

TEST(ComBasics, InitialisationsPairUpAndUnknownClassesAreRefused) {
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  // A repeated call succeeds with S_FALSE and still needs its own OleUninitialize. S_OK after the
  // two calls below shows that the count went back to zero.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  OleUninitialize();
  OleUninitialize();
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();
  // A non-null start value lets the last check prove that the failed call cleared the pointer.
  void* obj = reinterpret_cast<void*>(1);
  const CLSID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &obj), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(obj, nullptr);
}

}  // namespace
