#include "foundation/app/AppUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "soui/SApplication.h"
#include "soui/SComboBox.h"
#include "support/SouiApp.h"
#include "soui/SHostWnd.h"
#include "soui/SRichEdit.h"
#include "support/QtApp.h"
#include "support/TempDir.h"
#include "uiext/MgrModalDlg.h"
#include "uiext/SDlgTipChina.h"

namespace {

using namespace SOUI;
using qpxtest::TempDir;

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The toolkit over the program's resources, for the helpers that show a dialog.
class AppUtilTest : public testing::Test {
 protected:
  void SetUp() override {
    qpxtest::EnsureQtApp();
    m_app = qpxtest::MakeQtSouiApp(L"AppUtilTestHost");
    m_provider = qpxtest::AddCompiledResources(m_app.get());
  }
  void TearDown() override {
    m_app.reset();
    m_provider = nullptr;
  }
  std::unique_ptr<SApplication> m_app;
  SAutoRefPtr<IResProvider> m_provider;
};

// Puts fake desktop tools first on $PATH; each writes its arguments to a log.
class FakeDesktop {
 public:
  FakeDesktop() {
    m_saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    Tool("xdg-open");
    Tool("dbus-send");
    setenv("PATH", (m_dir.Path() + ":" + m_saved).c_str(), 1);
  }
  ~FakeDesktop() { setenv("PATH", m_saved.c_str(), 1); }
  std::string Log(const char* tool) const { return qpxtest::ReadFileBytes(m_dir.File(std::string(tool) + ".log")); }
  // The tools run on their own: waits until one has written its whole line.
  std::string WaitForLog(const char* tool) const {
    for (int i = 0; i < 500; ++i) {
      std::string log = Log(tool);
      if (!log.empty() && log.back() == '\n') return log;
      usleep(10000);
    }
    return Log(tool);
  }

 private:
  void Tool(const std::string& name) {
    std::string path = m_dir.Write(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + m_dir.File(name + ".log") + "\n");
    chmod(path.c_str(), 0755);
  }
  TempDir m_dir;
  std::string m_saved;
};

// What the message dialog on top showed; the dialog is closed after looking.
struct ShownDialog {
  SStringW title;
  std::vector<SStringW> lines;
  bool seen = false;
};

void WatchForDialog(ShownDialog* shown) {
  QTimer::singleShot(0, [shown] {
    HWND top = CMgrModalDlg::Instance().GetTopOwner();
    if (auto* dialog = dynamic_cast<SDlgTipChina*>(SNativeWnd::FromHwnd(top))) {
      shown->seen = true;
      shown->title = dialog->FindChildByName(L"title_name")->GetWindowText();
      for (UINT i = 0; i < dialog->GetBody()->GetChildrenCount(); ++i)
        shown->lines.push_back(dialog->GetBody()->GetChild(static_cast<int>(i))->GetWindowText());
    }
    CMgrModalDlg::Instance().CloseAll();
  });
}

TEST_F(AppUtilTest, OpeningAMissingFolderShowsTheMessageWithThePath) {
  TempDir dir;
  const std::string file = dir.Write("not-a-folder.txt", "x");
  for (const std::wstring& path : {Wide(dir.File("missing")), Wide(file)}) {
    FakeDesktop desktop;
    ShownDialog shown;
    WatchForDialog(&shown);
    OpenFolderInExplorer(nullptr, SStringW(path));
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.title, SStringW(L"提示"));
    EXPECT_EQ(shown.lines, (std::vector<SStringW>{L"该输出目录不存在！", SStringW(path)}));
    EXPECT_TRUE(desktop.Log("xdg-open").empty()) << "nothing is opened";
  }
}

TEST_F(AppUtilTest, AFolderOpensInTheFileManagerAndAnItemIsShownInItsFolder) {
  TempDir dir;
  const std::string folder = dir.File("with space");
  mkdir(folder.c_str(), 0755);
  const std::string item = dir.Write("with space/photo.heic", "x");
  FakeDesktop desktop;
  OpenFolderInExplorer(nullptr, SStringW(Wide(folder)));
  EXPECT_EQ(desktop.WaitForLog("xdg-open"), folder + "\n") << "the whole path as one argument";
  SelectInExplorer(nullptr, SStringW(Wide(item)));
  const std::string call = desktop.WaitForLog("dbus-send");
  EXPECT_NE(call.find("file://"), std::string::npos) << call;
  EXPECT_NE(call.find("photo.heic"), std::string::npos) << call;
}

TEST_F(AppUtilTest, EditFieldsAtAnyDepthOpenNoContextMenu) {
  SAutoRefPtr<SWindow> root;
  root.Attach(new SWindow);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<window><window><window><edit name=\"deep\"/></window></window><text name=\"plain\"/><edit name=\"top\"/></window>"));
  root->InitFromXml(doc.first_child());
  DisableEditContextMenus(root);
  EXPECT_TRUE(root->FindChildByName(L"deep")->FireCtxMenu(CPoint(1, 1)));
  EXPECT_TRUE(root->FindChildByName(L"top")->FireCtxMenu(CPoint(1, 1)));
  EXPECT_FALSE(root->FindChildByName(L"plain")->FireCtxMenu(CPoint(1, 1)));
}

