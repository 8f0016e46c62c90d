// A link-time wrapper of the font engine's page start (tests/CMakeLists.txt): the real engine
// starts the page unless a test sets SpyLog::fontStartPageResult, which is then answered in
// the engine's place, to fail an Imager page start.
#include "FNT_Engine.h"
#include "SpyLog.h"

extern "C" {

int32_t __real__Z13FNT_StartPageP9FntEnginePK12FntPageStart(FntEngine*, const FntPageStart*);

int32_t __wrap__Z13FNT_StartPageP9FntEnginePK12FntPageStart(FntEngine* engine, const FntPageStart* page)
{
    const int32_t answer = SpyLog_Get().fontStartPageResult;
    return answer != 0 ? answer : __real__Z13FNT_StartPageP9FntEnginePK12FntPageStart(engine, page);
}

}  // extern "C"
