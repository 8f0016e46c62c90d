// STAND-IN FILE: the OVRA2 recompression session (ovra/OVRA2_Session.h) until the OVRA codec's
// session layer lands, which deletes this file. No session can be made, so no page is ever
// recompressed: the Varnel formatter sends every page as its encoder wrote it.
#include "OVRA2_Session.h"

Ovra2Session* OVRA2_CreateSession(int32_t, int32_t, int32_t, int32_t, int32_t, Ovra2AllocCallback, void*,
                                  Ovra2FreeCallback, void*)
{
    return nullptr;
}

int32_t OVRA2_DestroySession(Ovra2Session*)
{
    return 0;
}

void OVRA2_SetLineCount(Ovra2Session*, int32_t) {}

void OVRA2_SetRatio(Ovra2Session*, double, double) {}

void OVRA2_SetLossyParam(Ovra2Session*, int32_t) {}

int32_t OVRA2_EncodePage(Ovra2Session*, Ovra2ReadCallback, void* const*, Ovra2WriteCallback, void* const* const*,
                         int32_t)
{
    return OVRA2_ENCODE_FAILED;
}

int32_t OVRA2_GetLevel(Ovra2Session*)
{
    return -1;
}

int32_t OVRA2_SetLevel(Ovra2Session*, int32_t)
{
    return OVRA2_ENCODE_FAILED;
}

int32_t OVRA2_NextPass(Ovra2Session*)
{
    return OVRA2_NO_LOWER_LEVEL;
}

int32_t OVRA2_GetWorkSize(int32_t, int32_t, int32_t)
{
    return 0;
}
