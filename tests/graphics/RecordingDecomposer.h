// The recording decomposer (tests/fixtures/hostlibs/RecordingDecomposer.cpp) as the tests read it:
// the test process holds its own reference to the library in the models' folder, so its log and
// scripted answers outlive every document that loads and frees it through the bridge.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Loader.h"
#include "Path.h"
#include "PdevModel.h"

class Recorder {
public:
    static Recorder& get()
    {
        static Recorder recorder;
        return recorder;
    }
    bool ok() const { return log_ != nullptr; }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::istringstream in(log_ != nullptr ? log_() : "");
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The entry point of each call, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const std::string& line : lines())
            out.push_back(line.substr(0, line.find(' ')));
        return out;
    }
    size_t count(const std::string& name) const
    {
        size_t n = 0;
        for (const std::string& s : names())
            n += s == name ? 1 : 0;
        return n;
    }
    void clear() const { clear_(); }
    // What the entry point answers from now on (HB_Initialize: non-zero fails it).
    void answer(const char* name, int32_t value) const { answer_(name, value); }
    void reset() const { reset_(); }
    // Block i (0 init, 1 spool, 2 format, 3 colour, 4 debug file, 5 resource) of the last start.
    const unsigned char* block(int i) const { return block_(i); }

private:
    Recorder()
    {
        if (!pdevModels())
            return;
        module_ = LoadLibraryW(DddModels::get().path(DJ_DECOMPOSER_FILE).c_str());
        if (module_ == nullptr)
            return;
        log_ = reinterpret_cast<const char* (*)()>(GetProcAddress(module_, "REC_Log"));
        clear_ = reinterpret_cast<void (*)()>(GetProcAddress(module_, "REC_Clear"));
        answer_ = reinterpret_cast<void (*)(const char*, int32_t)>(GetProcAddress(module_, "REC_SetAnswer"));
        reset_ = reinterpret_cast<void (*)()>(GetProcAddress(module_, "REC_ResetAnswers"));
        block_ = reinterpret_cast<const unsigned char* (*)(int)>(GetProcAddress(module_, "REC_Block"));
        if (clear_ == nullptr || answer_ == nullptr || reset_ == nullptr || block_ == nullptr)
            log_ = nullptr;
    }

    HMODULE module_ = nullptr;
    const char* (*log_)() = nullptr;
    void (*clear_)() = nullptr;
    void (*answer_)(const char*, int32_t) = nullptr;
    void (*reset_)() = nullptr;
    const unsigned char* (*block_)(int) = nullptr;
};
