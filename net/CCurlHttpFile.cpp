/*
 * Downloads an address into a part file that gets its final name only once it is complete, or into
 * memory alone when no local path is set. Perform opens the part file, asks the server for the
 * size with a separate probe handle, and from both sizes decides whether to finish at once,
 * continue or start over. The header callback records status and range, which the first body block
 * is checked against before anything is written. Stop and pause are atomic flags that other
 * threads set and the performing thread acts on in its callbacks. The static helpers use the same
 * probe to find a remote size or to derive a file name from the response headers or the address.
 */
#include "net/CCurlHttpFile.h"

#include "foundation/Charset.h"
#include "foundation/DriveUtil.h"
#include "foundation/FileUtil.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/UrlCoding.h"
#include "win/time.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Shared by the probe and the transfer, so that both follow a redirect chain equally far.
constexpr long kMaxRedirects = 5;
constexpr const char* kHttpProtocols = "http,https";

std::string PathToUtf8(const std::wstring& path) { return WideToUtf8Str(path); }

// An empty path and a failed stat both count as "not there"; st is meaningful only after true.
bool StatFile(const std::wstring& path, struct stat& st) {
  return !path.empty() && ::stat(PathToUtf8(path).c_str(), &st) == 0;
}

FILE* OpenFile(const std::wstring& path, const char* mode) { return std::fopen(PathToUtf8(path).c_str(), mode); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: std::tolower is undefined for a negative char, which a byte from 0x80 up
    // can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Also removes the "\r" that stays on a header line cut at "\n".
std::string TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every escape resolved: the ext-value of filename*= is fully percent-encoded.
std::string PercentDecodeAll(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end is copied as it stands. "%E4" gives
    // 14 * 16 + 4 = 228. A "+" is not turned into a blank.
    int hi = s[i] == '%' && i + 2 < s.size() ? HexValue(s[i + 1]) : -1;
    int lo = hi >= 0 ? HexValue(s[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Each byte from 0x80 up becomes two: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// RFC 5987 ext-value: charset'language'percent-encoded; UTF-8 or ISO-8859-1, else empty.
std::string DecodeExtValue(const std::string& value) {
  // "UTF-8''a%20b.txt" has its quotes at 5 and 6 and gives "a b.txt"; the language between them is
  // ignored. An empty result makes ParseContentDispositionName use the plain filename instead.
  size_t q1 = value.find('\'');
  if (q1 == std::string::npos) return {};
  size_t q2 = value.find('\'', q1 + 1);
  if (q2 == std::string::npos) return {};
  std::string charset = value.substr(0, q1);
  std::string bytes = PercentDecodeAll(value.substr(q2 + 1));
  if (EqualsNoCase(charset, "utf-8")) return bytes;
  if (EqualsNoCase(charset, "iso-8859-1")) return Latin1ToUtf8(bytes);
  return {};
}

// Collects the header block of the last response (a redirect's headers are dropped).
size_t CollectHeaders(char* data, size_t size, size_t count, void* target) {
  auto* text = static_cast<std::string*>(target);
  size_t n = size * count;
  // libcurl passes one header line per call, without a terminator. A status line therefore marks a
  // new response, and the length test keeps memcmp inside a short line such as the closing "\r\n".
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) text->clear();
  text->append(data, n);
  return n;
}

int ProbeProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return makes libcurl end the probe with CURLE_ABORTED_BY_CALLBACK.
  return static_cast<const std::atomic<uint8_t>*>(stop)->load() != 0 ? 1 : 0;
}

// Releases a probe handle on every way out.
struct HandleCloser {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

}  // namespace

CCurlHttpFile::CCurlHttpFile(const std::wstring& localPath, const char* url, const char* caPath,
                             uint32_t connectTimeoutMs, uint32_t timeoutMs, bool debug)
    : CCurlHttpBase(url, caPath, connectTimeoutMs, timeoutMs, debug), m_localPath(localPath) {}

// Must not run on the performing thread, for example from a receiver's callback: it waits for that
// same request to release the busy flag. The wait has to happen here, because the base destructor
// then frees the handle the transfer uses.
CCurlHttpFile::~CCurlHttpFile() {
  // A transfer running on another thread ends at its next progress report (also when paused:
  // the progress callback keeps being called then).
  m_stop.store(1);
  m_pauseWanted.store(0);
  while (m_busy.load() != 0) Sleep(200);
  m_localFile.reset();
}

// Resets the download state alone. The base Init is not called, so handle, headers, time-outs and
// local path stay. It also clears the stop flag, which ClearState leaves set.
void CCurlHttpFile::Init() {
  m_downloaded.store(0);
  m_total.store(0);
  m_stop.store(0);
  m_resumeOffset = 0;
  m_complete = false;
  m_resume = false;
  m_pauseWanted.store(0);
  m_paused.store(0);
  m_receiver = nullptr;
  m_userData = 0;
}

bool CCurlHttpFile::Perform() {
  if (!ClaimBusy()) {
    RefuseBusy(L"CCurlHttpFile::Perform");
    return false;
  }
  struct Release {
    CCurlHttpFile* self;
    ~Release() {
      // The file is closed before the flag is released, since another thread may start a request
      // or finish the destructor as soon as the object is idle.
      self->m_localFile.reset();
      self->ReleaseBusy();
    }
  } release{this};

  // A pause asked for during an earlier transfer does not hold a new one.
  m_pauseWanted.store(0);
  m_paused.store(0);
  if (!Prepare()) return false;
  // A stop asked for earlier ends the attempt before the network is used, with the same code as a
  // stop during the transfer.
  if (IsStopping()) {
    FailWithCode(CURLE_ABORTED_BY_CALLBACK, false);
    return false;
  }
  if (!curSetOptPre()) return false;
  // The probe showed that nothing is left to transfer, so only the part file has to be renamed or
  // removed.
  if (m_complete) return FinishLocalFile();
  if (!SetRequestOptions() || !SetExtraOptions()) return false;

  CURLcode code = curl_easy_perform(m_curl);
  // Called before the code is judged, because it closes the file and may set the HTTP error text
  // that FailWithCode extends.
  bool after = AfterPerform(code);
  if (code != CURLE_OK) {
    FailWithCode(code, true);
    return false;
  }
  // The order matters: the file is flushed and closed, then its size is checked, and only a
  // complete file gets the final name.
  if (!after || !downloadChkFinish() || !FinishLocalFile()) return false;
  m_done = true;
  return true;
}

bool CCurlHttpFile::localFileInit() {
  if (m_localPath.empty()) return true;
  // Append mode keeps the bytes of an earlier attempt, creates a missing file and puts each write
  // at the current end, also after a truncation. "wb" empties an old part file.
  m_localFile.reset(OpenFile(GetPartPath(), m_resume ? "ab" : "wb"));
  if (m_localFile) return true;
  SetFormattedError(L"file can't open,%s,%s", m_localPath, L"CCurlHttpFile::localFileInit");
  return false;
}

// Expects the part file to be open already. An existing part of 300 bytes sets both the offset and
// the downloaded count to 300. On false both keep the 0 from ClearState, so the caller needs no
// result.
bool CCurlHttpFile::LoadResumeOffset() {
  struct stat st {};
  if (!m_resume || m_localPath.empty() || !StatFile(GetPartPath(), st)) return false;
  m_resumeOffset = st.st_size;
  m_downloaded.store(st.st_size);
  return true;
}

// Gives the probe the same CA file, proxy and time-outs as the transfer, so that both reach the
// server in the same way.
CCurlHttpFile::ProbeOptions CCurlHttpFile::OwnProbeOptions() const {
  ProbeOptions o;
  o.caPath = m_caPath;
  o.proxy = m_proxy;
  o.connectTimeoutMs = m_connectTimeout;
  o.timeoutMs = m_timeout;
  return o;
}

// Does more than set options: it opens the part file, probes the remote size and may set
// m_complete, which Perform must test before it starts a transfer.
bool CCurlHttpFile::curSetOptPre() {
  if (!localFileInit()) return false;
  LoadResumeOffset();

  const std::string& url = GetRequestUrl();
  ProbeResult probe;
  if (!url.empty()) probe = Probe(url, OwnProbeOptions(), false, &m_stop);
  if (!probe.ok) {
    m_lastCode = probe.code;
    std::wstring text = FormatWStr(L"remote file size can't get,%s,%s", Utf8ToWideStr(url).c_str(),
                                   L"CCurlHttpFile::curSetOptPre");
    if (!probe.error.empty()) text += L"\r\n" + probe.error;
    SetErrorText(text);
    return false;
  }
  // The size is -1 when the server gives no length. The checks below that need a total are then
  // skipped, and the transfer runs without a disk check.
  m_total.store(probe.size);
  const int64_t total = probe.size;

  // A ".part" longer than the remote file belongs to another version of it: start over.
  if (total >= 0 && m_resumeOffset > total && m_localFile) {
    // Buffered bytes are flushed first, so that none are written after the cut. A part of 500
    // bytes for a remote file of 300 starts again at 0.
    std::fflush(m_localFile.get());
    if (ftruncate(fileno(m_localFile.get()), 0) != 0) {
      SetFormattedError(L"file can't open,%s,%s", m_localPath, L"CCurlHttpFile::curSetOptPre");
      return false;
    }
    m_resumeOffset = 0;
    m_downloaded.store(0);
  }

  if (total >= 0 && m_resume && m_resumeOffset == 0 && !m_localPath.empty()) {
    // An earlier complete download under the final name needs no transfer.
    struct stat st {};
    // Only the size is compared, not the content. S_ISREG keeps a directory with the same size
    // number from counting as the file.
    if (StatFile(m_localPath, st) && S_ISREG(st.st_mode) && st.st_size == total && total > 0) {
      // Tells FinishLocalFile to delete the part file, which localFileInit has just created or
      // opened, instead of renaming it over the finished one.
      m_targetComplete = true;
      m_complete = true;
      return true;
    }
  }
  // Covers a full part file that was never renamed, say 300 of 300 bytes, and an empty remote
  // file, where 0 equals 0.
  if (total >= 0 && m_downloaded.load() == total) {
    m_complete = true;
    return true;
  }

  // With 300 of 1000 bytes already in the part file, 700 must be free. The subtraction cannot go
  // below zero, because a longer part was reset above.
  if (!m_localPath.empty() && total > 0) {
    // Only the missing part has to fit.
    uint64_t need = static_cast<uint64_t>(total - m_downloaded.load());
    uint64_t available = 0, volume = 0;
    std::wstring diskError, fullPath;
    // The query wants an absolute path; the file need not exist yet.
    if (!GetFullPath(m_localPath.c_str(), fullPath) ||
        !GetDiskSpace(fullPath, available, volume, diskError) || need > available) {
      // A path or disk query that fails gives this text too, not only a full disk.
      SetFormattedError(L"disk not enough space,%s,%s", m_localPath, L"CCurlHttpFile::curSetOptPre");
      return false;
    }
  }

  // The base step must come first, since it resets the handle and would wipe the download options.
  // SetDownloadOptions then replaces the base's abort callback with its own progress callback.
  return CCurlHttpBase::curSetOptPre() && SetDownloadOptions();
}

bool CCurlHttpFile::SetDownloadOptions() {
  // With FAILONERROR a status of 400 or more fails the transfer, so the server's error page does
  // not end up in the file.
  if (!SetOpt(CURLOPT_FAILONERROR, 1L) || !SetOpt(CURLOPT_FOLLOWLOCATION, 1L) ||
      !SetOpt(CURLOPT_MAXREDIRS, kMaxRedirects) ||
      !SetOpt(CURLOPT_REDIR_PROTOCOLS_STR, kHttpProtocols))
    return false;
  // A plain range request, not the library's resume: a server that ignores the range answers
  // 200 with the whole file, which CheckFirstBlock then takes from the start.
  std::string range;
  // An offset of 300 gives "300-", meaning byte 300 to the end; the null for offset 0 asks for the
  // whole file.
  if (m_resumeOffset > 0) range = std::to_string(m_resumeOffset) + "-";
  if (!SetOpt(CURLOPT_RANGE, range.empty() ? nullptr : range.c_str())) return false;
  // HeaderTrampoline and ProgressTrampoline cast to CCurlHttpFile, the type of "this" here. The
  // keep-alive idle time is in seconds and helps a connection that is silent during a pause.
  return SetOpt(CURLOPT_HEADERFUNCTION, &HeaderTrampoline) && SetOpt(CURLOPT_HEADERDATA, this) &&
         SetOpt(CURLOPT_XFERINFOFUNCTION, &ProgressTrampoline) && SetOpt(CURLOPT_XFERINFODATA, this) &&
         SetOpt(CURLOPT_NOPROGRESS, 0L) && SetOpt(CURLOPT_TCP_KEEPALIVE, 1L) &&
         SetOpt(CURLOPT_TCP_KEEPIDLE, 120L);
}

bool CCurlHttpFile::AfterPerform(CURLcode code) {
  bool ok = true;
  if (m_localFile) {
    // A full disk may only show when the buffered rest is written.
    if (std::fflush(m_localFile.get()) != 0 && code == CURLE_OK) {
      // Set only when the transfer itself succeeded; otherwise its own error is the one to report.
      SetFormattedError(L"file down size is not match,%s", L"CCurlHttpFile::AfterPerform");
      ok = false;
    }
    m_localFile.reset();
  }
  // The status comes from OnHeaderLine. Perform appends the library's text to this one on a new
  // line.
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    SetErrorText(FormatWStr(L"remote file http error,%d,%s", static_cast<int>(m_status),
                            Utf8ToWideStr(GetRequestUrl()).c_str()));
  }
  return ok;
}

// Reached through Prepare at the start of each attempt; curSetOptPre then works out offset and
// total anew from the disk and the server.
void CCurlHttpFile::ClearState() {
  CCurlHttpBase::ClearState();
  m_lastCode = 0;
  m_downloaded.store(0);
  m_total.store(0);
  m_resumeOffset = 0;
  m_localFile.reset();
  m_complete = false;
  m_targetComplete = false;
  m_paused.store(0);
  m_speed.store(0.0);
  m_received = 0;
  m_firstBlockSeen = false;
  m_status = 0;
  // -1 means that no usable Content-Range has been seen, so it cannot match an offset.
  m_rangeStart = -1;
  // The stop flag stays: a Stop between two attempts must hold for the next one too.
}

bool CCurlHttpFile::CheckFirstBlock() {
  // Set before the checks, so they run once per attempt and not for later blocks.
  m_firstBlockSeen = true;
  if (m_resumeOffset <= 0) return true;
  if (m_status == 206) {
    // For offset 300, "bytes 300-999/1000" matches. Any other start would append bytes at the
    // wrong place in the part file.
    if (m_rangeStart == m_resumeOffset) return true;
    SetFormattedError(L"file range not match,%s", L"CCurlHttpFile::onWrite");
    return false;
  }
  // The server ignored the range and sends the whole file: write it from the start.
  if (m_localFile) {
    // Nothing of this transfer has been written yet, so the cut removes only bytes of earlier
    // attempts.
    std::fflush(m_localFile.get());
    if (ftruncate(fileno(m_localFile.get()), 0) != 0) {
      SetFormattedError(L"file down size is not match,%s", L"CCurlHttpFile::onWrite");
      return false;
    }
  }
  // From here on the downloaded count equals m_received alone.
  m_resumeOffset = 0;
  m_downloaded.store(0);
  return true;
}

size_t CCurlHttpFile::onWrite(const char* data, size_t size, size_t count) {
  if (!data || size == 0 || count == 0) return static_cast<size_t>(-1);
  // Nothing is written or counted for a paused block, so its second delivery does not count twice.
  // The test on m_paused keeps the wish from being applied again.
  if (m_pauseWanted.load() != 0 && m_paused.load() == 0) {
    // The library keeps the block and hands it over again once the transfer goes on.
    m_paused.store(1);
    return CURL_WRITEFUNC_PAUSE;
  }
  if (!m_firstBlockSeen && !CheckFirstBlock()) return static_cast<size_t>(-1);
  const size_t n = size * count;
  // After a resumed download this holds only the bytes of this transfer, not those that were
  // already in the part file.
  m_response.append(data, n);
  // A short write, as on a full disk, stops the transfer. Perform keeps this text in front of
  // libcurl's write error.
  if (m_localFile && std::fwrite(data, 1, n, m_localFile.get()) != n) {
    SetFormattedError(L"file down size is not match,%s", L"CCurlHttpFile::onWrite");
    return static_cast<size_t>(-1);
  }
  m_received += static_cast<int64_t>(n);
  // With an offset of 300 and 200 bytes received the count is 500, comparable with the probed
  // total.
  m_downloaded.store(m_resumeOffset + m_received);
  return n;
}

void CCurlHttpFile::OnHeaderLine(const char* data, size_t size) {
  std::string_view line(data, size);
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
    // A new response head (after a redirect or a 100): its own status and range.
    size_t blank = line.find(' ');
    // "HTTP/1.1 206 Partial Content" gives 206, because strtol stops at the next blank. The copy
    // provides the terminator that libcurl's buffer lacks.
    m_status = blank == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(blank + 1)).c_str(), nullptr, 10);
    m_rangeStart = -1;
    return;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || !EqualsNoCase(TrimBlanks(line.substr(0, colon)), "content-range"))
    return;
  std::string value = TrimBlanks(line.substr(colon + 1));
  if (value.compare(0, 6, "bytes ") != 0) return;
  char* end = nullptr;
  long long first = std::strtoll(value.c_str() + 6, &end, 10);
  if (end && *end == '-') m_rangeStart = first;
}

