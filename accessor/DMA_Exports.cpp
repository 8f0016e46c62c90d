// The library entry of zephacc: loading and unloading need nothing.
#include "DMA_ValueCore.h"

extern "C" DMA_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
