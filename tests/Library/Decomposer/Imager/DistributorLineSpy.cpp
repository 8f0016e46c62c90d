/*
 * Calls the registered listener with the distributor before the real line hand-over runs, so a
 * test sees the row before that function does, then returns the real function's result.
 */
#include "DistributorLineSpy.h"

#include <cstdint>

namespace {
hbtest::DistributorLineListener listener = nullptr;
}

void hbtest::setDistributorLineListener(DistributorLineListener next)
{
    listener = next;
}

extern "C" {

int32_t __real__Z21ES_PutDistributorLineP13EsDistributor(EsDistributor* d);
int32_t __wrap__Z21ES_PutDistributorLineP13EsDistributor(EsDistributor* d);

int32_t __wrap__Z21ES_PutDistributorLineP13EsDistributor(EsDistributor* d)
{
    if (listener != nullptr)
        listener(d);
    return __real__Z21ES_PutDistributorLineP13EsDistributor(d);
}

}  // extern "C"