int CCurlHttpFile::OnProgress(curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK; the pause handling below is then
  // skipped.
  if (m_stop.load() != 0) return 1;
  // Pause and resume act here, on the transfer's own thread, as the library requires.
  if (m_pauseWanted.load() != 0 && m_paused.load() == 0) {
    // onWrite may have paused the transfer already, which is why m_paused is tested as well.
    if (curl_easy_pause(m_curl, CURLPAUSE_RECV) == CURLE_OK) m_paused.store(1);
  } else if (m_pauseWanted.load() == 0 && m_paused.load() != 0) {
    // Cleared first: going on may hand over the held block to onWrite at once.
    m_paused.store(0);
    // If going on fails, the flag is set again and the next progress call retries.
    if (curl_easy_pause(m_curl, CURLPAUSE_CONT) != CURLE_OK) m_paused.store(1);
  }
  curl_off_t speed = 0;
  if (curl_easy_getinfo(m_curl, CURLINFO_SPEED_DOWNLOAD_T, &speed) == CURLE_OK)
    m_speed.store(static_cast<double>(speed));
  if (!m_receiver) return 0;
  // The receiver's return value goes straight to libcurl, so a non-zero one cancels the download.
  // The total it gets is -1 when the length is unknown.
  return m_receiver->OnFileProgress(this, m_downloaded.load(), m_total.load());
}

