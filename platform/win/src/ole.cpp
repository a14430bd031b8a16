// Drag-and-drop (placeholder).
#include "host_widget.h"
#include "window_internal.h"

namespace winimpl {
void RevokeDropTargetOf(Window& w) { w.dropTarget = nullptr; }
bool DragEvent(HWND, QEvent*) { return false; }
}  // namespace winimpl
