#include "SampleJob.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

template <size_t N>
bool setPath(char (&field)[N], const std::string& path)
{
    if (path.size() >= N)
        return false;
    std::snprintf(field, N, "%s", path.c_str());
    return true;
}

}

SjPaths SJ_PathsIn(const std::string& dir, const std::string& jobName, const std::string& spoolLibrary,
                   const std::string& resourceLibrary)
{
    SjPaths paths;
    paths.job = dir + jobName;
    paths.tempPrefix = dir + "t";
    paths.spoolLibrary = spoolLibrary;
    paths.resourceLibrary = resourceLibrary;
    paths.debugFile = dir + "QYDBG.tmp";
    return paths;
}

HB_FormatBlock SJ_MakeFormatBlock(const SjSettings& s)
{
    HB_FormatBlock f{};
    f.size = sizeof f;
    f.colorMode = 0;
    f.renderA = HB_RenderFormat{{1, 1, 0, 0}};
    f.renderB = HB_RenderFormat{{4, 4, 1, 3}};
    const int32_t planeA[6] = {1, 0, 1, 1, 0, 0};
    const int32_t planeB[6] = {8, 0, 4, 4, 1, 3};
    std::memcpy(f.planeA, planeA, sizeof planeA);
    std::memcpy(f.planeB, planeB, sizeof planeB);
    f.formatterId = 0x6201;
    f.filterIds[0] = 0x3005;
    f.filterParams[0] = s.screenFlag ? 1 : 0;
    if (s.toneCurveA || s.toneCurveB) {
        f.filterIds[1] = 0x3003;
        f.filterParams[1] = s.toneCurveA ? 35 : 70;
    }
    if (s.ownFilters) {
        std::memcpy(f.filterIds, s.filterIds, sizeof f.filterIds);
        std::memcpy(f.filterParams, s.filterParams, sizeof f.filterParams);
    }
    f.encoderId = 0x2101;
    f.encoderOption = 5;
    f.managerExtra = int32_t(s.jbigOption);
    if (s.pdfBits != 0) {
        const int32_t gray[6] = {s.pdfBits, 0, 0, 1, 0, 0};
        std::memcpy(f.planeA, gray, sizeof gray);
        std::memcpy(f.planeB, gray, sizeof gray);
        f.renderA = f.renderB = HB_RenderFormat{{0, 1, 0, 0}};
        f.formatterId = 0x6001;
        std::memset(f.filterIds, 0, sizeof f.filterIds);
        std::memset(f.filterParams, 0, sizeof f.filterParams);
        if (s.pdfBits == 1) {
            f.filterIds[0] = 6;
            f.filterIds[1] = 5;
        }
        f.encoderId = 0;
        f.encoderOption = 0;
    }
    if (s.rowStream) {
        f.formatterId = 8;
        f.filterIds[0] = 0x1000;
        f.filterIds[1] = 0;
        f.filterParams[1] = 0;
        f.encoderId = 0x1000;
        f.encoderOption = 0;
    }
    return f;
}

// The first word stays 0; only the first 128 bytes are ever set.
void SJ_MakeColourBlock(const SjSettings& s, HB_ColorBlock& c)
{
    std::memset(&c, 0, sizeof c);
    uint32_t flags = (s.objectBits & 7) != 0 ? 1 : 0;
    flags = (flags & ~0xBF8u) | 0x1400u;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&c);
    for (int32_t i = 0; i < 3; ++i)
        std::memcpy(bytes + 4 + 4 * i, &flags, 4);
    const uint16_t one = 1, kind = s.colourMode == 1 ? 4 : 3;
    std::memcpy(bytes + 52, &one, 2);
    std::memcpy(bytes + 54, &kind, 2);
    const uint32_t screen = s.screenFlag ? 256 : 0;
    for (int32_t i = 0; i < 3; ++i)
        std::memcpy(bytes + 56 + 4 * i, &screen, 4);
    if (s.toneCurveB)
        std::memset(bytes + 68, 128, 12);
    if (s.toneCurveA)
        bytes[68] = bytes[72] = bytes[76] = 77;
}

namespace {

// A length in tenths of a millimetre in 600-dpi pixels.
float pixels(int32_t tenths)
{
    return float(tenths) * 600.0f / 254.0f;
}

}

