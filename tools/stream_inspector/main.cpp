// stream_inspector JOB OUTDIR: writes OUTDIR/NAME.txt (the command list) and
// OUTDIR/NAME-page-N.pbm for every page, NAME being the job file's name without its suffix.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StreamInspector.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: stream_inspector JOB OUTDIR\n");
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

    SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    bool ok = job.error.empty();
    for (size_t i = 0; i < job.pages.size(); ++i) {
        const SiImage image = SI_DecodePage(job.pages[i]);
        const std::string pbm = outDir + "/" + name + "-page-" + std::to_string(i + 1) + ".pbm";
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
    const std::string listPath = outDir + "/" + name + ".txt";
    std::ofstream(listPath) << job.listing;
    std::fputs(job.listing.c_str(), stdout);
    return ok ? 0 : 1;
}
