// Page stream sets over real files, as the session makes them (writers and readers over the
// same files), a stand-in for the second-generation encoders that writes planned bytes into
// them, and an output sink that collects what it is given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Imager/HB_FileStream.h"
#include "Imager/HB_OutputSink.h"
#include "Imager/HB_StreamArray.h"

struct EsEncoder;
struct HB_HostContext;

class SifFileStreams {
public:
    SifFileStreams(HB_HostContext* context, const std::string& directory, const std::string& name, int32_t count);
    ~SifFileStreams();
    SifFileStreams(const SifFileStreams&) = delete;
    SifFileStreams& operator=(const SifFileStreams&) = delete;

    HB_StreamArray* writers() { return writers_; }
    HB_StreamArray* readers() { return readers_; }
    // The file's bytes as they stand on disk.
    std::string file(int32_t i) const;
    // Writes the files as an encoder would and leaves count streams active.
    void fill(const std::vector<std::string>& contents);

private:
    std::vector<std::string> paths_;
    std::vector<HB_FileStream*> writerStreams_;
    std::vector<HB_FileStream*> readerStreams_;
    HB_StreamArray* writers_ = nullptr;
    HB_StreamArray* readers_ = nullptr;
};

// The session's own callback sink, writing into a string.
class SifCaptureSink {
public:
    explicit SifCaptureSink(HB_HostContext* context, int32_t streamCount = 5);
    ~SifCaptureSink();
    HB_OutputSink* sink() { return sink_; }
    std::string out;
    int32_t refuseAfter = -1; // bytes the host takes before refusing; -1 never

private:
    HB_OutputSink* sink_ = nullptr;
    static int32_t write(uint64_t handle, const void* bytes, int32_t length, int32_t* written);
};

// While a plan is set, ES2_CreateEncoder makes this encoder for ids 0x2001 and 0x2002: it takes
// every row and at page end writes the planned streams into its output set.
struct SifPageStreamsPlan {
    std::vector<std::string> streams;
    int32_t created = 0;
    int32_t rows = 0;
    int32_t pagesStarted = 0;
    int32_t pagesEnded = 0;
    int32_t lastSelect = -999;
    int32_t id = 0;
    int32_t option = -1;
    EsEncoder* encoder = nullptr; // the one alive
};
void SifSetPageStreamsPlan(SifPageStreamsPlan* plan);
