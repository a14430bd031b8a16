#include "UpdaterCore.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace tkup {
namespace {

// Limit for one response body, which is held in memory as a whole. Download applies it to the info
// text too.
constexpr size_t kMaxPackage = 256u * 1024 * 1024;
// A longer info text is cut to this size after the download, not refused.
constexpr size_t kMaxInfo = 64 * 1024;
constexpr long kConnectTimeoutMs = 10000;
// Bounds the whole transfer, 10 minutes, while the connect limit above covers the first 10 seconds
// only.
constexpr long kTimeoutMs = 600000;
constexpr int kParentWaitSeconds = 60;

std::string Lower(std::string text) {
  // tolower is undefined for negative values, so the byte is made unsigned first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

// The prefix alone has 8 characters, so the size test refuses an address with nothing after it.
bool IsHttps(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

// Keeps the trailing slash, because callers append names directly: "/opt/app/tool" gives
// "/opt/app/".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string PercentEncode(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  std::string out = escaped ? escaped : "";
  // The text comes from libcurl's allocator and has to go back through curl_free.
  curl_free(escaped);
  return out;
}

// White space is dropped first, so wrapped text decodes as well. Empty text or a length that is
// not a multiple of 4 is refused.
bool DecodeBase64(const std::string& text, std::string& out) {
  std::string clean;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  }
  if (clean.empty() || clean.size() % 4 != 0) return false;
  out.assign(clean.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as decoded zero bytes. "QUI=" returns 3, and taking off one "="
  // leaves the 2 real bytes.
  size_t pad = 0;
  if (clean.back() == '=') ++pad;
  if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return true;
}

// libcurl calls this for each piece received; user is the pair of body and size limit made in
// Download. Returning fewer bytes than offered makes libcurl abort with a write error.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<std::pair<std::string*, size_t>*>(user);
  size_t n = size * count;
  if (sink->first->size() + n > sink->second) return 0;  // too big: the transfer fails
  sink->first->append(data, n);
  return n;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// One member of the archive.
struct Member {
  std::string name;
  bool directory = false;
  std::string data;
  // ReadTar sets 0755 or 0644 only, so other permission bits in the archive are not carried over.
  mode_t mode = 0644;
};

// Stops at a null or a blank and returns all ones for any other non-octal character. "644" gives
// 420. The longest field used has 12 digits, 36 bits, so the value cannot overflow or look like
// the error mark.
unsigned long long Octal(const char* field, size_t size) {
  unsigned long long value = 0;
  for (size_t i = 0; i < size && field[i] != '\0' && field[i] != ' '; ++i) {
    if (field[i] < '0' || field[i] > '7') return ~0ull;
    value = value * 8 + static_cast<unsigned>(field[i] - '0');
  }
  return value;
}

// A relative path of plain components: no "..", no ".", nothing absolute.
bool SafeName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  std::stringstream parts(name);
  std::string part;
  while (std::getline(parts, part, '/')) {
    // An empty part comes from a doubled slash, as in "a//b".
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

// ustar/gnu archives with regular files and folders only.
bool ReadTar(const std::string& archive, std::vector<Member>& members, std::string& error) {
  size_t at = 0;
  // at is the offset of the next header. An archive without end blocks is accepted too: the loop
  // stops when less than a header is left. Empty input therefore succeeds with no members, which
  // ApplyPackage reports as an empty package.
  while (at + 512 <= archive.size()) {
    const char* h = archive.data() + at;
    if (std::all_of(h, h + 512, [](char c) { return c == '\0'; })) return true;  // end blocks
    // POSIX and GNU archives share these five characters and differ in the bytes after them.
    if (std::memcmp(h + 257, "ustar", 5) != 0) {
      error = "not a tar archive";
      return false;
    }
    // A name that fills its field has no terminating null, so the length is bounded by the field
    // width.
    std::string name(h, strnlen(h, 100));
    std::string prefix(h + 345, strnlen(h + 345, 155));
    if (!prefix.empty()) name = prefix + "/" + name;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // "./bin/tool" becomes "bin/tool". The entry "./" has already lost its slash and is skipped
    // below as ".".
    if (name.rfind("./", 0) == 0) name = name.substr(2);
    unsigned long long size = Octal(h + 124, 12);
    unsigned long long mode = Octal(h + 100, 8);
    char type = h[156];
    at += 512;
    // The loop condition ensures that at is not beyond the end here, so the subtraction cannot
    // wrap. This check also keeps the rounding further down from overflowing.
    if (size == ~0ull || size > archive.size() - at) {
      error = "damaged archive";
      return false;
    }
    if (name == "." || name.empty()) {
      at += (size + 511) / 512 * 512;
      continue;
    }
    if (!SafeName(name)) {
      error = "a member leaves the program folder: " + name;
      return false;
    }
    Member member;
    member.name = name;
    if (type == '5') {
      member.directory = true;
    } else if (type == '0' || type == '\0') {
      member.data = archive.substr(at, size);
      // Any execute bit, for owner, group or others, makes the file executable for all.
      member.mode = (mode & 0111) ? 0755 : 0644;
    } else {
      // Links and devices end here, and so do pax and GNU extension records such as those for long
      // names. A package has to be built without them.
      error = "a member is neither a file nor a folder: " + name;
      return false;
    }
    members.push_back(std::move(member));
    // Data is padded to whole blocks: 700 bytes advance by 1024.
    at += (size + 511) / 512 * 512;
  }
  return true;
}

// Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH means it is
// gone; a refusal for lack of rights counts as still running. The wait polls every 100 ms and
// gives up after 60 seconds without telling the caller. Zero and negative ids would address
// process groups, so they return at once.
void WaitForExit(long pid) {
  if (pid <= 0) return;
  for (int i = 0; i < kParentWaitSeconds * 10; ++i) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

// All five names must be present, in any order and letter case, and a repeated name takes the last
// value. An argument without "=" is an error even though unknown pairs are skipped. On failure
// args may already be partly filled.
bool ParseArgs(int argc, const char* const* argv, UpdaterArgs& args, std::string& error) {
  bool seen[5] = {};
  static const char* names[] = {"/appfile", "/oversea", "/ppid", "/urlbasemain", "/verinfo"};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    // Splits at the first "=", so a value may contain more of them.
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      error = "not a pair: " + arg;
      return false;
    }
    std::string name = Lower(arg.substr(0, eq));
    std::string value = arg.substr(eq + 1);
    int index = -1;
    for (int n = 0; n < 5; ++n) {
      if (name == names[n]) index = n;
    }
    if (index < 0) continue;  // unknown pairs are ignored
    seen[index] = true;
    switch (index) {
      case 0: args.appFile = value; break;
      case 1: args.overseas = value; break;
      case 2: {
        char* end = nullptr;
        args.parentPid = std::strtol(value.c_str(), &end, 10);
        // The whole value has to be a number, so "42x" is refused. Zero is valid and means there
        // is nothing to wait for.
        if (value.empty() || *end != '\0' || args.parentPid < 0) {
          error = "bad /ppid";
          return false;
        }
        break;
      }
      case 3: args.baseUrl = value; break;
      case 4: args.versionInfo = value; break;
    }
  }
  for (int n = 0; n < 5; ++n) {
    // Tests presence, not content: "/verinfo=" with no value passes.
    if (!seen[n]) {
      error = std::string("missing ") + names[n];
      return false;
    }
  }
  // The leading slash guarantees that FolderOf finds a folder later.
  if (args.appFile.empty() || args.appFile.front() != '/') {
    error = "/appfile is not absolute";
    return false;
  }
  return true;
}

// A missing file is no error: the loop does not run and the defaults are returned. Keys outside
// the [updater] section are ignored, and the last of a repeated key wins.
UpdaterSettings LoadSettings(const std::string& programFolder) {
  UpdaterSettings settings;
  std::ifstream in(programFolder + "updater.ini");
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      inSection = Lower(line) == "[updater]";
      continue;
    }
    size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos) continue;
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string value = Trim(line.substr(eq + 1));
    if (key == "publickeyfile") settings.publicKeyFile = value;
    else if (key == "cafile") settings.caFile = value;
    else if (key == "downloadpage") settings.downloadPage = value;
  }
  // Relative paths count from the program folder, not the working directory. Empty ones stay
  // empty, because RunUpdate and Download test for that.
  auto absolute = [&](std::string& path) {
    if (!path.empty() && path.front() != '/') path = programFolder + path;
  };
  absolute(settings.publicKeyFile);
  absolute(settings.caFile);
  return settings;
}

