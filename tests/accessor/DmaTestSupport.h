// What the DMA_* tests share: a client context over fresh buffers, memory that ends at an
// unreadable page (a read past a field faults at once), and Python as a referee.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DMA_Context.h"
#include "DMA_ItemTable.h"

struct DmaClient {
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE, 0);
    std::vector<BYTE> printer = std::vector<BYTE>(DDM_PRINTERDATA_SIZE, 0);
    std::vector<BYTE> fax = std::vector<BYTE>(sizeof(DmaFaxHeader) + 4 * 742, 0);
    DmaContext context = {};

    DmaClient()
    {
        context.devmode = devmode.data();
        context.printerData = printer.data();
        context.fax = fax.data();
    }
    DmaContext* operator->() { return &context; }
    DmaContext* get() { return &context; }
};

// n bytes whose end touches a page nobody may read.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t n) : n_(n)
    {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        pages_ = (n + page_ - 1) / page_ + 1;
        void* mapped = mmap(nullptr, pages_ * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = mapped == MAP_FAILED ? nullptr : static_cast<BYTE*>(mapped);
        if (base_ != nullptr)
            mprotect(base_ + (pages_ - 1) * page_, page_, PROT_NONE);
    }
    ~GuardedBytes()
    {
        if (base_ != nullptr)
            munmap(base_, pages_ * page_);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    BYTE* data() { return base_ + (pages_ - 1) * page_ - n_; }
    char* chars() { return reinterpret_cast<char*>(data()); }

private:
    size_t n_;
    size_t page_ = 0;
    size_t pages_ = 0;
    BYTE* base_ = nullptr;
};

inline std::string toHex(const void* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const BYTE b = static_cast<const BYTE*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline std::string toHex(const std::string& bytes)
{
    return toHex(bytes.data(), bytes.size());
}

// Runs a Python script over request lines (one per line on its standard input) and answers
// its output lines.
inline std::vector<std::string> askPython(const std::string& script, const std::vector<std::string>& requests)
{
    char scriptPath[] = "/tmp/zeph-referee-XXXXXX";
    char inputPath[] = "/tmp/zeph-requests-XXXXXX";
    const int scriptFd = mkstemp(scriptPath);
    const int inputFd = mkstemp(inputPath);
    std::vector<std::string> answers;
    if (scriptFd >= 0 && inputFd >= 0) {
        std::string input;
        for (const std::string& r : requests)
            input += r + "\n";
        if (write(scriptFd, script.data(), script.size()) == ssize_t(script.size()) &&
            write(inputFd, input.data(), input.size()) == ssize_t(input.size())) {
            const std::string command = std::string("python3 ") + scriptPath + " < " + inputPath;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char line[16384];
                while (fgets(line, sizeof line, pipe) != nullptr) {
                    std::string answer(line);
                    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
                        answer.pop_back();
                    answers.push_back(answer);
                }
                pclose(pipe);
            }
        }
    }
    if (scriptFd >= 0) {
        close(scriptFd);
        unlink(scriptPath);
    }
    if (inputFd >= 0) {
        close(inputFd);
        unlink(inputPath);
    }
    return answers;
}
