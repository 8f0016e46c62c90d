// Memory that ends at an unreadable page: a read past a client's field faults at once.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// n bytes whose end touches a page nobody may read.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t n) : n_(n)
    {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        pages_ = (n + page_ - 1) / page_ + 1;
        void* mapped = mmap(nullptr, pages_ * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = mapped == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapped);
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
    uint8_t* data() { return base_ + (pages_ - 1) * page_ - n_; }
    char* chars() { return reinterpret_cast<char*>(data()); }

private:
    size_t n_;
    size_t page_ = 0;
    size_t pages_ = 0;
    uint8_t* base_ = nullptr;
};
