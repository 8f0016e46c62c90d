// stream_inspector JOB OUTDIR [MODE]: writes OUTDIR/NAME.txt (the command list, or the pages)
// and every page as an image, NAME being the job file's name without its suffix: the printer's
// KWM stream as OUTDIR/NAME-page-N.pbm; with a mode word (ovra2, duzi2, ovra2-cmyk, duzi2-cmyk;
// the page headers tell gray from CMYK) a job or a page file of OVRA2 or DUZI2 pages as
// NAME-page-N.pgm (gray) or .pam (CMYK). Page images an earlier run left under NAME go first, and
// a run that fails leaves none, so no picture looks like the job's when it is not. Exit 0 when the
// whole job was read and written, 1 when the input does not read (what was expected and where it
// stopped goes to standard error) or an output cannot be written, 2 for a usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PageStreamPixels.h"
#include "StreamInspector.h"

namespace {

// The KWM pages through jbigkit.
bool inspectKwm(const std::vector<uint8_t>& bytes, const std::string& stem, std::string& listing, std::string& error)
{
    SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    error = job.error;
    for (size_t i = 0; i < job.pages.size(); ++i) {
        const SiImage image = SI_DecodePage(job.pages[i]);
        const std::string pbm = stem + "-page-" + std::to_string(i + 1) + ".pbm";
        std::string text = "page " + std::to_string(i + 1) + ": ";
        if (!image.error.empty()) {
            text += "JBIG not decoded (" + image.error + ")";
            if (error.empty())
                error = "page " + std::to_string(i + 1) + ": JBIG not decoded (" + image.error + ")";
        } else if (!SI_WritePbm(pbm, image)) {
            text += "cannot write " + pbm;
            if (error.empty())
                error = "cannot write " + pbm;
        } else {
            text += std::to_string(image.width) + " x " + std::to_string(image.height) + " -> " + pbm;
        }
        job.listing += text + "\n";
    }
    listing = job.listing;
    return error.empty();
}

bool inspectPageStreams(const std::vector<uint8_t>& bytes, bool ovra2, const std::string& stem, std::string& listing,
                        std::string& error)
{
    std::vector<SiStreamPage> pages;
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
            if (ok)
                error = "cannot write " + image;
            ok = false;
        }
    }
    if (!error.empty())
        listing += "error: " + error + "\n";
    else
        listing += std::to_string(pages.size()) + " pages\n";
    return ok;
}

// The job file's bytes; why it cannot be read (a folder, no such file) when it cannot.
std::string readJob(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::error_code e;
    if (std::filesystem::is_directory(path, e))
        return "it is a folder, not a job file";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return std::strerror(errno);
    uint8_t block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    const bool failed = std::ferror(f) != 0;
    const int why = errno;
    std::fclose(f);
    return failed ? std::strerror(why) : std::string();
}

const char usage[] = "usage: stream_inspector JOB OUTDIR [ovra2 | duzi2 | ovra2-cmyk | duzi2-cmyk]\n";

}

static int inspect(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    const std::string format = argc == 4 ? argv[3] : "";
    const bool ovra2 = format == "ovra2" || format == "ovra2-cmyk";
    const bool duzi2 = format == "duzi2" || format == "duzi2-cmyk";
    if ((argc != 3 && argc != 4) || (argc == 4 && !ovra2 && !duzi2)) {
        if (argc == 4)
            std::fprintf(stderr, "stream_inspector: unknown mode %s\n", argv[3]);
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string jobPath = argv[1];
    const std::string outDir = argv[2];
    std::vector<uint8_t> bytes;
    if (const std::string why = readJob(jobPath, bytes); !why.empty()) {
        std::fprintf(stderr, "stream_inspector: cannot read %s: %s\n", jobPath.c_str(), why.c_str());
        return 1;
    }
    std::string name = jobPath.substr(jobPath.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.'));
    const std::string stem = outDir + "/" + name;

    SI_RemovePageImages(outDir, name);
    std::string listing, error;
    const bool read = ovra2 || duzi2 ? inspectPageStreams(bytes, ovra2, stem, listing, error)
                                     : inspectKwm(bytes, stem, listing, error);
    if (!read) {
        SI_RemovePageImages(outDir, name);
        listing += "no page images kept: the job does not read whole\n";
    }
    std::fputs(listing.c_str(), stdout);
    std::ofstream text(stem + ".txt");
    text << listing;
    text.close();
    if (!text) {
        std::fprintf(stderr, "stream_inspector: cannot write %s.txt\n", stem.c_str());
        return 1;
    }
    if (!read) {
        std::fprintf(stderr, "stream_inspector: %s: %s\n", jobPath.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// What the readers cannot hold (a page larger than memory allows) ends the run as an error too.
int main(int argc, char** argv)
{
    try {
        return inspect(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stream_inspector: %s: %s\n", argc > 1 ? argv[1] : "", e.what());
        return 1;
    }
}
