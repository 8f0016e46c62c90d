// The sample host: the caller the graphics library will be. It loads libzephdec.so through the
// platform loader, binds the HB_* entry points by name, fills the parameter blocks for an
// ordinary monochrome job and prints a job of A4 600-dpi pages drawn with paths, rectangles and
// clips. The job goes to OUTDIR/sample.prn through our spool library, what happened to
// OUTDIR/sample_host.txt.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "HB_Api.h"
#include "Loader.h"

namespace {

// The entry points the host calls, bound by name as the graphics library binds them.
#define SAMPLE_HOST_ENTRIES(X)                                                                          \
    X(GetMemSize) X(Initialize) X(Finalize) X(StartJob) X(EndJob) X(StartPage) X(EndPage) X(ShowPage)   \
    X(SetColorParameter) X(SendJobHeader) X(SendJobTrailer) X(SetRasterSmoothingMode) X(InitClip)       \
    X(SetRectangleClip) X(ClipPath) X(SetFillMode) X(SetDrawMode) X(SetRopMode) X(SetSolidColor)        \
    X(SetLineWidth) X(InitPath) X(MovePoint) X(AddLinePath) X(ClosePath) X(AddRectanglePath)             \
    X(DrawPath) X(DrawRectangle)

struct Entries {
#define SAMPLE_HOST_FIELD(name) decltype(&HB_##name) name = nullptr;
    SAMPLE_HOST_ENTRIES(SAMPLE_HOST_FIELD)
#undef SAMPLE_HOST_FIELD