void SJ_MakePageBlocks(const SjSettings& s, HB_PageDescriptor& d, HB_PageParameter& p)
{
    d = HB_PageDescriptor{};
    d.imagerValue = 20;
    d.colorMode = s.colourMode == 1 ? 1 : 2;
    d.extentX = pixels(2100);
    d.extentY = pixels(2970);
    d.width = uint16_t(d.extentX + 0.5f);
    d.height = uint16_t(d.extentY + 0.5f);
    d.orientation = 1;
    p = HB_PageParameter{};
    p.size = 48;
    p.turnFlag = 0;
    p.attribute6 = 2;  // paper code: A4
    p.attribute26 = 1; // media code
    p.printableLeft = pixels(40);
    p.printableTop = pixels(40);
    p.printableWidthLess1 = pixels(2100 - 80) - 1;
    p.printableHeightLess1 = pixels(2970 - 80) - 1;
}

namespace {

// A byte record: total length, length, then the bytes.
std::vector<uint8_t> byteRecord(const std::string& bytes)
{
    std::vector<uint8_t> record(8 + bytes.size() + 1, 0);
    const uint32_t total = uint32_t(8 + bytes.size()), length = uint32_t(bytes.size());
    std::memcpy(record.data(), &total, 4);
    std::memcpy(record.data() + 4, &length, 4);
    std::memcpy(record.data() + 8, bytes.data(), bytes.size());
    return record;
}

const HB_ByteRecord* asRecord(const std::vector<uint8_t>& record)
{
    return reinterpret_cast<const HB_ByteRecord*>(record.data());
}


#define CALL(name, ...) calls(#name, hb.name(handle, __VA_ARGS__))
#define CALL0(name) calls(#name, hb.name(handle))

void fillPolygon(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const HB_FloatPoint* points, uint16_t count)
{
    CALL0(InitPath);
    CALL(MovePoint, points[0].x, points[0].y);
    CALL(AddLinePath, uint16_t(count - 1), points + 1);
    CALL0(ClosePath);
    CALL(DrawPath, 0);
}

// A gray colour (space 3) is an amount of black: 0 white, 255 black.
void setInk(const SjEntries& hb, HB_Handle handle, SjCalls& calls, uint8_t ink)
{
    const uint8_t colour[3] = {ink, ink, ink};
    CALL(SetSolidColor, 2, 3, colour); // the fill colour, gray
}

void star(const SjEntries& hb, HB_Handle handle, SjCalls& calls, float x, float y, float radius)
{
    static const float cx[5] = {0.0f, 0.951f, 0.588f, -0.588f, -0.951f};
    static const float cy[5] = {-1.0f, -0.309f, 0.809f, 0.809f, -0.309f};
    HB_FloatPoint points[5];
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t k = (i * 2) % 5;
        points[i] = {x + radius * cx[k], y + radius * cy[k]};
    }
    fillPolygon(hb, handle, calls, points, 5);
}

// Lines of words as small black rectangles, glyph-sized when small is set.
void textLines(const SjEntries& hb, HB_Handle handle, SjCalls& calls, float top, int32_t lines, bool small)
{
    const float step = small ? 40.0f : 60.0f, height = small ? 28.0f : 36.0f;
    const int32_t words = small ? 120 : 12;
    const float pitch = small ? 36.0f : 360.0f, length = small ? 26.0f : 300.0f;
    setInk(hb, handle, calls, 255);
    for (int32_t line = 0; line < lines; ++line)
        for (int32_t word = 0; word < words; ++word) {
            const float x = 300.0f + word * pitch + float((line * 7 + word * 13) % 5) * (small ? 1.0f : 10.0f);
            const float y = top + line * step;
            const float cut = float((line + word) % 4) * (small ? 3.0f : 30.0f);
            CALL(DrawRectangle, x, y, x + length - cut, y + height, 1);
        }
}

void startDrawing(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    CALL(SetDrawMode, 2); // fill
    CALL(SetRopMode, 1, 13);
    CALL(SetFillMode, 2);
    CALL0(InitClip);
}

