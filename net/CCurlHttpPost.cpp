#include "net/CCurlHttpPost.h"

CCurlHttpPost::CCurlHttpPost(const char* url, const char* caPath, uint32_t connectTimeoutMs,
                             uint32_t timeoutMs, bool debug)
    : CCurlHttpBase(url, caPath, connectTimeoutMs, timeoutMs, debug) {}

bool CCurlHttpPost::SetRequestOptions() {
  // The size goes with the data, so a body holding a NUL byte is sent whole.
  return SetOpt(CURLOPT_POST, 1L) &&
         SetOpt(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postFields.size())) &&
         SetOpt(CURLOPT_POSTFIELDS, m_postFields.c_str());
}
