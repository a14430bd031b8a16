#pragma once
// Listeners of the download manager. Every call comes from a worker thread, one at a time
// (the manager serialises them), so a listener must not wait for a thread that is itself
// about to call it.

#include <cstdint>

class CCurlHttpFile;
class CCurlHttpFileMgr;

class CCurlHttpFileMgrInterface {
 public:
  // From inside a running transfer; a result other than 0 aborts that download.
  virtual int32_t OnDownloadProgress(CCurlHttpFileMgr* mgr, CCurlHttpFile* file, int64_t downloaded,
                                     int64_t total) = 0;
  // Once per task, after its last attempt.
  virtual void OnDownloadFinished(CCurlHttpFileMgr* mgr, CCurlHttpFile* file, bool success) = 0;
  virtual ~CCurlHttpFileMgrInterface() = default;
};

// A listener that is also asked before every retry.
class CCurlHttpFileMgrInterface2 : public CCurlHttpFileMgrInterface {
 public:
  // attempt counts the retries from 0; a result other than 0 means no further attempt.
  virtual int32_t OnDownloadRetry(CCurlHttpFileMgr* mgr, CCurlHttpFile* file, uint32_t attempt) = 0;
};
