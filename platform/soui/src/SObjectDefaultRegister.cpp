#include "soui/SApplication.h"
namespace SOUI { void SObjectDefaultRegister::RegisterWindows(SObjectFactoryMgr*) const {} }
