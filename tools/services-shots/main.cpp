// services-shots: renders the messages of the online services in the program's message
// dialog, as the user sees them.
//
//   services-shots OUTDIR
//
// Writes OUTDIR/crash-reply.png (the reply to a crash report, shown at the next start) and
// OUTDIR/update-offer.png.

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

#include "services/ServiceMessage.h"
#include "soui/SApplication.h"
#include "soui/SComLoader.h"
#include "soui/SLayoutSize.h"
#include "uiext/SDlgTipChina.h"
#include "win/window.h"

namespace {

using namespace SOUI;

#define UM_SHOT (WM_USER + 901)

// The message dialog as ShowServiceMessage builds it, grabbed once it is up.
class ShotDialog : public SDlgTipChina {
 public:
  // The title and button texts go to the base class; the message body is added line by line below,
  // so each entry of lines becomes its own AddText call.
  ShotDialog(const ServiceMessage& message, QString path)
      : SDlgTipChina(message.title.c_str(), message.okText.c_str(), message.cancelText.c_str()), m_path(std::move(path)) {
    for (const std::wstring& line : message.lines) AddText(line.c_str());
  }
  bool saved = false;
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override {
    // Posted rather than sent, so the grab waits for the message loop and WM_INITDIALOG still
    // reaches the base class below first.
    if (uMsg == WM_INITDIALOG) PostMessage(UM_SHOT);
    if (uMsg == UM_SHOT) {
      QWidget* widget = WinGetWidget(m_hWnd);
      // Stays false when the window has no widget or the PNG can't be written; main reads it once
      // DoModal has returned.
      saved = widget && widget->grab().toImage().save(m_path, "PNG");
      std::printf("%s: %s\n", m_path.toUtf8().constData(), saved ? "written" : "FAILED");
      // Ends the modal loop that DoModal runs in main; without this the program would wait for a
      // click and never reach the next shot.
      EndDialog(1);
      return TRUE;
    }
    return SDlgTipChina::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  }

 private:
  QString m_path;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: services-shots OUTDIR\n");
    return 2;
  }
  const QString outDir = QString::fromUtf8(argv[1]);
  QDir().mkpath(outDir);
  // Must come before QApplication is constructed, which is when Qt picks its platform plugin. A
  // value already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  WinInitGuiEnvironment();
  QApplication qapp(argc, argv);
  SComLoader components;
  SAutoRefPtr<IRenderFactory> render;
  SAutoRefPtr<IImgDecoderFactory> decoder;
  if (!components.CreateInstance(L"render-skia.dll", &render)) {
    std::fprintf(stderr, "services-shots: render-skia.so not found beside the program\n");
    return 1;
  }
  // Unlike the renderer, the image decoder is optional: if it fails to load, the run goes on
  // without it.
  if (components.CreateInstance(L"imgdecoder-gdip.dll", &decoder)) render->SetImgDecoderFactory(decoder);
  SLayoutSize::setDefUnit(SLayoutSize::dp);

  bool ok = true;
  SApplication app(render, nullptr, L"ServicesShotsHost");
  SAutoRefPtr<IResProvider> program;
  program.Attach(new SResProviderPE);
  program->Init(0, 0);
  app.AddResProvider(program, L"uidef:xml_init");

  const ServiceMessage shots[] = {
      {L"提示", L"确认", L"", {L"感谢您的反馈，崩溃报告已收到。", L"编号: 20261226-0042", L"<b>not markup</b> & plain text"}},
      {L"提示", L"更新", L"取消", {L"检测到新版本，是否关闭软件并更新？"}},
  };
  // Paired with shots by index; a new message needs a name here and a higher loop bound.
  const char* names[] = {"crash-reply.png", "update-offer.png"};
  for (size_t i = 0; i < 2; ++i) {
    ShotDialog dialog(shots[i], outDir + "/" + names[i]);
    dialog.DoModal(nullptr);
    // One failed shot makes the exit code 1, but the remaining ones are still attempted.
    ok &= dialog.saved;
  }
  return ok ? 0 : 1;
}
