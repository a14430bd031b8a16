#pragma once
// Whether the machine is connected to the internet, asked on a worker thread so that the
// caller's thread state is not touched. The caller waits at most a few seconds: a check that
// takes longer answers "not connected" and is left to end on its own.

#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds kInternetCheckLimit { 3000 };

bool IsInternetConnected();
// The check itself (the Windows layer's connected state), run on the worker.
bool CheckInternetConnection();
// The same wait around any check (tests).
bool IsInternetConnectedWithin(std::function<bool()> check, std::chrono::milliseconds limit);