// Only records the wish; true means it was accepted, not that data has stopped. The performing
// thread acts on it at its next block or progress call.
bool CCurlHttpFile::Pause() {
  if (m_busy.load() == 0 || !m_curl) return false;
  m_pauseWanted.store(1);
  return true;
}

// The transfer continues at the next progress call, which libcurl also makes while paused.
bool CCurlHttpFile::Resume() {
  if (m_busy.load() == 0 || !m_curl) return false;
  m_pauseWanted.store(0);
  return true;
}

bool CCurlHttpFile::downloadChkFinish() {
  // Without a length from the server, a transfer that ended cleanly is complete.
  if (m_total.load() < 0 || m_downloaded.load() == m_total.load()) return true;
  // Reached for 500 of 1000 bytes, for example. The part file is not renamed and can serve a later
  // attempt with resume on.
  SetFormattedError(L"file download not finish,%s", L"CCurlHttpFile::downloadChkFinish");
  return false;
}

bool CCurlHttpFile::FinishLocalFile() {
  // Closing writes the buffered rest before the rename gives the file its final name.
  m_localFile.reset();
  if (m_localPath.empty()) return true;
  const std::string part = PathToUtf8(GetPartPath());
  if (m_targetComplete) {
    std::remove(part.c_str());
    return true;
  }
  // rename replaces an existing target in one step, so others see the old file or the complete new
  // one. When it fails, the part file stays.
  if (std::rename(part.c_str(), PathToUtf8(m_localPath).c_str()) == 0) return true;
  SetFormattedError(L"file rename failed,%s,%s", m_localPath, L"CCurlHttpFile::FinishLocalFile");
  return false;
}

