#pragma once
// What the preview and screenshot tools share: the render component, a host painted to an
// image, a host sized to its layout at a scale, and a layout held in memory.

#include <QByteArray>
#include <QImage>

#include "soui/SApplication.h"
#include "soui/SComLoader.h"
#include "soui/SHostWnd.h"

namespace previewtool {

// Qt's offscreen platform unless QT_QPA_PLATFORM names another; before the QApplication.
void PrepareGui();
// Loads the render component (with the image decoder when it is there) from beside the
// program and sets the dp unit; false, with a message naming the tool, without the render.
bool LoadRender(const char* tool, SOUI::SComLoader& loader, SOUI::SAutoRefPtr<SOUI::IRenderFactory>& render);
// What the host shows, with its alpha (a widget grab has none).
QImage PaintHost(SOUI::IRenderFactory* render, SOUI::SHostWnd& host);
// Scales the host's tree to the step and gives the window its layout's width and height at
// that step (the client size where the layout leaves one open).
void SizeHostAtScale(SOUI::SHostWnd& host, int step);

// One layout in memory, as "LAYOUT:<name>".
class MemoryLayout : public SOUI::TObjRefImpl<SOUI::IResProvider> {
 public:
  MemoryLayout(const wchar_t* name, QByteArray bytes) : m_name(name), m_bytes(std::move(bytes)) {}
  BOOL Init(WPARAM, LPARAM) override { return TRUE; }
  BOOL HasResource(const wchar_t* type, const wchar_t* name) override;
  size_t GetRawBufferSize(const wchar_t* type, const wchar_t* name) override;
  BOOL GetRawBuffer(const wchar_t* type, const wchar_t* name, void* buffer, size_t size) override;

 private:
  SOUI::SStringW m_name;
  QByteArray m_bytes;
};

}  // namespace previewtool
