#pragma once
// Camera raw files through libraw (thread-safe build): demosaiced, white-balanced as shot,
// rotated as the camera recorded, 8 bits per channel.

#include <Magick++.h>

#include <string>

namespace tkm {

bool IsCameraRawExtension(const std::string& lowerExt);
bool DecodeCameraRaw(const std::string& bytes, Magick::Image& out, std::string& error);

}  // namespace tkm
