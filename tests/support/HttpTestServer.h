#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of the program's HTTP client.
//
// Replies are scripted per path (status, headers, body, chunked transfer, delays, slow
// sending, stalls, Range on or off) or computed by a handler. Every request is recorded.
// The TLS variant serves a self-signed certificate made when the server starts; its PEM file
// can be handed to a client as CA file.
//
// Everything is bounded: the server stops accepting after kMaxLifetimeMs, a stall ends after
// its own limit or at Stop(), and idle connections are dropped after kIdleMs. Only the
// loopback address is ever bound.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qpxtest {

class TempDir;

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;

  // Value of the first header of that name (case-insensitive); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // The target without its query.
  std::string Path() const;
};

struct HttpReply {
  static constexpr std::size_t kNoStall = static_cast<std::size_t>(-1);

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool chunked = false;        // Transfer-Encoding: chunked, in pieces of pieceSize (or 1024)
  bool contentLength = true;   // send Content-Length (never with chunked)
  bool ranges = true;          // answer "Range: bytes=N-" with 206; off: ignore Range, send 200
  int delayMs = 0;             // wait before the status line
  std::size_t pieceSize = 0;   // send the body in pieces of this size (0: at once)
  int pieceDelayMs = 0;        // pause after every piece
  std::size_t stallAfter = kNoStall;  // send this many body bytes, then hold the connection
  int stallMs = 10000;                // how long a stall holds at most
  bool close = false;          // close the connection after the reply

  HttpReply& Header(std::string name, std::string value);

  static HttpReply Text(int status, std::string body);
  static HttpReply Redirect(int status, std::string location);
};

class HttpTestServer {
 public:
  enum class Mode { Plain, Tls };

  static constexpr int kMaxLifetimeMs = 120000;
  static constexpr int kIdleMs = 5000;

  static constexpr const char* kCertNames = "IP:127.0.0.1,DNS:localhost";

  // Starts listening on 127.0.0.1 at a free port; throws std::runtime_error when it cannot.
  // certNames: the subject names of the TLS certificate (OpenSSL subjectAltName syntax).
  explicit HttpTestServer(Mode mode = Mode::Plain, const std::string& certNames = kCertNames);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Ends every connection (stalls included) and joins every thread. Idempotent.
  void Stop();

  int Port() const { return m_port; }
  // "http://127.0.0.1:<port>" or "https://..." for the TLS variant.
  std::string BaseUrl() const;
  // BaseUrl() + path (path begins with "/").
  std::string Url(const std::string& path) const;
  // TLS variant: the PEM file of the server's certificate. Empty for the plain server.
  const std::string& CertFile() const { return m_certFile; }

  // The reply for a path (matched without the query). A route wins over the handler.
  void Route(const std::string& path, HttpReply reply);
  // Computes replies for paths without a route; without one they get 404.
  void SetHandler(std::function<HttpReply(const HttpRequest&)> handler);

  std::vector<HttpRequest> Requests() const;
  std::size_t RequestCount(const std::string& path) const;
  void ClearRequests();

 private:
  class Connection;

  void AcceptLoop();
  void Serve(int fd);
  bool ServeOne(Connection& conn, bool& keepAlive);
  HttpReply ReplyFor(const HttpRequest& request);
  // False when the connection broke or ended with the reply (a stall).
  bool SendReply(Connection& conn, const HttpRequest& request, const HttpReply& reply,
                 bool keepAlive);
  bool SleepUnlessStopped(int ms) const;
  void SetUpTls(const std::string& certNames);

  Mode m_mode;
  int m_listenFd = -1;
  int m_port = 0;
  std::chrono::steady_clock::time_point m_started;
  std::atomic<bool> m_stop{false};
  std::thread m_acceptThread;

  // Guards m_routes, m_handler and m_requests.
  mutable std::mutex m_dataLock;
  std::vector<std::pair<std::string, HttpReply>> m_routes;
  std::function<HttpReply(const HttpRequest&)> m_handler;
  std::vector<HttpRequest> m_requests;

  // Guards the open connections and their threads.
  std::mutex m_connLock;
  std::vector<int> m_connFds;
  std::vector<std::thread> m_connThreads;

  // TLS only.
  std::unique_ptr<TempDir> m_certDir;
  std::string m_certFile;
  void* m_sslCtx = nullptr;  // SSL_CTX*, kept opaque so users need no OpenSSL headers
};

// Clears the proxy variables for this process, so requests to 127.0.0.1 go direct.
void ClearProxyEnvironment();

}  // namespace qpxtest
