// A fresh directory per test, removed with everything in it when the test ends.
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

class ScratchDir {
public:
    // In parent when given (a folder in memory for tests that write many files), else in the
    // temporary folder.
    explicit ScratchDir(const std::string& parent = std::string())
    {
        std::error_code error;
        const std::filesystem::path base =
            !parent.empty() && std::filesystem::is_directory(parent, error) ? std::filesystem::path(parent) : std::filesystem::temp_directory_path();
        std::string pattern = (base / "zeph-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !path_.empty(); }
    // The directory as the decomposer takes it: a prefix ending in a separator.
    std::string prefix() const { return path_ + "/"; }
    std::string path(const std::string& name) const { return path_ + "/" + name; }

    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::string path_;
};
