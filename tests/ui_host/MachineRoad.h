// The whole road of a user's settings: a machine folder of its own with one sample printer, the
// user's steps on a sheet of it played by zephprops (OK saves them as the printer's own), both of
// the DDI host's documents printed on it (ddi_host --machine: the document drawn through the DDI
// entry points and the one drawn on a printer context, whose document events run) and each job
// taken apart by the stream inspector: its header and trailer text and its pages, decoded by
// jbigkit when asked.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "Memory.h"
#include "StreamInspector.h"
#include "util_Scramble.h"

// The sample printers by their model's stem, named as run.sh names them.
struct SamplePrinter {
    const char* stem;
    const char* name;
};
inline constexpr SamplePrinter kSamplePrinters[] = {
    {"class1", "Zeph Class 1"},          {"class3", "Zeph Class 3"},
    {"class4", "Zeph Class 4"},          {"class4fax", "Zeph Class 4 Fax"},
    {"variant2", "Zeph Multifunction"},  {"variant3", "Zeph Variant 3"},
    {"colour2", "Zeph Color Class 2"},  {"deviceoptions", "Zeph Device Options"},
    {"devicequery", "Zeph Device Query"}};

inline std::string samplePrinterName(const std::string& stem)
{
    for (const SamplePrinter& p : kSamplePrinters)
        if (stem == p.stem)
            return p.name;
    return {};
}

// The rectangle a page's ink covers, ends included; empty for a blank page.
struct Ink {
    long left = 0, top = 0, right = -1, bottom = -1;
    long width() const { return right - left + 1; }
    long height() const { return bottom - top + 1; }
    bool blank() const { return right < left; }
};

inline Ink inkOf(const SiImage& image)
{
    Ink ink{static_cast<long>(image.width), static_cast<long>(image.height), -1, -1};
    const size_t stride = (image.width + 7) / 8;
    for (size_t y = 0; y < image.height; ++y)
        for (size_t b = 0; b < stride; ++b) {
            const uint8_t bits = image.bitmap[y * stride + b];
            if (bits == 0)
                continue;
            for (size_t x = b * 8; x < b * 8 + 8; ++x)
                if ((bits & (0x80 >> (x % 8))) != 0) {
                    ink.left = std::min(ink.left, static_cast<long>(x));
                    ink.right = std::max(ink.right, static_cast<long>(x));
                    ink.top = std::min(ink.top, static_cast<long>(y));
                    ink.bottom = std::max(ink.bottom, static_cast<long>(y));
                }
        }
    return ink;
}

struct PrintedJob {
    std::string header;         // the job header's text
    std::string trailer;        // the job trailer's text
    size_t sheets = 0;          // the pages of the stream: the sides printed
    std::vector<SiImage> pages; // decoded by jbigkit, when asked
    // The job's text, header and trailer, holds the line (a whole line, its end included).
    bool holds(const std::string& line) const
    {
        return (header + trailer).find(line) != std::string::npos;
    }
};

// The two documents ddi_host prints, each its own job.
struct PrintedRoad {
    PrintedJob host;    // drawn through the DDI entry points (ddi-job.prn)
    PrintedJob context; // drawn on a printer context (dc-job.prn)
};

// The bytes a machine folder's "binary:" value holds (base64).
inline std::string base64Decoded(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const size_t d = digits.find(c);
        if (d == std::string::npos)
            break;
        bits = bits << 6 | static_cast<unsigned>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>(bits >> count & 0xFF));
        }
    }
    return out;
}

// The favourites a machine folder keeps for its user, by name: each one's DEVMODE as stored.
inline std::map<std::string, std::string> storedFavourites(const std::string& machine)
{
    std::map<std::string, std::string> out;
    std::istringstream lines(fileText(machine + "/registry.ini"));
    std::string devmode;
    bool inSlot = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[", 0) == 0) {
            inSlot = line.find("\\Favorite\\UserSel") != std::string::npos;
            devmode.clear();
        } else if (inSlot && line.rfind("DEVMODE = binary:", 0) == 0) {
            devmode = base64Decoded(line.substr(17));
        } else if (inSlot && line.rfind("Name = sz:", 0) == 0) {
            out[line.substr(10)] = devmode;
        }
    }
    return out;
}

// A public DEVMODE field of 16 bits at its byte offset (dmCopies 86, dmDuplex 94).
inline int devmodeField(const std::string& devmode, size_t offset)
{
    if (devmode.size() < offset + 2)
        return -1;
    return static_cast<uint8_t>(devmode[offset]) | static_cast<uint8_t>(devmode[offset + 1]) << 8;
}

