#include "conversion/CImgTaskResult.h"

void DeliverTaskResult(HWND owner, UINT message, std::unique_ptr<CImgTaskResult> result, LPARAM lParam) {
  if (!result) return;
  DWORD_PTR answer = 0;
  // "Delivered" must be told apart from a handler that returned 0, so the timed form is used
  // with a time-out long enough never to end a real conversion's hand-over.
  if (owner && SendMessageTimeoutW(owner, message, reinterpret_cast<WPARAM>(result.get()), lParam, SMTO_BLOCK,
                                   0xFFFFFFFFu, &answer))
    result.release();  // the receiver took it (TakeTaskResult) and freed it
}
