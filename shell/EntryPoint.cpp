#include "shell/EntryPoint.h"

#include "shell/CComponentLoader.h"
#include "shell/CSingleExe.h"
#include "shell/DataFolders.h"
#include "shell/ControlNameTable.h"
#include "services/WkeLibrary.h"
#include "shell/CBLLMain.h"
#include "shell/ShellSystem.h"
#include "shell/SSouiResourceLoader.h"
#include "services/CBLLDumpCatchUpload.h"
#include "soui/IRender.h"
#include "soui/ITranslator.h"
#include "soui/SApplication.h"
#include "soui/SLayoutSize.h"
#include "soui/SResProvider.h"
#include "uiext/ToolTipFactory.h"
#include "foundation/PathUtil.h"
#include "foundation/WindowHelpers.h"

using namespace SOUI;

namespace {

// The product-service object that exists for the whole run (it has no data of its own, so
// static storage serves: nothing is left for the leak checker to report at exit).
struct CSrvProduct {
  virtual ~CSrvProduct() = default;
};
CSrvProduct g_srvProductObject;
CSrvProduct* const g_srvProduct = &g_srvProductObject;

// The program folder becomes the current directory, as the components' bare file names
// expect. (The window layer looks bare names up in the program folder only, so a library
// planted in the folder the program was started from is never loaded.)
void EnterProgramFolder() {
  std::wstring folder;
  if (GetModuleDir(folder)) SetCurrentDirectoryW(folder.c_str());
}

}  // namespace

int wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  (void)g_srvProduct;
  // Every listed image keeps a read handle open.
  _setmaxstdio(8192);
  SLayoutSize::setDefUnit(SLayoutSize::dp);
  InitCrashCatching(GetLogFolder());
  OleInitialize(nullptr);

  auto components = std::make_unique<CComponentLoader>();
  EnterProgramFolder();
  SAutoRefPtr<IRenderFactory> render;
  SAutoRefPtr<IImgDecoderFactory> decoder;
  components->CreateInstance(CComponentLoader::Render, components->Prefix() + L"render-skia.dll", &render);
  components->CreateInstance(CComponentLoader::ImgDecoder,
                             components->Prefix() + components->DecoderName() + L".dll", &decoder);
  if (render) render->SetImgDecoderFactory(decoder);

  auto* app = new SApplication(render, instance, kMainWindowClass, SObjectDefaultRegister(), FALSE);
  // The web view's library is bound (and the screen's DPI percent recorded) before the
  // factory table names its control; without it web views show their failure panel.
  const bool webView = InitWkeLibrary();
  if (!webView) RecordScreenDpiPercent();
  CBLLMain::System().RegisterControlFactories(*app);

  auto* tooltips = new ToolTipFactory;
  app->SetToolTipFactory(tooltips);

  {
    SAutoRefPtr<IResProvider> system;
    system.Attach(new SResProviderPE);
    system->Init(reinterpret_cast<WPARAM>(instance), 0);
    app->LoadSystemNamedResource(system);
  }
  SAutoRefPtr<IResProvider> mainResources;
  mainResources.Attach(new SResProviderPE);
  mainResources->Init(reinterpret_cast<WPARAM>(instance), 0);
  app->InitXmlNamedID(ControlNameTable, kControlNameCount, TRUE);
  app->AddResProvider(mainResources, L"uidef:xml_init");

  SAutoRefPtr<ITranslatorMgr> translator;
  components->CreateInstance(CComponentLoader::Translator, components->Prefix() + L"translator.dll", &translator);
  app->SetTranslator(translator);

  GlobalResourceLoaders loaders;
  LoadGlobalUiResources(loaders, instance, L"default");

  CSingleExe& guard = CSingleExe::Instance();
  guard.SetMutexName(kSingleInstanceMutex);
  guard.SetWindowClass(kMainWindowClass);
  guard.SetWindowTitle(kProductDisplayName);
  guard.SetWaitTime(3000);
  int exitCode = 0;
  switch (guard.OpenMutex()) {
    case CSingleExe::Outcome::Failed: break;
    case CSingleExe::Outcome::FirstInstance: exitCode = CBLLMain::System().RunMainWindow(*app); break;
    case CSingleExe::Outcome::OtherRunning:
      if (guard.GetRaise()) guard.RaiseRunning();
      break;
  }

  // Shutdown, in order.
  loaders.Release();
  delete app;
  translator = nullptr;
  mainResources = nullptr;
  if (webView) ShutdownWkeLibrary();
  tooltips->Release();
  render = nullptr;
  decoder = nullptr;
  components.reset();
  OleUninitialize();
  return exitCode;
}
