/*
 * Keeps each item's open descriptor paired with one slot of the open-file plan. The slot is taken
 * before the open and given back when the open fails or the descriptor is closed. Construction
 * from a path, copying and assignment all end in OpenSource.
 */
#include "conversion/CIImage.h"

#include "conversion/OutputNaming.h"
#include "conversion/SourceFile.h"
#include "foundation/Charset.h"

#include <unistd.h>

CIImage::CIImage(const SOUI::SStringW& sourcePath) : path(sourcePath) {
  SOUI::SStringW ext = PathGetExtension(path);
  // No dangling dot for a file without an extension.
  name = ext.IsEmpty() ? PathGetBaseName(path) : PathGetBaseName(path) + L"." + ext;
  OpenSource();
}

CIImage::CIImage(const CIImage& other)
    : path(other.path),
      name(other.name),
      sizeText(other.sizeText),
      width(other.width),
      height(other.height),
      dimensionText(other.dimensionText),
      progress(std::make_shared<std::atomic<int32_t>>(other.progress ? other.progress->load() : 0)),
      state(other.state.load()) {
  OpenSource();
}

CIImage& CIImage::operator=(const CIImage& other) {
  if (this == &other) return *this;
  path = other.path;
  name = other.name;
  sizeText = other.sizeText;
  width = other.width;
  height = other.height;
  dimensionText = other.dimensionText;
  int32_t value = other.progress ? other.progress->load() : 0;
  // The existing cell is kept, as a task may share it and would otherwise report into a cell this
  // item no longer reads.
  if (progress) progress->store(value);
  else progress = std::make_shared<std::atomic<int32_t>>(value);
  state.store(other.state.load());
  // Close first: OpenSource overwrites m_source, which would leak the old descriptor and its slot.
  CloseSource();
  OpenSource();
  return *this;
}

CIImage::~CIImage() {
  if (progress) progress->store(-1);
  CloseSource();
}

void CIImage::CloseSource() {
  if (m_source < 0) return;
  close(m_source);
  // Makes a second call return early, so the slot is not released twice.
  m_source = -1;
  ReleaseHeldSourceSlot();
}

void CIImage::OpenSource() {
  if (path.IsEmpty() || !TakeHeldSourceSlot()) return;  // past the plan: no handle
  SourceKind kind = SourceKind::kOpenFailed;
  int error = 0;
  m_source = OpenRegularSource(WideToUtf8Str(path.ToStdString()), kind, error);
  if (m_source < 0) ReleaseHeldSourceSlot();
}
