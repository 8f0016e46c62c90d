// ddd_compiler DESCRIPTION OUTDIR: writes the model files and string libraries a description
// names into OUTDIR. ddd_compiler --check MODEL: reads a compiled model file (and its chained
// file) back through the driver's own reader and lists its records. ddd_compiler --help: the
// description's syntax and every record kind's keys. Exit 0, 1 on an error, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "DDC_Check.h"
#include "DDC_Compiler.h"
#include "DDC_Lint.h"

namespace {

// Help prints this to stdout; a usage error prints it to stderr and exits with 2. The two --check
// forms are told apart only by the ending of the file name, see isModelFile.
const char usage[] = "usage: ddd_compiler DESCRIPTION OUTDIR\n"
                     "       ddd_compiler --check MODEL.ddd\n"
                     "       ddd_compiler --check DESCRIPTION\n"
                     "       ddd_compiler --help\n";

// Printed between usage and DDC_RecordKeys() for --help, so it closes with an empty line and
// leaves each kind's keys to the compiler's own list. The block syntax is plain text and has to be
// kept in step with what DDC_Compile accepts.
const char syntax[] =
    "A description is a list of blocks (# starts a comment; numbers are decimal or 0x hex):\n"
    "\n"
    "  file \"name.ddd\" {                  a model file\n"
    "    identifier \"...\"  version \"V:1.2.3\"  reserved N  format N  model \"...\"  chain \"name.ddd\"\n"
    "    field K VALUE                    header fields 1-41 (field 0, their length, is worked out)\n"
    "    record KIND ID { KEY VALUE ... } a record; keys by kind below, missing keys are 0 or empty\n"
    "    link KIND ID                     an index entry pointing into the chained file's record\n"
    "    entry KIND ID FILEBYTE OFFSET    an index entry written as given\n"
    "  }\n"
    "  library \"name.zrs\" { ID \"text\" ... }   a string library\n"
    "\n"
    "Texts: \"text\", ref LIB ID (string ID of the LIB-th library of field 35), raw HEX.\n"
    "Values: value TYPE [len N] DATA; DATA a number, a text, hex HEX or none. The type sets a number's\n"
    "width: 1 (flag) and 8 one byte; 2, 3 and 128 (array reference) two; 4, 5, 7 (float) and 10 four;\n"
    "6 is a text. A flag always writes one byte and type 10 four, whatever len says.\n"
    "Conditions (V OP ID value [JOIN]): the owner's value V, an operator byte, a setting's DDM id\n"
    "and the value it is compared with, and the join code to the next condition.\n"
    "\n"
    "An example with every line explained: tools/model_compiler/example.ddt; what each key means:\n"
    "docs/model-compiler.md.\n"
    "\n";

// A compiled model by its name; anything else is read as a description.
bool isModelFile(const std::string& path)
{
    const std::string ending = ".ddd";
    // The size test comes first because the subtraction would wrap for a shorter name: for "a.d",
    // 3 - 4 gives a huge position and compare would throw. The match is case-sensitive, so
    // MODEL.DDD is read as a description.
    return path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

int checkDescription(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ddd_compiler: cannot read %s\n", path);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string report;
    // False covers warnings as well as a description that does not compile, so either one gives
    // exit code 1. Passing the two driver lookups turns on the checks of value types and record
    // kinds.
    const bool clean = DDC_CheckDescription(path, text.str(), report, DDC_SettingTypes, DDC_ItemKind);
    std::fputs(report.c_str(), stderr);
    return clean ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        std::fputs("\n", stdout);
        std::fputs(syntax, stdout);
        std::fputs(DDC_RecordKeys().c_str(), stdout);
        return 0;
    }
    // Has to stand ahead of the next test, which takes the remaining --check calls as compiled
    // models.
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0 && !isModelFile(argv[2]))
        return checkDescription(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        std::string listing;
        const bool ok = DDC_CheckModel(argv[2], listing);
        std::fputs(listing.c_str(), ok ? stdout : stderr);
        return ok ? 0 : 1;
    }
    // Tested after the known options: a leading dash here means an unknown or incomplete option
    // and is not taken as a description's file name.
    if (argc != 3 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ddd_compiler: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<DdcOutput> outputs;
    std::string error;
    // Everything is compiled in memory before the first output is opened, so a description with an
    // error leaves OUTDIR untouched.
    if (!DDC_Compile(text.str(), outputs, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (const DdcOutput& out : outputs) {
        const std::string path = std::string(argv[2]) + "/" + out.name;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        // Flushing makes a failed write show here; a file that could not be opened fails this test
        // too. OUTDIR is not created, and files written before the failure stay.
        if (!file.flush()) {
            std::fprintf(stderr, "ddd_compiler: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
