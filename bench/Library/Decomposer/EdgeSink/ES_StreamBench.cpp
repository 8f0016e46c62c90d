// Output and input streams: small and large writes through the window to a printer that takes
// everything, page copies through a temporary file, and byte-by-byte reading of a spooled file.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "EdgeSink/ES_Stream.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr uint32_t kArenaBytes = 4 * 1024 * 1024;

struct Host {
    std::vector<std::max_align_t> arena = std::vector<std::max_align_t>(kArenaBytes / sizeof(std::max_align_t));
    HB_HostContext* context = nullptr;
    Host()
    {
        void* address = arena.data();
        uint32_t size = kArenaBytes;
        context = HBS_CreateContext(&address, &size, 1, "/tmp/");
    }
    ~Host() { HBS_DestroyContext(context); }
};

int32_t takeAll(uint64_t, const void* bytes, int32_t length, int32_t* written)
{
    benchmark::DoNotOptimize(bytes);
    *written = length;
    return 1;
}

// Rows of the given size through a 64 KiB window of the printer writer.
void BM_PrinterWrite(benchmark::State& state)
{
    Host host;
    EsStream* s = ES_CreateStream(ES_STREAM_PRINTER, 65536, 0, takeAll, host.context);
    if (s == nullptr || s->Open(s, nullptr, 0, ES_STREAM_WRITE, 0) != 0) {
        state.SkipWithError("no stream");
        return;
    }
    std::vector<uint8_t> row(size_t(state.range(0)), 0x5A);
    int32_t length = int32_t(row.size());
    for (auto _ : state)
        if (s->Write(s, row.data(), length) != length)
            state.SkipWithError("write failed");
    s->Commit(s);
    s->Destroy(s);
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_PrinterWrite)->Arg(16)->Arg(300)->Arg(4096)->Arg(1 << 20);

// A page written through the temporary file and copied to the printer at Commit.
void BM_TempFilePage(benchmark::State& state)
{
    Host host;
    EsStream* s = ES_CreateStream(ES_STREAM_TEMP_PRINTER, 65536, 0, takeAll, host.context);
    if (s == nullptr) {
        state.SkipWithError("no stream");
        return;
    }
    std::vector<uint8_t> row(4800, 0x33);
    const int rows = int(state.range(0));
    for (auto _ : state) {
        if (s->Open(s, nullptr, 0, ES_STREAM_WRITE, 0) != 0) {
            state.SkipWithError("no temporary file");
            break;
        }
        for (int y = 0; y < rows; ++y)
            s->Write(s, row.data(), int32_t(row.size()));
        s->Sync(s);
        if (s->Commit(s) != 0)
            state.SkipWithError("commit failed");
    }
    s->Destroy(s);
    state.SetBytesProcessed(int64_t(state.iterations()) * rows * int64_t(row.size()));
}
BENCHMARK(BM_TempFilePage)->Arg(10)->Arg(1000);

// ES_StreamNextByte over a file, the bit readers' way of taking bytes.
void BM_NextByte(benchmark::State& state)
{
    Host host;
    FILE* file = std::tmpfile();
    std::vector<uint8_t> content(1 << 20, 0xA5);
    if (file == nullptr || std::fwrite(content.data(), 1, content.size(), file) != content.size()) {
        state.SkipWithError("no file");
        return;
    }
    std::fflush(file);
    int fd = fileno(file);
    EsStream* r = ES_CreateStream(ES_STREAM_READER, 65536, 0, takeAll, host.context);
    if (r == nullptr) {
        state.SkipWithError("no stream");
        return;
    }
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        r->Open(r, nullptr, 0, ES_STREAM_READ, fd);
        EsBitReader bits{r, 0};
        uint32_t sum = 0;
        for (size_t i = 0; i < content.size(); ++i)
            sum += ES_StreamNextByte(&bits);
        benchmark::DoNotOptimize(sum);
    }
    r->Destroy(r);
    std::fclose(file);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
}
BENCHMARK(BM_NextByte);

}
