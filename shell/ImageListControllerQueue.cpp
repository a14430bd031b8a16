/*
 * Hands listed items to the conversion pool, with Queue deciding for each one.
 */
#include "shell/ImageListController.h"

bool ImageListController::Queue(const std::shared_ptr<CIImage>& item) {
  if (!item || item->state.load() == CIImage::kCancelling) return false;
  // The queue refuses a path the conversion pool already holds.
  if (!m_queue.AddConvertTask(item)) return false;
  // Reached only for an accepted item, so a refused one keeps its state.
  item->state = CIImage::kQueued;
  AppendProgress(item->progress);
  return true;
}

int32_t ImageListController::QueueItems(int32_t limit) {
  int32_t queued = 0;
  const auto& items = m_tasks->Items();
  // Refused items do not count towards the limit; -1 never equals queued, so the whole list is
  // tried.
  for (uint64_t i = 0; i < items.GetSize() && queued != limit; ++i) queued += Queue(items.At(i)) ? 1 : 0;
  return queued;
}

bool ImageListController::QueueItemAt(int32_t position) {
  return Queue(m_tasks->GetAt(position));
}

bool ImageListController::QueueItem(const std::wstring& path) {
  return Queue(m_tasks->Find(SOUI::SStringW(path)));
}