// The version text is encoded so that blanks or "&" cannot break the query: "1.2 b" becomes
// "1.2%20b".
std::string PackageInfoUrl(const std::string& baseUrl, const std::string& versionInfo) {
  std::string url = baseUrl;
  if (url.empty() || url.back() != '/') url += '/';
  return url + "update/latest?verinfo=" + PercentEncode(versionInfo);
}

// Needs both an https package address and a signature that decodes to at least one byte. RunUpdate
// takes false to mean that no newer version is on offer, so a reply without these lines is a
// normal answer.
bool ParsePackageInfo(const std::string& text, PackageInfo& info) {
  std::istringstream lines(text);
  std::string line, signature;
  while (std::getline(lines, line)) {
    line = Trim(line);
    // The first "=" ends the key, so base64 padding at the end of a signature stays in the value.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Lower(line.substr(0, eq));
    if (key == "package") info.packageUrl = line.substr(eq + 1);
    else if (key == "signature") signature = line.substr(eq + 1);
  }
  return IsHttps(info.packageUrl) && DecodeBase64(signature, info.signature) && !info.signature.empty();
}

bool VerifySignature(const std::string& data, const std::string& signature, const std::string& publicKeyPem) {
  BIO* bio = BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size()));
  if (!bio) return false;
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!key) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = false;
  if (ctx) {
    const int type = EVP_PKEY_base_id(key);
    // Ed25519 and Ed448 do their own hashing and require a null digest here; other key types use
    // SHA-256. The one-shot verify call below works for both kinds.
    const EVP_MD* md = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
    // OpenSSL reports failure as 0 or a negative number, so only 1 may count as success.
    ok = EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, key) == 1 &&
         EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
  }
  EVP_PKEY_free(key);
  return ok;
}

