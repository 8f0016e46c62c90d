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
    f.encoderId = 0x2101;
    f.encoderOption = 5;
    f.managerExtra = int32_t(s.jbigOption);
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

void fillPolygon(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const std::vector<HB_FloatPoint>& points)
{
    CALL0(InitPath);
    CALL(MovePoint, points[0].x, points[0].y);
    CALL(AddLinePath, uint16_t(points.size() - 1), points.data() + 1);
    CALL0(ClosePath);
    CALL(DrawPath, 0);
}

void setGray(const SjEntries& hb, HB_Handle handle, SjCalls& calls, uint8_t level)
{
    const uint8_t colour[3] = {level, level, level};
    CALL(SetSolidColor, 1, 3, colour);
}

// One page: a grey band, a grid of small rectangles like lines of text, a star and a frame
// drawn as paths, shapes cut by a rectangular clip and by a path clip.
void drawPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls, int32_t n)
{
    CALL(SetDrawMode, 1);
    CALL(SetRopMode, 1, 13);
    CALL(SetFillMode, 2);
    CALL0(InitClip);

    setGray(hb, handle, calls, uint8_t(200 - 40 * (n % 3)));
    CALL(DrawRectangle, 300.0f, 300.0f, 4660.0f, 700.0f, 1);

    setGray(hb, handle, calls, 0);
    for (int32_t line = 0; line < 40; ++line)
        for (int32_t word = 0; word < 12; ++word) {
            const float x = 300.0f + word * 360.0f + float((line * 7 + word * 13) % 5) * 10.0f;
            const float y = 900.0f + line * 60.0f;
            CALL(DrawRectangle, x, y, x + 300.0f - float((line + word) % 4) * 30.0f, y + 36.0f, 1);
        }

    setGray(hb, handle, calls, 96);
    std::vector<HB_FloatPoint> star;
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t k = (i * 2) % 5;
        static const float cx[5] = {0.0f, 0.951f, 0.588f, -0.588f, -0.951f};
        static const float cy[5] = {-1.0f, -0.309f, 0.809f, 0.809f, -0.309f};
        star.push_back({1300.0f + 700.0f * cx[k], 4500.0f + 700.0f * cy[k]});
    }
    fillPolygon(hb, handle, calls, star);

    // A frame: the outer rectangle and the inner one, even-odd.
    CALL(SetFillMode, 1);
    CALL0(InitPath);
    CALL(AddRectanglePath, 2600.0f, 3800.0f, 4600.0f, 5200.0f);
    CALL(AddRectanglePath, 2800.0f, 4000.0f, 4400.0f, 5000.0f);
    CALL(DrawPath, 0);
    CALL(SetFillMode, 2);

    // Diagonal stripes seen through a rectangle.
    const HB_IntPoint corner1 = {400, 5600}, corner2 = {2400, 6600};
    CALL(SetRectangleClip, 1, &corner1, &corner2);
    setGray(hb, handle, calls, 0);
    for (int32_t i = 0; i < 24; ++i) {
        const float x = 200.0f + i * 120.0f;
        fillPolygon(hb, handle, calls, {{x, 5500.0f}, {x + 60.0f, 5500.0f}, {x + 1260.0f, 6700.0f}, {x + 1200.0f, 6700.0f}});
    }
    CALL0(InitClip);

    // A grey square seen through a triangle.
    CALL0(InitPath);
    CALL(MovePoint, 3600.0f, 5500.0f);
    const HB_FloatPoint triangle[2] = {{4600.0f, 6700.0f}, {2600.0f, 6700.0f}};
    CALL(AddLinePath, 2, triangle);
    CALL0(ClosePath);
    CALL(ClipPath, 2);
    setGray(hb, handle, calls, 64);
    CALL(DrawRectangle, 2600.0f, 5500.0f, 4600.0f, 6700.0f, 1);
    CALL0(InitClip);
}

#undef CALL
#undef CALL0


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

bool SjCalls::isFrameCall(const std::string& name)
{
    static const char* const frame[] = {"Initialize", "StartJob", "SetRasterSmoothingMode", "SendJobHeader",
                                        "StartPage", "SetColorParameter", "ShowPage", "EndPage",
                                        "SendJobTrailer", "EndJob", "Finalize"};
    for (const char* f : frame)
        if (name == f)
            return true;
    return false;
}

bool SJ_RunJob(const SjEntries& hb, const SjSettings& settings, const SjPaths& paths, int32_t pages, SjCalls& calls,
               std::string& log)
{
    const HB_FormatBlock format = SJ_MakeFormatBlock(settings);
    HB_SpoolBlock spool{};
    spool.size = sizeof spool;
    spool.outputHandle = reinterpret_cast<uintptr_t>(paths.job.c_str());
    static HB_ColorBlock colour;
    SJ_MakeColourBlock(settings, colour);
    HB_InitBlock init{};
    init.size = sizeof init;
    init.outputResolutionX = init.outputResolutionY = 600;
    init.inputResolutionX = init.inputResolutionY = settings.inputResolution;
    init.imageResolutionX = init.imageResolutionY = 600;
    init.maxPageWidth = 7200;
    init.maxPageHeight = 21260;
    init.duplexBinding = 1;
    SjDebugFileBlock debug{};
    debug.size = sizeof debug;
    HB_ResourceBlock resource{};
    resource.size = sizeof resource;
    if (!setPath(init.tempDirectory, paths.tempPrefix) || !setPath(spool.spoolLibrary, paths.spoolLibrary) ||
        !setPath(debug.path, paths.debugFile) || !setPath(resource.libraryPath, paths.resourceLibrary)) {
        log += "a path does not fit its block\n";
        return false;
    }

    HB_Handle handle = hb.Initialize(&init, &spool, &format, &colour, &debug, &resource);
    if (calls("Initialize", handle == nullptr ? -1 : 0) != 0) {
        log += "HB_Initialize refused the job\n";
        return false;
    }
    auto frame = [&](const char* name, int32_t rc) { return calls(name, rc) == 0; };
    const std::vector<uint8_t> header = byteRecord(SJ_HEADER);
    const std::vector<uint8_t> trailer = byteRecord(SJ_TRAILER);
    bool ok = frame("StartJob", hb.StartJob(handle, 0)) &&
              frame("SetRasterSmoothingMode", hb.SetRasterSmoothingMode(handle, 0, 0)) &&
              frame("SendJobHeader", hb.SendJobHeader(handle, asRecord(header)));
    for (int32_t n = 0; ok && n < pages; ++n) {
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(settings, descriptor, parameter);
        if (!frame("StartPage", hb.StartPage(handle, &descriptor, &spool, &parameter))) {
            ok = false;
            break;
        }
        ok = frame("SetColorParameter", hb.SetColorParameter(handle, &colour, nullptr, nullptr));
        drawPage(hb, handle, calls, n);
        ok = frame("ShowPage", hb.ShowPage(handle)) && ok;
        ok = frame("EndPage", hb.EndPage(handle, 0)) && ok;
        log += "page " + std::to_string(n + 1) + ": " + std::to_string(descriptor.width) + " x " +
               std::to_string(descriptor.height) + " pixels, colour mode written back " +
               std::to_string(descriptor.colorMode) + "\n";
    }
    ok = frame("SendJobTrailer", hb.SendJobTrailer(handle, asRecord(trailer))) && ok;
    ok = frame("EndJob", hb.EndJob(handle)) && ok;
    ok = frame("Finalize", hb.Finalize(handle)) && ok;
    return ok;
}
