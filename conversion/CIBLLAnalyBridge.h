#pragma once
// Analyses a list of added paths on a thread of its own, for a modal progress dialog that
// polls it. Paths that analyse well become image items, the others failure records.

#include "conversion/CIImage.h"
#include "soui/SString.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The progress dialog's view of an analysis. Not for deleting through.
class IAnalyInterface {
 public:
  virtual uint64_t GetCount() = 0;
  // The path at the current position into `path` and the position; once every path is done
  // the position equals the count and `path` is left empty.
  virtual uint64_t GetCurrent(SOUI::SStringW& path) = 0;
  virtual int32_t GetStatus() = 0;
  virtual void Start(std::function<void()> done) = 0;
  virtual void Cancel() = 0;

 protected:
  ~IAnalyInterface() = default;
};

class CIBLLAnalyBridge : public IAnalyInterface {
 public:
  explicit CIBLLAnalyBridge(const std::vector<SOUI::SStringW>& paths);
  // Waits for the analysis thread. Never destroy the bridge from inside its callback.
  ~CIBLLAnalyBridge();
  CIBLLAnalyBridge(const CIBLLAnalyBridge&) = delete;
  CIBLLAnalyBridge& operator=(const CIBLLAnalyBridge&) = delete;

  uint64_t GetCount() override { return m_paths.size(); }
  uint64_t GetCurrent(SOUI::SStringW& path) override;
  int32_t GetStatus() override { return 0; }
  // Keeps `done` and starts the thread; `done` runs on that thread, once, when it stops.
  // Throws std::system_error when no thread can be started. Call once.
  void Start(std::function<void()> done) override;
  void Cancel() override { m_cancel.store(true); }

  // Read these only after `done` has run.
  const std::vector<std::shared_ptr<CIImage>>& GetItems() const { return m_items; }
  const std::vector<std::pair<int32_t, SOUI::SStringW>>& GetErrors() const { return m_errors; }

 private:
  void WorkerMain();

  std::vector<std::shared_ptr<CIImage>> m_items;
  std::vector<std::pair<int32_t, SOUI::SStringW>> m_errors;
  std::atomic<uint64_t> m_position { 0 };  // written by the analysis thread, read by the UI
  std::thread m_thread;
  const std::vector<SOUI::SStringW> m_paths;
  std::function<void()> m_done;
  std::atomic<bool> m_cancel { false };
};
