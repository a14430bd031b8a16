/*
 * An accept thread polls a loopback socket and gives each accepted connection a thread of its own.
 * That thread reads requests one after another, picks a routed or computed reply, records the
 * request and then sends the reply, until the connection may not be kept. One lock guards routes,
 * handler and recorded requests, the other the open sockets and their threads. The waits watch a
 * shared stop flag, and Stop() ends the accept thread before it shuts down the connections, so
 * that no new one appears behind it.
 */
#include "support/HttpTestServer.h"

#include "support/TempDir.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qpxtest {

namespace {

// Waiting for a connection or for data is cut into steps of this length, which bounds how late the
// stop flag is noticed there.
constexpr int kPollStepMs = 50;
constexpr int kSocketTimeoutMs = 10000;
// A request beyond these limits ends its connection without a reply and is not recorded.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

// The casts are needed because std::tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A carriage return is stripped at the end but not at the start.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// An unlisted code still gets a reason text, so a test can script whatever status it likes.
const char* ReasonFor(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// "bytes=N-" or "bytes=N-M": the first position and the last (-1 = to the end).
bool ParseRange(const std::string& value, long long& first, long long& last) {
  if (value.compare(0, 6, "bytes=") != 0) return false;
  std::string spec = value.substr(6);
  std::size_t dash = spec.find('-');
  // The suffix form "bytes=-5" is refused here. A refused range is not an error to the caller:
  // SendReply then answers with the full body.
  if (dash == std::string::npos || dash == 0) return false;
  char* end = nullptr;
  first = std::strtoll(spec.c_str(), &end, 10);
  // The number must stop exactly at the dash, so "bytes=1x-" fails.
  if (end != spec.c_str() + dash || first < 0) return false;
  last = -1;
  if (dash + 1 < spec.size()) {
    last = std::strtoll(spec.c_str() + dash + 1, &end, 10);
    // The rest must be used up, which also refuses lists: in "bytes=0-1,4-5" parsing stops at the
    // comma.
    if (*end != '\0' || last < first) return false;
  }
  return true;
}

// Self-signed certificate for the given names, valid from an hour ago for a day.
bool MakeCertificate(const std::string& certPath, const std::string& keyPath,
                     const std::string& names) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) return false;
  X509* cert = X509_new();
  bool ok = cert != nullptr;
  if (ok) {
    // X.509 counts versions from zero, so 2 means v3, the version that allows the extensions added
    // below.
    X509_set_version(cert, 2);
    unsigned int serial = 0;
    if (FILE* r = std::fopen("/dev/urandom", "rb")) {
      if (std::fread(&serial, sizeof serial, 1, r) != 1) serial = 0;
      std::fclose(r);
    }
    // The mask keeps the serial number positive and the low bit keeps it from being zero: a failed
    // read of the random device gives 1.
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>((serial & 0x7fffffff) | 1));
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same because the certificate signs itself. The name is copied, so
    // this has to follow the CN entry.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is its own issuer in this context. The "hash" extension computes the key
    // identifier from the subject's public key, so the key must be set before.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const std::pair<int, const char*> exts[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_subject_key_identifier, "hash"},
        {NID_subject_alt_name, names.c_str()},
    };
    for (const auto& [nid, value] : exts) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      if (!ext) { ok = false; break; }
      // The certificate takes a copy, hence the free right after.
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes last, because the signature covers the names, dates, key and extensions set
    // above.
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* c = std::fopen(certPath.c_str(), "wb");
    FILE* k = std::fopen(keyPath.c_str(), "wb");
    ok = c && k && PEM_write_X509(c, cert) == 1 &&
         PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  // Freeing is right on every path: the certificate holds its own reference to the key, and
  // X509_free accepts null.
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (EqualsNoCase(n, name)) return v;
  return {};
}

bool HttpRequest::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return EqualsNoCase(h.first, name); });
}

// Without a query find gives npos, and substr then returns the whole target.
std::string HttpRequest::Path() const { return target.substr(0, target.find('?')); }

HttpReply& HttpReply::Header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

HttpReply HttpReply::Text(int status, std::string body) {
  HttpReply r;
  r.status = status;
  r.body = std::move(body);
  r.Header("Content-Type", "text/plain");
  return r;
}

// The empty body is sent with Content-Length 0, so the client can follow the redirect on the same
// connection.
HttpReply HttpReply::Redirect(int status, std::string location) {
  HttpReply r;
  r.status = status;
  r.Header("Location", std::move(location));
  return r;
}

