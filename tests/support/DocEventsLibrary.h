// The stand-in user-interface library of the printer-context tests (tests/fixtures/docevents),
// loaded for one test and reset: its script of answers, the events it saw and the checks it made.
#pragma once
#include <vector>

#include "Loader.h"

class DocEventsLibrary {
public:
    DocEventsLibrary() : library_(LoadLibraryA(ZEPHDOCEVENTS_PATH))
    {
        if (library_ == nullptr)
            return;
        reset_ = reinterpret_cast<void (*)()>(GetProcAddress(library_, "DocEventsReset"));
        answer_ = reinterpret_cast<void (*)(int, int)>(GetProcAddress(library_, "DocEventsAnswer"));
        log_ = reinterpret_cast<const int* (*)(int*, int*)>(GetProcAddress(library_, "DocEventsLog"));
        if (ok())
            reset_();
    }
    ~DocEventsLibrary()
    {
        if (library_ != nullptr)
            FreeLibrary(library_);
    }
    DocEventsLibrary(const DocEventsLibrary&) = delete;
    DocEventsLibrary& operator=(const DocEventsLibrary&) = delete;

    bool ok() const { return reset_ != nullptr && answer_ != nullptr && log_ != nullptr; }
    void reset() const { reset_(); }
    // The event's answer from now on (-1 refuses; 2 at CREATEDCPRE keeps the context's DEVMODE).
    void answer(int event, int answer) const { answer_(event, answer); }
    // The events so far; checks: CREATEDCPOST got the handed DEVMODE back, STARTDOC read it through
    // the escape, events raised while ENDDOC drew its extra page, the document name's length.
    std::vector<int> events(int checks[4]) const
    {
        int count = 0;
        const int* e = log_(&count, checks);
        return std::vector<int>(e, e + count);
    }

private:
    HMODULE library_;
    void (*reset_)() = nullptr;
    void (*answer_)(int, int) = nullptr;
    const int* (*log_)(int*, int*) = nullptr;
};
