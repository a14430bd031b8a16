// Windows of this user's other processes.
//
// Each process that has a top-level window listens on a Unix socket "<pid>.sock" in a
// private per-user folder (under $XDG_RUNTIME_DIR). A peer connects, names one request per
// connection and gets one reply line. Only the same user may connect (checked on both ends),
// so no other account can list or raise our windows. Sockets of dead processes refuse
// connections; whoever finds one removes it.
//
// Requests: "list" -> lines "<handle> <class> <title>" (hex handle, percent-encoded UTF-8
// texts); "<verb> <handle> [arg]" with verbs alive, title, visible, iconic, show <SW_*>,
// restore, foreground, top -> one line ("1"/"0", or the encoded title).

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <future>
#include <sstream>
#include <thread>

#include "runtime_folder.h"
#include "window_internal.h"

namespace winimpl {
namespace {

std::string Folder() {
  static const std::string folder = winlayer::PrivateRuntimeFolder("qpx-windows");
  return folder;
}

bool PeerIsUs(int fd) {
  struct ucred cred{};
  socklen_t len = sizeof cred;
  // The credentials come from the kernel, which recorded them when the connection was made; the
  // peer does not send them itself.
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  // The path must leave room for the terminating null that the copy below includes, so a path as
  // long as sun_path is refused.
  if (path.size() >= sizeof(addr->sun_path)) return false;
  *addr = sockaddr_un{};
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

void SetTimeouts(int fd, int ms) {
  // 2500 ms would be split into 2 seconds and 500000 microseconds. The limit applies to each
  // single send or receive, not to the whole exchange.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool WriteAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    // MSG_NOSIGNAL turns writing to a closed connection into an error; without it SIGPIPE would by
    // default end the process. A partial send moves the offset and the loop sends the rest.
    ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

std::string ReadAll(int fd, size_t limit) {
  std::string out;
  char buf[4096];
  // The limit is checked before each read, so the result can exceed it by up to 4095 bytes. An
  // error or timeout ends the text like a normal close.
  while (out.size() < limit) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string ReadLine(int fd) {
  std::string out;
  char c;
  while (out.size() < 1024) {
    ssize_t n = recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    // The count is tested first, because c holds nothing new when no byte arrived.
    if (n <= 0 || c == '\n') break;
    out.push_back(c);
  }
  return out;
}

std::string Encode(const std::wstring& s) {
  // Percent-encoding also hides spaces and newlines, which separate fields and lines: "My App"
  // travels as "My%20App".
  return QString::fromStdWString(s).toUtf8().toPercentEncoding().toStdString();
}

std::wstring Decode(const std::string& s) {
  return QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray::fromStdString(s))).toStdWString();
}

std::string HandleText(HWND h) {
  std::ostringstream os;
  os << std::hex << reinterpret_cast<uintptr_t>(h);
  return os.str();
}

bool IsPublished(const Window& w) { return !w.remote && !w.messageOnly && !(w.style & WS_CHILD) && !w.dead; }

// Runs fn on the window's thread and waits for its answer (the window functions belong there).
std::string OnWindowThread(const std::shared_ptr<Window>& w, std::function<std::string()> fn) {
  // The promise is shared with the queued call. If the wait below times out, the call may still
  // run later and needs somewhere to put its answer.
  auto done = std::make_shared<std::promise<std::string>>();
  auto result = done->get_future();
  {
    // The lock keeps the dispatcher from going away between the test and the post. It is released
    // before the wait, so the window's thread is not held up by it.
    std::lock_guard<std::mutex> lock(w->queue->objectMutex);
    if (!w->queue->dispatcher) return "0";
    QMetaObject::invokeMethod(w->queue->dispatcher, [done, fn] { done->set_value(fn()); });
  }
  if (result.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return "0";
  return result.get();
}

std::string Answer(const std::string& request) {
  std::istringstream in(request);
  std::string verb, handle, arg;
  in >> verb >> handle >> arg;
  if (verb == "list") {
    std::string out;
    for (auto& w : AllWindows()) {
      if (!IsPublished(*w)) continue;
      std::wstring title;
      {
        std::lock_guard<std::mutex> lock(TableMutex());
        title = w->text;
      }
      out += HandleText(w->hwnd) + " " + Encode(w->cls->name) + " " + Encode(title) + "\n";
    }
    return out;
  }
  const HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(handle.c_str(), nullptr, 16)));
  auto w = Find(hwnd);
  // Each verb but "list" must name a published window; a child or message-only window is answered
  // like an unknown handle.
  if (!w || !IsPublished(*w)) return "0\n";
  if (verb == "alive") return "1\n";
  if (verb == "title") {
    std::lock_guard<std::mutex> lock(TableMutex());
    return Encode(w->text) + "\n";
  }
  // These two only read the table under its lock, so they are answered on the server thread and
  // work even while the window's thread is busy.
  if (verb == "visible") return std::string(IsWindowVisible(hwnd) ? "1" : "0") + "\n";
  if (verb == "iconic") return std::string(IsIconic(hwnd) ? "1" : "0") + "\n";
  std::function<std::string()> action;
  if (verb == "show") {
    const int cmd = std::atoi(arg.c_str());
    // The action captures the handle, not the record, so a window destroyed before the action runs
    // is looked up again and simply not found.
    action = [hwnd, cmd] { return std::string(ShowWindow(hwnd, cmd) ? "1" : "0"); };
  } else if (verb == "restore") {
    action = [hwnd] {
      SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      return std::string("1");
    };
  } else if (verb == "foreground") {
    action = [hwnd] { return std::string(SetForegroundWindow(hwnd) ? "1" : "0"); };
  } else if (verb == "top") {
    action = [hwnd] {
      return std::string(SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) ? "1" : "0");
    };
  } else {
    return "0\n";
  }
  return OnWindowThread(w, action) + "\n";
}

void Serve(int listener) {
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Connections are served one at a time, so a peer that connects and stays silent must not hold
    // the loop forever.
    SetTimeouts(fd, 2000);
    if (PeerIsUs(fd)) WriteAll(fd, Answer(ReadLine(fd)));
    close(fd);
  }
}

