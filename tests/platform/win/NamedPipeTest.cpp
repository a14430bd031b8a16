/*
 * Checks the server side of Windows named pipes, which are carried here by local sockets. A server
 * is created under a pipe name, the name is translated to its socket path, and a plain socket
 * client connects there to read what WriteFile sends. The tests follow a connection through its
 * states: listening, connected, client gone, disconnected and connected again. Each refused call
 * is told apart by its last error, so that is read before the next pipe call.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "support/SocketClient.h"
#include "win/windows.h"

namespace {

std::wstring UniqueName(const wchar_t* stem) {
  return std::wstring(L"\\\\.\\pipe\\qpxtest_") + stem + L"_" + std::to_wstring(getpid());
}

// Asks for the first instance and allows only one, so a second call with a name in use has to
// fail.
HANDLE MakeServer(const std::wstring& name) {
  return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 10240, 10240, 0, nullptr);
}

std::string SocketPath(const std::wstring& name) {
  wchar_t path[512];
  if (!WinNamedPipePath(name.c_str(), path, 512)) return {};
  std::string out;
  // Narrowing by cast keeps the path intact only while it is plain ASCII. An empty result means
  // that the name could not be translated.
  for (const wchar_t* p = path; *p; ++p) out += static_cast<char>(*p);
  return out;
}

int ConnectClient(const std::string& path) { return qpxtest::ConnectLocalSocket(path); }

TEST(NamedPipe, SocketLivesInAPrivateFolderOfTheUser) {
  const std::wstring name = UniqueName(L"folder");
  HANDLE pipe = MakeServer(name);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const std::string path = SocketPath(name);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  const std::string folder = path.substr(0, path.rfind('/'));
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits; 0700 leaves access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  EXPECT_TRUE(CloseHandle(pipe));
  EXPECT_NE(stat(path.c_str(), &st), 0);  // gone with the server
}

TEST(NamedPipe, SecondServerIsRefusedUntilTheFirstCloses) {
  const std::wstring name = UniqueName(L"second");
  HANDLE first = MakeServer(name);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(MakeServer(name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // Another process is refused too.
  pid_t child = fork();
  // The child reports through its exit code, 0 meaning refused, and _exit keeps it from running
  // the exit handlers copied from the parent.
  if (child == 0) _exit(MakeServer(name) == INVALID_HANDLE_VALUE ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(CloseHandle(first));
  HANDLE again = MakeServer(name);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST(NamedPipe, NamesOutsideThePipeFolderAreRefused) {
  // In turn: no pipe prefix, nothing after the prefix, a slash, the parent folder, and a nested
  // backslash.
  for (const wchar_t* bad : {L"QorvapixCvt", L"\\\\.\\pipe\\", L"\\\\.\\pipe\\a/b", L"\\\\.\\pipe\\..",
                             L"\\\\.\\pipe\\a\\b"}) {
    EXPECT_EQ(MakeServer(bad), INVALID_HANDLE_VALUE) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << bad;
  }
}

TEST(NamedPipe, WritesWithoutAClientFailAtOnce) {
  HANDLE pipe = MakeServer(UniqueName(L"noclient"));
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // Starts at a nonzero value so that the later check for 0 proves the failed call stored the
  // count.
  DWORD written = 7;
  EXPECT_FALSE(WriteFile(pipe, "exit:\n", 6, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(WinConnectNamedPipeWithin(pipe, 30));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(pipe);
}

TEST(NamedPipe, ClientThatCameFirstIsTakenByTheWriteAndByConnect) {
  const std::wstring name = UniqueName(L"early");
  HANDLE pipe = MakeServer(name);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // No connect call has been made yet; the listening socket alone lets the client in, and the
  // write below then takes it.
  int client = ConnectClient(SocketPath(name));
  ASSERT_GE(client, 0);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(pipe, "progress:30\n", 12, &written, nullptr));
  EXPECT_EQ(written, 12u);
  // FALSE with ERROR_PIPE_CONNECTED is not a failure: it says that a client is already there, so
  // callers have to check the error as well as the result.
  EXPECT_FALSE(WinConnectNamedPipeWithin(pipe, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
  EXPECT_EQ(qpxtest::ReadAvailable(client), "progress:30\n");

  // The client goes: the next write fails, without a signal ending the process.
  close(client);
  EXPECT_FALSE(WriteFile(pipe, "exit:\n", 6, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  // Disconnecting lets the next client in.
  EXPECT_TRUE(DisconnectNamedPipe(pipe));
  client = ConnectClient(SocketPath(name));
  EXPECT_TRUE(WinConnectNamedPipeWithin(pipe, 1000));
  EXPECT_TRUE(WriteFile(pipe, "exit:\n", 6, &written, nullptr));
  EXPECT_EQ(qpxtest::ReadAvailable(client), "exit:\n");
  close(client);
  CloseHandle(pipe);
}

TEST(NamedPipe, ConnectWaitsForALateClient) {
  const std::wstring name = UniqueName(L"late");
  HANDLE pipe = MakeServer(name);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // Worked out before the thread starts, so the client only has to connect after its 50 ms delay.
  const std::string path = SocketPath(name);
  int client = -1;
  std::thread late([&] {
    usleep(50 * 1000);
    client = ConnectClient(path);
  });
  EXPECT_TRUE(ConnectNamedPipe(pipe, nullptr));
  // The join makes the thread's write to client visible here, so client must not be read earlier.
  late.join();
  EXPECT_GE(client, 0);
  // Overlapped operation is refused with a parameter error, even though a client is connected at
  // this point.
  OVERLAPPED overlapped{};
  EXPECT_FALSE(ConnectNamedPipe(pipe, &overlapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  close(client);
  CloseHandle(pipe);
}

}  // namespace
