// The session the filters receive in tests: its resource entry point answers from the test's
// own tables.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Imager/HBS_Session.h"

class SifTestResources {
public:
    SifTestResources();
    ~SifTestResources();
    // What RES_GetNumber answers for (code, id); 0 for numbers not set. The entry point takes no
    // session, so the last resources made answer it.
    void setNumber(int32_t code, int32_t id, int32_t value) { numbers_[{code, id}] = value; }
    void add(int32_t code, int32_t number, std::vector<uint8_t> bytes) { tables_[{code, number}] = std::move(bytes); }
    HB_Session* session() { return &session_.session; }
    int32_t requests() const { return requests_; }
    int32_t lastKind() const { return lastKind_; }

private:
    // The entry point gets the session and finds its tables from it.
    struct Session {
        HB_Session session;
        SifTestResources* owner;
    };
    Session session_{};
    int32_t requests_ = 0;
    int32_t lastKind_ = -1;
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> tables_;
    std::map<std::pair<int32_t, int32_t>, int32_t> numbers_;

    static const void* getBuffer(int32_t code, int32_t table, int32_t kind, void* session);
    static int32_t getNumber(int32_t code, int32_t id);
};

// A screen table: W, H, S, six unread bytes, then the thresholds row by row.
std::vector<uint8_t> SifMakeScreen(int32_t width, int32_t height, int32_t shift, const std::vector<uint8_t>& thresholds);
