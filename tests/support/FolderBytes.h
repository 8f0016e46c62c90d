// A folder's state byte for byte, to show that a run which failed or was refused changed nothing.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Every file under a folder, by its path inside it, with its bytes: a folder's state to compare
// byte for byte.
inline std::map<std::string, std::string> folderBytes(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        out[std::filesystem::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? bytes.str() : std::string("(folder)");
    }
    return out;
}

// The paths whose bytes differ between two such states (or that one of them lacks), for a
// failure message a reader can use.
inline std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                             const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : before)
        if (auto it = after.find(path); it == after.end() || it->second != bytes)
            changed.push_back(path);
    for (const auto& [path, bytes] : after)
        if (before.find(path) == before.end())
            changed.push_back(path);
    return changed;
}
