#pragma once
// EMF pictures: converted to SVG by libemf2svg, then rendered by ImageMagick's SVG reader.

#include <string>

namespace tkm {

bool LooksLikeEmf(const std::string& bytes);
bool EmfToSvg(const std::string& emf, std::string& svg, std::string& error);

}  // namespace tkm
