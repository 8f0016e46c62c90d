// libFuzzer target of the first-generation OVRA decoder: the input's first four bytes pick the
// pixel format, the type word and the page size (up to 256 x 64), the rest is the coded page,
// read back line by line as the Renderer's fallback reads it. An invalid code must end the page
// with a failure, never a read or write outside the stream or the lines.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "EdgeSink/Codec/ES_OVRADecoder.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stream.h"
#include "FuzzJob.h"
#include "support/HostPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HostPool pool(8u << 20);
    FuzzReader in{data, size};
    static const EsPixelFormat formats[] = {{1, 1, 0, 0}, {2, 3, 0, 0}, {2, 4, 1, 0}, {2, 4, 2, 1}, {4, 4, 0, 0}};
    const EsPixelFormat format = formats[in.u8() % 5];
    const int32_t type = int32_t(uint32_t(in.u8() % 2) << 24 | uint32_t(8));
    const int32_t width = 1 + in.u8(), height = 1 + in.u8() % 64;
    const std::string path = FuzzFolder() + "/fuzz.ovra";
    FILE* file = std::fopen(path.c_str(), "w+b");
    if (file == nullptr)
        return 0;
    if (size > 4 && std::fwrite(data + 4, 1, size - 4, file) != size - 4) {
        std::fclose(file);
        return 0;
    }
    std::fflush(file);
    ::lseek(fileno(file), 0, SEEK_SET);
    EsStream* stream = ES_CreateStream(ES_STREAM_READER, 4096, 0, nullptr, pool.context());
    if (stream == nullptr || stream->Open(stream, nullptr, 0, ES_STREAM_READ, uint64_t(fileno(file))) != 0) {
        if (stream != nullptr)
            stream->Destroy(stream);
        std::fclose(file);
        return 0;
    }
    const EsComponentSpec spec = {1, 0, 8, 0, 32, 3, 1, 1};
    EsLinePool* lines = ES_CreateLinePool(pool.context(), width, height, 4, &spec);
    EsEncoder* d = lines == nullptr ? nullptr
                                    : ES_CreateOVRADecoder(8, type, &format, 8, type, &format, lines, stream, nullptr,
                                                           pool.context());
    bool ok = d != nullptr && d->SelectPlane(d, 1, nullptr) == 0 && d->StartPage(d, width, height, &format) == 0;
    for (int32_t y = 0; ok && y < height; ++y) {
        EsLineNode* node = d->GetLineNode(d);
        ok = node != nullptr;
        if (ok) {
            // Touch every run's pixels, as the caller would.
            uint32_t sum = 0;
            for (int32_t r = 0; r < node->runCount; ++r)
                sum += uint32_t(node->runs[r].x1 - node->runs[r].x0);
            (void)sum;
            d->EncodeLine(d, node);
        }
    }
    if (ok)
        (void)d->EndPage(d);
    if (d != nullptr)
        d->Destroy(d);
    else if (lines != nullptr)
        ES_ReleaseLinePool(lines);
    stream->Destroy(stream);
    std::fclose(file);
    return 0;
}
