/*
 * Feeds the start-up animation through a named pipe and controls the life of its process. The
 * constructor starts the program and waits for it to connect, the Send methods write lines, and
 * SendExit or the destructor ends it. Without an animation the object still exists with its pipe.
 */
#include "shell/SplashPipe.h"

#include <chrono>

#include "foundation/PathUtil.h"

SplashPipe& SplashPipe::Instance() {
  static SplashPipe pipe(L"\\\\.\\pipe\\QorvapixCvt", SplashProgramPath());
  return pipe;
}

SplashPipe::SplashPipe(const std::wstring& pipeName, const std::wstring& animationProgram, DWORD waitMs)
    : m_pipe(pipeName), m_waitMs(waitMs) {
  if (!HasPipe() || animationProgram.empty()) return;
  wchar_t socketPath[512] {};
  if (!::WinNamedPipePath(pipeName.c_str(), socketPath, 512)) return;
  if (m_animation.Start(animationProgram, {socketPath}, false) != 0) return;
  // The first lines come right after this; give the program its time to connect, but no
  // longer than it lives.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // Waiting in 50 ms slices lets the loop notice a program that ended early; 5000 ms allows
    // about 100 slices.
    if (m_pipe.WaitConnect(50) != INVALID_HANDLE_VALUE) return;
    DWORD code = 0;
    if (m_animation.WaitFor(0, &code)) {
      m_animation.CloseProcess();
      return;
    }
  }
  Stop();
}

SplashPipe::~SplashPipe() {
  Stop();
  m_pipe.Close();
}

std::string SplashPipe::StateLine(const std::string& utf8Text) { return "state:" + utf8Text + "\n"; }

std::string SplashPipe::ProgressLine(int32_t value) {
  // Negative values become 0, so -5 sends "progress:0\n"; there is no upper limit here.
  return "progress:" + std::to_string(value < 0 ? 0 : value) + "\n";
}

void SplashPipe::SendState(const std::string& utf8Text) { m_pipe.Write(StateLine(utf8Text)); }

void SplashPipe::SendProgress(int32_t value) { m_pipe.Write(ProgressLine(value)); }

void SplashPipe::SendExit() {
  m_pipe.Write(ExitLine());
  ::OutputDebugStringW(L"等待启动动画退出\n");
  DWORD code = 0;
  m_animation.WaitFor(m_waitMs, &code);
  ::OutputDebugStringW(L"动画退出成功\n");
  // Ends a program that ignored the exit line and releases its process.
  Stop();
}

void SplashPipe::Stop() {
  if (!m_animation.IsHeld()) return;
  m_animation.Terminate();
  m_animation.WaitFor(m_waitMs, nullptr);
  // Comes last because Terminate and WaitFor need the held process.
  m_animation.CloseProcess();
}

std::wstring SplashProgramPath() {
  std::wstring path;
  if (!GetModuleDir(path)) return std::wstring();
  path += L"QorvapixCvtSplash";
  return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::wstring() : path;
}
