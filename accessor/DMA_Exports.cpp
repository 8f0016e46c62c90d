// The library entry of zephacc: loading and unloading need nothing. The DMA_* exports live in
// DMA_Values, DMA_Records and DMA_DocProp.
#include "DMA_DocProp.h"
#include "DMA_Records.h"
#include "DMA_Values.h"

extern "C" DMA_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