// Fetches one address into body. True means a complete transfer with status 200; after a failure
// body may hold part of the data and must not be used.
bool Download(const std::string& url, const std::string& caFile, std::string& body, std::string& error) {
  if (!IsHttps(url)) {
    error = "not an https address: " + url;
    return false;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "no transfer handle";
    return false;
  }
  body.clear();
  // libcurl keeps the addresses of sink and errorText, so both have to live until the handle is
  // cleaned up.
  std::pair<std::string*, size_t> sink(&body, kMaxPackage);
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are not followed, so a 301 or 302 reply ends in the status error below.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to match the host name.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTimeoutMs);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    error = errorText[0] ? errorText : curl_easy_strerror(code);
    return false;
  }
  // libcurl treats an error page as a successful transfer, so the status needs its own test.
  if (status != 200) {
    error = "HTTP status " + std::to_string(status);
    return false;
  }
  return true;
}

namespace {

bool ParseVersion(std::string text, std::vector<unsigned long>& parts) {
  text = Trim(text);
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.erase(0, 1);
  parts.clear();
  size_t at = 0;
  while (at <= text.size()) {
    size_t dot = text.find('.', at);
    if (dot == std::string::npos) dot = text.size();
    const std::string part = text.substr(at, dot - at);
    if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), ::isdigit)) return false;
    parts.push_back(std::stoul(part));
    at = dot + 1;
  }
  return !parts.empty();
}

// -1, 0, 1 as a is older than, the same as or newer than b; missing parts count as 0.
int CompareVersions(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const unsigned long x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// A name beside target that nothing else uses: "<folder>/.tkup-<tag>-XXXXXX".
std::string SiblingName(const fs::path& target, const char* tag) {
  std::string name = (target.parent_path() / (std::string(".tkup-") + tag + "-XXXXXX")).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

bool WriteWhole(const std::string& path, const Member& member) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  bool ok = fd >= 0 && ::fchmod(fd, member.mode) == 0 &&
            ::write(fd, member.data.data(), member.data.size()) == static_cast<ssize_t>(member.data.size());
  if (fd >= 0) ok = (::fsync(fd) == 0) && ok;
  if (fd >= 0) ::close(fd);
  return ok;
}

// One file of the package on its way into place.
struct Placement {
  std::string name;      // relative
  fs::path target;
  std::string staged;    // the new file, beside the target
  std::string backup;    // the old file once moved aside; empty when there was none
  bool placed = false;
};

}  // namespace

