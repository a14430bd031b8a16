// soui-preview: builds a host window from a layout and writes what it shows to a PNG.
//
//   soui-preview [--res FOLDER] [--scale PERCENT] (--layout TYPE:NAME | --file LAYOUT.xml) OUT.png
//
// FOLDER holds a uires.idx ("TYPE NAME path" per line) with the UI definition
// "uidef:xml_init", values, skins and images; --file takes a layout from a file instead of
// the folder. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <string>

#include "PreviewRender.h"
#include "soui/SLayoutSize.h"

namespace {

using namespace SOUI;

int Usage() {
  std::fprintf(stderr,
               "usage: soui-preview [--res FOLDER] [--scale PERCENT] (--layout TYPE:NAME | --file LAYOUT.xml) OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string res, layout, file, out;
  int scale = 100;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--res" && hasValue) res = argv[++i];
    else if (arg == "--layout" && hasValue) layout = argv[++i];
    else if (arg == "--file" && hasValue) file = argv[++i];
    else if (arg == "--scale" && hasValue) scale = std::atoi(argv[++i]);
    else if (!arg.empty() && arg[0] != '-') out = arg;
    else return Usage();
  }
  if (out.empty() || (layout.empty() == file.empty())) return Usage();

  previewtool::PrepareGui();
  QApplication qapp(argc, argv);

  SComLoader components;
  SAutoRefPtr<IRenderFactory> render;
  if (!previewtool::LoadRender("soui-preview", components, render)) return 1;

  int exitCode = 0;
  {
    SApplication app(render, nullptr, L"SouiPreviewHost");
    SAutoRefPtr<IResProvider> folder;
    if (!res.empty()) {
      folder.Attach(new SResProviderFiles);
      std::wstring wres = S_CA2W(SStringA(res.c_str())).c_str();
      if (!folder->Init(reinterpret_cast<WPARAM>(wres.c_str()), 0)) {
        std::fprintf(stderr, "soui-preview: no uires.idx in %s\n", res.c_str());
        return 1;
      }
      bool hasUidef = folder->HasResource(L"UIDEF", L"XML_INIT");
      app.AddResProvider(folder, hasUidef ? L"uidef:xml_init" : nullptr);
    }
    SAutoRefPtr<IResProvider> single;
    SStringW layoutId = S_CA2W(SStringA(layout.c_str()));
    if (!file.empty()) {
      QFile f(QString::fromUtf8(file.c_str()));
      if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "soui-preview: cannot read %s\n", file.c_str());
        return 1;
      }
      single.Attach(new previewtool::MemoryLayout(L"__PREVIEW__", f.readAll()));
      app.AddResProvider(single, nullptr);
      layoutId = L"LAYOUT:__PREVIEW__";
    }

    SHostWnd host(layoutId.c_str());
    if (!host.Create()) {
      std::fprintf(stderr, "soui-preview: cannot build %s\n", S_CW2A(layoutId).c_str());
      return 1;
    }
    const int step = NormalizeScale(scale);
    previewtool::SizeHostAtScale(host, step);
    const QImage image = previewtool::PaintHost(render, host);
    if (!image.save(QString::fromUtf8(out.c_str()), "PNG")) {
      std::fprintf(stderr, "soui-preview: cannot write %s\n", out.c_str());
      exitCode = 1;
    } else {
      std::printf("%s: %dx%d at %d%%\n", out.c_str(), image.width(), image.height(), step);
    }
    host.DestroyWindow();
  }
  return exitCode;
}
