#pragma once
// A LIVP "live photo" is a ZIP archive holding the still photo (HEIC or JPEG) and a movie.

#include <string>

namespace tkm {

bool LooksLikeZip(const std::string& bytes);
// The still photo's bytes and its lower-case extension. False with a text when there is none.
bool ExtractLivpPhoto(const std::string& archive, std::string& photo, std::string& ext, std::string& error);

}  // namespace tkm
