#pragma once
// The components' own constructors, for code linked with them directly (the toolkit's tests);
// the program reaches them through LoadLibraryW and the SCreateInstance export instead.

#include "soui/IRender.h"
#include "soui/ITranslator.h"

namespace SOUI {

IRenderFactory* CreateQtRenderFactory();
IImgDecoderFactory* CreateQtImgDecoderFactory();
ITranslatorMgr* CreateTranslatorMgr();

}  // namespace SOUI
