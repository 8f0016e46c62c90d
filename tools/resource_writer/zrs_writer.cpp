// zrs_writer SOURCE OUTPUT [--c-source] [--include DIR]...: writes the resource container of
// SOURCE to OUTPUT, or with --c-source a C++ source that gives a library the container as its own
// table. Files the source names are looked for beside it, then in each DIR.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ZRS_Writer.h"

int main(int argc, char** argv)
{
    bool cSource = false, usage = argc < 3;
    std::vector<std::string> includes;
    for (int i = 3; i < argc && !usage; ++i) {
        const std::string arg = argv[i];
        if (arg == "--c-source")
            cSource = true;
        else if (arg == "--include" && i + 1 < argc)
            includes.push_back(argv[++i]);
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: zrs_writer SOURCE OUTPUT [--c-source] [--include DIR]...\n");
        return 2;
    }
    const std::string sourcePath = argv[1];
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zrs_writer: cannot read %s\n", sourcePath.c_str());
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t slash = sourcePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : sourcePath.substr(0, slash);
    std::vector<ZrsItem> items;
    std::vector<uint8_t> container;
    std::string error;
    if (!ZRS_ParseSource(source, folder, includes, items, error) || !ZRS_Build(std::move(items), container, error)) {
        std::fprintf(stderr, "%s: %s\n", sourcePath.c_str(), error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (cSource) {
        const std::string text = ZRS_CSource(container);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    } else {
        out.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
    }
    if (!out.flush()) {
        std::fprintf(stderr, "zrs_writer: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
