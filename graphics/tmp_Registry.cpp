#include "tmp_Registry.h"

#include "util_Graphics.h"
#include "util_Lock.h"

namespace {

WCHAR registryBase[kTmpRegistryBaseChars] = u"Software\\Dravik Tandrel\\QY VRN Printer Driver\\";

}

void tmp_SetRegistryBase(LPCWSTR base)
{
    if (base == nullptr)
        return;
    UtilLockGuard guard(UtilLock::TempFileRegistry);
    util_WcsCopyPad(registryBase, base, kTmpRegistryBaseChars);
}

void tmp_GetRegistryBase(LPWSTR out)
{
    if (out == nullptr)
        return;
    UtilLockGuard guard(UtilLock::TempFileRegistry);
    util_WcsCopyPad(out, registryBase, kTmpRegistryBaseChars);
}
