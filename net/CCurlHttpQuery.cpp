/*
 * Forwards a GET request's arguments to CCurlHttpBase and adds no request options.
 */
#include "net/CCurlHttpQuery.h"

CCurlHttpQuery::CCurlHttpQuery(const char* url, const char* caPath, uint32_t connectTimeoutMs,
                               uint32_t timeoutMs, bool debug)
    : CCurlHttpBase(url, caPath, connectTimeoutMs, timeoutMs, debug) {}
