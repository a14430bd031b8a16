/*
 * Drives the Windows file dialog interface and MessageBoxW through the Qt widgets that show them.
 * Show and MessageBoxW block until the dialog closes, so a test first arms WhenModalShows, whose
 * timer fires inside that wait and plays the user. What the callback sees goes into local
 * variables of the test, which are checked once the call has returned. NewDialog makes a dialog
 * that starts in a given folder, Type enters names and accepts, and Results reads the chosen paths
 * back. The test that takes a dialog from NewDialog releases it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "TestWindow.h"
#include "support/QtApp.h"
#include "support/TempDir.h"
#include "win/windows.h"

namespace {

// Acts on the next modal dialog as a user would, once it is up.
void WhenModalShows(std::function<void(QWidget*)> act) {
  // The timer has no parent and removes itself after the first dialog it meets. It must be started
  // before the blocking call. If no dialog comes up it keeps polling and would act on a later one.
  auto* timer = new QTimer;
  timer->setInterval(10);
  // The timer and act are captured by value because this function has returned long before the
  // first tick. Whatever act itself refers to must live until the dialog is closed.
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      // Stopped before act runs, so that an event loop entered by act cannot trigger it again.
      // Deletion is deferred because this code is running from the timer's own signal.
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start();
}

// Returns the full paths in the dialog's order, or an empty list when there are no results, as
// after a cancel.
std::vector<std::wstring> Results(IFileOpenDialog* dlg) {
  std::vector<std::wstring> out;
  IShellItemArray* items = nullptr;
  if (FAILED(dlg->GetResults(&items))) return out;
  DWORD n = 0;
  items->GetCount(&n);
  for (DWORD i = 0; i < n; ++i) {
    IShellItem* item = nullptr;
    items->GetItemAt(i, &item);
    LPWSTR name = nullptr;
    item->GetDisplayName(SIGDN_FILESYSPATH, &name);
    out.push_back(name);
    // push_back has copied the text, and the caller of GetDisplayName has to free the original.
    CoTaskMemFree(name);
    item->Release();
  }
  items->Release();
  return out;
}

// The caller owns the returned dialog and must release it. Null means that it could not be
// created.
IFileOpenDialog* NewDialog(DWORD options, const std::wstring& folder) {
  IFileOpenDialog* dlg = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dlg))))
    return nullptr;
  DWORD current = 0;
  dlg->GetOptions(&current);
  // Adds to the options the dialog starts with instead of replacing them.
  dlg->SetOptions(current | options);
  IShellItem* start = nullptr;
  SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&start));
  dlg->SetFolder(start);
  start->Release();
  return dlg;
}

// Several names are passed as in the real name field, each in double quotes. The ASSERT macros
// leave only this helper, not the calling test.
void Type(QWidget* modal, const QString& names) {
  auto* fd = qobject_cast<QFileDialog*>(modal);
  ASSERT_NE(fd, nullptr);
  // This is the object name of the name field in Qt's own file dialog. A native dialog would have
  // no such child.
  auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(names);
  // accept is protected in QFileDialog, so it is invoked by name through the meta-object.
  QMetaObject::invokeMethod(fd, "accept");
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { qpxtest::EnsureQtApp(); }
  qpxtest::TempDir dir_;
};

TEST_F(DialogsTest, FileOpenDialogReturnsSeveralFilesAndMatchesTypesWithoutCase) {
  dir_.Write("IMG_1.JPG", "x");
  dir_.Write("b.png", "x");
  IFileOpenDialog* dlg = NewDialog(FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST, dir_.WPath());
  ASSERT_NE(dlg, nullptr);
  // The semicolon after "*.png" must not produce an empty pattern in the Qt filter.
  const COMDLG_FILTERSPEC types[] = {{L"All Support", L"*.jpg;*.png;"}, {L"JPG", L"*.jpg;*.jpeg"}};
  dlg->SetFileTypes(2, types);
  QStringList filters;
  // Starts as true so that the later check fails if the callback never ran.
  bool caseSensitive = true;
  WhenModalShows([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    filters = fd->nameFilters();
    caseSensitive = fd->filter() & QDir::CaseSensitive;
    Type(w, "\"IMG_1.JPG\" \"b.png\"");
  });
  ASSERT_EQ(dlg->Show(nullptr), S_OK);
  EXPECT_EQ(filters, (QStringList{"All Support (*.jpg *.png)", "JPG (*.jpg *.jpeg)"}));
  EXPECT_FALSE(caseSensitive);
  EXPECT_EQ(Results(dlg), (std::vector<std::wstring>{dir_.WFile("IMG_1.JPG"), dir_.WFile("b.png")}));
  IShellItem* first = nullptr;
  // With several files chosen, GetResult gives the first. SIGDN_NORMALDISPLAY yields its name
  // without the folder.
  ASSERT_EQ(dlg->GetResult(&first), S_OK);
  LPWSTR name = nullptr;
  first->GetDisplayName(SIGDN_NORMALDISPLAY, &name);
  EXPECT_STREQ(name, L"IMG_1.JPG");
  CoTaskMemFree(name);
  first->Release();
  dlg->Release();
}

TEST_F(DialogsTest, FolderPickerReturnsSeveralFolders) {
  // A name outside ASCII is UTF-8 on disk, UTF-16 in the Qt field and wide characters in the
  // result, so it checks each conversion.
  mkdir(dir_.File("一").c_str(), 0700);
  mkdir(dir_.File("two").c_str(), 0700);
  IFileOpenDialog* dlg = NewDialog(FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST,
                                   dir_.WPath());
  WhenModalShows([&](QWidget* w) { Type(w, "\"一\" \"two\""); });
  ASSERT_EQ(dlg->Show(nullptr), S_OK);
  EXPECT_EQ(Results(dlg), (std::vector<std::wstring>{dir_.WFile("一"), dir_.WFile("two")}));
  dlg->Release();
}

TEST_F(DialogsTest, CancellingTheDialogReportsCancelledAndNoResults) {
  IFileOpenDialog* dlg = NewDialog(FOS_FILEMUSTEXIST, dir_.WPath());
  WhenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(dlg->Show(nullptr), HRESULT_FROM_WIN32(ERROR_CANCELLED));
  IShellItemArray* items = nullptr;
  EXPECT_TRUE(FAILED(dlg->GetResults(&items)));
  dlg->Release();
}

// Opens three choosers in a row, each depending on the one before. The first starts in Pictures
// and is moved to "other" before it is cancelled, so the second starts there even though nothing
// was chosen. The second picks "other/deep", and the third starts in its parent, "other".
TEST_F(DialogsTest, WithoutAGivenFolderTheDialogOpensInPicturesThenInTheLastFolderUsed) {
  // The program's working folder is never where a chooser starts.
  mkdir(dir_.File("pics").c_str(), 0700);
  mkdir(dir_.File("other").c_str(), 0700);
  mkdir(dir_.File("other/deep").c_str(), 0700);
  dir_.Write("cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + dir_.File("pics") + "\"\n");
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  // The Pictures folder is looked up in user-dirs.dirs below this folder, so the result does not
  // depend on the account running the test.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.File("cfg")));
  auto openedIn = [](const std::function<void(QFileDialog*)>& beforeClosing) {
    IFileOpenDialog* dlg = nullptr;
    CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                     reinterpret_cast<void**>(&dlg));
    // NewDialog is not used here because it sets a start folder, and the test is about having
    // none.
    dlg->SetOptions(FOS_PICKFOLDERS);
    QString where;
    WhenModalShows([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      where = fd->directory().absolutePath();
      beforeClosing(fd);
      // When beforeClosing has accepted the dialog through Type, it is already hidden and must not
      // be rejected as well.
      if (fd->isVisible()) fd->reject();
    });
    dlg->Show(nullptr);
    dlg->Release();
    return where.toStdString();
  };
  EXPECT_EQ(openedIn([&](QFileDialog* fd) { fd->setDirectory(QString::fromStdString(dir_.File("other"))); }),
            dir_.File("pics"));
  EXPECT_EQ(openedIn([&](QFileDialog* fd) {
              fd->setDirectory(QString::fromStdString(dir_.File("pics")));
              Type(fd, QString::fromStdString(dir_.File("other/deep")));
            }),
            dir_.File("other"));
  // A folder chosen elsewhere: the next chooser opens where it lies.
  EXPECT_EQ(openedIn([](QFileDialog*) {}), dir_.File("other"));
  // A null QByteArray means the variable was not set at all, which differs from being set to an
  // empty value.
  if (oldConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(DialogsTest, ADialogComingUpCancelsModesOfTheShownWindows) {
  // As on Windows: a drop-down (or menu) hears WM_CANCELMODE and closes before the dialog shows.
  int shownHeard = 0, hiddenHeard = 0;
  HWND shown = wintest::MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_CANCELMODE) ++shownHeard;
    return std::nullopt;
  }, nullptr, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"drop-down");
  HWND hidden = wintest::MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_CANCELMODE) ++hiddenHeard;
    return std::nullopt;
  }, nullptr, WS_POPUP, 0, L"hidden");
  // Shows the window without activating it.
  ShowWindow(shown, SW_SHOWNA);
  // -1 tells a callback that never ran from a window that heard nothing.
  int heardBeforeShown = -1;
  IFileOpenDialog* dlg = NewDialog(FOS_FILEMUSTEXIST, dir_.WPath());
  WhenModalShows([&](QWidget* w) {
    // The count is taken while the dialog is up, before it is closed, so a message sent only on
    // closing would not be counted.
    heardBeforeShown = shownHeard;
    static_cast<QDialog*>(w)->reject();
  });
  dlg->Show(nullptr);
  dlg->Release();
  EXPECT_EQ(heardBeforeShown, 1);
  EXPECT_EQ(hiddenHeard, 0);
  DestroyWindow(shown);
  DestroyWindow(hidden);
}

TEST_F(DialogsTest, ChoosersSpeakTheProgramsLanguage) {
  // The call returns the language it has set, or 0 when it refuses.
  ASSERT_EQ(SetThreadUILanguage(0x0804), 0x0804) << "Qt's Chinese translations are not installed";
  QString lookIn;
  IFileOpenDialog* dlg = NewDialog(FOS_FILEMUSTEXIST, dir_.WPath());
  WhenModalShows([&](QWidget* w) {
    // The object name of the label beside the folder list in Qt's own file dialog.
    if (auto* label = w->findChild<QLabel*>("lookInLabel")) lookIn = label->text();
    static_cast<QDialog*>(w)->reject();
  });
  dlg->Show(nullptr);
  dlg->Release();
  // Goes back to English, so that tests running later in this process find their usual texts.
  EXPECT_EQ(SetThreadUILanguage(0x0409), 0x0409);
  EXPECT_EQ(SetThreadUILanguage(0x0411), 0);  // no table for it: refused, nothing changes
  ASSERT_FALSE(lookIn.isEmpty());
  EXPECT_NE(lookIn, QStringLiteral("Look in:"));
  // One character from the main block of Chinese characters is enough, so the test does not depend
  // on the exact translation.
  EXPECT_TRUE(std::any_of(lookIn.begin(), lookIn.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }))
      << lookIn.toStdString();
}

TEST_F(DialogsTest, MessageBoxShowsItsTextAndReturnsThePressedButton) {
  struct Case {
    UINT type;
    QMessageBox::StandardButton press;  // NoButton: close with escape
    int expect;
  } cases[] = {
      {MB_YESNO, QMessageBox::No, IDNO},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes, IDYES},
      {MB_OKCANCEL, QMessageBox::NoButton, IDCANCEL},
      {MB_OK | MB_SYSTEMMODAL, QMessageBox::NoButton, IDOK},
  };
  for (const auto& c : cases) {
    QString shownText, shownTitle;
    WhenModalShows([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      shownText = box->text();
      shownTitle = box->windowTitle();
      // The escape button is Cancel in an OK/Cancel box. In a box with OK alone it is that single
      // button, which is why escape gives IDOK there.
      if (c.press == QMessageBox::NoButton) box->escapeButton()->click();
      else box->button(c.press)->click();
    });
    EXPECT_EQ(MessageBoxW(nullptr, L"加载组件失败", L"提示", c.type), c.expect) << c.type;
    EXPECT_EQ(shownText, QString::fromUtf8("加载组件失败"));
    EXPECT_EQ(shownTitle, QString::fromUtf8("提示"));
  }
}

}  // namespace
