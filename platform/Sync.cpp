/*
 * Builds Win32-style critical sections on recursive pthread mutexes. Initialization sets the live
 * flag only once the mutex exists, and every other call checks that flag first. On a null or
 * non-live section, enter, leave and delete do nothing and try-enter answers FALSE.
 */
#include "Sync.h"

#include "LastError.h"

extern "C" {

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount)
{
    if (section == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int failed = pthread_mutex_init(&section->mutex, &attributes);
    // The mutex has taken its settings by now, so the attributes go on success and failure alike.
    pthread_mutexattr_destroy(&attributes);
    if (failed != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    section->SpinCount = spinCount;
    section->live = 1;
    return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    InitializeCriticalSectionAndSpinCount(section, 0);
}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    if (section != nullptr && section->live)
        pthread_mutex_lock(&section->mutex);
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section)
{
    if (section == nullptr || !section->live)
        return FALSE;
    return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    if (section != nullptr && section->live)
        pthread_mutex_unlock(&section->mutex);
}

void DeleteCriticalSection(CRITICAL_SECTION* section)
{
    if (section == nullptr || !section->live)
        return;
    // Cleared before the destroy, so a second delete returns early instead of destroying the mutex
    // twice.
    section->live = 0;
    pthread_mutex_destroy(&section->mutex);
}
}
