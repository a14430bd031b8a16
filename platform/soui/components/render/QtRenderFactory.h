/*
 * Hands out the render objects and holds two services for them: the image decoder factory and the
 * icon reader. The objects it makes receive the factory's pointer and ask back through it, as
 * DrawIconEx does for the reader.
 */
#pragma once
// The render factory: makes render targets, fonts, bitmaps and regions.
#include "soui/SAutoRefPtr.h"
#include "soui/SComponents.h"

namespace SOUI {
namespace qtrender {

class QtRenderFactory : public TObjRefImpl<IRenderFactory> {
 public:
  IImgDecoderFactory* GetImgDecoderFactory() override { return m_decoder; }
  void SetImgDecoderFactory(IImgDecoderFactory* factory) override { m_decoder = factory; }
  BOOL CreateRenderTarget(IRenderTarget** target, int width, int height) override;
  BOOL CreateFont(IFont** font, const SFontDesc& desc) override;
  BOOL CreateBitmap(IBitmap** bitmap) override;
  BOOL CreateRegion(IRegion** region) override;
  void SetIconReader(IconReader reader) override { m_iconReader = reader; }
  IconReader GetIconReader() const { return m_iconReader; }

 private:
  SAutoRefPtr<IImgDecoderFactory> m_decoder;
  // Null until SetIconReader runs, so users have to test it.
  IconReader m_iconReader = nullptr;
};

}  // namespace qtrender
}  // namespace SOUI