int CompareVersionTexts(const std::string& a, const std::string& b, bool& valid) {
  std::vector<unsigned long> x, y;
  valid = ParseVersion(a, x) && ParseVersion(b, y);
  return valid ? CompareVersions(x, y) : 0;
}

Result ApplyPackage(const std::string& package, const std::string& programFolder, long waitForPid,
                    const std::string& installedVersion) {
  Result result;
  std::vector<Member> members;
  if (!ReadTar(package, members, result.detail) || members.empty()) {
    result.outcome = Outcome::BadPackage;
    if (result.detail.empty()) result.detail = "empty package";
    return result;
  }
  // The version comes from inside the signed package, never from the unsigned answer.
  const auto version = std::find_if(members.begin(), members.end(),
                                    [](const Member& m) { return !m.directory && m.name == kVersionMember; });
  bool valid = false;
  const int order = version == members.end() ? 0 : CompareVersionTexts(version->data, installedVersion, valid);
  if (!valid) {
    result.outcome = Outcome::BadPackage;
    result.detail = std::string("the package does not name its version (") + kVersionMember + ")";
    return result;
  }
  result.packageVersion = Trim(version->data);
  if (order < 0) {
    result.outcome = Outcome::OlderPackage;
    result.detail = result.packageVersion + " < " + installedVersion;
    return result;
  }
  members.erase(version);

  // Every file is staged beside its target first; only when all are, the old ones move aside.
  const fs::path root(programFolder);
  std::vector<fs::path> madeFolders;
  std::vector<Placement> placements;
  std::error_code ec;
  auto discard = [&] {
    for (const Placement& p : placements) {
      if (!p.staged.empty()) ::unlink(p.staged.c_str());
      if (!p.backup.empty()) ::unlink(p.backup.c_str());
    }
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) ::rmdir(it->c_str());
  };
  auto makeFolders = [&](const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path f = folder; !f.empty() && f != root && !fs::exists(fs::symlink_status(f)); f = f.parent_path())
      missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (::mkdir(it->c_str(), 0755) != 0) return false;
      madeFolders.push_back(*it);
    }
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  };
  for (const Member& member : members) {
    const fs::path target = root / member.name;
    if (member.directory) {
      if (!makeFolders(target)) {
        result.detail = member.name + ": " + std::strerror(errno);
        break;
      }
      continue;
    }
    struct stat info {};
    if (!makeFolders(target.parent_path())) {
      result.detail = member.name + ": " + std::strerror(errno);
      break;
    }
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      result.detail = member.name + ": " + std::strerror(EISDIR);
      break;
    }
    Placement placement {member.name, target, SiblingName(target, "new"), {}, false};
    if (placement.staged.empty() || !WriteWhole(placement.staged, member)) {
      result.detail = member.name + ": " + std::strerror(errno ? errno : EIO);
      if (!placement.staged.empty()) ::unlink(placement.staged.c_str());
      break;
    }
    placements.push_back(std::move(placement));
  }
  if (!result.detail.empty()) {
    discard();
    result.outcome = Outcome::ApplyFailed;
    return result;
  }

  WaitForExit(waitForPid);
  auto restore = [&](const std::string& reason) {
    result.detail = reason;
    for (auto it = placements.rbegin(); it != placements.rend(); ++it) {
      if (!it->placed) continue;
      const bool back = it->backup.empty() ? ::unlink(it->target.c_str()) == 0
                                           : ::rename(it->backup.c_str(), it->target.c_str()) == 0;
      if (back) it->backup.clear();
      else result.notRestored.push_back(it->name);
    }
    discard();
    result.outcome = result.notRestored.empty() ? Outcome::ApplyFailed : Outcome::PartlyApplied;
    return result;
  };
  for (Placement& p : placements) {
    struct stat info {};
    // The folder may have changed while the program was closing.
    if (::lstat(p.target.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode)) return restore(p.name + ": " + std::strerror(EISDIR));
      p.backup = SiblingName(p.target, "old");
      if (p.backup.empty() || ::rename(p.target.c_str(), p.backup.c_str()) != 0) {
        const int error = errno;
        if (!p.backup.empty()) ::unlink(p.backup.c_str());
        p.backup.clear();
        return restore(p.name + ": " + std::strerror(error));
      }
    } else if (errno != ENOENT) {
      return restore(p.name + ": " + std::strerror(errno));
    }
    p.placed = true;  // from here the target is ours to restore
    if (::rename(p.staged.c_str(), p.target.c_str()) != 0) return restore(p.name + ": " + std::strerror(errno));
    p.staged.clear();
    result.replaced.push_back(p.name);
  }
  discard();  // the old files
  result.outcome = Outcome::Updated;
  return result;
}

