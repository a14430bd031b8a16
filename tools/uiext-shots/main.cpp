// uiext-shots: renders what the UI extension library shows, to look at it as a user would.
//
//   uiext-shots OUTDIR
//
// Writes OUTDIR/message-dialog.png (the message dialog over an owner dimmed by its mask),
// OUTDIR/image-tooltip.png and OUTDIR/common-tooltip.png (each over the control it belongs
// to). The scale is the screen's: on Qt's offscreen platform give it with
// QT_QPA_PLATFORM=offscreen:configfile=screen.json ({"screens":[{..., "logicalDpi":144}]}).

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <string>

#include "PreviewRender.h"
#include "uiext/SDlgTipChina.h"
#include "uiext/SMgrTooltip.h"
#include "uiext/STooltip.h"
#include "uiext/STooltipCmn.h"
#include "uiext/ToolTipFactory.h"
#include "win/window.h"

namespace {

using namespace SOUI;

// The stand-in owner: a window with some content, given as "LAYOUT:__SHOT_OWNER__".
const char kOwnerLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<SOUI title="QorvapixCvt" width="720" height="460">
  <root colorBkgnd="#F5F6F8" layout="vbox" padding="16,16,16,16" interval="12">
    <text text="QorvapixCvt" font="size:18,bold:1" colorText="#1B1B1B"/>
    <window size="-2,-2" colorBkgnd="#FFFFFF" colorBorder="#DDDDDD" margin="1,1,1,1" layout="vbox"
            padding="16,16,16,16" interval="8">
      <text name="tip_target" text="鼠标停在这里 Hover here" tip="输出分辨率的百分比，100 为原图大小" colorText="#333333"/>
      <text text="IMG_0001.HEIC    3.2 MB    4032 x 3024" colorText="#666666"/>
      <text text="IMG_0002.HEIC    2.9 MB    4032 x 3024" colorText="#666666"/>
    </window>
  </root>
</SOUI>)";

QImage Grab(HWND hwnd) {
  QWidget* widget = WinGetWidget(hwnd);
  return widget ? widget->grab().toImage() : QImage();
}

// The owner as the window system shows it (its mask child included), with a top-level
// window laid over it where it stands.
QImage Compose(HWND owner, SHostWnd* top) {
  QImage image = Grab(owner).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (top) {
    RECT o{}, t{};
    GetWindowRect(owner, &o);
    GetWindowRect(top->GetHwnd(), &t);
    QPainter p(&image);
    p.drawImage(QPoint(t.left - o.left, t.top - o.top),
                previewtool::PaintHost(SApplication::getSingleton().GetRenderFactory(), *top));
  }
  return image;
}

bool Save(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "uiext-shots: cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s: %dx%d\n", path.toUtf8().constData(), image.width(), image.height());
  return true;
}

#define UM_SHOT (WM_USER + 900)

class ShotDialog : public SDlgTipChina {
 public:
  using SDlgTipChina::SDlgTipChina;
  std::function<void(ShotDialog&)> onShown;
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override {
    if (uMsg == WM_INITDIALOG) PostMessage(UM_SHOT);
    if (uMsg == UM_SHOT) {
      if (onShown) onShown(*this);
      return TRUE;
    }
    return SDlgTipChina::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  }
};

// Shows a tip for the owner's "tip_target" and returns the owner with the tip over it.
QImage ShotTooltip(SHostWnd& owner, STooltipBase* tip) {
  SWindow* target = owner.FindChildByName(L"tip_target");
  const CRect rc = target->GetWindowRect();
  tip->UpdateTip(TIPID{target->GetSwnd(), 0}, rc, target->GetToolTipText().c_str(), owner.GetScale());
  MSG move{};
  move.hwnd = owner.GetHwnd();
  move.message = WM_MOUSEMOVE;
  move.lParam = MAKELPARAM(rc.left + 40, rc.CenterPoint().y);
  tip->PreTranslateMessage(&move);
  tip->SendMessage(WM_TIMER, STooltipBase::kShowTimer);
  return Compose(owner.GetHwnd(), tip);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uiext-shots OUTDIR\n");
    return 2;
  }
  const QString outDir = QString::fromUtf8(argv[1]);
  QDir().mkpath(outDir);
  previewtool::PrepareGui();
  QApplication qapp(argc, argv);

  SComLoader components;
  SAutoRefPtr<IRenderFactory> render;
  if (!previewtool::LoadRender("uiext-shots", components, render)) return 1;

  bool ok = true;
  {
    SApplication app(render, nullptr, L"UiextShotsHost");
    SAutoRefPtr<IToolTipFactory> tips;
    tips.Attach(new ToolTipFactory);
    app.SetToolTipFactory(tips);
    SAutoRefPtr<IResProvider> program;
    program.Attach(new SResProviderPE);
    program->Init(0, 0);
    app.AddResProvider(program, L"uidef:xml_init");
    SAutoRefPtr<IResProvider> owner;
    owner.Attach(new previewtool::MemoryLayout(L"__SHOT_OWNER__", QByteArray(kOwnerLayout)));
    app.AddResProvider(owner, nullptr);

    SDlgBaseWnd main(L"LAYOUT:__SHOT_OWNER__");
    if (!main.Create(nullptr, 40, 40, 0, 0)) {
      std::fprintf(stderr, "uiext-shots: cannot build the owner\n");
      return 1;
    }
    main.ShowWindow(SW_SHOW);
    std::printf("scale %d%%\n", main.GetScale());

    ShotDialog dialog(L"提示", L"该输出目录不存在！", L"/home/user/Pictures/converted/2024 holiday", L"", L"确认", L"取消");
    dialog.onShown = [&](ShotDialog& d) {
      ok &= Save(Compose(main.GetHwnd(), &d), outDir + "/message-dialog.png");
      d.EndDialog(1);
    };
    dialog.DoModal(main.GetHwnd());

    auto* image = new STooltip();
    image->CreateTipWindow();
    ok &= Save(ShotTooltip(main, image), outDir + "/image-tooltip.png");
    image->DestroyWindow();

    IToolTip* common = CreateCommonTooltip();
    ok &= Save(ShotTooltip(main, dynamic_cast<STooltipBase*>(common)), outDir + "/common-tooltip.png");
    DestroyCommonTooltip(&common);
    main.DestroyWindow();
  }
  return ok ? 0 : 1;
}
