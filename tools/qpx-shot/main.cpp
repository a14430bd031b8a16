// qpx-shot [--mask | --analysis | --errors | --folder DIR | --web | --menu | --settings] OUT.png
//
// Starts the program in-process as its entry point does, waits until the main window shows
// the home page, optionally raises the busy mask over it, grabs the window (with its child
// hosts) into OUT.png and closes it. --analysis and --errors grab the analysis dialog (over
// an analysis that waits) or the error-file dialog (over sample rows) instead; --folder adds
// DIR as "添加文件夹" does (real scan and analysis) and grabs the summary dialog; --web grabs
// the "关于我们" web dialog (offline or without a page address: its failure panel); --menu and
// --settings open the caption menu or the settings dialog and grab the whole screen. For screenshots of the real window, under Xvfb or on a
// desktop; the scale follows the screen's DPI (QT_FONT_DPI=144 gives 150 %).

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conversion/CIBLLAnalyBridge.h"
#include "services/SDlgWke.h"
#include "shell/CBLLMain.h"
#include "shell/EntryPoint.h"
#include "shell/SDlgAnalyProgress.h"
#include "shell/SDlgErrorFile.h"
#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"
#include "win/windows.h"
#include "tools/shot-harness/ShotHarness.h"

namespace {

// An analysis that stays on its fourth file of twenty until it is cancelled.
class WaitingAnalysis : public IAnalyInterface {
 public:
  uint64_t GetCount() override { return 20; }
  uint64_t GetCurrent(SOUI::SStringW& path) override {
    path = L"/home/user/Pictures/2026-12-24 family/IMG_20261224_183015_holiday_dinner.heic";
    return 3;
  }
  int32_t GetStatus() override { return 0; }
  void Start(std::function<void()> done) override { m_done = std::move(done); }
  void Cancel() override {
    if (m_done) m_done();
    m_done = nullptr;
  }

 private:
  std::function<void()> m_done;
};

}  // namespace

int main(int argc, char** argv) {
  bool mask = false, analysis = false, errors = false, menu = false, settings = false, web = false;
  std::string out, folder;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--mask")) mask = true;
    else if (!std::strcmp(argv[i], "--analysis")) analysis = true;
    else if (!std::strcmp(argv[i], "--errors")) errors = true;
    else if (!std::strcmp(argv[i], "--menu")) menu = true;
    else if (!std::strcmp(argv[i], "--settings")) settings = true;
    else if (!std::strcmp(argv[i], "--web")) web = true;
    else if (!std::strcmp(argv[i], "--folder") && i + 1 < argc) folder = argv[++i];
    else out = argv[i];
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: qpx-shot [--mask | --analysis | --errors | --folder DIR | --web | --menu | --settings] OUT.png\n");
    return 2;
  }
  WinInitGuiEnvironment();
  QApplication qapp(argc, argv);
  int result = 1;
  RunWhenMainWindowShows("qpx-shot", [&](HWND main) {
    if (menu || settings) {
      // Both run loops of their own: grab the screen while they show, then end.
      QTimer::singleShot(900, [&] {
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        const bool saved = shot.save(QString::fromLocal8Bit(out.c_str()), "PNG");
        std::printf("%s: %dx%d\n", out.c_str(), shot.width(), shot.height());
        std::fflush(stdout);
        std::_Exit(saved ? 0 : 1);
      });
      SMsgMain* window = CBLLMain::Instance()->GetMainWindow();
      if (menu && window) {
        if (SOUI::SWindow* button = window->FindChildByName(L"btn_menu")) button->FireCommand();
      } else {
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_OPEN_SETTINGS, 0), 0);
      }
      return;
    }
    if (analysis) {
      WaitingAnalysis waiting;
      SDlgAnalyProgress dialog(&waiting);
      QTimer::singleShot(900, [&] {
        if (Grab(dialog.GetHwnd(), out)) result = 0;
        waiting.Cancel();
      });
      dialog.DoModal(main);
      PostMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    if (web) {
      SDlgWke dialog;
      dialog.SetKind(kWebDialogAbout);
      QTimer::singleShot(1500, [&] {
        if (Grab(dialog.GetHwnd(), out)) result = 0;
        std::fflush(stdout);
        std::_Exit(result);
      });
      dialog.DoModal(main);
      return;
    }
    if (!folder.empty()) {
      ImageListController& list = CBLLMain::Instance()->List();
      Shots().picker = [&](bool, std::vector<std::wstring>& chosen) {
        chosen.push_back(QString::fromLocal8Bit(folder.c_str()).toStdWString());
        return true;
      };
      Shots().errorDialog = [&](SDlgErrorFile& dialog, HWND) {
        QTimer::singleShot(1500, [&] {
          if (Grab(dialog.GetHwnd(), out)) result = 0;
          RECT r {};
          ::GetWindowRect(dialog.GetHwnd(), &r);
          std::printf("summary dialog %ldx%ld, %d rows\n", r.right - r.left, r.bottom - r.top,
                      list.GetErrorList()->getCount());
          std::fflush(stdout);
          std::_Exit(result);  // the dialog was the point; nothing to keep
        });
        dialog.DoModal(main);
      };
      CBLLMain::Instance()->AddFolder();
      return;
    }
    if (errors) {
      ImageListController& list = CBLLMain::Instance()->List();
      CAdtrError* rows = list.GetErrorList();
      rows->AddError(0, L"/home/user/Pictures/notes/shopping list.txt");
      rows->AddError(0, L"/home/user/Pictures/2026-12-24 family/videos/IMG_20261224_190412_the_whole_family_singing.mov");
      rows->AddError(1, L"/home/user/Pictures/2026-12-24 family/IMG_0001.HEIC");
      rows->AddError(2, L"/home/user/Pictures/2026-12-24 family/broken.heic");
      Shots().errorDialog = [&](SDlgErrorFile& dialog, HWND) {
        QTimer::singleShot(900, [&] {
          if (Grab(dialog.GetHwnd(), out)) result = 0;
          dialog.EndDialog(IDOK);
        });
        dialog.DoModal(main);
      };
      list.ShowErrorFiles();
      PostMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    if (mask) SendMessageW(main, UM_SHOW_MASK, 0, 0);
    QTimer::singleShot(800, [&, main] {
      QWidget* widget = WinGetWidget(main);
      if (widget && widget->grab().save(QString::fromLocal8Bit(out.c_str()), "PNG")) result = 0;
      if (widget) std::printf("%s: %dx%d\n", out.c_str(), widget->width(), widget->height());
      PostMessageW(main, WM_CLOSE, 0, 0);
    });
  });
  const int code = wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  return result != 0 ? result : code;
}