std::string OwnSocketPath() { return Folder() + "/" + std::to_string(getpid()) + ".sock"; }

void RemoveOwnSocket() { unlink(OwnSocketPath().c_str()); }

void StartServer() {
  static std::once_flag once;
  // The first published window starts the server. An early return still counts as the one run, so
  // a failed start is not tried again.
  std::call_once(once, [] {
    if (Folder().empty()) return;
    const std::string path = OwnSocketPath();
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    unlink(path.c_str());  // a dead process with our pid left it
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
      close(fd);
      return;
    }
    chmod(path.c_str(), 0600);
    std::atexit(RemoveOwnSocket);
    std::thread(Serve, fd).detach();
  });
}

// One request to a peer; false when it does not answer (and the socket is stale).
bool Ask(const std::string& socketPath, const std::string& request, std::string* reply, bool wholeReply) {
  struct stat st{};
  // lstat looks at the entry itself, so a symbolic link is refused even when it leads to a socket.
  if (lstat(socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return false;
  sockaddr_un addr;
  if (!FillAddress(socketPath, &addr)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Three seconds exceed the two that OnWindowThread waits, so a peer with a stuck window can
  // still deliver its "0".
  SetTimeouts(fd, 3000);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // close() may overwrite errno, so it is saved first.
    const int err = errno;
    close(fd);
    if (err == ECONNREFUSED) unlink(socketPath.c_str());  // nobody listens: a dead process's
    return false;
  }
  bool ok = PeerIsUs(fd) && WriteAll(fd, request + "\n");
  if (ok) *reply = wholeReply ? ReadAll(fd, 1 << 20) : ReadLine(fd);
  close(fd);
  return ok;
}

}  // namespace

void PublishWindow(const Window& w) {
  if (IsPublished(w)) StartServer();
}

void UnpublishWindow(HWND) {
  // The list is answered from the live table; nothing is kept elsewhere.
}

std::vector<std::pair<RemoteRef, std::pair<std::wstring, std::wstring>>> ListRemoteWindows() {
  std::vector<std::pair<RemoteRef, std::pair<std::wstring, std::wstring>>> out;
  const std::string folder = Folder();
  if (folder.empty()) return out;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) names.push_back(e->d_name);
  closedir(dir);
  const int self = getpid();
  for (const std::string& name : names) {
    // The shortest usable name is one digit and the suffix, such as "7.sock". atoi then stops at
    // the dot: "4321.sock" gives 4321.
    if (name.size() < 6 || name.substr(name.size() - 5) != ".sock") continue;
    const int pid = std::atoi(name.c_str());
    if (pid <= 0 || pid == self) continue;
    const std::string path = folder + "/" + name;
    // Signal 0 sends nothing and only tests whether the process exists. Other errors, such as a
    // lack of permission, mean that it does.
    if (kill(pid, 0) != 0 && errno == ESRCH) {
      unlink(path.c_str());
      continue;
    }
    std::string reply;
    if (!Ask(path, "list", &reply, true)) continue;
    std::istringstream lines(reply);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string handle, cls, title;
      // An empty title leaves only two fields on the line, and title stays empty.
      fields >> handle >> cls >> title;
      if (handle.empty()) continue;
      RemoteRef ref;
      ref.pid = pid;
      ref.remoteHandle = std::strtoull(handle.c_str(), nullptr, 16);
      ref.socketPath = path;
      out.push_back({ref, {Decode(cls), Decode(title)}});
    }
  }
  return out;
}

bool RemoteAnswersYes(const RemoteRef& ref, const std::string& command) {
  std::string reply;
  // RemoteCall also reports success for "title", whatever the text, so the reply itself is
  // compared too.
  return RemoteCall(ref, command, &reply) && reply == "1";
}

bool RemoteCall(const RemoteRef& ref, const std::string& command, std::string* reply) {
  const size_t space = command.find(' ');
  const std::string verb = command.substr(0, space);
  // The argument keeps its leading space, so the handle can be put between: "show 9" for handle
  // 1a2b goes out as "show 1a2b 9".
  const std::string arg = space == std::string::npos ? std::string() : command.substr(space);
  std::string line;
  std::ostringstream handle;
  handle << std::hex << ref.remoteHandle;
  if (!Ask(ref.socketPath, verb + " " + handle.str() + arg, &line, false)) return false;
  *reply = verb == "title" ? QString::fromStdWString(Decode(line)).toStdString() : line;
  return verb == "title" || line == "1";
}

bool RemoteAlive(const RemoteRef& ref) {
  std::string reply;
  return RemoteCall(ref, "alive", &reply);
}

}  // namespace winimpl
