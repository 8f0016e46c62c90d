// Edge-sink specifications and a whole output chain for tests: the OVRA formatter's EdgeSinkSpec, the
// session's fixed intermediate EdgeSinkSpec, and an EdgeSink2 manager whose printer output lands in an
// EsTestSink.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "EdgeSink/ES_Distributor.h"
#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "EsTestHost.h"
#include "EsTestSink.h"
#include "Imager/HB_OutputSink.h"

// Four-byte B-G-R pixels with the extra byte last: what the Renderer hands the chain.
inline constexpr EsPixelFormat esBgrx = {2, 4, 2, 1};

inline void esSetPlane(int32_t (&words)[6], int32_t planeBits, int32_t attributeCode, const EsPixelFormat& format)
{
    const int32_t plane[6] = {planeBits, attributeCode, format.colourSpace, format.components, format.alphaPosition,
                              format.componentOrder};
    std::memcpy(words, plane, sizeof plane);
}

// The OVRA formatter with the first-generation OVRA encoder; both sets of 8 bits.
inline EdgeSinkSpec esOvraSpec(int32_t depthCode, const EsPixelFormat& format = esBgrx)
{
    EdgeSinkSpec spec{};
    spec.encoderId = 1;
    esSetPlane(spec.planeA, 8, depthCode, format);
    esSetPlane(spec.planeB, 8, depthCode, format);
    return spec;
}

// The session's second EdgeSinkSpec: the intermediate chain.
inline EdgeSinkSpec esIntermediateSpec()
{
    return esOvraSpec(255);
}

// A host, a sink and the callback output object over it; the manager is made by the test.
class EsChainTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 40;
    static constexpr int32_t kHeight = 12;

    void SetUp() override
    {
        output = HB_CreateCallbackSink(host.context(), EsTestSinkWrite, sink.target(), 1);
        ASSERT_NE(output, nullptr);
        baseline = host.usedUnits();
    }
    void TearDown() override
    {
        if (manager != nullptr) {
            EXPECT_EQ(ES2_DestroyManager(manager), 0);
            EXPECT_EQ(host.usedUnits(), baseline); // the chain gave everything back
        }
        output->Destroy(output);
    }

    EdgeSink2Manager* create(const EdgeSinkSpec& spec1, const EdgeSinkSpec& spec2 = esIntermediateSpec())
    {
        return ES2_CreateManager(kWidth, kHeight, 4, 600, 600, &spec1, &spec2, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, output, host.context(), nullptr);
    }

    EsTestHost host{16u << 20};
    EsTestSink sink;
    HB_OutputSink* output = nullptr;
    EdgeSink2Manager* manager = nullptr;
    int32_t baseline = 0;
};
