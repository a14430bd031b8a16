#pragma once
// The part every render object shares: the factory that made it.
#include "soui/SComponents.h"

namespace SOUI {
namespace qtrender {

template <class I>
class RenderObjBase : public TObjRefImpl<I> {
 public:
  explicit RenderObjBase(IRenderFactory* factory) : m_factory(factory) {}
  IRenderFactory* GetRenderFactory() const override { return m_factory; }

 private:
  IRenderFactory* m_factory;
};

}  // namespace qtrender
}  // namespace SOUI
