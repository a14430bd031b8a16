// soui-preview: builds a host window from a layout and writes what it shows to a PNG.
//
//   soui-preview [--res FOLDER] [--scale PERCENT] (--layout TYPE:NAME | --file LAYOUT.xml) OUT.png
//
// FOLDER holds a uires.idx ("TYPE NAME path" per line) with the UI definition
// "uidef:xml_init", values, skins and images; --file takes a layout from a file instead of
// the folder. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <string>

#include "soui/SApplication.h"
#include "soui/SComLoader.h"
#include "soui/SHostWnd.h"
#include "soui/SLayoutSize.h"

namespace {

using namespace SOUI;

// One layout from a file, as "LAYOUT:__PREVIEW__".
class FileLayoutProvider : public TObjRefImpl<IResProvider> {
 public:
  explicit FileLayoutProvider(QByteArray bytes) : m_bytes(std::move(bytes)) {}
  BOOL Init(WPARAM, LPARAM) override { return TRUE; }
  BOOL HasResource(const wchar_t* type, const wchar_t* name) override {
    return SStringW(type).CompareNoCase(L"LAYOUT") == 0 && SStringW(name).CompareNoCase(L"__PREVIEW__") == 0;
  }
  size_t GetRawBufferSize(const wchar_t* type, const wchar_t* name) override {
    return HasResource(type, name) ? static_cast<size_t>(m_bytes.size()) : 0;
  }
  BOOL GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) override {
    if (!HasResource(type, name) || size < static_cast<size_t>(m_bytes.size())) return FALSE;
    std::memcpy(buffer, m_bytes.constData(), static_cast<size_t>(m_bytes.size()));
    return TRUE;
  }

 private:
  QByteArray m_bytes;
};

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

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  WinInitGuiEnvironment();
  QApplication qapp(argc, argv);

  SComLoader components;
  SAutoRefPtr<IRenderFactory> render;
  SAutoRefPtr<IImgDecoderFactory> decoder;
  if (!components.CreateInstance(L"render-skia.dll", &render)) {
    std::fprintf(stderr, "soui-preview: render-skia.so not found beside the program\n");
    return 1;
  }
  if (components.CreateInstance(L"imgdecoder-gdip.dll", &decoder)) render->SetImgDecoderFactory(decoder);
  SLayoutSize::setDefUnit(SLayoutSize::dp);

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
      single.Attach(new FileLayoutProvider(f.readAll()));
      app.AddResProvider(single, nullptr);
      layoutId = L"LAYOUT:__PREVIEW__";
    }

    SHostWnd host(layoutId.c_str());
    if (!host.Create()) {
      std::fprintf(stderr, "soui-preview: cannot build %s\n", S_CW2A(layoutId).c_str());
      return 1;
    }
    int step = NormalizeScale(scale);
    host.GetRoot()->SSendMessage(UM_SETSCALE, step);
    const SHostWndAttr& attr = host.GetHostAttr();
    CRect rc = host.GetClientRect();
    int cx = attr.GetWidth().isSpecifiedSize() ? attr.GetWidth().toPixelSize(step) : rc.Width();
    int cy = attr.GetHeight().isSpecifiedSize() ? attr.GetHeight().toPixelSize(step) : rc.Height();
    host.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    host.UpdateLayout();
    rc = host.GetClientRect();

    SAutoRefPtr<IRenderTarget> rt;
    render->CreateRenderTarget(&rt, rc.Width(), rc.Height());
    host.PaintTo(rt);
    IBitmap* bmp = rt->GetBitmap();
    QImage image(static_cast<const uchar*>(bmp->GetPixelBits()), static_cast<int>(bmp->Width()),
                 static_cast<int>(bmp->Height()), QImage::Format_ARGB32_Premultiplied);
    if (!image.copy().save(QString::fromUtf8(out.c_str()), "PNG")) {
      std::fprintf(stderr, "soui-preview: cannot write %s\n", out.c_str());
      exitCode = 1;
    } else {
      std::printf("%s: %dx%d at %d%%\n", out.c_str(), rc.Width(), rc.Height(), step);
    }
    host.DestroyWindow();
  }
  return exitCode;
}
