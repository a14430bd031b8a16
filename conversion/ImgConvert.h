#pragma once
// The conversion engine as the program sees it: IImgConvert, ImgInfo, IMonitorProgress and the
// four exports of libTkmImageConvert2022.so. The declarations live with the engine so both
// sides share one layout.

#include <tkm/ImgConvertApi.h>

#include <memory>

// One engine object, released through the engine's own export when the owner goes.
struct ImgConvertRelease {
  void operator()(IImgConvert* engine) const { ReleaseImgConvert(engine); }
};
using ImgConvertPtr = std::unique_ptr<IImgConvert, ImgConvertRelease>;

// A new engine object; empty when the engine cannot make one.
inline ImgConvertPtr MakeImgConvert() { return ImgConvertPtr(CrceateImgConvert()); }
