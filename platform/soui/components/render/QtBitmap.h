/*
 * Keeps a picture as 32-bit premultiplied ARGB and reaches it through Image(), which picks the
 * external image if one was given and m_image otherwise. Raw pixels enter through Init and decoded
 * pictures through SetDecoded, which converts them to that format.
 */
#pragma once
// A bitmap over a premultiplied ARGB QImage, its own or a render target's.
#include <QImage>

#include <cstring>

#include "RenderObjBase.h"

namespace SOUI {
namespace qtrender {

class QtBitmap : public RenderObjBase<IBitmap> {
 public:
  explicit QtBitmap(IRenderFactory* f, QImage* external = nullptr) : RenderObjBase(f), m_external(external) {}
  OBJTYPE ObjectType() const override { return OT_BITMAP; }
  HRESULT Init(int width, int height, const void* bits) override {
    if (width < 0 || height < 0) return E_INVALIDARG;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // bits must hold width * height * 4 bytes without row padding, 24 for a 3 by 2 picture; QImage
    // rows of this format have none either.
    if (bits) std::memcpy(image.bits(), bits, static_cast<size_t>(width) * height * 4);
    else image.fill(Qt::transparent);
    Image() = image;
    return S_OK;
  }
  HRESULT Init2(IImgX* imgx, int frame) override;
  HRESULT LoadFromFile(const wchar_t* path) override {
    QImage image(QString::fromWCharArray(path));
    return SetDecoded(image);
  }
  HRESULT LoadFromMemory(const BYTE* data, size_t size) override;
  UINT Width() const override { return static_cast<UINT>(Image().width()); }
  UINT Height() const override { return static_cast<UINT>(Image().height()); }
  CSize Size() const override { return CSize(Image().width(), Image().height()); }
  const void* GetPixelBits() const override { return Image().constBits(); }
  // Non-const bits() detaches from other QImage copies, so writes stay in this picture and
  // unlocking has nothing to copy back.
  void* LockPixelBits() override { return Image().bits(); }
  void UnlockPixelBits(void*) override {}

  const QImage& Image() const { return m_external ? *m_external : m_image; }
  QImage& Image() { return m_external ? *m_external : m_image; }
  HRESULT SetDecoded(const QImage& image) {
    // Checked first, so a failed decode keeps the previous picture.
    if (image.isNull()) return E_FAIL;
    Image() = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return S_OK;
  }

 private:
  QImage m_image;
  // Borrowed and never deleted here, so it must outlive the bitmap.
  QImage* m_external;  // a render target's own image
};

}  // namespace qtrender
}  // namespace SOUI