    // The name of the first entry point the library lacks, or "" when all are there.
    std::string bindAll(HMODULE module)
    {
#define SAMPLE_HOST_BIND(name)                                                                          \
    name = reinterpret_cast<decltype(name)>(GetProcAddress(module, "HB_" #name));                      \
    if (name == nullptr)                                                                               \
        return "HB_" #name;
        SAMPLE_HOST_ENTRIES(SAMPLE_HOST_BIND)
#undef SAMPLE_HOST_BIND
        return "";
    }
};

// The printer settings the blocks are made from, by their driver-data ids.
struct Settings {
    uint16_t colourMode = 1;      // DDM 270: monochrome printer, colour kind 4
    bool toneCurveA = false;      // DDM 1318
    bool toneCurveB = false;      // DDM 1320
    bool screenFlag = false;      // DDM 1346: 0 picks screen 3000 and gray curve 4500
    uint32_t objectBits = 0;      // DDM 273
    uint16_t matching = 0;        // DDM 286
    uint32_t jbigOption = 64;     // offset 232: no model-file pair matched
    uint16_t inputResolution = 600; // DDM 20, 21
};

// The file the graphics library names as its debug file; the decomposer does not read it.
struct DebugFileBlock {
    uint32_t size;
    char path[260];
    uint32_t reserved;
};
static_assert(sizeof(DebugFileBlock) == 268 && offsetof(DebugFileBlock, reserved) == 264);

template <size_t N>
bool setPath(char (&field)[N], const std::string& path)
{
    if (path.size() >= N)
        return false;
    std::snprintf(field, N, "%s", path.c_str());
    return true;
}

HB_FormatBlock makeFormatBlock(const Settings& s)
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
void makeColourBlock(const Settings& s, HB_ColorBlock& c)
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

// A length in tenths of a millimetre in 600-dpi pixels.
float pixels(int32_t tenths)
{
    return float(tenths) * 600.0f / 254.0f;
}

// A4 with 4 mm margins, portrait, one-sided, paper code 2, plain paper, as the graphics
// library fills both blocks before every page.
void makePageBlocks(const Settings& s, HB_PageDescriptor& d, HB_PageParameter& p)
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

// The job header: the universal exit, the PJL job lines, then the line that hands the
// printer over to the tagged stream. The trailer closes the job and exits again.
const std::string kHeader = "\x1B%-12345X@PJL JOB NAME=\"sample\"\r\n"
                            "@PJL SET RESOLUTION=600\r\n"
                            "@PJL SET PAPER=A4\r\n"
                            "@PJL ENTER LANGUAGE=KWM\r\n";
const std::string kTrailer = "\x1B%-12345X@PJL EOJ NAME=\"sample\"\r\n\x1B%-12345X";

// Counts every call's result by name, so the report says which calls the library refused.
class Calls {
public:
    int32_t operator()(const char* name, int32_t rc)
    {
        ++calls_[name];
        if (rc != 0)
            ++failures_[name];
        return rc;
    }
    const std::map<std::string, int32_t>& failures() const { return failures_; }
    int32_t total() const
    {
        int32_t n = 0;
        for (const auto& [name, count] : calls_)
            n += count;
        return n;
    }

private:
    std::map<std::string, int32_t> calls_;
    std::map<std::string, int32_t> failures_;
};

#define CALL(name, ...) calls(#name, hb.name(handle, __VA_ARGS__))
#define CALL0(name) calls(#name, hb.name(handle))

void fillPolygon(const Entries& hb, HB_Handle handle, Calls& calls, const std::vector<HB_FloatPoint>& points)
{
    CALL0(InitPath);
    CALL(MovePoint, points[0].x, points[0].y);
    CALL(AddLinePath, uint16_t(points.size() - 1), points.data() + 1);
    CALL0(ClosePath);
    CALL(DrawPath, 0);
}

void setGray(const Entries& hb, HB_Handle handle, Calls& calls, uint8_t level)
{
    const uint8_t colour[3] = {level, level, level};
    CALL(SetSolidColor, 1, 3, colour);
}

// One page: a grey band, a grid of small rectangles like lines of text, a star and a frame
// drawn as paths, shapes cut by a rectangular clip and by a path clip.
void drawPage(const Entries& hb, HB_Handle handle, Calls& calls, int32_t n)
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

}  // namespace

int main(int argc, char** argv)
{
    const char* libraryPath = argc > 1 ? argv[1] : ZEPHDEC_DEFAULT_PATH;
    const std::string outDir = argc > 2 ? argv[2] : "out";
    const int32_t pageCount = argc > 3 ? std::atoi(argv[3]) : 3;
    std::string report;
    auto say = [&report](const std::string& line) {
        std::printf("%s\n", line.c_str());
        report += line + "\n";
    };

    HMODULE module = LoadLibraryA(libraryPath);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", libraryPath);
        return 1;
    }
    Entries hb;
    const std::string missing = hb.bindAll(module);
    if (!missing.empty()) {
        std::fprintf(stderr, "%s is missing from %s\n", missing.c_str(), libraryPath);
        FreeLibrary(module);
        return 1;
    }
    say(std::string("loaded ") + libraryPath);

    uint32_t listSize = 0, renderSize = 0;
    const int32_t memRc = hb.GetMemSize(600, 600, &listSize, &renderSize);
    say("HB_GetMemSize(600, 600) = " + std::to_string(memRc) + ": display list " + std::to_string(listSize) +
        " bytes, render " + std::to_string(renderSize) + " bytes");

    const Settings settings;
    const HB_FormatBlock format = makeFormatBlock(settings);

    // Our spool library appends to the file whose path the handle points at.
    const std::string jobPath = outDir + "/sample.prn";
    std::remove(jobPath.c_str());
    HB_SpoolBlock spool{};
    spool.size = sizeof spool;
    spool.outputHandle = reinterpret_cast<uintptr_t>(jobPath.c_str());
    static HB_ColorBlock colour;
    makeColourBlock(settings, colour);

