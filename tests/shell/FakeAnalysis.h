/*
 * Stands in for a real analysis by handing back the items and errors given to its constructor. One
 * object is both the analysis and the interface that reports on it, and Start calls its callback
 * before it returns, so there is nothing to wait for.
 */
#pragma once
// An analysis that lists what it is told to, for the image-list controller's tests.

#include <utility>
#include <vector>

#include "conversion/CIBLLAnalyBridge.h"
#include "shell/ImageListController.h"

namespace shelltest {

class FakeAnalysis : public ImageListController::Analysis, public IAnalyInterface {
 public:
  FakeAnalysis(std::vector<std::shared_ptr<CIImage>> items, std::vector<std::pair<int32_t, SOUI::SStringW>> errors)
      : m_items(std::move(items)), m_errors(std::move(errors)) {}
  IAnalyInterface& Interface() override { return *this; }
  void Collect(std::vector<std::shared_ptr<CIImage>>& items,
               std::vector<std::pair<int32_t, SOUI::SStringW>>& errors) override {
    items = m_items;
    errors = m_errors;
  }
  uint64_t GetCount() override { return m_items.size() + m_errors.size(); }
  uint64_t GetCurrent(SOUI::SStringW& path) override {
    path.Empty();
    // The full count from the first call on, so the progress reads as complete.
    return GetCount();
  }
  int32_t GetStatus() override { return 0; }
  void Start(std::function<void()> done) override { done(); }
  void Cancel() override {}

 private:
  std::vector<std::shared_ptr<CIImage>> m_items;
  std::vector<std::pair<int32_t, SOUI::SStringW>> m_errors;
};

}  // namespace shelltest