// The PIN a job header sends in the form the printer keeps it, scrambled, turned back; empty when
// the header sends none or it does not turn back.
inline std::u16string sentPin(const std::string& header)
{
    const std::string key = "@PJL SET PIN=";
    const size_t at = header.find(key);
    if (at == std::string::npos)
        return {};
    const std::string sent = header.substr(at + key.size(), header.find('\n', at) - at - key.size());
    const std::u16string wide(sent.begin(), sent.end());
    LPWSTR pin = nullptr;
    if (util_ScrambleText(2, reinterpret_cast<LPCWSTR>(wide.c_str()), &pin) != 1)
        return {};
    const std::u16string typed(reinterpret_cast<const char16_t*>(pin));
    GlobalFree(pin);
    return typed;
}

// A command line of the words given, one blank between each two. Appended piece by piece: GCC 12
// warns of a bound it invents in a chain of string sums.
inline std::string words(std::initializer_list<std::string> list)
{
    std::string line;
    for (const std::string& w : list)
        line.append(line.empty() ? "" : " ").append(w);
    return line;
}

class MachineRoad : public ::testing::Test {
protected:
    // A machine folder of its own with the printer as installed.
    void install(const std::string& name, const std::string& printerName = "Zeph Class 3",
                 const std::string& model = "class3.ddd")
    {
        machine = dir.path(name);
        printer = printerName;
        const Ran made = runCommand(words({ZEPHPROPS_PATH, "--machine", shellQuoted(machine), "--new", shellQuoted(printer),
                                           shellQuoted(driverFile("libzephui.so")), "--model",
                                           shellQuoted(driverFile(model))}));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    // A machine of its own with a printer of the sample model stem.
    void installSample(const std::string& name, const std::string& stem)
    {
        install(name, samplePrinterName(stem), stem + ".ddd");
    }
    // The user's steps on the printer's defaults (or properties) sheet, ended with OK.
    void choose(const std::string& steps, const std::string& sheet = "defaults")
    {
        std::ofstream(dir.path("tour.txt")) << "open " << sheet << " \"" << printer << "\"\n" << steps << "ok\n";
        const Ran r = runCommand(words({ZEPHPROPS_PATH, "--machine", shellQuoted(machine), "--tour",
                                        shellQuoted(dir.path("tour.txt")), "--out", shellQuoted(dir.path("ui"))}));
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // A printer of its own, the steps on its defaults sheet, and its job.
    PrintedJob printAfter(const std::string& name, const std::string& steps)
    {
        install(name);
        choose(steps);
        return print();
    }
    // Both documents printed; with decode, the pages read back as pictures too.
    PrintedRoad printBoth(bool decode = false)
    {
        const std::string out = dir.path("out");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        const Ran r = runCommand(
            words({DDI_HOST_PATH, "--machine", shellQuoted(machine), "--printer", shellQuoted(printer), shellQuoted(out)}));
        EXPECT_EQ(r.status, 0) << r.output;
        return {readJob(out + "/ddi-job.prn", decode), readJob(out + "/dc-job.prn", decode)};
    }
    // The document drawn through the DDI entry points.
    PrintedJob print(bool decode = false) { return printBoth(decode).host; }

    // No file of the machine folder keeps the text as typed (ANSI or UTF-16), its binary values
    // (base64) decoded too, each file's in its order, where a DEVMODE split over several values is
    // whole again. Answers the count of decoded bytes, so that a caller sees the values were read.
    size_t expectKeptNowhereAsTyped(const std::string& typed)
    {
        std::string wide;
        for (char c : typed)
            wide.append({c, '\0'});
        size_t decoded = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(machine)) {
            if (!entry.is_regular_file())
                continue;
            const std::string text = fileText(entry.path().string());
            std::string bytes = text;
            for (size_t from = text.find("binary:"); from != std::string::npos; from = text.find("binary:", from)) {
                from += 7;
                const std::string value = base64Decoded(text.substr(from, text.find('\n', from) - from));
                decoded += value.size();
                bytes += value;
            }
            EXPECT_EQ(bytes.find(typed), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(wide), std::string::npos) << entry.path();
        }
        return decoded;
    }

    static PrintedJob readJob(const std::string& path, bool decode)
    {
        const std::string bytes = fileText(path);
        const SiJob job = SI_InspectJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(job.error, "") << path;
        PrintedJob printed{bytes.substr(0, job.headerLength),
                           bytes.substr(std::min(bytes.size(), job.headerLength + job.streamLength)),
                           job.pages.size(),
                           {}};
        for (const SiPage& page : decode ? job.pages : std::vector<SiPage>{}) {
            printed.pages.push_back(SI_DecodePage(page));
            EXPECT_EQ(printed.pages.back().error, "") << path;
        }
        return printed;
    }

    ScratchDir dir;
    std::string machine;
    std::string printer;
};
