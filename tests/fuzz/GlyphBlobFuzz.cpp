// libFuzzer target of caller-supplied glyphs: the input is a glyph blob for HB_DrawDataFont
// (its length field made to tell the truth), drawn with a cache id and again without, and the
// same bytes as an HB_DrawFont glyph record padded to the rows its header names.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> blob(data, data + size);
    if (blob.size() < 8)
        blob.resize(8, 0);
    const uint32_t total = uint32_t(blob.size());
    std::memcpy(blob.data() + 4, &total, 4);

    std::vector<uint8_t> record(data, data + size);
    record.resize(18 > record.size() ? 18 : record.size(), 0);
    uint16_t height = 0, width = 0;
    std::memcpy(&height, record.data() + 12, 2);
    std::memcpy(&width, record.data() + 14, 2);
    // A row is the byte count of offset 16, or more for a glyph wider than 255 bytes.
    const size_t rowBytes = record[16] != 0 ? record[16] : 0;
    const size_t rows = size_t(height) * ((size_t(width) + 7) / 8 > rowBytes ? (size_t(width) + 7) / 8 : rowBytes);
    if (rows > (1u << 20))
        return 0;
    record.resize(18 + rows + 1, 0);

    FuzzJob& job = FuzzSharedPage(512, 512);
    const SjEntries& hb = job.hb();
    (void)hb.DrawDataFont(job.handle(), 300.0f, 400.0f, 7, blob.data());
    (void)hb.DrawDataFont(job.handle(), 500.0f, 400.0f, 7, blob.data());  // from the cache
    (void)hb.DrawDataFont(job.handle(), 700.0f, 600.0f, 0, blob.data());
    const HB_IntPoint at{200, 800};
    (void)hb.DrawFont(job.handle(), &at, record.data(), 0);
    job.endPage();
    return 0;
}
