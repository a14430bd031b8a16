#pragma once
// An HTTP GET. The image view fetches its picture with it.

#include "net/CCurlHttpBase.h"

class CCurlHttpQuery : public CCurlHttpBase {
 public:
  CCurlHttpQuery() = default;
  CCurlHttpQuery(const char* url, const char* caPath, uint32_t connectTimeoutMs, uint32_t timeoutMs,
                bool debug = false);
  ~CCurlHttpQuery() override = default;
};
