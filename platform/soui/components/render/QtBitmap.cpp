// Decoding into a bitmap: through the image decoder component when one is set, else Qt.
#include "QtBitmap.h"

#include "QtRenderFactory.h"
#include "soui/SAutoRefPtr.h"

namespace SOUI {
namespace qtrender {

HRESULT QtBitmap::LoadFromMemory(const BYTE* data, size_t size) {
  auto* factory = static_cast<QtRenderFactory*>(GetRenderFactory());
  if (factory && factory->GetImgDecoderFactory()) {
    SAutoRefPtr<IImgX> imgx;
    if (factory->GetImgDecoderFactory()->CreateImgX(&imgx) && imgx->LoadFromMemory(data, size) > 0)
      return Init2(imgx, 0);
  }
  QImage image;
  image.loadFromData(data, static_cast<int>(size));
  return SetDecoded(image);
}

HRESULT QtBitmap::Init2(IImgX* imgx, int frame) {
  if (!imgx) return E_INVALIDARG;
  IImgFrame* f = imgx->GetFrame(static_cast<UINT>(frame));
  UINT w = 0, h = 0;
  if (!f || !f->GetSize(&w, &h)) return E_FAIL;
  return Init(static_cast<int>(w), static_cast<int>(h), f->GetPixels());
}

}  // namespace qtrender
}  // namespace SOUI
