#pragma once
// The conversion engine as the program sees it: IImgConvert, ImgInfo, IMonitorProgress and the
// four exports of libTkmImageConvert2022.so. The declarations live with the engine so both
// sides share one layout.

#include <tkm/ImgConvertApi.h>
