// The session the filters receive in tests: it answers the resource library's table requests
// from its own tables (HBS_GetResourceBuffer is wrapped at link time, see tests/CMakeLists.txt).
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct HB_Session;

class SifTestResources {
public:
    void add(int32_t code, int32_t number, std::vector<uint8_t> bytes) { tables_[{code, number}] = std::move(bytes); }
    HB_Session* session() { return reinterpret_cast<HB_Session*>(this); }
    const void* answer(int32_t code, int32_t number);

    int32_t requests = 0;

private:
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> tables_;
};

// A screen table: W, H, S, six unread bytes, then the thresholds row by row.
std::vector<uint8_t> SifMakeScreen(int32_t width, int32_t height, int32_t shift, const std::vector<uint8_t>& thresholds);