// A format may hold at most two "%s", filled in the order a, b; with a single one, b goes unused.
void CCurlHttpFile::SetFormattedError(const wchar_t* format, const std::wstring& a, const std::wstring& b) {
  SetErrorText(FormatWStr(format, a.c_str(), b.c_str()));
}

int CCurlHttpFile::ProgressTrampoline(void* self, curl_off_t dlTotal, curl_off_t dlNow,
                                      curl_off_t ulTotal, curl_off_t ulNow) {
  if (!self) return 0;
  return static_cast<CCurlHttpFile*>(self)->OnProgress(dlTotal, dlNow, ulTotal, ulNow);
}

size_t CCurlHttpFile::HeaderTrampoline(char* data, size_t size, size_t count, void* self) {
  static_cast<CCurlHttpFile*>(self)->OnHeaderLine(data, size * count);
  // Accepts the whole line in each case, because a different count would end the transfer.
  return size * count;
}

// Static and with a handle of its own, so it leaves m_curl alone and also works without an object.
// Blocks until the response head has arrived, an error occurs or the stop flag is raised.
CCurlHttpFile::ProbeResult CCurlHttpFile::Probe(const std::string& url, const ProbeOptions& options,
                                                bool wantHeaders, const std::atomic<uint8_t>* stop) {
  ProbeResult result;
  std::unique_ptr<CURL, HandleCloser> handle(curl_easy_init());
  if (!handle) {
    result.error = L"Error:无法初始化curl,CCurlHttpFile::Probe";
    return result;
  }
  CURL* h = handle.get();
  const std::string normalised = UrlNormalize(url);
  std::string headers;
  // A GET without its body: some servers answer HEAD differently from GET.
  curl_easy_setopt(h, CURLOPT_URL, normalised.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kHttpProtocols);
  // CURLOPT_NOBODY ends the request after the headers but would send HEAD; the custom method
  // changes only the word sent.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caPath.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caPath.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, options.proxy.empty() ? nullptr : options.proxy.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeoutMs));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kHttpProtocols);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CollectHeaders);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &headers);
  if (stop) {
    // A Stop must also end a probe that waits on a slow server.
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ProbeProgress);
    // The cast only fits the pointer to void*; ProbeProgress reads it as const again. The flag
    // must outlive the call.
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<uint8_t>*>(stop));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }

  CURLcode code = curl_easy_perform(h);
  result.code = code;
  // Read before the code is judged, because the HTTP error text needs the status.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  if (code != CURLE_OK) {
    if (code == CURLE_HTTP_RETURNED_ERROR)
      result.error = FormatWStr(L"remote file http error,%d,%s", static_cast<int>(result.status),
                                Utf8ToWideStr(url).c_str()) + L"\r\n";
    result.error += LibraryText(code);
    if (wantHeaders) result.headers = std::move(headers);
    return result;
  }
  // -1 is also libcurl's own value for an unknown length, so both cases look the same to callers
  // while ok is still true.
  curl_off_t length = -1;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  result.size = length;
  result.ok = true;
  if (wantHeaders) result.headers = std::move(headers);
  return result;
}

