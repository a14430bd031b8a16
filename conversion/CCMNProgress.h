#pragma once
// A stage progress observer: maps one engine stage onto a slice [base, base + span] of an
// item's shared 0..100 percentage and hands the task's cancel flag to the engine.

#include "conversion/ImgConvert.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CCMNProgress : public IMonitorProgress {
 public:
  CCMNProgress(std::shared_ptr<std::atomic<int32_t>> progress, std::shared_ptr<std::atomic<bool>> cancel,
               int32_t stage);

  // Both are set before the observer is registered with the engine.
  void SetRange(int32_t base, int32_t span);
  // Only reports whose tag starts with the same five characters as `tag` are counted.
  void SetTagFilter(const std::string& tag);

  // Raises the shared percentage to base + done / total * span; never lowers it. Always true:
  // stopping goes through IsCancelled.
  bool OnProgress(const char* tag, int32_t done, int32_t total) override;
  int32_t GetStage() override { return m_stage; }
  bool IsCancelled() override;

 private:
  std::atomic<int32_t> m_base { 0 };
  std::atomic<int32_t> m_span { 100 };
  // Shared with the item (read by the UI's refresh timer); may be empty.
  std::shared_ptr<std::atomic<int32_t>> m_progress;
  // Shared with the task, set by the thread that stops the pool.
  std::shared_ptr<std::atomic<bool>> m_cancel;
  int32_t m_stage;
  std::string m_tag;
  std::atomic<bool> m_filterOn { false };
};
