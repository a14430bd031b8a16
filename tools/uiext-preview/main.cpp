// uiext-preview: builds a host window with the program's own controls from a layout and
// writes what it shows to a PNG; the drop-downs of the named combo boxes are opened and drawn
// where they would appear.
//
//   uiext-preview --res FOLDER [--scale PERCENT] [--open NAME[:TEXT]]... [--icon-items LIST=ICON]...
//                 --layout TYPE:NAME OUT.png
//
// FOLDER holds a uires.idx with the UI definition "uidef:xml_init". TEXT is typed into a
// searchable combo's search edit once it is open. --icon-items fills a list box with a few
// items that carry the icon ICON (lists with their own icons are filled by code only).

#include <QApplication>
#include <QPainter>

#include <cstdio>
#include <string>
#include <vector>

#include "PreviewRender.h"
#include "soui/SLayoutSize.h"
#include "win/gdi.h"
#include "services/ServicesControls.h"
#include "uiext/ControlFactories.h"
#include "uiext/SComboSearch.h"
#include "uiext/SListBoxEx.h"

namespace {

using namespace SOUI;

int Usage() {
  std::fprintf(stderr,
               "usage: uiext-preview --res FOLDER [--scale PERCENT] [--open NAME[:TEXT]]... [--icon-items LIST=ICON]...\n"
               "                     --layout TYPE:NAME OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string res, layout, out;
  std::vector<std::string> opens, iconItems;
  int scale = 100;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--res" && hasValue) res = argv[++i];
    else if (arg == "--layout" && hasValue) layout = argv[++i];
    else if (arg == "--scale" && hasValue) scale = std::atoi(argv[++i]);
    else if (arg == "--open" && hasValue) opens.push_back(argv[++i]);
    else if (arg == "--icon-items" && hasValue) iconItems.push_back(argv[++i]);
    else if (!arg.empty() && arg[0] != '-') out = arg;
    else return Usage();
  }
  if (out.empty() || layout.empty() || res.empty()) return Usage();

  previewtool::PrepareGui();
  QApplication qapp(argc, argv);

  SComLoader components;
  SAutoRefPtr<IRenderFactory> render;
  if (!previewtool::LoadRender("uiext-preview", components, render)) return 1;

  int exitCode = 0;
  {
    SApplication app(render, nullptr, L"UiextPreviewHost");
    RegisterControlFactories(&app);
    RegisterServicesControls(&app);
    SAutoRefPtr<IResProvider> folder;
    folder.Attach(new SResProviderFiles);
    std::wstring wres = S_CA2W(SStringA(res.c_str())).c_str();
    if (!folder->Init(reinterpret_cast<WPARAM>(wres.c_str()), 0)) {
      std::fprintf(stderr, "uiext-preview: no uires.idx in %s\n", res.c_str());
      return 1;
    }
    app.AddResProvider(folder, L"uidef:xml_init");

    SStringW layoutId = S_CA2W(SStringA(layout.c_str()));
    SHostWnd host(layoutId.c_str());
    if (!host.Create()) {
      std::fprintf(stderr, "uiext-preview: cannot build %s\n", layout.c_str());
      return 1;
    }
    for (const std::string& spec : iconItems) {
      const size_t eq = spec.find('=');
      SStringW name = S_CA2W(SStringA(spec.substr(0, eq).c_str()));
      SStringW icon = S_CA2W(SStringA(eq == std::string::npos ? "" : spec.substr(eq + 1).c_str()));
      auto* list = host.GetRoot()->FindChildByName2<SListBoxEx>(name.c_str());
      HICON handle = list ? app.LoadIcon(icon) : nullptr;
      if (!handle) {
        std::fprintf(stderr, "uiext-preview: no list box or icon for %s\n", spec.c_str());
        exitCode = 1;
        continue;
      }
      const wchar_t* texts[] = {L"/home/user/Pictures/2026/holiday/IMG_0001.HEIC", L"Beside the source", L"Output folder"};
      for (const wchar_t* text : texts) list->InsertItemWithIcon(-1, text, handle, 0);
      DestroyIcon(handle);
    }
    const int step = NormalizeScale(scale);
    previewtool::SizeHostAtScale(host, step);

    QImage image = previewtool::PaintHost(render, host);
    POINT origin{0, 0};
    ClientToScreen(host.GetHwnd(), &origin);
    for (const std::string& open : opens) {
      const size_t colon = open.find(':');
      SStringW name = S_CA2W(SStringA(open.substr(0, colon).c_str()));
      auto* combo = host.GetRoot()->FindChildByName2<SComboBase>(name.c_str());
      if (!combo) {
        std::fprintf(stderr, "uiext-preview: no combo box %s\n", open.c_str());
        exitCode = 1;
        continue;
      }
      combo->DropDown();
      SDropDownWnd* dd = combo->GetDropDownWnd();
      if (!dd) continue;
      if (colon != std::string::npos) {
        if (auto* search = dynamic_cast<SComboSearch*>(combo); search && search->GetSearchEdit()) {
          SStringW text = S_CA2W(SStringA(open.substr(colon + 1).c_str()));
          for (int i = 0; i < text.GetLength(); ++i) search->GetSearchEdit()->SSendMessage(WM_CHAR, text.GetAt(i), 1);
        }
      }
      dd->UpdateLayout();
      CRect where;
      ::GetWindowRect(dd->GetHwnd(), &where);
      QPainter painter(&image);
      painter.drawImage(where.left - origin.x, where.top - origin.y, previewtool::PaintHost(render, *dd));
      painter.end();
      dd->EndDropDown();
    }
    if (!image.save(QString::fromUtf8(out.c_str()), "PNG")) {
      std::fprintf(stderr, "uiext-preview: cannot write %s\n", out.c_str());
      exitCode = 1;
    } else {
      std::printf("%s: %dx%d at %d%%\n", out.c_str(), image.width(), image.height(), step);
    }
    host.DestroyWindow();
  }
  return exitCode;
}
