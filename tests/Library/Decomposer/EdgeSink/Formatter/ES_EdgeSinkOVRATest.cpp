// The OVRA page formatter's checks and creation, and its siblings that make the Square21
// encoder.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "EdgeSink/Codec/Square21/ES_SQ21Encoder.h"
#include "EdgeSink/Formatter/ES_EdgeSinkOVRA.h"
#include "EdgeSink/Formatter/ES_EdgeSinkZintarImage.h"
#include "Library/Decomposer/EdgeSink/EsTestChain.h"

namespace {

// The log checks compare whole texts made of this path and a line number, so an expected number
// tells which check in the formatter refused.
const std::string ovraPath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkOVRA";

// The fixture keeps one pool reference of its own. A formatter is handed another through
// ES_AddLinePoolRef and gives it back in Destroy, so a refCount of 1 afterwards means nothing
// still holds the pool.
class OvraFormatterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const EsComponentSpec spec = {1, 0, 4, 0, 32, 3, 1, 1};
        pool = ES_CreateLinePool(host.context(), 32, 8, 4, &spec);
        ASSERT_NE(pool, nullptr);
        // Taken once the pool exists, so its memory is part of the baseline and an equal count
        // later shows that a formatter kept nothing.
        before = host.usedUnits();
    }
    void TearDown() override { EXPECT_EQ(ES_ReleaseLinePool(pool), 0); }

    EsTestHost host;
    EsLinePool* pool = nullptr;
    int32_t before = 0;
};

}

TEST_F(OvraFormatterTest, SpecChecksNameTheFirstFieldThatIsWrong)
{
    struct Case {
        const char* what;
        void (*spoil)(EdgeSinkSpec& spec);
        int32_t line;
    };
    // A case starts from a valid spec and spoils one field, except the last: it spoils the bits of
    // both sets and expects 325, the line of set 1, which fixes the order of the checks.
    // 0x01000001 is refused for its low part, 1, whatever its top byte says.
    const Case cases[] = {
        {"Null encoder", [](EdgeSinkSpec& s) { s.encoderId = 0; }, 320},
        {"set 1 of one bit", [](EdgeSinkSpec& s) { s.planeA[0] = 1; }, 325},
        {"set 2 of one bit", [](EdgeSinkSpec& s) { s.planeB[0] = 1; }, 329},
        {"set 1 depth 2", [](EdgeSinkSpec& s) { s.planeA[1] = 2; }, 335},
        {"set 2 depth 1", [](EdgeSinkSpec& s) { s.planeB[1] = 0x01000001; }, 341},
        {"set 2 colour space 5", [](EdgeSinkSpec& s) { s.planeB[2] = 5; }, 350},
        {"set 1 colour space -1", [](EdgeSinkSpec& s) { s.planeA[2] = -1; }, 358},
        {"set 1 wrong before set 2", [](EdgeSinkSpec& s) { s.planeA[0] = 1, s.planeB[0] = 1; }, 325},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeSinkSpec spec = esOvraSpec(8);
        c.spoil(spec);
        EXPECT_EQ(ES_CheckOVRAFormatterSpec(&spec, host.context()), 0);
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + ovraPath + ", " + std::to_string(c.line) + "\n");
        // The pool goes in without an added reference, because a refused creation leaves the
        // caller's count as it was.
        EXPECT_EQ(ES_CreateOVRAFormatter(&spec, pool, 1, EsTestSinkWrite, 600, 600, host.context()), nullptr);
        // Creation logs its own entry last, so this text is the same for all cases.
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + ovraPath + ", 172\n");
    }
    // The top byte of an attribute code is the attribute position, not the depth.
    EdgeSinkSpec spec = esOvraSpec(0x010000FF);
    EXPECT_EQ(ES_CheckOVRAFormatterSpec(&spec, host.context()), 1);
    EXPECT_EQ(host.usedUnits(), before);
}

TEST_F(OvraFormatterTest, APageWithoutASelectedSetIsRefused)
{
    // StartPlane is left out on purpose: it selects the set, and StartPage must refuse to go on
    // without one.
    EdgeSinkSpec spec = esOvraSpec(8);
    EsFormatter* f = ES_CreateOVRAFormatter(&spec, ES_AddLinePoolRef(pool), 1, EsTestSinkWrite, 600, 600,
                                            host.context());
    ASSERT_NE(f, nullptr);
    EsSpoolDescriptors none = {-1, -1};
    EXPECT_EQ(f->StartPage(f, nullptr, 0, 32, 8, &esBgrx, &none, &none, nullptr), -1);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + ovraPath + ", 418\n");
    EXPECT_EQ(ES_AsOvraFormatter(f)->pageNumber, 1); // counted all the same
    EXPECT_EQ(f->Destroy(f), 0);
    EXPECT_EQ(pool->refCount, 1);
    EXPECT_EQ(host.usedUnits(), before);
}

// Both formatters make a Square21 encoder and hand it their resolutions; an option word the
// encoder refuses leaves no formatter and nothing behind.
TEST_F(OvraFormatterTest, FormattersOfSquare21CodeMakeTheEncoder)
{
    EdgeSinkSpec spec = esOvraSpec(8);
    spec.encoderId = 2;
    EsFormatter* ovra = ES_CreateOVRAFormatter(&spec, ES_AddLinePoolRef(pool), 1, EsTestSinkWrite, 600, 300,
                                               host.context());
    ASSERT_NE(ovra, nullptr);
    spec.encoderId = 1; // the Zintar image formatter makes a Square21 encoder whatever the EdgeSinkSpec says
    EsFormatter* zintar = ES_CreateZintarImageFormatter(&spec, ES_AddLinePoolRef(pool), 1, EsTestSinkWrite, 1200,
                                                        600, host.context());
    ASSERT_NE(zintar, nullptr);
    // The two resolutions of a formatter differ, so a swap of x and y would show.
    for (auto [f, x, y] : {std::tuple{ovra, 600, 300}, std::tuple{zintar, 1200, 600}}) {
        // The cast is valid only if the formatter really made a Square21 encoder; any other type
        // would be read through the wrong layout.
        const auto* e = reinterpret_cast<const Sq21Encoder*>(ES_AsOvraFormatter(f)->encoder);
        EXPECT_EQ(e->targets[0], x);
        EXPECT_EQ(e->targets[1], y);
        EXPECT_EQ(f->Destroy(f), 0);
    }
    spec.encoderOption = 1; // the reserved bit
    EXPECT_EQ(ES_CreateZintarImageFormatter(&spec, pool, 1, EsTestSinkWrite, 600, 600, host.context()), nullptr);
    EXPECT_EQ(pool->refCount, 1);
    EXPECT_EQ(host.usedUnits(), before);
}