Result RunUpdate(const UpdaterArgs& args, const UpdaterSettings& settings) {
  Result result;
  const std::string folder = FolderOf(args.appFile);
  std::string keyPem;
  if (settings.publicKeyFile.empty() || !ReadFile(settings.publicKeyFile, keyPem) || keyPem.empty()) {
    result.outcome = Outcome::NoKey;
    return result;
  }
  if (folder.empty() || ::access(folder.c_str(), W_OK) != 0) {
    result.outcome = Outcome::NotWritable;
    result.detail = folder;
    return result;
  }
  std::string infoText;
  if (!Download(PackageInfoUrl(args.baseUrl, args.versionInfo), settings.caFile, infoText, result.detail)) {
    result.outcome = Outcome::DownloadFailed;
    return result;
  }
  if (infoText.size() > kMaxInfo) infoText.resize(kMaxInfo);
  PackageInfo info;
  if (!ParsePackageInfo(infoText, info)) {
    result.outcome = Outcome::NothingNewer;
    return result;
  }
  std::string package;
  if (!Download(info.packageUrl, settings.caFile, package, result.detail)) {
    result.outcome = Outcome::DownloadFailed;
    return result;
  }
  if (!VerifySignature(package, info.signature, keyPem)) {
    result.outcome = Outcome::BadSignature;
    return result;
  }
  return ApplyPackage(package, folder, args.parentPid, args.versionInfo);
}

std::string OutcomeText(const Result& result, const UpdaterSettings& settings, const UpdaterArgs& args) {
  if (result.outcome == Outcome::Updated) return "更新完成。";
  const std::string page = !settings.downloadPage.empty() ? settings.downloadPage : args.baseUrl;
  std::string reason;
  switch (result.outcome) {
    case Outcome::NothingNewer: reason = "服务器没有提供新版本。"; break;
    case Outcome::NoKey: reason = "未配置更新签名公钥，无法验证更新包。"; break;
    case Outcome::NotWritable: reason = "程序文件夹不可写。"; break;
    case Outcome::DownloadFailed: reason = "下载更新包失败：" + result.detail; break;
    case Outcome::BadSignature: reason = "更新包签名无效，未做任何更改。"; break;
    case Outcome::BadPackage: reason = "更新包无效：" + result.detail; break;
    case Outcome::OlderPackage:
      reason = "更新包的版本（" + result.packageVersion + "）低于已安装的版本（" + args.versionInfo + "）。";
      break;
    case Outcome::ApplyFailed: reason = "无法放置更新文件：" + result.detail + "\n已放置的文件均已恢复。"; break;
    case Outcome::PartlyApplied: {
      // Something changed: say what, never that nothing did.
      std::string names;
      for (const std::string& name : result.notRestored) names += "\n" + name;
      return "更新失败：" + result.detail + "\n以下文件已被替换且无法恢复：" + names +
             "\n请从以下地址重新下载并安装：\n" + page;
    }
    default: reason = "更新失败：" + result.detail; break;
  }
  return reason + "\n程序未做任何更改。请从以下地址下载新版本：\n" + page;
}

}  // namespace tkup
