#pragma once
// The screen's horizontal logical DPI as a percentage of 96, set once at start-up before the
// web-view control is registered (it scales its page by it).

#include <cstdint>

int32_t ReadScreenDpiPercent();
int32_t GetScreenDpiPercent();
void SetScreenDpiPercent(int32_t percent);
