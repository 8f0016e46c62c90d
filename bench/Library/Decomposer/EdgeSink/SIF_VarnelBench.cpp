// The printer's Varnel streams on A4 600-dpi pages: a photograph row through the row stream
// (formatter 8: halftone filter 0x1000, Bostrel), to set beside BM_HalftoneFilterImageRow, and
// the Varnel formatter's page end, which copies the page's five coded streams through the
// session's output sink.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/SIF_ES_EdgeSink2Varnel.h"
#include "EdgeSink/SIF_ES_EdgeSinkVarnel.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HBS_Session.h"
#include "Imager/HB_FileStream.h"
#include "Imager/HB_OutputSink.h"
#include "Imager/HB_StreamArray.h"
#include "RES_Screens.h"
#include "support/TestPages.h"

namespace {

// Measures two separate costs: coding one photograph row through a complete formatter, and closing
// a page whose coded data already lies in files. Both let their output end in discard(), which
// only adds up lengths in a counter whose address travels as the output handle. For the page-end
// case, planWrittenPage makes the wrapped encoder factory at the end return writtenPage, an
// encoder that does no coding. The flag is up only while the formatter is being created, so other
// encoder requests reach the real factory.
constexpr int32_t a4Width = 4961;
constexpr int32_t a4Height = 7016;

// Owns the 64 MiB arena a host context lives in; uint64_t elements give it 8-byte alignment. The
// destructor body runs before the members are destroyed, so the context goes while its arena still
// exists. The benchmarks declare it first, so it also outlives their other locals.
struct Context {
    std::unique_ptr<uint64_t[]> arena = std::make_unique<uint64_t[]>((64u << 20) / 8);
    HB_HostContext* context = nullptr;
    Context()
    {
        void* address = arena.get();
        uint32_t bytes = 64u << 20;
        context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
    }
    ~Context() { HBS_DestroyContext(context); }
};

// The session's table callback: it answers code 102, table 3000 with the screen and anything else
// with null.
const void* screenTable(int32_t code, int32_t table, int32_t, void*)
{
    static constexpr auto screen = res::clusteredScreen();
    return code == 102 && table == 3000 ? screen.data() : nullptr;
}

// The handle must hold the address of a live int64_t. The full length is reported as written, so a
// caller sees no short write.
int32_t discard(uint64_t handle, const void*, int32_t length, int32_t* written)
{
    *reinterpret_cast<int64_t*>(handle) += length;
    *written = length;
    return 1;
}

void BM_RowStreamPhotoRow(benchmark::State& state)
{
    Context c;
    static HB_Session session{};
    session.getBuffer = screenTable;
    const EsComponentSpec merged = {1, 0, 2, 1, 0, 0, 1, 1};
    EsLinePool* pool = ES_CreateLinePool(c.context, a4Width, a4Height, 4, &merged);
    EdgeSinkSpec spec{};
    spec.formatterId = SIF_VARNEL_ROWS_FORMATTER;
    spec.filterIds[0] = 0x1000;
    spec.encoderId = 0x1000;
    const int32_t planeA[6] = {1, 0, 1, 1, 0, 0};
    const int32_t planeB[6] = {8, 0, 4, 4, 1, 3};
    std::copy(planeA, planeA + 6, spec.planeA);
    std::copy(planeB, planeB + 6, spec.planeB);
    spec.owner = &session;
    EsFormatter* f = ES_CreateFormatter(&spec, pool, 1, discard, 600, 600, c.context);
    int64_t sent = 0;
    EsPageAttributes page{};
    page.size = 52;
    std::vector<uint8_t> window(1 << 16);
    // The address of sent becomes the handle that discard() casts back, so sent has to stay in
    // scope until the formatter is destroyed.
    const EsSpoolDescriptors output{int64_t(reinterpret_cast<uintptr_t>(&sent)), -1};
    const EsPixelFormat gray = {1, 1, 0, 0};
    // Job, plane and page are opened once, ahead of the loop, which leaves only the work per row
    // in the timing.
    f->StartJob(f, nullptr, 0, 0);
    f->StartPlane(f, 1, &page);
    f->StartPage(f, window.data(), int32_t(window.size()), a4Width, a4Height, &gray, nullptr, &output, nullptr);
    const test_pages::Photo photo(a4Width, a4Height);
    std::vector<uint8_t> row(a4Width);
    // One row, taken at height 3000 of the photograph, serves every iteration.
    for (int32_t x = 0; x < a4Width; ++x)
        row[size_t(x)] = photo.ink(uint32_t(x), 3000);
    for (auto _ : state) {
        EsLineNode* node = f->GetLineNode(f);
        // When the formatter offers no node of its own, one is taken from the pool it was created
        // with.
        if (node == nullptr)
            node = ES_GetLineNode(pool);
        std::copy(row.begin(), row.end(), node->pixels);
        node->runs[0] = EsRun{};
        node->runs[0].attr = ES_RUN_IMAGE;
        // x1 is inclusive: a run over 4961 pixels ends at 4960.
        node->runs[0].x1 = a4Width - 1;
        node->runs[0].image = node->pixels;
        node->runCount = 1;
        node->imageKind = ES_IMAGE_FULL;
        benchmark::DoNotOptimize(f->WriteLine(f, node));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width);
    // A total over all iterations, not a figure per row.
    state.counters["sent"] = double(sent);
    f->Destroy(f);
}

// The second-generation encoder is not in this library yet: its factory is renamed at link
// time (bench/CMakeLists.txt) and, for the OVRA2 id, answers an encoder whose page is already
// in its streams.
int32_t keepStreams(EsEncoder*, int32_t, int32_t, const EsPixelFormat*)
{
    return 0;
}

int32_t zero(EsEncoder*)
{
    return 0;
}

int32_t selectNothing(EsEncoder*, int32_t, HB_Session*)
{
    return 0;
}

// ops has to stay the first member: the factory hands out its address as an EsEncoder*, and
// destroyWritten() casts that pointer back to the whole struct.
struct WrittenPage {
    EsEncoder ops;
    EsLinePool* pool;
};

// Releases the pool given to the factory, which the benchmark does not release itself. The struct
// is a global, so there is no memory of its own to free.
int32_t destroyWritten(EsEncoder* e)
{
    ES_ReleaseLinePool(reinterpret_cast<WrittenPage*>(e)->pool);
    return 0;
}

WrittenPage writtenPage{};
// Read by the wrapped factory; while false, every request goes to the real one.
bool planWrittenPage = false;

void BM_VarnelEndPageCopy(benchmark::State& state)
{
    Context c;
    const int32_t streams = 5;
    // The division drops a remainder: 32 MiB over 5 streams gives 6,710,886 bytes each, 33,554,430
    // in all, and the byte rate is computed from that rounded size.
    const int32_t streamBytes = int32_t(state.range(0)) / streams;
    std::vector<std::string> paths;
    std::vector<HB_FileStream*> writers, readers;
    const std::string chunk(size_t(streamBytes), 'v');
    for (int32_t i = 0; i < streams; ++i) {
        // The process id keeps the files of benchmarks running at the same time apart.
        paths.push_back("/tmp/zeph_varnel_bench_" + std::to_string(getpid()) + "_" + std::to_string(i));
        if (FILE* file = std::fopen(paths.back().c_str(), "wb")) {
            std::fwrite(chunk.data(), 1, chunk.size(), file);
            std::fclose(file);
        }
        writers.push_back(HB_CreateOutputFileStream(c.context, paths.back().c_str()));
        readers.push_back(HB_CreateInputFileStream(c.context, paths.back().c_str()));
    }
    // The A and B arrays wrap the same five writers and readers, so both planes refer to the same
    // files.
    HB_StreamArray* writersA = HB_CreateStreamArray(c.context, writers.data(), streams);
    HB_StreamArray* readersA = HB_CreateStreamArray(c.context, readers.data(), streams);
    HB_StreamArray* writersB = HB_CreateStreamArray(c.context, writers.data(), streams);
    HB_StreamArray* readersB = HB_CreateStreamArray(c.context, readers.data(), streams);
    // The replacement encoder never touches its output array, so the number of active streams is
    // set here by hand.
    writersA->SetActiveCount(writersA, streams);
    int64_t sent = 0;
    HB_OutputSink* sink = HB_CreateCallbackSink(c.context, discard, uint64_t(reinterpret_cast<uintptr_t>(&sent)), streams);
    const EsComponentSpec merged = {1, 0, 1, 0, 0, 0, 1, 1};
    EsLinePool* pool = ES_CreateLinePool(c.context, a4Width, a4Height, 4, &merged);
    EdgeSinkSpec spec{};
    spec.formatterId = SIF_VARNEL_FORMATTER_ID;
    spec.encoderId = 0x2001;
    spec.encoderOption = streams;
    const int32_t plane[6] = {8, 0, 1, 1, 0, 0};
    std::copy(plane, plane + 6, spec.planeA);
    std::copy(plane, plane + 6, spec.planeB);
    // Raised just around the formatter's creation, the moment at which the wrapped factory has to
    // answer with writtenPage.
    planWrittenPage = true;
    EsFormatter* f = SIF_CreateVarnelFormatter(&spec, pool, 600, 600, nullptr, writersA, readersA, writersB, readersB,
                                               nullptr, sink, nullptr, nullptr, c.context, nullptr);
    planWrittenPage = false;
    EsPageAttributes page{};
    page.size = 52;
    const EsPixelFormat gray = {1, 1, 0, 0};
    f->StartJob(f, nullptr, 0, 0);
    int32_t failures = 0;
    // No line is written between StartPage and EndPage, so an iteration costs only the opening and
    // closing of plane and page. A nonzero result from StartPage or EndPage is counted in failures
    // rather than stopping the run.
    for (auto _ : state) {
        f->StartPlane(f, 1, &page);
        failures += f->StartPage(f, nullptr, 0, a4Width, 0, &gray, nullptr, nullptr, nullptr) != 0;
        failures += f->EndPage(f) != 0;
        f->EndPlane(f, 0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * streamBytes * streams);
    state.counters["failures"] = failures;
    // Teardown goes from user to used: formatter, sink, stream arrays, then the streams the arrays
    // refer to, and last the context when c leaves scope.
    f->Destroy(f);
    sink->Destroy(sink);
    for (HB_StreamArray* a : {writersA, readersA, writersB, readersB})
        a->Destroy(a);
    for (int32_t i = 0; i < streams; ++i) {
        readers[size_t(i)]->Destroy(readers[size_t(i)]);
        writers[size_t(i)]->Destroy(writers[size_t(i)]);
    }
}

}

extern "C" {
// These names follow the linker's __real_/__wrap_ convention around the mangled name of
// ES2_CreateEncoder. A change to that function's parameter types changes the mangled name, so both
// names here and the link option must change with it. extern "C" stops the compiler from mangling
// them again.
EsEncoder* __real__Z17ES2_CreateEncoderiiiiiPK13EsPixelFormatP14Es2PlaneParamsiiS1_S3_P10EsLinePoolP14HB_StreamArrayPvPKhSA_P14HB_HostContext(
    int32_t, int32_t, int32_t, int32_t, int32_t, const EsPixelFormat*, Es2PlaneParams*, int32_t, int32_t,
    const EsPixelFormat*, Es2PlaneParams*, EsLinePool*, HB_StreamArray*, void*, const uint8_t*, const uint8_t*,
    HB_HostContext*);

EsEncoder* __wrap__Z17ES2_CreateEncoderiiiiiPK13EsPixelFormatP14Es2PlaneParamsiiS1_S3_P10EsLinePoolP14HB_StreamArrayPvPKhSA_P14HB_HostContext(
    int32_t id, int32_t option, int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
    const EsPixelFormat* format1, Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
    const EsPixelFormat* format2, Es2PlaneParams* params2, EsLinePool* pool, HB_StreamArray* output,
    void* second, const uint8_t* levels, const uint8_t* levels2, HB_HostContext* context)
{
    if (!planWrittenPage || id != 0x2001)
        return __real__Z17ES2_CreateEncoderiiiiiPK13EsPixelFormatP14Es2PlaneParamsiiS1_S3_P10EsLinePoolP14HB_StreamArrayPvPKhSA_P14HB_HostContext(
            id, option, inputFormat, planeBits1, attributeCode1, format1, params1, planeBits2, attributeCode2,
            format2, params2, pool, output, second, levels, levels2, context);
    // Each creation resets the one global instance, so only one such encoder can be in use at a
    // time. Operations not assigned below stay unset, which means that no line may be sent through
    // this encoder.
    writtenPage = WrittenPage{};
    writtenPage.pool = pool;
    writtenPage.ops.SelectPlane = selectNothing;
    writtenPage.ops.Reset = zero;
    writtenPage.ops.StartPage = keepStreams;
    writtenPage.ops.EndPage = zero;
    writtenPage.ops.Destroy = destroyWritten;
    return &writtenPage.ops;
}
}

BENCHMARK(BM_RowStreamPhotoRow);
BENCHMARK(BM_VarnelEndPageCopy)->Arg(32 << 20)->Unit(benchmark::kMillisecond);
