#pragma once
// Every image the program's skins use: resource type and name, frame size at 100 %, number
// of frames side by side, how to draw one frame, and the skins made from it.

#include <QPainter>
#include <QRectF>

#include <functional>
#include <string>
#include <vector>

namespace gen {

struct ImageEntry {
  std::string type;  // resource type: PNG, PNGGLOBAL, PNGSYSTEM, PNGTOOLTIP
  std::string name;  // resource name (the 100 % image; other scales get "_150", "_200")
  int width = 16;    // one frame, at 100 %
  int height = 16;
  int frames = 1;
  // Draws frame `state` into `r` (100 % coordinates; the painter is already scaled).
  std::function<void(QPainter&, int state, const QRectF& r)> draw;
  std::string skinKind = "imglist";  // imglist, imgframe or scrollbar
  std::string margin;                // nine-grid of imgframe and scrollbar skins
  std::vector<std::string> skins;    // skin names; the first is the default name
};

std::vector<ImageEntry> AllImages();

}  // namespace gen
