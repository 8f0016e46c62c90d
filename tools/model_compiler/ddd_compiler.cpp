// ddd_compiler DESCRIPTION OUTDIR: writes the model files and string libraries a description
// names into OUTDIR.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "DDC_Compiler.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ddd_compiler DESCRIPTION OUTDIR\n");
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
    if (!DDC_Compile(text.str(), outputs, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (const DdcOutput& out : outputs) {
        const std::string path = std::string(argv[2]) + "/" + out.name;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "ddd_compiler: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