    // A fresh unique name whose empty file is gone again before the block is handed over.
    HB_InitBlock init{};
    init.size = sizeof init;
    init.outputResolutionX = init.outputResolutionY = 600;
    init.inputResolutionX = init.inputResolutionY = settings.inputResolution;
    init.imageResolutionX = init.imageResolutionY = 600;
    init.maxPageWidth = 7200;
    init.maxPageHeight = 21260;
    init.duplexBinding = 1;
    std::string tempName = outDir + "/zephXXXXXX";
    const int fd = mkstemp(tempName.data());
    if (fd >= 0) {
        close(fd);
        std::remove(tempName.c_str());
    }
    DebugFileBlock debug{};
    debug.size = sizeof debug;
    HB_ResourceBlock resource{};
    resource.size = sizeof resource;
    if (fd < 0 || !setPath(init.tempDirectory, tempName) || !setPath(spool.spoolLibrary, ZSPOOL_DEFAULT_PATH) ||
        !setPath(debug.path, outDir + "/QYDBG.tmp") || !setPath(resource.libraryPath, ZRES_DEFAULT_PATH)) {
        say("cannot make the parameter blocks");
        FreeLibrary(module);
        return 1;
    }

    HB_Handle handle = hb.Initialize(&init, &spool, &format, &colour, &debug, &resource);
    if (handle == nullptr) {
        say("HB_Initialize refused the job");
        FreeLibrary(module);
        return 1;
    }
    say("HB_Initialize: KWM formatter, halftone filter (screen 3000), JBIG encoder; temporary files " + tempName +
        "*, output through " + ZSPOOL_DEFAULT_PATH);

    Calls calls;
    auto frame = [&](const char* name, int32_t rc) { return calls(name, rc) == 0; };
    const auto header = byteRecord(kHeader);
    const auto trailer = byteRecord(kTrailer);
    bool ok = frame("StartJob", hb.StartJob(handle, 0)) &&
              frame("SetRasterSmoothingMode", hb.SetRasterSmoothingMode(handle, 0, 0)) &&
              frame("SendJobHeader", hb.SendJobHeader(handle, asRecord(header)));
    for (int32_t n = 0; ok && n < pageCount; ++n) {
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        makePageBlocks(settings, descriptor, parameter);
        ok = frame("StartPage", hb.StartPage(handle, &descriptor, &spool, &parameter));
        if (!ok)
            break;
        frame("SetColorParameter", hb.SetColorParameter(handle, &colour, nullptr, nullptr));
        drawPage(hb, handle, calls, n);
        ok = frame("ShowPage", hb.ShowPage(handle)) && frame("EndPage", hb.EndPage(handle, 0));
        say("page " + std::to_string(n + 1) + ": " + std::to_string(descriptor.width) + " x " +
            std::to_string(descriptor.height) + " pixels, colour mode written back " +
            std::to_string(descriptor.colorMode));
    }
    ok = frame("SendJobTrailer", hb.SendJobTrailer(handle, asRecord(trailer))) && ok;
    ok = frame("EndJob", hb.EndJob(handle)) && ok;
    ok = frame("Finalize", hb.Finalize(handle)) && ok;
    FreeLibrary(module);

    say(std::to_string(calls.total()) + " HB calls");
    static const char* const frameCalls[] = {"StartJob", "SetRasterSmoothingMode", "SendJobHeader", "StartPage",
                                             "ShowPage", "EndPage", "SendJobTrailer", "EndJob", "Finalize"};
    for (const auto& [name, count] : calls.failures()) {
        bool isFrame = false;
        for (const char* f : frameCalls)
            isFrame = isFrame || name == f;
        say("HB_" + name + " failed " + std::to_string(count) + " times" +
            (isFrame ? "" : ": drawing is not in this build of the decomposer yet"));
    }
    if (FILE* f = std::fopen(jobPath.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        say(jobPath + ": " + std::to_string(size) + " bytes");
        if (size_t(size) == kHeader.size() + kTrailer.size())
            say("no tagged stream between the header and the trailer: the edge-sink manager of this build "
                "is still a stand-in");
        std::fclose(f);
    }
    if (FILE* f = std::fopen((outDir + "/sample_host.txt").c_str(), "w")) {
        std::fputs(report.c_str(), f);
        std::fclose(f);
    }
    return ok ? 0 : 1;
}
