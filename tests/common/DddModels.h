// The test models of tests/fixtures/models (compiled at build time by the model-file compiler)
// in a driver folder of their own, with the stand-in driver library as the module whose folder
// holds the string libraries. One folder per process: the module folder is cached for good.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DDC_Compiler.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "ddd_File.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "support/DriverFolder.h"
#include "util_Module.h"

class DddModels {
public:
    static DddModels& get()
    {
        static DddModels models;
        return models;
    }

    bool ok() const { return ok_; }
    // A file of the folder in the driver's form.
    std::u16string path(const std::string& name) const { return PLT_HostPathToWindows(folder_.hostPath(name)); }
    std::string hostPath(const std::string& name) const { return folder_.hostPath(name); }

    bool write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(folder_.hostPath(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out.flush());
    }

    // Compiles a description into the folder.
    bool compile(const std::string& description, std::string* error = nullptr) const
    {
        std::vector<DdcOutput> outputs;
        std::string text;
        if (!DDC_Compile(description, outputs, text)) {
            if (error != nullptr)
                *error = text;
            return false;
        }
        for (const DdcOutput& out : outputs)
            if (!write(out.name, out.bytes))
                return false;
        return true;
    }

    static std::vector<uint8_t> read(const std::string& hostPath)
    {
        std::ifstream in(hostPath, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    DddModels()
    {
        ok_ = folder_.ok();
        for (const char* name : {"full.ddd", "full2.ddd", "strings.zrs", "more.zrs", "old.ddd"}) {
            std::error_code error;
            const std::filesystem::path source = std::filesystem::path(ZEPH_MODEL_DIR) / name;
            std::filesystem::copy_file(source, folder_.hostPath(name), error);
            ok_ = ok_ && !error;
        }
        HMODULE module = LoadLibraryW(folder_.library().c_str());
        ok_ = ok_ && module != nullptr;
        util_SetModuleHandle(module);
    }

    DriverFolder folder_;
    bool ok_ = false;
};

// An open pair, closed at the end of the scope.
class OpenPair {
public:
    explicit OpenPair(const std::string& name) : OpenPair(DddModels::get().path(name)) {}
    explicit OpenPair(const std::u16string& path) { status = ddd_OpenModelFiles(path.c_str(), &primary, &chained); }
    ~OpenPair()
    {
        if (status == kDddOk)
            ddd_CloseModelFiles(&primary, &chained);
    }
    OpenPair(const OpenPair&) = delete;
    OpenPair& operator=(const OpenPair&) = delete;

    DddPairRef pair() { return {&primary, &chained}; }

    DddFile primary = {};
    DddFile chained = {};
    uint16_t status = kDddError;
};

inline std::u16string wide(LPCWSTR text)
{
    return text != nullptr ? std::u16string(text) : std::u16string(u"<null>");
}

inline std::u16string wide(const DddText& text)
{
    return wide(text.text);
}

// A record looked up by kind and id, released at the end of the scope.
class Looked {
public:
    Looked(OpenPair& pair, int kind, WORD id, BOOL full = TRUE, WORD option = 0)
    {
        status = ddd_LookupRecord(full, pair.pair(), kind, id, option, &record);
    }
    ~Looked() { ddd_FreeRecord(&record, -1); }
    Looked(const Looked&) = delete;
    Looked& operator=(const Looked&) = delete;
    DddRecord* operator->() const { return record; }

    DddRecord* record = nullptr;
    uint16_t status = kDddError;
};
