// In-memory stand-ins for the session's page streams (writers and readers over the same
// files) and for its output sink, so that formatter and encoder tests see every byte.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Imager/HB_FileStream.h"
#include "Imager/HB_OutputSink.h"
#include "Imager/HB_StreamArray.h"

class SifTestStreams {
public:
    explicit SifTestStreams(int32_t count = 1);
    SifTestStreams(const SifTestStreams&) = delete;
    SifTestStreams& operator=(const SifTestStreams&) = delete;

    HB_StreamArray* writers() { return &writers_.array; }
    HB_StreamArray* readers() { return &readers_.array; }
    const std::string& file(int32_t i) const { return files_[size_t(i)].bytes; }

    bool refuseWrites = false; // writers take nothing
    int32_t refuseWriteNumber = 0; // refuses only this write (1: the first); 0 none
    int32_t writeCalls = 0;        // writes asked of the writers, refused or not
    int32_t writerCloses = 0;  // CloseAll calls on the writers

    struct File {
        std::string bytes;
        bool open = false;
    };
    struct Stream {
        HB_FileStream base;
        SifTestStreams* owner;
        File* file;
    };
    struct Array {
        HB_StreamArray array;
        SifTestStreams* owner;
        bool writing;
        std::vector<Stream> streams;
    };

private:
    std::vector<File> files_;
    Array writers_;
    Array readers_;
};

// The output sink: written bytes and the streams it copies land in out.
struct SifTestSink {
    HB_OutputSink base{};
    std::string out;
    int32_t pages = 0;
    int32_t writesLeft = -1; // refuses every write after this many; -1 never
    HB_SinkNames names{};    // the last stream names a page gave
    int32_t nameCalls = 0;

    SifTestSink();
};
