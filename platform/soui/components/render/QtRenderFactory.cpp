// The render factory over QPainter and QImage (premultiplied ARGB).
#include "QtRenderFactory.h"

#include "QtBitmap.h"
#include "QtFont.h"
#include "QtRegion.h"
#include "QtRenderTarget.h"

namespace SOUI {
namespace qtrender {

// The target keeps a bare pointer to this factory, so the factory must outlive it. Sizes below 1
// are accepted, because the target's Resize handles them.
BOOL QtRenderFactory::CreateRenderTarget(IRenderTarget** target, int width, int height) {
  *target = new QtRenderTarget(this, width, height);
  return TRUE;
}

BOOL QtRenderFactory::CreateFont(IFont** font, const SFontDesc& desc) {
  *font = new QtFont(this, desc);
  return TRUE;
}

BOOL QtRenderFactory::CreateBitmap(IBitmap** bitmap) {
  *bitmap = new QtBitmap(this);
  return TRUE;
}

BOOL QtRenderFactory::CreateRegion(IRegion** region) {
  *region = new QtRegion(this);
  return TRUE;
}

}  // namespace qtrender
}  // namespace SOUI

namespace SOUI {

// A new factory has no icon reader, so DrawIconEx returns E_FAIL until SetIconReader has been
// called.
IRenderFactory* CreateQtRenderFactory() { return new qtrender::QtRenderFactory; }

}  // namespace SOUI
