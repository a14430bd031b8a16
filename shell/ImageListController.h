#pragma once
// Everything about the list of images to convert: which files are accepted, the error list
// of refused ones, the two worker pools (through the task queue), the task list, the paths
// waiting for analysis and the progress values of the current run. Runs the file and folder
// pickers, scans folders, takes drops, runs the analysis under its progress dialog. UI thread.
//
// The folder scan never follows a symbolic link to a folder, never leaves the file system it
// started on and stops at depth 64, so a link loop or a dropped "/" ends; folders that cannot
// be read are skipped and counted. Paths are taken whole, however long.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/CImgTaskQueue.h"
#include "conversion/ImgParam.h"
#include "shell/CAdtrError.h"
#include "shell/CIAdapterList.h"
#include "soui/SAutoRefPtr.h"

class IAnalyInterface;
class SDlgAnalyProgress;
class SDlgErrorFile;

struct ScanCounts {
  int32_t accepted { 0 };
  int32_t unsupported { 0 };
  int32_t duplicate { 0 };
  int32_t unreadable { 0 };  // folders that could not be read
  int32_t skipped { 0 };     // entries on the error list: broken links, paths too long, unreadable folders
  int32_t Files() const { return accepted + unsupported + duplicate; }
};

class ImageListController {
 public:
  static constexpr int kMaxScanDepth = 64;

  ImageListController();
  ~ImageListController();
  ImageListController(const ImageListController&) = delete;
  ImageListController& operator=(const ImageListController&) = delete;

  void SetListWindow(HWND window);
  HWND GetListWindow() const { return m_listWindow; }
  void SetThreadCount(int32_t count);
  void SetParam(ImgParam* param);
  CIAdapterList* GetListAdapter() const { return m_tasks; }
  CAdtrError* GetErrorList() const { return m_errors; }
  CImgTaskQueue& TaskQueue() { return m_queue; }
  int64_t ItemCount() const { return static_cast<int64_t>(m_tasks->Items().GetSize()); }
  // Which pool's workers HasWorkers asks about.
  enum class Pool { Convert, Analyse, Either };
  bool HasWorkers(Pool pool) const;

  // 0 accepted (pending), -1 unsupported, -2 already listed; refused paths become error rows.
  int AddFile(const std::wstring& path);
  bool IsSupportedExtension(const std::wstring& path) const;
  const std::vector<std::wstring>& PendingPaths() const { return m_pending; }

  bool OpenFiles(std::vector<std::wstring>& paths);
  // False when cancelled.
  bool OpenFolders(std::vector<std::wstring>& folders);
  void ScanFolder(const std::wstring& folder, ScanCounts& counts);
  // Dropped paths: folders scanned, files added; posts UM_FILES_ADDED to the list window
  // (also for an empty drop). True when nothing was refused.
  bool OnDropFiles(HDROP drop);
  bool AddDroppedPaths(const std::vector<std::wstring>& paths, ScanCounts* counts = nullptr);
  bool AddFilesByDialog();
  int32_t AddFoldersByDialog();

  // Analyses the pending paths under the progress dialog, lists what it could read, adds the
  // rest to the error list, then shows the error list in import mode when it has rows.
  void Analyse();
  void ShowErrorFiles();
  bool ChooseOutputFolder();

  // Queueing (ImageListControllerQueue.cpp): listed items not being cancelled and not held by
  // the conversion pool become tasks, at most limit of them (-1: no limit); each queued item
  // goes into state 1 and its progress joins the run's progress list.
  int32_t QueueItems(int32_t limit);
  bool QueueItemAt(int32_t position);
  bool QueueItem(const std::wstring& path);
  // Until cleared, items of these source folders are queued with these settings (the batch's
  // accepted recommendation for folders that cannot be written).
  void SetRedirect(std::vector<std::wstring> sourceFolders, const ImgParam& settings);
  void ClearRedirect() { m_redirectSources.clear(); }

  bool CancelItem(const std::wstring& path);
  bool CancelAll();
  void SetCancelFlag(bool cancelling) { m_tasks->SetCancelling(cancelling); }
  bool ClearAll();
  bool RemoveItem(const std::wstring& path);
  bool RemoveItemAt(int32_t position);

  void ResetProgress() { m_progress.clear(); }
  void AppendProgress(std::shared_ptr<std::atomic<int32_t>> value) { m_progress.push_back(std::move(value)); }
  size_t ProgressCount() const { return m_progress.size(); }
  int32_t OverallPercent() const;

  // The "All Support" pattern of the file picker: "*.ext;" per readable extension, lower case.
  std::wstring AllSupportPattern() const;

  // The analysis of a list of paths; default the engine's analysis bridge.
  struct Analysis {
    virtual ~Analysis() = default;
    virtual IAnalyInterface& Interface() = 0;
    virtual void Collect(std::vector<std::shared_ptr<CIImage>>& items,
                         std::vector<std::pair<int32_t, SOUI::SStringW>>& errors) = 0;
  };
  // The real file dialog over the list window, starting in the last input folder.
  bool ShowPicker(bool folders, std::vector<std::wstring>& chosen);
  // The real folder dialog over the list window, starting beside the current output folder.
  bool ShowOutputFolderPicker(std::wstring& chosen);

 private:
  void ScanLevel(const std::string& folder, const std::wstring& wideFolder, unsigned long device, int depth,
                 ScanCounts& counts);
  void Count(int result, ScanCounts& counts);
  // An entry of a folder that is not taken: counted and named on the error list.
  void Skip(int32_t code, const std::wstring& path, ScanCounts& counts);
  bool Queue(const std::shared_ptr<CIImage>& item);

  std::map<SOUI::SStringW, SOUI::SStringW> m_extensions;
  SOUI::SAutoRefPtr<CAdtrError> m_errors;
  HWND m_listWindow { nullptr };
  CImgTaskQueue m_queue;
  SOUI::SAutoRefPtr<CIAdapterList> m_tasks;
  std::vector<std::wstring> m_pending;
  std::list<std::shared_ptr<std::atomic<int32_t>>> m_progress;
  ImgParam* m_param { nullptr };
  std::vector<std::wstring> m_redirectSources;
  ImgParam m_redirectParam;
};
