#pragma once
// An HTTP POST: the post fields go out unchanged as the request body, with the library's
// default form content type unless a header says otherwise.

#include "net/CCurlHttpBase.h"

#include <string>

class CCurlHttpPost : public CCurlHttpBase {
 public:
  CCurlHttpPost() = default;
  CCurlHttpPost(const char* url, const char* caPath, uint32_t connectTimeoutMs, uint32_t timeoutMs,
                bool debug = false);
  ~CCurlHttpPost() override = default;

  const std::string& GetPostFields() const { return m_postFields; }
  void SetPostFields(const std::string& fields) { m_postFields = fields; }

 protected:
  bool SetRequestOptions() override;

 private:
  std::string m_postFields;
};
