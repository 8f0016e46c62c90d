// Inside the engine stand-in: the one lock, failure switches and request log its services share
// across files (DdiEngine.h shows them to hosts).
#pragma once
#include <cstdint>
#include <mutex>

#include "DdiEngine.h"

std::mutex& ddi_EngineMutex();
bool ddi_Fails(DdiService service);
// Logs a request; the caller holds the lock.
void ddi_Note(DdiService service, intptr_t a, intptr_t b, intptr_t c, const void* result);
void ddi_CountStrayDelete();
