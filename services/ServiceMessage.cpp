/*
 * Shows a service message through a replaceable function or, when none is set, through a modal
 * dialog. The function is kept under a mutex.
 */
#include "services/ServiceMessage.h"

#include "uiext/SDlgTipChina.h"

#include <mutex>

namespace {

std::mutex g_lock;
ServiceMessageShow g_show;

int ShowInDialog(const ServiceMessage& message, HWND owner) {
  SOUI::SDlgTipChina dialog(message.title.c_str(), message.okText.c_str(), message.cancelText.c_str());
  for (const std::wstring& line : message.lines) dialog.AddText(line.c_str());
  return static_cast<int>(dialog.DoModal(owner));
}

}  // namespace

int ShowServiceMessage(const ServiceMessage& message, HWND owner) {
  ServiceMessageShow show;
  {
    // Copied under the lock but called after its release, so an open dialog holds up no
    // SetServiceMessageShow call.
    std::lock_guard<std::mutex> lock(g_lock);
    show = g_show;
  }
  return show ? show(message, owner) : ShowInDialog(message, owner);
}

void SetServiceMessageShow(ServiceMessageShow show) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_show = std::move(show);
}