// A grey band, lines of text, a star and a frame drawn as paths, stripes cut by a rectangular
// clip and a square cut by a triangle.
void samplePage(const SjEntries& hb, HB_Handle handle, SjCalls& calls, int32_t n)
{
    startDrawing(hb, handle, calls);
    setInk(hb, handle, calls, uint8_t(55 + 40 * (n % 3)));
    CALL(DrawRectangle, 300.0f, 300.0f, 4660.0f, 700.0f, 1);
    textLines(hb, handle, calls, 900.0f, 40, false);

    setInk(hb, handle, calls, 159);
    star(hb, handle, calls, 1300.0f, 4500.0f, 700.0f);

    // A frame: the outer rectangle and the inner one, even-odd.
    CALL(SetFillMode, 1);
    CALL0(InitPath);
    CALL(MovePoint, 2600.0f, 3800.0f);
    CALL(AddRectanglePath, 4600.0f, 5200.0f);
    CALL(MovePoint, 2800.0f, 4000.0f);
    CALL(AddRectanglePath, 4400.0f, 5000.0f);
    CALL(DrawPath, 0);
    CALL(SetFillMode, 2);

    const HB_IntPoint corner1 = {400, 5600}, corner2 = {2400, 6600};
    CALL(SetRectangleClip, 1, &corner1, &corner2);
    setInk(hb, handle, calls, 255);
    for (int32_t i = 0; i < 24; ++i) {
        const float x = 200.0f + i * 120.0f;
        const HB_FloatPoint stripe[4] = {{x, 5500.0f}, {x + 60.0f, 5500.0f}, {x + 1260.0f, 6700.0f}, {x + 1200.0f, 6700.0f}};
        fillPolygon(hb, handle, calls, stripe, 4);
    }
    CALL0(InitClip);

    CALL0(InitPath);
    CALL(MovePoint, 3600.0f, 5500.0f);
    const HB_FloatPoint triangle[2] = {{4600.0f, 6700.0f}, {2600.0f, 6700.0f}};
    CALL(AddLinePath, 2, triangle);
    CALL0(ClosePath);
    CALL(ClipPath, 2);
    setInk(hb, handle, calls, 191);
    CALL(DrawRectangle, 2600.0f, 5500.0f, 4600.0f, 6700.0f, 1);
    CALL0(InitClip);
}

// About 18,000 glyph-sized rectangles in 150 lines.
void textPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    startDrawing(hb, handle, calls);
    textLines(hb, handle, calls, 300.0f, 150, true);
}

// Overlapping grey areas over the whole page: bands, 60 large stars, stripes under clips.
void graphicsPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    startDrawing(hb, handle, calls);
    for (int32_t band = 0; band < 12; ++band) {
        setInk(hb, handle, calls, uint8_t(30 + band * 18));
        CALL(DrawRectangle, 100.0f, 100.0f + band * 560.0f, 4860.0f, 660.0f + band * 560.0f, 1);
    }
    for (int32_t i = 0; i < 60; ++i) {
        setInk(hb, handle, calls, uint8_t((i * 37) % 256));
        star(hb, handle, calls, 400.0f + float((i * 733) % 4200), 400.0f + float((i * 1171) % 6200),
             250.0f + float((i * 97) % 400));
    }
    for (int32_t c = 0; c < 6; ++c) {
        const HB_IntPoint corner1 = {200 + c * 760, 300 + c * 1000}, corner2 = {1400 + c * 560, 1600 + c * 1000};
        CALL(SetRectangleClip, 1, &corner1, &corner2);
        setInk(hb, handle, calls, uint8_t(55 + c * 40));
        for (int32_t i = 0; i < 30; ++i) {
            const float x = -600.0f + i * 180.0f, y = float(c * 1000);
            const HB_FloatPoint stripe[4] = {{x, y}, {x + 80.0f, y}, {x + 1980.0f, y + 1900.0f}, {x + 1900.0f, y + 1900.0f}};
            fillPolygon(hb, handle, calls, stripe, 4);
        }
        CALL0(InitClip);
    }
}

#undef CALL
#undef CALL0

}

int32_t SjCalls::total() const
{
    int32_t n = 0;
    for (const auto& entry : calls)
        n += entry.second;
    return n;
}

