#include "shell/CIAdapterList.h"

std::shared_ptr<CIImage> CIAdapterData::Find(const SOUI::SStringW& path) const {
  const uint64_t position = m_items.IndexOf(path);
  if (position == kQLVectorNotFound || position >= m_items.GetSize()) return nullptr;
  return m_items.At(position);
}
