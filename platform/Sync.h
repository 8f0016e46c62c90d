// Critical sections: recursive for the owning thread, as the driver's nested locks need.
#pragma once
#include <pthread.h>

#include "WinTypes.h"

struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
    DWORD SpinCount; // kept for what it was asked; the host mutex decides how to wait
    DWORD live;
};

extern "C" {
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
}