HB_Handle SJ_OpenJob(const SjEntries& hb, const SjSettings& settings, const SjPaths& paths, SjJob& job,
                     SjCalls& calls, std::string& log)
{
    job = SjJob{};
    job.settings = settings;
    const HB_FormatBlock format = SJ_MakeFormatBlock(settings);
    job.spool.size = sizeof job.spool;
    job.spool.outputHandle = reinterpret_cast<uintptr_t>(paths.job.c_str());
    SJ_MakeColourBlock(settings, job.colour);
    HB_InitBlock init{};
    init.size = sizeof init;
    init.outputResolutionX = init.outputResolutionY = 600;
    init.inputResolutionX = init.inputResolutionY = settings.inputResolution;
    init.imageResolutionX = init.imageResolutionY = 600;
    init.listArenaSize = settings.listArenaSize;
    init.maxPageWidth = settings.maxPageWidth;
    init.maxPageHeight = settings.maxPageHeight;
    init.duplexBinding = 1;
    SjDebugFileBlock debug{};
    debug.size = sizeof debug;
    HB_ResourceBlock resource{};
    resource.size = sizeof resource;
    if (!setPath(init.tempDirectory, paths.tempPrefix) || !setPath(job.spool.spoolLibrary, paths.spoolLibrary) ||
        !setPath(debug.path, paths.debugFile) || !setPath(resource.libraryPath, paths.resourceLibrary)) {
        log += "a path does not fit its block\n";
        return nullptr;
    }
    HB_Handle handle = hb.Initialize(&init, &job.spool, &format, &job.colour, &debug, &resource);
    if (calls("Initialize", handle == nullptr ? -1 : 0) != 0) {
        log += "HB_Initialize refused the job\n";
        return nullptr;
    }
    const std::vector<uint8_t> header = byteRecord(SJ_HEADER);
    if (calls("StartJob", hb.StartJob(handle, 0)) != 0 ||
        calls("SetRasterSmoothingMode", hb.SetRasterSmoothingMode(handle, 0, 0)) != 0 ||
        (settings.jobFrame && calls("SendJobHeader", hb.SendJobHeader(handle, asRecord(header))) != 0)) {
        log += "the job did not start\n";
        calls("Finalize", hb.Finalize(handle));
        return nullptr;
    }
    return handle;
}

bool SJ_PrintPage(const SjEntries& hb, HB_Handle handle, SjJob& job, SjPageKind kind, int32_t n, SjCalls& calls,
                  std::string& log)
{
    HB_PageDescriptor descriptor;
    HB_PageParameter parameter;
    SJ_MakePageBlocks(job.settings, descriptor, parameter);
    if (calls("StartPage", hb.StartPage(handle, &descriptor, &job.spool, &parameter)) != 0) {
        log += "page " + std::to_string(n + 1) + " did not start\n";
        return false;
    }
    bool ok = calls("SetColorParameter", hb.SetColorParameter(handle, &job.colour, nullptr, nullptr)) == 0;
    switch (kind) {
    case SjPageKind::Sample:
        samplePage(hb, handle, calls, n);
        break;
    case SjPageKind::Text:
        textPage(hb, handle, calls);
        break;
    case SjPageKind::Graphics:
        graphicsPage(hb, handle, calls);
        break;
    }
    ok = calls("ShowPage", hb.ShowPage(handle)) == 0 && ok;
    ok = calls("EndPage", hb.EndPage(handle, 0)) == 0 && ok;
    log += "page " + std::to_string(n + 1) + ": " + std::to_string(descriptor.width) + " x " +
           std::to_string(descriptor.height) + " pixels, colour mode written back " +
           std::to_string(descriptor.colorMode) + "\n";
    return ok;
}

bool SJ_CloseJob(const SjEntries& hb, HB_Handle handle, SjCalls& calls, bool trailer)
{
    const std::vector<uint8_t> record = byteRecord(SJ_TRAILER);
    bool ok = !trailer || calls("SendJobTrailer", hb.SendJobTrailer(handle, asRecord(record))) == 0;
    ok = calls("EndJob", hb.EndJob(handle)) == 0 && ok;
    return calls("Finalize", hb.Finalize(handle)) == 0 && ok;
}

bool SJ_RunJob(const SjEntries& hb, const SjSettings& settings, const SjPaths& paths, int32_t pages, SjCalls& calls,
               std::string& log)
{
    static SjJob job; // the colour block alone is 14 KiB
    HB_Handle handle = SJ_OpenJob(hb, settings, paths, job, calls, log);
    if (handle == nullptr)
        return false;
    bool ok = true;
    for (int32_t n = 0; ok && n < pages; ++n)
        ok = SJ_PrintPage(hb, handle, job, SjPageKind::Sample, n, calls, log);
    return SJ_CloseJob(hb, handle, calls, settings.jobFrame) && ok;
}
