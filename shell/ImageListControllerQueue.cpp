/*
 * Turns listed images into conversion tasks. The public queueing methods select items by limit,
 * position or path and pass each to Queue, which picks the settings and records its progress.
 */
#include "shell/ImageListController.h"

#include <algorithm>

namespace {

// "/a/b.png" gives "/a" and "/b.png" gives "/"; without a slash the path itself comes back.
std::wstring FolderOfPath(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  if (slash == std::wstring::npos) return path;
  return slash == 0 ? L"/" : path.substr(0, slash);
}

}  // namespace

void ImageListController::SetRedirect(std::vector<std::wstring> sourceFolders, const ImgParam& settings) {
  m_redirectSources = std::move(sourceFolders);
  m_redirectParam = settings;
}

bool ImageListController::Queue(const std::shared_ptr<CIImage>& item) {
  if (!item || item->state.load() == CIImage::kCancelling) return false;
  // The queue refuses a path the conversion pool already holds.
  const std::wstring folder = FolderOfPath(item->path.ToStdString());
  // An exact match: images in sub-folders of a redirected folder keep the normal settings.
  const bool redirected =
      std::find(m_redirectSources.begin(), m_redirectSources.end(), folder) != m_redirectSources.end();
  if (!m_queue.AddConvertTask(item, redirected ? &m_redirectParam : nullptr)) return false;
  item->state = CIImage::kQueued;
  // Reached after the queue accepted, so refused items do not distort OverallPercent.
  AppendProgress(item->progress);
  return true;
}

int32_t ImageListController::QueueItems(int32_t limit) {
  int32_t queued = 0;
  const auto& items = m_tasks->Items();
  // A limit of -1 never equals the count; refused items do not use up the limit.
  for (uint64_t i = 0; i < items.GetSize() && queued != limit; ++i) queued += Queue(items.At(i)) ? 1 : 0;
  return queued;
}

bool ImageListController::QueueItemAt(int32_t position) {
  return Queue(m_tasks->GetAt(position));
}

bool ImageListController::QueueItem(const std::wstring& path) {
  return Queue(m_tasks->Find(SOUI::SStringW(path)));
}