// One accepted socket, plain or TLS. Reads wait in short steps so Stop() is seen quickly.
class HttpTestServer::Connection {
 public:
  // Takes over ssl, which the destructor frees, but not fd, which Serve closes afterwards. A null
  // ssl means plain traffic.
  Connection(int fd, SSL* ssl, const std::atomic<bool>& stop) : m_fd(fd), m_ssl(ssl), m_stop(stop) {}
  ~Connection() {
    if (m_ssl) {
      // One call sends the close notice without waiting for the peer's answer.
      SSL_shutdown(m_ssl);
      SSL_free(m_ssl);
    }
  }

  // Waits up to waitMs for data; >0 bytes read, 0 end of stream, -1 error, stop or time-out.
  long Read(char* buf, std::size_t size, int waitMs) {
    int waited = 0;
    // OpenSSL may hold decrypted bytes from an earlier record. The socket would not become
    // readable for those, so polling first could wait for data that is already here.
    while (!(m_ssl && SSL_pending(m_ssl) > 0)) {
      if (m_stop) return -1;
      pollfd p{m_fd, POLLIN, 0};
      int r = poll(&p, 1, kPollStepMs);
      if (r > 0) break;
      if (r < 0 && errno != EINTR) return -1;
      waited += kPollStepMs;
      if (waited >= waitMs) return -1;
    }
    if (m_ssl) {
      int n = SSL_read(m_ssl, buf, static_cast<int>(size));
      if (n > 0) return n;
      // Only the peer's TLS close notice counts as end of stream; a connection cut without it is
      // an error.
      return SSL_get_error(m_ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    ssize_t n = recv(m_fd, buf, size, 0);
    return n < 0 ? -1 : static_cast<long>(n);
  }

  bool Write(const char* data, std::size_t size) {
    while (size > 0) {
      if (m_stop) return false;
      long n;
      if (m_ssl) {
        n = SSL_write(m_ssl, data, static_cast<int>(size));
        if (n <= 0) return false;
      } else {
        n = send(m_fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
          // Retried before data and size are moved on, since n is -1 here. A send that runs into
          // the socket's time-out ends in the return below instead.
          if (errno == EINTR) continue;
          return false;
        }
      }
      // A send may take fewer bytes than offered, so the loop goes on with the rest.
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Write(const std::string& s) { return Write(s.data(), s.size()); }

  // Bytes read beyond the request being parsed.
  std::string pending;

 private:
  int m_fd;
  SSL* m_ssl;
  const std::atomic<bool>& m_stop;
};

HttpTestServer::HttpTestServer(Mode mode, const std::string& certNames)
    : m_mode(mode), m_started(std::chrono::steady_clock::now()) {
  // TLS writes to a peer that has gone would raise SIGPIPE; plain writes use MSG_NOSIGNAL.
  std::signal(SIGPIPE, SIG_IGN);
  // Done before the accept thread exists, because the connection threads read m_sslCtx without a
  // lock.
  if (m_mode == Mode::Tls) SetUpTls(certNames);

  m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) throw std::runtime_error("HttpTestServer: socket failed");
  int one = 1;
  setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, so servers can run side by side; getsockname below
  // reads back the choice.
  addr.sin_port = 0;
  if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(m_listenFd, 64) != 0) {
    close(m_listenFd);
    throw std::runtime_error("HttpTestServer: cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  // Started last, when the socket and port are set. The socket is already listening, so a client
  // may connect as soon as the constructor returns.
  m_acceptThread = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  Stop();
  // Must follow Stop(): until the connection threads are joined, Serve may still create sessions
  // from this context.
  if (m_sslCtx) SSL_CTX_free(static_cast<SSL_CTX*>(m_sslCtx));
}

void HttpTestServer::SetUpTls(const std::string& certNames) {
  // A member rather than a local, so the directory lasts as long as the server that hands out a
  // path in it through CertFile().
  m_certDir = std::make_unique<TempDir>();
  m_certFile = m_certDir->File("server-cert.pem");
  std::string keyFile = m_certDir->File("server-key.pem");
  if (!MakeCertificate(m_certFile, keyFile, certNames))
    throw std::runtime_error("HttpTestServer: cannot make a certificate");
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("HttpTestServer: SSL_CTX_new failed");
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_file(ctx, m_certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("HttpTestServer: cannot load the certificate");
  }
  // Stored only when certificate and key have loaded; the failure above frees the local context
  // itself.
  m_sslCtx = ctx;
}

void HttpTestServer::Stop() {
  // The exchange lets one call do the shutdown. Later calls, such as the destructor's after an
  // explicit Stop(), leave here.
  if (m_stop.exchange(true)) {
    if (m_acceptThread.joinable()) m_acceptThread.join();
    return;
  }
  // After this join nothing adds to the connection lists any more, so the pass below reaches each
  // remaining connection.
  if (m_acceptThread.joinable()) m_acceptThread.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(m_connLock);
    // Shutting down wakes threads blocked on the socket but leaves the closing to Serve. Listed
    // descriptors are still open, as Serve removes and closes them under this lock.
    for (int fd : m_connFds) shutdown(fd, SHUT_RDWR);
    threads.swap(m_connThreads);
  }
  // Joined without the lock, since each thread takes it at the end of Serve; holding it here would
  // deadlock.
  for (auto& t : threads) t.join();
  if (m_listenFd >= 0) {
    close(m_listenFd);
    m_listenFd = -1;
  }
}

std::string HttpTestServer::BaseUrl() const {
  return std::string(m_mode == Mode::Tls ? "https" : "http") + "://127.0.0.1:" +
         std::to_string(m_port);
}

std::string HttpTestServer::Url(const std::string& path) const { return BaseUrl() + path; }

void HttpTestServer::Route(const std::string& path, HttpReply reply) {
  std::lock_guard<std::mutex> lock(m_dataLock);
  // A second call for the same path replaces the reply, so a test can change the script between
  // requests.
  for (auto& r : m_routes) {
    if (r.first == path) {
      r.second = std::move(reply);
      return;
    }
  }
  m_routes.emplace_back(path, std::move(reply));
}

void HttpTestServer::SetHandler(std::function<HttpReply(const HttpRequest&)> handler) {
  std::lock_guard<std::mutex> lock(m_dataLock);
  m_handler = std::move(handler);
}

std::vector<HttpRequest> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_dataLock);
  // Returns a copy, so the caller can walk it while connection threads go on recording.
  return m_requests;
}

std::size_t HttpTestServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_dataLock);
  // Compares without the query: a request for "/a?x=1" counts for "/a".
  return static_cast<std::size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                                [&](const HttpRequest& r) { return r.Path() == path; }));
}

void HttpTestServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(m_dataLock);
  m_requests.clear();
}

bool HttpTestServer::SleepUnlessStopped(int ms) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (m_stop) return false;
    // Sleeps in slices of at most 10 ms, so a long delay or stall ends soon after Stop().
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
  }
  return !m_stop;
}

void HttpTestServer::AcceptLoop() {
  while (!m_stop) {
    if (std::chrono::steady_clock::now() - m_started > std::chrono::milliseconds(kMaxLifetimeMs))
      break;
    pollfd p{m_listenFd, POLLIN, 0};
    // A time-out or a failed poll just returns to the loop's head, where the stop flag and the
    // lifetime are checked again.
    if (poll(&p, 1, kPollStepMs) <= 0) continue;
    int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // These limits also bound the TLS handshake, which runs inside OpenSSL and does not look at
    // the stop flag.
    timeval tv{kSocketTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    // Sends small pieces at once instead of letting TCP gather them, so that pieceSize and
    // pieceDelayMs show on the wire.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> lock(m_connLock);
    // Stop() may have been called since the loop's check; the new socket is then closed here and
    // gets no thread.
    if (m_stop) {
      close(fd);
      break;
    }
    // Listed before its thread starts, and under the lock Serve needs to remove it, so the removal
    // cannot come first. Ended threads stay in m_connThreads until Stop() joins them.
    m_connFds.push_back(fd);
    m_connThreads.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpTestServer::Serve(int fd) {
  SSL* ssl = nullptr;
  bool ok = true;
  if (m_mode == Mode::Tls) {
    ssl = SSL_new(static_cast<SSL_CTX*>(m_sslCtx));
    ok = ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;  // a refusing client ends here
  }
  {
    // The inner block makes the Connection end before close(fd) below, as its destructor still
    // sends the TLS close notice through that descriptor.
    Connection conn(fd, ok ? ssl : nullptr, m_stop);
    // After a failed handshake the Connection got null, so the session is freed here. The loop is
    // then skipped, since keepAlive starts false.
    if (!ok && ssl) SSL_free(ssl);
    bool keepAlive = ok;
    while (keepAlive && !m_stop) {
      if (!ServeOne(conn, keepAlive)) break;
    }
  }
  std::lock_guard<std::mutex> lock(m_connLock);
  // Removal and close share one lock hold. Otherwise Stop() could shut down a descriptor number
  // that the system has already given to something else.
  m_connFds.erase(std::remove(m_connFds.begin(), m_connFds.end(), fd), m_connFds.end());
  close(fd);
}

// Returns false when the connection must end. Bytes after the current request stay in
// conn.pending, so requests sent back to back are served in order.
bool HttpTestServer::ServeOne(Connection& conn, bool& keepAlive) {
  std::string& buf = conn.pending;
  std::size_t headerEnd;
  char chunk[16384];
  while ((headerEnd = buf.find("\r\n\r\n")) == std::string::npos) {
    if (buf.size() > kMaxHeaderBytes) return false;
    // With nothing received yet the connection counts as idle and gets kIdleMs; once a request has
    // begun, the longer socket limit applies.
    long n = conn.Read(chunk, sizeof chunk, buf.empty() ? kIdleMs : kSocketTimeoutMs);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
  }

  HttpRequest request;
  std::string head = buf.substr(0, headerEnd);
  buf.erase(0, headerEnd + 4);
  std::size_t lineEnd = head.find("\r\n");
  std::string requestLine = head.substr(0, lineEnd);
  {
    // The target lies between the first and the last space. A line with a single space has no
    // version and ends the connection.
    std::size_t s1 = requestLine.find(' ');
    std::size_t s2 = requestLine.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) return false;
    request.method = requestLine.substr(0, s1);
    request.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
    request.version = requestLine.substr(s2 + 1);
  }
  while (lineEnd != std::string::npos) {
    // lineEnd stands on the CRLF before the next header. The last header has none after it, as
    // head was cut before the blank line, so next becomes npos and the loop ends after that line.
    std::size_t next = head.find("\r\n", lineEnd + 2);
    std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos
                                                                           : next - lineEnd - 2);
    lineEnd = next;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
  }

  std::string lengthText = request.Header("Content-Length");
  // A Content-Length wins over chunked coding when both are present. With neither, the body is
  // empty and further bytes count as the next request.
  if (!lengthText.empty()) {
    std::size_t length = std::strtoull(lengthText.c_str(), nullptr, 10);
    if (length > kMaxBodyBytes) return false;
    while (buf.size() < length) {
      long n = conn.Read(chunk, sizeof chunk, kSocketTimeoutMs);
      if (n <= 0) return false;
      buf.append(chunk, static_cast<std::size_t>(n));
    }
    request.body = buf.substr(0, length);
    buf.erase(0, length);
  } else if (EqualsNoCase(request.Header("Transfer-Encoding"), "chunked")) {
    // Request bodies in chunks: size line, data, CRLF, until a chunk of size 0.
    for (;;) {
      std::size_t eol;
      while ((eol = buf.find("\r\n")) == std::string::npos) {
        long n = conn.Read(chunk, sizeof chunk, kSocketTimeoutMs);
        if (n <= 0) return false;
        buf.append(chunk, static_cast<std::size_t>(n));
      }
      // Reads hexadecimal and stops at the first other character, so a chunk extension is ignored:
      // "1a;x" gives 26.
      std::size_t size = std::strtoull(buf.c_str(), nullptr, 16);
      if (request.body.size() + size > kMaxBodyBytes) return false;
      // Waits for size line, data and both CRLFs. For "5\r\nhello\r\n" eol is 1, so 1 + 2 + 5 + 2
      // = 10 bytes are needed.
      while (buf.size() < eol + 2 + size + 2) {
        long n = conn.Read(chunk, sizeof chunk, kSocketTimeoutMs);
        if (n <= 0) return false;
        buf.append(chunk, static_cast<std::size_t>(n));
      }
      request.body += buf.substr(eol + 2, size);
      buf.erase(0, eol + 2 + size + 2);
      // Checked after the erase, so the closing "0" chunk and its blank line do not remain in
      // front of the next request.
      if (size == 0) break;
    }
  }

  // The handler runs before the request is recorded, so calling Requests() from it does not show
  // the current one.
  HttpReply reply = ReplyFor(request);
  {
    // Recorded before sending, so a client that has its reply can rely on finding the request in
    // the list.
    std::lock_guard<std::mutex> lock(m_dataLock);
    m_requests.push_back(request);
  }
  // Without a length the end of the body is the end of the connection.
  keepAlive = !reply.close && !EqualsNoCase(request.Header("Connection"), "close") &&
              reply.stallAfter == HttpReply::kNoStall && (reply.contentLength || reply.chunked);
  // A stalled reply reports false as well, and the connection ends.
  return SendReply(conn, request, reply, keepAlive) && keepAlive;
}

HttpReply HttpTestServer::ReplyFor(const HttpRequest& request) {
  std::function<HttpReply(const HttpRequest&)> handler;
  {
    std::lock_guard<std::mutex> lock(m_dataLock);
    std::string path = request.Path();
    for (const auto& r : m_routes)
      if (r.first == path) return r.second;
    // Copied under the lock and called after it is released. The handler may thus take its time,
    // or call Route() or Requests(), without blocking on the mutex.
    handler = m_handler;
  }
  if (handler) return handler(request);
  return HttpReply::Text(404, "not found\n");
}

bool HttpTestServer::SendReply(Connection& conn, const HttpRequest& request, const HttpReply& reply,
                               bool keepAlive) {
  if (reply.delayMs > 0 && !SleepUnlessStopped(reply.delayMs)) return false;

  int status = reply.status;
  std::string body = reply.body;
  std::string extra;
  // Taken before the body is cut, because Content-Range names the full size.
  const std::size_t fullSize = body.size();
  std::string range = request.Header("Range");
  if (reply.ranges && status == 200 && !range.empty()) {
    long long first = 0, last = -1;
    if (ParseRange(range, first, last)) {
      // A start at or past the end cannot be met; with an empty body that is true of each parsed
      // range.
      if (static_cast<std::size_t>(first) >= fullSize) {
        status = 416;
        body.clear();
        extra += "Content-Range: bytes */" + std::to_string(fullSize) + "\r\n";
      } else {
        // end is exclusive and capped at the body's size. For 10 bytes, "bytes=2-5" gives end 6
        // and sends 4 bytes as "2-5/10", while "bytes=8-99" gives end 10 and sends 2 bytes as
        // "8-9/10".
        std::size_t end = last < 0 ? fullSize : std::min(fullSize, static_cast<std::size_t>(last) + 1);
        body = body.substr(static_cast<std::size_t>(first), end - static_cast<std::size_t>(first));
        status = 206;
        extra += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(end - 1) +
                 "/" + std::to_string(fullSize) + "\r\n";
      }
    }
  }
  // Tests the scripted status, not the local one, so 206 and 416 answers carry the header too.
  if (reply.ranges && reply.status == 200) extra += "Accept-Ranges: bytes\r\n";

  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonFor(status) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += extra;
  if (reply.chunked)
    head += "Transfer-Encoding: chunked\r\n";
  else if (reply.contentLength)
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  head += "\r\n";
  if (!conn.Write(head)) return false;
  // HEAD gets the same headers, including the body's length, but no body; scripted pieces and
  // stalls do not apply.
  if (request.method == "HEAD") return true;

  // kNoStall is the largest size_t, so the minimum is then the whole body. A stallAfter of 0 sends
  // just the headers.
  std::size_t limit = std::min(body.size(), reply.stallAfter);
  // An explicit pieceSize wins. Otherwise a chunked body of 2500 bytes goes out as 1024, 1024 and
  // 452, and a plain one in a single piece.
  std::size_t piece = reply.pieceSize ? reply.pieceSize : (reply.chunked ? 1024 : body.size());
  if (piece == 0) piece = 1;
  for (std::size_t pos = 0; pos < limit;) {
    std::size_t n = std::min(piece, limit - pos);
    if (reply.chunked) {
      char sizeLine[32];
      // Chunk sizes are hexadecimal: 1024 bytes are announced as "400".
      std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", n);
      if (!conn.Write(sizeLine) || !conn.Write(body.data() + pos, n) || !conn.Write("\r\n", 2))
        return false;
    } else if (!conn.Write(body.data() + pos, n)) {
      return false;
    }
    pos += n;
    // Pauses between pieces but not after the last one.
    if (reply.pieceDelayMs > 0 && pos < limit && !SleepUnlessStopped(reply.pieceDelayMs)) return false;
  }
  // Holds the connection for stallMs or until Stop(), then drops it. The client was promised the
  // full length, or waits for the closing chunk, so it sees an unfinished body.
  if (reply.stallAfter != HttpReply::kNoStall) {
    SleepUnlessStopped(reply.stallMs);
    return false;
  }
  // The chunk of size 0 marks the end of a chunked body, and without it the client could not reuse
  // the connection.
  return !reply.chunked || conn.Write("0\r\n\r\n", 5);
}

// Changes the environment of the whole process, so call it before starting threads that read it.
// Both spellings are cleared because clients differ in which they look up.
void ClearProxyEnvironment() {
  // no_proxy goes too: a test that sets a proxy on a request must see it used.
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "ftp_proxy", "no_proxy",
                           "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "FTP_PROXY", "NO_PROXY"})
    unsetenv(name);
}

}  // namespace qpxtest