int64_t CCurlHttpFile::GetRemoteSize(const char* url) { return GetRemoteSize(url, ProbeOptions()); }

// 0 stands for a missing address or a failed probe as well as an empty file; -1 means the server
// gave no length.
int64_t CCurlHttpFile::GetRemoteSize(const char* url, const ProbeOptions& options) {
  if (!url || !*url) return 0;
  ProbeResult probe = Probe(url, options, false);
  return probe.ok ? probe.size : 0;
}

bool CCurlHttpFile::GetRemoteFileName(const char* url, std::wstring& name) {
  return GetRemoteFileName(url, name, ProbeOptions());
}

// The name from the headers comes first, the address second. The address also serves when the
// probe failed, so true does not prove that the server answered.
bool CCurlHttpFile::GetRemoteFileName(const char* url, std::wstring& name, const ProbeOptions& options) {
  name.clear();
  if (!url || !*url) return false;
  ProbeResult probe = Probe(url, options, true);
  if (probe.ok) {
    std::wstring candidate = Utf8ToWideStr(ParseContentDispositionName(probe.headers));
    if (ReduceToFileName(candidate)) name = candidate;
  }
  if (name.empty()) {
    std::wstring candidate = Utf8ToWideStr(UrlDecode(UrlNormalize(url)));
    if (ReduceToFileName(candidate)) name = candidate;
  }
  return !name.empty();
}

