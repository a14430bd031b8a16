// qpx-convert-shot [--success | --errors | --format-open] OUT.png
//
// Starts the program in-process, lists sample rows in every state on the conversion page
// (waiting, converting at 45 %, cancelling, failed, converted, stopped) and grabs the main
// window into OUT.png; --success grabs the success dialog, --errors the error-file dialog in
// export mode (after a batch with failures) instead; --format-open opens the format drop-down
// and grabs the whole screen once it has grown (under Xvfb or on a desktop). QT_FONT_DPI=144
// gives 150 %.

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

#include "conversion/CImgTaskResult.h"
#include "shell/CBLLMain.h"
#include "shell/EntryPoint.h"
#include "shell/PartManager.h"
#include "shell/SDlgErrorFile.h"
#include "shell/SDlgSuccess.h"
#include "shell/SMsgMain.h"
#include "shell/ShellMessages.h"
#include "soui/SComboBase.h"
#include "win/windows.h"
#include "tools/shot-harness/ShotHarness.h"

namespace {

// One sample line of the task list. The strings point at literals, state holds a CIImage constant
// and progress is stored into the item unchanged.
struct Row {
  const wchar_t* name;
  const wchar_t* size;
  const wchar_t* dims;
  int32_t state;
  int32_t progress;
  const wchar_t* error;
};

// The first two rows share kQueued; the stored progress, 0 against 45, is what tells the waiting
// row from the converting one.
const Row kRows[] = {
    {L"IMG_20261224_183015.HEIC", L"2.41MB", L"4032*3024", CIImage::kQueued, 0, L""},
    {L"IMG_20261224_183102_holiday_dinner_with_the_whole_family_at_grandmas.HEIC", L"3.07MB", L"4032*3024",
     CIImage::kQueued, 45, L""},
    {L"IMG_20261224_183244.HEIC", L"1.98MB", L"3024*4032", CIImage::kCancelling, 12, L""},
    {L"broken.heic", L"26.00B", L"0*0", CIImage::kFailed, 100, L"无法读取图片数据"},
    {L"snow.png", L"812.40KB", L"1920*1080", CIImage::kConverted, 100, L""},
    {L"tree.jpg", L"640.00KB", L"1600*1200", CIImage::kIdle, 0, L""},
};

}  // namespace

int main(int argc, char** argv) {
  bool success = false, errors = false, formatOpen = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--success")) success = true;
    else if (!std::strcmp(argv[i], "--errors")) errors = true;
    else if (!std::strcmp(argv[i], "--format-open")) formatOpen = true;
    else out = argv[i];
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: qpx-convert-shot [--success | --errors | --format-open] OUT.png\n");
    return 2;
  }
  WinInitGuiEnvironment();
  QApplication qapp(argc, argv);
  int result = 1;
  RunWhenMainWindowShows("qpx-convert-shot", [&](HWND main) {
    CBLLMain* bll = CBLLMain::Instance();
    if (success) {
      SDlgSuccess dialog;
      QTimer::singleShot(900, [&] {
        if (Grab(dialog.GetHwnd(), out)) result = 0;
        dialog.EndDialog(8);
      });
      dialog.DoModal(main);
      PostMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    if (errors) {
      ImageListController& list = bll->List();
      CAdtrError* rows = list.GetErrorList();
      // Failed results through the controller, so the rows are what a batch leaves.
      const struct {
        const wchar_t* name;
        const wchar_t* error;
      } failed[] = {{L"broken.heic", L"文件已损坏"},
                    {L"IMG_20261224_190412_cut_off_while_copying.HEIC", L"无法解码图像数据"}};
      for (const auto& f : failed) {
        CImgTaskResult r;
        r.path = std::wstring(L"/home/user/Pictures/2026-12-24 family/") + f.name;
        r.status = kImgConvertFailed;
        r.errorText = f.error;
        bll->OnItemResult(&r);
      }
      rows->SetMode(CAdtrError::kModeExport);
      rows->SetSuccessCount(18);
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
    CIAdapterList* tasks = bll->List().GetListAdapter();
    for (const Row& r : kRows) {
      const std::wstring path = std::wstring(L"/home/user/Pictures/2026-12-24 family/") + r.name;
      auto item = tasks->AddItem(SOUI::SStringW(path.c_str()));
      item->sizeText = r.size;
      item->dimensionText = r.dims;
      item->state = r.state;
      item->progress->store(r.progress);
      item->errorText = r.error;
    }
    ImgParam* p = bll->GetParam();
    p->outputMode = kOutputToFolder;
    p->outputDir = L"/home/user/Pictures/converted";
    p->format = L"JPG";
    bll->SelectPart(kPageConvert);  // a new run: its progress list starts empty
    for (int i = 0; i < tasks->GetCount(); ++i) bll->List().AppendProgress(tasks->GetAt(i)->progress);
    bll->SetRunCounts(5, 2);
    if (IImgPart* page = bll->GetPages()->CurrentPage()) page->SetConverting(true);
    QTimer::singleShot(600, [&, main] {
      SendMessageW(main, UM_REFRESH_TASKS, 0, 0);
      if (formatOpen) {
        SMsgMain* window = CBLLMain::Instance()->GetMainWindow();
        auto* format = window ? window->FindChildByName2<SOUI::SComboBase>(L"cbx_s_format") : nullptr;
        if (format) format->DropDown();
        // Past its 200 ms opening, with room for a loaded machine.
        QTimer::singleShot(900, [&, main] {
          QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
          const bool saved = shot.save(QString::fromLocal8Bit(out.c_str()), "PNG");
          std::printf("%s: %dx%d\n", out.c_str(), shot.width(), shot.height());
          std::fflush(stdout);
          // A running batch would ask before closing: end here.
          std::_Exit(saved ? 0 : 1);
        });
        return;
      }
      QTimer::singleShot(400, [&, main] {
        if (Grab(main, out)) result = 0;
        PostMessageW(main, WM_CLOSE, 0, 0);
      });
    });
  });
  const int code = wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  return result != 0 ? result : code;
}
