// The functions a shared library exports, as `nm -D` lists them (version suffixes cut).
#pragma once
#include <cstdio>
#include <set>
#include <string>

inline std::set<std::string> exportedFunctionNames(const std::string& library)
{
    std::set<std::string> names;
    std::string cmd = "nm -D --defined-only " + library;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) {
        char kind = 0;
        char name[400];
        unsigned long long addr = 0;
        if (std::sscanf(buf, "%llx %c %399s", &addr, &kind, name) == 3 && (kind == 'T' || kind == 'W'))
            names.insert(std::string(name).substr(0, std::string(name).find('@')));
    }
    pclose(pipe);
    return names;
}