std::wstring CCurlHttpFile::BuildLocalPath(const char* url, const std::wstring& folder) {
  return BuildLocalPath(url, folder, ProbeOptions());
}

std::wstring CCurlHttpFile::BuildLocalPath(const char* url, const std::wstring& folder,
                                           const ProbeOptions& options) {
  std::wstring name;
  if (!GetRemoteFileName(url, name, options)) return {};
  std::wstring full;
  // An empty folder means the current directory. The folder is not created here; SetTarget does
  // that.
  if (!GetFullPath(folder.empty() ? L"." : folder.c_str(), full) || full.empty()) return {};
  if (full.back() != L'/') full += L'/';
  return full + name;
}

bool CCurlHttpFile::SetTarget(const std::string& url, const std::wstring& folder) {
  // Goes to the network, so the caller waits up to the object's time-outs.
  std::wstring path = BuildLocalPath(url.c_str(), folder, OwnProbeOptions());
  if (path.empty()) {
    SetErrorText(FormatWStr(L"remote file name can't get,%s", Utf8ToWideStr(url).c_str()));
    return false;
  }
  std::wstring dir = folder.empty() ? GetPathDir(path) : folder;
  // CreateDirChain reports success as 0.
  if (!dir.empty() && !IsDirectory(dir) && CreateDirChain(dir.c_str()) != 0) {
    SetFormattedError(L"Create Dir Err,%s", dir);
    return false;
  }
  // Assigned last, so a failure above leaves the earlier target in place.
  m_localPath = path;
  return true;
}

