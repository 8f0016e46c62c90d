// stream_inspector JOB OUTDIR [ovra2 | duzi2]: writes OUTDIR/NAME.txt (the command list, or the
// pages) and every page as an image, NAME being the job file's name without its suffix: the
// printer's KWM stream as OUTDIR/NAME-page-N.pbm; with ovra2 or duzi2 (a -cmyk behind it is
// taken too) a job or a page file of OVRA2 or DUZI2 pages as NAME-page-N.pgm (gray) or .pam (CMYK).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PageStreamPixels.h"
#include "StreamInspector.h"

namespace {

// The KWM pages through jbigkit.
bool inspectKwm(const std::vector<uint8_t>& bytes, const std::string& stem, std::string& listing)
{
    SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    bool ok = job.error.empty();
    for (size_t i = 0; i < job.pages.size(); ++i) {
        const SiImage image = SI_DecodePage(job.pages[i]);
        const std::string pbm = stem + "-page-" + std::to_string(i + 1) + ".pbm";
        std::string text = "page " + std::to_string(i + 1) + ": ";
        if (!image.error.empty()) {
            text += "JBIG not decoded (" + image.error + ")";
            ok = false;
        } else if (!SI_WritePbm(pbm, image)) {
            text += "cannot write " + pbm;
            ok = false;
        } else {
            text += std::to_string(image.width) + " x " + std::to_string(image.height) + " -> " + pbm;
        }
        job.listing += text + "\n";
    }
    listing = job.listing;
    return ok;
}

bool inspectPageStreams(const std::vector<uint8_t>& bytes, bool ovra2, const std::string& stem, std::string& listing)
{
    std::vector<SiStreamPage> pages;
    std::string error;
    bool ok = SI_DecodePageStreams(bytes.data(), bytes.size(), ovra2, pages, error);
    for (size_t i = 0; i < pages.size(); ++i) {
        const SiStreamPage& page = pages[i];
        const bool cmyk = page.components == 4;
        const std::string image = stem + "-page-" + std::to_string(i + 1) + (cmyk ? ".pam" : ".pgm");
        listing += "page " + std::to_string(i + 1) + ": " + (ovra2 ? "OVRA2 " : "DUZI2 ") + (cmyk ? "CMYK " : "gray ") +
                   std::to_string(page.width) + " x " + std::to_string(page.height);
        if (SI_WritePageImage(image, page)) {
            listing += " -> " + image + "\n";
        } else {
            listing += ", cannot write " + image + "\n";
            ok = false;
        }
    }
    if (!error.empty())
        listing += error + "\n";
    return ok;
}

}

int main(int argc, char** argv)
{
    const std::string format = argc == 4 ? argv[3] : "";
    const bool ovra2 = format.rfind("ovra2", 0) == 0;
    const bool duzi2 = format.rfind("duzi2", 0) == 0;
    if ((argc != 3 && argc != 4) || (argc == 4 && !ovra2 && !duzi2)) {
        std::fprintf(stderr, "usage: stream_inspector JOB OUTDIR [ovra2 | duzi2]\n");
        return 2;
    }
    const std::string jobPath = argv[1];
    const std::string outDir = argv[2];
    std::ifstream in(jobPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", jobPath.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name = jobPath.substr(jobPath.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.'));
    const std::string stem = outDir + "/" + name;

    std::string listing;
    const bool ok = ovra2 || duzi2 ? inspectPageStreams(bytes, ovra2, stem, listing) : inspectKwm(bytes, stem, listing);
    std::ofstream(stem + ".txt") << listing;
    std::fputs(listing.c_str(), stdout);
    return ok ? 0 : 1;
}
