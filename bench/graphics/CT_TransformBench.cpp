// ct_Convert beside lcms2's cmsDoTransform on the same profiles into sRGB (8-bit B, G, R), in the
// matrix mode (an lcms2 monitor profile), the lookup-table mode (an lcms2 scanner profile with a
// 17-point Lab table) and a built-in transform with white keeping, each on one core.
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "Path.h"
#include "ct_Transform.h"
#include "support/IccReferee.h"

namespace {

// 512 * 256 is 131,072 pixels, so each image buffer holds 393,216 bytes; the same constant is the
// pixel count handed to both converters and the item count behind their rates.
constexpr LONG kPixels = 512 * 256;

// Photographic-looking rows: neighbouring pixels close, the whole range covered.
const std::vector<BYTE>& image()
{
    // Built on the first call and shared from then on, so both libraries convert identical bytes;
    // the fixed seed gives the same picture in every run.
    static const std::vector<BYTE> pixels = [] {
        std::mt19937 random(126);
        std::vector<BYTE> p(size_t(kPixels) * 3);
        int c[3] = {128, 128, 128};
        for (size_t i = 0; i < p.size(); ++i) {
            int& v = c[i % 3];
            // Each channel walks on its own by a step of -8 to 8. The remainder is unsigned, so it
            // becomes an int before 8 is taken off; otherwise a draw of 3 would wrap instead of
            // giving -5. The clamp keeps the walk in a byte: 250 with a draw of 16 gives 258,
            // stored as 255.
            v = std::clamp(v + static_cast<int>(random() % 17) - 8, 0, 255);
            p[i] = static_cast<BYTE>(v);
        }
        return p;
    }();
    return pixels;
}

enum class Form { Monitor, Scanner };

// The profile's file, written once per process.
const std::string& profilePath(Form form)
{
    // mkdtemp fills in the X's in place, hence a writable array rather than a string literal. This
    // static stands before the two below because their initialisers read it, and the first call
    // writes both profiles whichever form it asks for.
    static const std::string folder = [] {
        char pattern[] = "/tmp/zeph-ctbench-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    static const std::string monitor = [] {
        const std::string path = folder + "/monitor.icc";
        cmsHPROFILE h = iccref::makeMonitor();
        cmsSaveProfileToFile(h, path.c_str());
        cmsCloseProfile(h);
        return path;
    }();
    static const std::string scanner = [] {
        const std::string path = folder + "/scanner.icc";
        // The scanner profile is built from a monitor profile, which stays open until the scanner
        // profile has been saved and closed.
        cmsHPROFILE m = iccref::makeMonitor();
        cmsHPROFILE h = iccref::makeScanner(m, 17);
        cmsSaveProfileToFile(h, path.c_str());
        cmsCloseProfile(h);
        cmsCloseProfile(m);
        return path;
    }();
    return form == Form::Monitor ? monitor : scanner;
}

void convertWithUs(benchmark::State& state, Form form)
{
    ColourTransform transform{};
    // The mode is looked at only after a load that returned 0. A profile that loads in the other
    // mode stops the run, since its time would appear under the name of a path that was not taken.
    if (ct_LoadProfile(&transform, PLT_HostPathToWindows(profilePath(form)).c_str()) != 0 ||
        transform.mode != (form == Form::Monitor ? 0 : 1)) {
        state.SkipWithError("the profile did not load");
        return;
    }
    // Allocated before the loop, so the timing covers the conversion alone; every iteration
    // overwrites the same buffer.
    std::vector<BYTE> out(image().size());
    for (auto _ : state) {
        ct_Convert(&transform, image().data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    ct_Release(&transform);
}

void convertWithLcms(benchmark::State& state, Form form)
{
    cmsHPROFILE source = cmsOpenProfileFromFile(profilePath(form).c_str(), "r");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Both sides use TYPE_BGR_8, the byte order that ct_Convert is given, so neither side pays for
    // a channel swap the other avoids. Flags of 0 leave lcms2's default optimisations on.
    cmsHTRANSFORM t = cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<BYTE> out(image().size());
    for (auto _ : state) {
        cmsDoTransform(t, image().data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
}

// Each profile's pair is registered together, so our result and lcms2's stand next to each other
// in the report.
BENCHMARK_CAPTURE(convertWithUs, CtConvertMatrix, Form::Monitor);
BENCHMARK_CAPTURE(convertWithLcms, LcmsTransformMatrixProfile, Form::Monitor);
BENCHMARK_CAPTURE(convertWithUs, CtConvertLookupTable, Form::Scanner);
BENCHMARK_CAPTURE(convertWithLcms, LcmsTransformLookupTableProfile, Form::Scanner);

// 5000 K keeps white: near-white pixels take the corner interpolation.
void BM_CtConvertBuiltInKeepingWhite(benchmark::State& state)
{
    ColourTransform transform{};
    ct_BuildBuiltIn(&transform, 5000, 22);
    std::vector<BYTE> out(image().size());
    for (auto _ : state) {
        ct_Convert(&transform, image().data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_CtConvertBuiltInKeepingWhite);

}  // namespace