std::string CCurlHttpFile::ParseContentDispositionName(const std::string& headers) {
  // The last Content-Disposition line of the block.
  std::string value;
  bool found = false;
  size_t pos = 0;
  while (pos < headers.size()) {
    size_t eol = headers.find('\n', pos);
    // The last line may lack its "\n" and then runs to the end of the block.
    std::string_view line(headers.data() + pos, (eol == std::string::npos ? headers.size() : eol) - pos);
    pos = eol == std::string::npos ? headers.size() : eol + 1;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!EqualsNoCase(TrimBlanks(line.substr(0, colon)), "content-disposition")) continue;
    value = TrimBlanks(line.substr(colon + 1));
    found = true;
  }
  if (!found) return {};

  std::string plain, extended;
  size_t i = 0;
  while (i < value.size()) {
    // In 'attachment; filename="a;b.txt"' the first stop is the ";" after the bare token, the next
    // is the "=" after the parameter name. The quoted branch then takes "a;b.txt" whole.
    size_t nameEnd = value.find_first_of("=;", i);
    std::string param = TrimBlanks(value.substr(i, nameEnd == std::string::npos ? std::string::npos : nameEnd - i));
    // A last token without "=" or ";" carries no value and ends the scan.
    if (nameEnd == std::string::npos) break;
    i = nameEnd + 1;
    if (value[nameEnd] == ';') continue;  // a bare token such as "attachment"
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    std::string v;
    if (i < value.size() && value[i] == '"') {
      // Quoted string: blanks and semicolons belong to it, a backslash quotes the next byte.
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        // Skips the backslash and takes the next byte as it is, so an escaped quote does not end
        // the value.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        v += value[i];
      }
      // Starts at the closing quote, so stray text between it and the next semicolon is dropped.
      size_t semi = value.find(';', i);
      i = semi == std::string::npos ? value.size() : semi + 1;
    } else {
      size_t semi = value.find(';', i);
      v = TrimBlanks(value.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
      i = semi == std::string::npos ? value.size() : semi + 1;
    }
    if (EqualsNoCase(param, "filename*"))
      extended = DecodeExtValue(v);
    else if (EqualsNoCase(param, "filename"))
      plain = v;
  }
  // The extended form wins in whatever order the two were sent; the plain one serves when the
  // extended is absent or its charset is not supported.
  return extended.empty() ? plain : extended;
}

// "../dir\\a.zip" becomes "a.zip" and so lands directly in the caller's folder. A name ending in a
// separator leaves nothing and gives false with an empty name.
bool CCurlHttpFile::ReduceToFileName(std::wstring& name) {
  // The sender's name may use either separator; only its last component is a file name.
  size_t cut = name.find_last_of(L"/\\");
  if (cut != std::wstring::npos) name.erase(0, cut + 1);
  if (name.empty() || name == L"." || name == L"..") {
    name.clear();
    return false;
  }
  return true;
}
