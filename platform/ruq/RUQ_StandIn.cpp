// Our stand-in for the outside colour engine: the seven entry points hand their calls to the
// platform library (ColourEngine.h), which records them and answers as a test set; conversion
// copies. Built whole and in one variant per entry point that lacks it (RUQ_WITHOUT_LOAD ...
// RUQ_WITHOUT_CONVERT).
#include "ColourEngine.h"

#define RUQ_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef RUQ_WITHOUT_LOAD
RUQ_EXPORT DWORD RUQ_LoadRUQ32(LPCWSTR dataPath)
{
    return PLT_RuqLoad(dataPath);
}
#endif

#ifndef RUQ_WITHOUT_FREE
RUQ_EXPORT int RUQ_FreeRUQ32(DWORD handle)
{
    return PLT_RuqCall(PltRuqEntry::Free, handle, 0, nullptr, nullptr, 0, 0);
}
#endif

#ifndef RUQ_WITHOUT_BEGIN
RUQ_EXPORT int RUQ_CreateParam_Begin32(DWORD handle, int mode)
{
    return PLT_RuqCall(PltRuqEntry::Begin, handle, mode, nullptr, nullptr, 0, 0);
}
#endif

#ifndef RUQ_WITHOUT_PARAM
RUQ_EXPORT int RUQ_CreateParam32(DWORD handle, const BYTE* pixels, LONG width, LONG height)
{
    return PLT_RuqCall(PltRuqEntry::CreateParam, handle, 0, pixels, nullptr, width, height);
}
#endif

#ifndef RUQ_WITHOUT_END
RUQ_EXPORT int RUQ_CreateParam_End32(DWORD handle)
{
    return PLT_RuqCall(PltRuqEntry::End, handle, 0, nullptr, nullptr, 0, 0);
}
#endif

#ifndef RUQ_WITHOUT_DELETE
RUQ_EXPORT int RUQ_DeleteParam32(DWORD handle)
{
    return PLT_RuqCall(PltRuqEntry::DeleteParam, handle, 0, nullptr, nullptr, 0, 0);
}
#endif

#ifndef RUQ_WITHOUT_CONVERT
RUQ_EXPORT int RUQ_ColorConvert32(DWORD handle, const BYTE* source, BYTE* output, LONG width, LONG height)
{
    return PLT_RuqCall(PltRuqEntry::Convert, handle, 0, source, output, width, height);
}
#endif
