// The ordinary KWM chain the formatter and inspector tests print through: the monochrome
// EdgeSinkSpec record (formatter 0x6201, halftone 0x3005 on screen 3000, JBIG 0x2101 option 5, plane
// sets {1,0,1,1,0,0} and {8,0,4,4,1,3}, extra 64), its line pool and the formatter over
// in-memory streams and sink.
#pragma once
#include <cstdint>

#include "EdgeSink/SIF_ES_EdgeSink2KWM.h"
#include "EsTestHost.h"
#include "SifTestResources.h"
#include "SifTestStreams.h"
#include "support/TestPages.h"

struct SifKwmRig {
    EsTestHost host{16u << 20};
    SifTestResources resources;
    SifTestStreams streams;
    SifTestSink sink;
    EdgeSinkSpec spec{};
    EsLinePool* pool = nullptr;
    EsFormatter* formatter = nullptr;

    // Screen 3000 in the resources and the EdgeSinkSpec record filled; no pool yet.
    SifKwmRig();
    SifKwmRig(const SifKwmRig&) = delete;
    SifKwmRig& operator=(const SifKwmRig&) = delete;

    // What the chain asks of the pool: a line node in flight, one plane buffer. Null on failure.
    EsLinePool* makePool();
    // The formatter over the pool (which then goes with it); null when it was refused.
    EsFormatter* create();
    // One row of the photograph as a single image run through the formatter.
    int32_t writePhotoRow(const test_pages::Photo& photo, int32_t width, int32_t y);
};
