/*
 * Analyses a list of files one by one on its own thread and sorts them into readable items and
 * errors with a code. Start launches the worker, and GetCurrent can be polled meanwhile for the
 * position. The done callback runs on the worker as its last step; both lists are filled without a
 * lock, so read them after it.
 */
#include "conversion/CIBLLAnalyBridge.h"

#include "conversion/CImgAnalyzeTask.h"
#include "foundation/ThreadStart.h"

CIBLLAnalyBridge::CIBLLAnalyBridge(const std::vector<SOUI::SStringW>& paths) : m_paths(paths) {}

CIBLLAnalyBridge::~CIBLLAnalyBridge() {
  // Waits without cancelling, so the remaining files are still analysed first.
  if (m_thread.joinable()) m_thread.join();
}

uint64_t CIBLLAnalyBridge::GetCurrent(SOUI::SStringW& path) {
  uint64_t position = m_position.load();
  // After the last file the position equals the path count, which gives an empty path.
  path = position < m_paths.size() ? m_paths[position] : SOUI::SStringW();
  return position;
}

void CIBLLAnalyBridge::Start(std::function<void()> done) {
  m_done = std::move(done);
  m_thread = std::thread([this] { WorkerMain(); });
}

void CIBLLAnalyBridge::WorkerMain() {
  RunThreadStartHook();
  CImgTaskResult result;
  CImgAnalyzeTask task;
  m_position.store(0);
  for (uint64_t i = 0; i < m_paths.size(); ++i) {
    // Takes effect between files; the callback still runs and earlier results stay.
    if (m_cancel.load()) break;
    const SOUI::SStringW& path = m_paths[i];
    result.path = path.c_str();
    int32_t code = kAnalysisUnreadable;
    try {
      code = task.Analyze(&result);
    } catch (...) {
      code = kAnalysisUnreadable;  // a probe that throws is an unreadable file
    }
    if (code != kAnalysisRead) {
      m_errors.emplace_back(code, path);
    } else {
      auto item = std::make_shared<CIImage>(path);
      item->width = result.width;
      item->height = result.height;
      item->sizeText = result.sizeText.c_str();
      item->dimensionText = result.dimensionText.c_str();
      m_items.push_back(std::move(item));
    }
    m_position.store(i + 1);
  }
  if (m_done) m_done();
}
