#pragma once
// No edit control of a window tree opens a context menu.

namespace SOUI {
class SWindow;
}

// Walks the tree depth-first from root (root included) and, on every control of class
// "edit", makes the context-menu event handled before it can open a menu.
void DisableEditContextMenus(SOUI::SWindow* root);
