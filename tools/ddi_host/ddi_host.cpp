// The DDI host: prints a short document through libzephren.so's DDI entry points as the graphics
// engine would (DdiJob.h) and keeps what reached the spooler: OUTDIR/ddi-job.prn, the pages read
// back by the stream inspector as OUTDIR/ddi-page-N.pbm and the command list as
// OUTDIR/ddi-job.txt. Then a document drawn on a printer context of the platform whose device is
// the same library (DdiContextDocument.h), with the user-interface library's tiled overlay and job
// stamp on its pages: OUTDIR/dc-job.prn, dc-page-N.pbm, dc-job.txt. The
// driver folder is OUTDIR/ddi-driver. Exit 0 when both documents printed and their jobs were read
// whole, 1 otherwise, 2 for a usage error. With --machine DIR --printer NAME both print on that
// printer of a zephprops machine folder, with its model and the settings saved as its own (the
// overlay and stamp its user chose, if any); a model the driver's reader does not read whole is
// refused before anything prints. A document that does not print leaves the earlier run's job,
// list and pages as they were, and the temporaries of a run that was killed go with the next run
// (FileReplace.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DdiContextDocument.h"
#include "DdiJob.h"
#include "FileReplace.h"
#include "StreamInspector.h"

namespace {

// The files of a document's job that replace an earlier run's whole (FileReplace.h).
const std::string kJobFiles[] = {"ddi-job.prn", "ddi-job.txt", "dc-job.prn", "dc-job.txt"};

// Keeps the job as OUTDIR/PREFIX-job.prn with its command list and decoded pages beside it. A
// document that did not print leaves the earlier run's files as they were; the job replaces the
// earlier one whole, and its pages are kept only when every one of them decodes.
bool save(const DjResult& result, const std::string& out, const std::string& prefix)
{
    const std::string prn = out + prefix + "-job.prn";
    if (!result.ok || result.job.empty()) {
        std::fprintf(stderr, "ddi_host: the %s document did not print; %s and its pages are left as they were\n%s",
                     prefix.c_str(), prn.c_str(), result.log.c_str());
        return false;
    }
    std::string error;
    if (!PLT_ReplaceFile(prn, std::string_view(reinterpret_cast<const char*>(result.job.data()), result.job.size()),
                         &error)) {
        std::fprintf(stderr, "ddi_host: %s\n", error.c_str());
        return false;
    }
    SiJob job = SI_InspectJob(result.job.data(), result.job.size());
    bool ok = job.error.empty();
    SI_RemovePageImages(out, prefix);
    for (size_t i = 0; i < job.pages.size(); ++i) {
        const SiImage image = SI_DecodePage(job.pages[i]);
        const std::string pbm = out + prefix + "-page-" + std::to_string(i + 1) + ".pbm";
        if (!image.error.empty() || !SI_WritePbm(pbm, image)) {
            job.listing += "page " + std::to_string(i + 1) + ": not decoded " + image.error + "\n";
            ok = false;
            continue;
        }
        job.listing += "page " + std::to_string(i + 1) + ": " + std::to_string(image.width) + " x " +
                       std::to_string(image.height) + " -> " + pbm + "\n";
    }
    if (!ok) {
        SI_RemovePageImages(out, prefix);
        job.listing += "no page images kept: the job does not read whole\n";
    }
    const std::string listing = job.listing + (job.error.empty() ? "" : "error: " + job.error + "\n");
    if (!PLT_ReplaceFile(out + prefix + "-job.txt", listing, &error)) {
        std::fprintf(stderr, "ddi_host: %s\n", error.c_str());
        ok = false;
    }
    std::printf("ddi_host: %zu bytes, %zu pages -> %s%s-job.prn%s\n", result.job.size(), job.pages.size(),
                out.c_str(), prefix.c_str(), ok ? "" : " (not read whole)");
    return ok;
}

}

int main(int argc, char** argv)
{
    std::string machine, printer, outArg = "out";
    int folders = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--machine" || a == "--printer") && i + 1 < argc)
            (a == "--machine" ? machine : printer) = argv[++i];
        else if (a.rfind("-", 0) != 0 && ++folders == 1)
            outArg = a;
        else
            folders = 2;
    }
    if (folders > 1 || machine.empty() != printer.empty()) {
        std::fprintf(stderr, "usage: ddi_host [--machine DIR --printer NAME] [OUTDIR]\n"
                             "  OUTDIR  an existing folder for the job and its pages (default: out)\n"
                             "  --machine DIR --printer NAME  print on that printer of a zephprops machine folder,\n"
                             "          with its model and the settings saved as its own (the folder is not\n"
                             "          changed)\n");
        return 2;
    }
    const std::string out = outArg + "/";
    std::vector<std::string> starts;
    for (const std::string& file : kJobFiles)
        starts.push_back(PLT_TemporaryStart(file));
    PLT_RemoveStaleTemporaries(outArg, starts);
    const std::string folder = out + "ddi-driver/";
    std::string log;
    const DjLibraries libraries{ZEPHREN_DEFAULT_PATH, ZEPHACC_DEFAULT_PATH, ZEPHDEC_DEFAULT_PATH, ZSPOOL_DEFAULT_PATH,
                                ZRES_DEFAULT_PATH, ZEPHUI_DEFAULT_PATH};
    if ((!machine.empty() && !DJ_UseMachinePrinter(machine, printer, log)) ||
        !DJ_PrepareFolder(folder, libraries, log)) {
        std::fprintf(stderr, "ddi_host: %s", log.c_str());
        return 1;
    }
    const bool host = save(DJ_PrintHostDocument(folder), out, "ddi");
    // The same library behind a printer context of the platform, the user-interface library
    // drawing the overlay and the job stamp at the end of each page, over what the page drew. On
    // the host's own printer a tiled overlay in light grey, so that its halftone dots cover the
    // page's lines only in part, and the stamp after it, over both; on a machine's printer what
    // its user chose, and nothing when they chose none.
    const std::vector<DjSetting> overlay =
        machine.empty() ? DJ_OverlayAndStamp(DC_OVERLAY_GREY) : std::vector<DjSetting>{};
    const bool context = save(DJ_PrintContextDocument(folder, overlay), out, "dc");
    return host && context ? 0 : 1;
}
