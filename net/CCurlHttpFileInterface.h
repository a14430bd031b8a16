#pragma once
// Progress receiver of a file download.

#include <cstdint>

class CCurlHttpFile;

class CCurlHttpFileInterface {
 public:
  virtual ~CCurlHttpFileInterface() = default;
  // Called on the downloading thread; a result other than 0 aborts the transfer.
  virtual int32_t OnFileProgress(CCurlHttpFile* file, int64_t downloaded, int64_t total) = 0;
};