TEST_F(AppUtilTest, ComboSelectionOutsideTheItemsFallsBackToTheFirst) {
  SAutoRefPtr<SComboBox> combo;
  combo.Attach(new SComboBox);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<combobox dropDown=\"1\"/>"));
  combo->InitFromXml(doc.first_child());
  combo->InsertItem(0, L"jpg");
  combo->InsertItem(1, L"png");
  combo->SetCurSel(1);
  const struct {
    int index;
    bool valid;
    int selected;
  } cases[] = {{1, true, 1}, {0, true, 1}, {2, false, 0}, {-1, false, 0}};
  for (const auto& c : cases) {
    EventCBSelChange evt(combo);
    evt.nCurSel = c.index;
    EXPECT_EQ(ValidateComboSelection(&evt), c.valid) << c.index;
    EXPECT_EQ(combo->GetCurSel(), c.selected) << c.index;
    combo->SetCurSel(1);
  }
}

TEST_F(AppUtilTest, ProgramResourceIsWrittenToAFile) {
  TempDir dir;
  const std::wstring target = Wide(dir.File("tip.xml"));
  ASSERT_TRUE(ExtractResourceToFile(L"LAYOUT", L"XML_NEW_TIP", SStringW(target)));
  EXPECT_NE(qpxtest::ReadFileBytes(dir.File("tip.xml")).find("wnd_tip"), std::string::npos);
  EXPECT_FALSE(ExtractResourceToFile(L"LAYOUT", L"NO_SUCH", SStringW(Wide(dir.File("none")))));
  struct stat st;
  EXPECT_NE(stat(dir.File("none").c_str(), &st), 0) << "no file for a missing resource";
}

TEST(AppUtil, FormatDurationKeepsEveryHourDigit) {
  const struct {
    int32_t seconds;
    const wchar_t* text;
  } cases[] = {{3725, L"01:02:05"}, {0, L"00:00:00"}, {59, L"00:00:59"}, {360000, L"100:00:00"}, {-1, L"未知"}};
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), SStringW(c.text)) << c.seconds;
}

TEST(AppUtil, FitSizeIntoPreviewBox) {
  const struct {
    double w, h, fitW, fitH;
  } cases[] = {{790, 200, 395, 100}, {300, 590, 150, 295}, {395, 100, 395, 100}, {100, 100, 100, 100}, {394, 294, 394, 294}};
  for (const auto& c : cases) {
    double w = c.w, h = c.h;
    FitSizeIntoPreviewBox(w, h);
    EXPECT_DOUBLE_EQ(w, c.fitW) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(h, c.fitH) << c.w << "x" << c.h;
  }
}

TEST(AppUtil, PathAndTextHelpers) {
  EXPECT_EQ(GetProductSubfolder(L"/data/out"), SStringW(L"/data/out/Qorvapix/"));
  EXPECT_EQ(GetProductSubfolder(L"/data/out/"), SStringW(L"/data/out/Qorvapix/"));
  for (const wchar_t* text : {L"a b", L"a\tb", L"a\nb", L"a\rb"}) EXPECT_TRUE(ContainsBlankOrBreak(text));
  EXPECT_FALSE(ContainsBlankOrBreak(L"ab"));
  EXPECT_FALSE(ContainsBlankOrBreak(L""));
  EXPECT_TRUE(IsValidFileName(L"/tmp", L"photo.heic"));
  EXPECT_FALSE(IsValidFileName(L"/tmp", L"a/b.heic"));
  EXPECT_FALSE(IsValidFileName(L"", SStringW(L'n', 261)));
  EXPECT_EQ(Utf8ToWideSz("图片"), SStringW(L"图片"));
  EXPECT_EQ(WideToUtf8StdString(L"图片"), std::string("图片"));
  EXPECT_FALSE(GetExeFolder().empty());
  EXPECT_NE(GetExeFolder().back(), L'/');
}

TEST(AppUtil, UtcNumbersHaveTheirShape) {
  const int32_t date = GetUtcDateNumber();
  const int64_t stamp = GetUtcStampNumber();
  EXPECT_GE(date, 20240101);
  EXPECT_EQ(stamp / 1000000, date % 1000000) << "yymmdd of the same day";
}

TEST(AppUtil, FilesAndFolders) {
  TempDir dir;
  const std::wstring source = Wide(dir.Write("a.bin", "12345"));
  const std::wstring target = Wide(dir.Write("b.bin", "old old old"));
  CopyFileReplacing(SStringW(source), SStringW(target));
  EXPECT_EQ(qpxtest::ReadFileBytes(dir.File("b.bin")), "12345");
  EXPECT_EQ(GetFileSizeByFind(SStringW(Wide(dir.File("a.*")))), 5u);
  EXPECT_EQ(GetFileSizeByFind(SStringW(Wide(dir.File("none.*")))), 0u);
  CreateFolderIfMissing(SStringW(Wide(dir.File("made/"))));
  struct stat st;
  EXPECT_EQ(stat(dir.File("made").c_str(), &st), 0);
  CreateFolderIfMissing(SStringW(Wide(dir.File("x/y"))));
  EXPECT_NE(stat(dir.File("x").c_str(), &st), 0) << "parents are not created";
  EXPECT_GT(GetDiskAvailBytes(SStringW(dir.WPath())), 0u);
}

TEST(AppUtil, LinuxMeaningsOfTheWindowsOnlyFeatures) {
  EXPECT_FALSE(RestartElevated());
  EXPECT_TRUE(IsNotVista8Or10());
  FileVersionNumbers numbers;
  EXPECT_FALSE(GetFileVersionNumbers(L"/proc/self/exe", numbers));
  if (geteuid() == 0) EXPECT_TRUE(IsUserInAdminGroup());
}

}  // namespace
