/*
 * Counts each wrapped call in one log shared by all tests, which a test resets before counting,
 * then forwards it.
 */
#include "ConverterSpy.h"

#include "Renderer/CST_ColorConverter.h"

CstPageDoneLog& CstPageDoneCalls()
{
    static CstPageDoneLog log;
    return log;
}

extern "C" {

// The mangled name encodes the parameter type, so it must change with the signature.
int32_t __real__Z12CST_PageDoneP17CstColorConverter(CstColorConverter*);

int32_t __wrap__Z12CST_PageDoneP17CstColorConverter(CstColorConverter* converter)
{
    CstPageDoneLog& log = CstPageDoneCalls();
    ++log.calls;
    log.converter = converter;
    return __real__Z12CST_PageDoneP17CstColorConverter(converter);
}

}
