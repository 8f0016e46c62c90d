// What an HB_Handle points at: taken from the general-purpose heap, it holds the job, the
// session and the three arenas everything else lives in.
#pragma once
#include "HB_Api.h"

struct IMG_Job;
struct HB_Session;

struct HB_HandleRecord {
    IMG_Job* job;
    HB_Session* session;
    void* reserved;
    void* listArena;
    void* poolArena;
    void* renderArena;
};
static_assert(sizeof(HB_HandleRecord) == 48);
