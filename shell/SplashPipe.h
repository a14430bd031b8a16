#pragma once
// The start-up animation's channel: the program is the server of the pipe
// "\\.\pipe\QorvapixCvt" and writes one line per message ("state:<UTF-8 text>\n",
// "progress:<0..>\n", "exit:\n"); it never reads. The first instance starts the animation
// program (QorvapixCvtSplash in the program folder) when it first reaches the pipe and gives
// it a bounded time to connect; every wait on it is bounded, after which it is ended, so a
// hung or missing animation never holds up start-up or exit.

#include <cstdint>
#include <string>

#include "shell/CChildProcess.h"
#include "shell/CNamedPipeServer.h"

class SplashPipe {
 public:
  static constexpr DWORD kAnimationWaitMs = 5000;

  // The process-wide pipe, made on first use with the animation program started.
  static SplashPipe& Instance();

  // A pipe of that name; with a program, that program is started with the pipe's socket
  // path as its one argument and given waitMs to connect (less when it ends).
  explicit SplashPipe(const std::wstring& pipeName, const std::wstring& animationProgram = {},
                      DWORD waitMs = kAnimationWaitMs);
  ~SplashPipe();

  void SendState(const std::string& utf8Text);
  void SendProgress(int32_t value);
  // The exit line, then the animation program's end (bounded), then its termination.
  void SendExit();
  void Stop();

  bool HasPipe() const { return m_pipe.Handle() != INVALID_HANDLE_VALUE; }
  bool HasAnimation() const { return m_animation.IsHeld(); }

  static std::string StateLine(const std::string& utf8Text);
  static std::string ProgressLine(int32_t value);
  static std::string ExitLine() { return "exit:\n"; }

 private:
  CChildProcess m_animation;
  CNamedPipeServer m_pipe;
  DWORD m_waitMs;
};

// The animation program beside this program, or empty when it is not there.
std::wstring SplashProgramPath();
