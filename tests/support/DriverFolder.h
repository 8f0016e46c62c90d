// A driver folder made for one test: a copy of the stand-in driver library (which carries its own
// string table naming the resource file "zephres.zrs") and a resource file written by our
// resource writer from the source text the test gives.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "Path.h"
#include "ScratchDir.h"
#include "ZRS_Writer.h"

class DriverFolder {
public:
    // Without a resource source the folder has no resource file.
    explicit DriverFolder(const std::string& resourceSource = std::string())
    {
        std::error_code error;
        std::filesystem::copy_file(ZEPHFIXTURE_PATH, dir_.path("libzephfixture.so"), error);
        ok_ = dir_.ok() && !error;
        if (ok_ && !resourceSource.empty())
            ok_ = writeContainer(resourceSource, dir_.path("zephres.zrs"));
    }

    static bool writeContainer(const std::string& source, const std::string& path)
    {
        std::vector<ZrsItem> items;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ZRS_ParseSource(source, std::string(), items, error) || !ZRS_Build(items, bytes, error))
            return false;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out.flush());
    }

    bool ok() const { return ok_; }
    std::string hostPath(const std::string& name) const { return dir_.path(name); }
    // The library's path in the driver's form.
    std::u16string library() const { return PLT_HostPathToWindows(dir_.path("libzephfixture.so")); }
    // The folder in the driver's form, with its trailing backslash.
    std::u16string folder() const { return PLT_HostPathToWindows(dir_.prefix()); }

private:
    ScratchDir dir_;
    bool ok_ = false;
};
