// The HB session: the host side of a job in the HB pool. It owns the job output, the
// edge-sink manager, the colour-conversion object and the resource library, and turns every
// job and page call into calls of the Imager job and the edge sink.
#pragma once
#include <cstdint>

#include "HB_Api.h"
#include "HB_OutputSink.h"
#include "WinTypes.h"

struct HB_HostContext;
struct HB_StreamArray;
struct IMG_Job;
struct EdgeSink2Manager;
struct EsDistributor;
struct CstColorConverter;
struct HB_Session;

// The resource library's exports, which the edge-sink plug-ins reach through the session.
using RES_GetBufferFunction = const void* (*)(int32_t code, int32_t table, int32_t kind, void* session);
using RES_GetNumberFunction = int32_t (*)(int32_t code, int32_t id);

constexpr int32_t HBS_STREAM_FORMATTERS = 0x6100;   // formatter ids from here write stream files
constexpr uint32_t HBS_SQUARE21_AREA = 816;

struct HB_Session {
    HB_HostContext* context;
    IMG_Job* job;
    EdgeSink2Manager* edgeSinkManager;
    HB_SpoolBlock spool;                // its handle holds the descriptor of a file we opened
    int32_t spoolLibraryKind;
    int32_t outputFileKind;
    int32_t perPageKind;
    int32_t formatCode;
    HB_StreamArray* streamArrays[4];    // output A, input A, output B, input B
    void* reservedStream;
    HB_OutputSink* sink;
    HB_OutputLocation location;
    int32_t colorMode;
    int32_t pageColorKind;
    int32_t setA;
    HB_RenderParameter rndParameter[2];  // set A, set B
    int32_t orientation;
    int32_t pageCount;
    int32_t duplexBinding;
    float extentX;
    float extentY;
    uint16_t outputResolutionX;
    uint16_t outputResolutionY;
    uint16_t inputResolutionX;
    uint16_t inputResolutionY;
    CstColorConverter* colorConverter;
    int32_t depthCodeA;
    int32_t depthCodeB;
    HMODULE spoolLibrary;
    HB_WriteFunction write;
    int32_t trailerLength;
    uint8_t* trailer;
    HMODULE resourceLibrary;
    RES_GetBufferFunction getBuffer;
    RES_GetNumberFunction getNumber;
    int32_t encoderOption;
    uint16_t pageWidth;
    uint16_t pageHeight;
    float printableLeft;
    float printableTop;
    float printableRight;                // right and bottom are exclusive
    float printableBottom;
    uint16_t maxPageWidth;
    uint16_t maxPageHeight;
    int32_t pageFormatCode;
    int32_t pageInProgress;             // 1 from a started Imager page, 2 once shown, 0 after its end
    int32_t pageRenderFailed;           // the page in progress failed to render: its end fails too
    alignas(4) uint8_t square21Params[HBS_SQUARE21_AREA];  // the Square21 mode records a plug-in copies in
};
static_assert(sizeof(HB_Session::square21Params) == 816);

[[nodiscard]] HB_Session* HBS_CreateSession(HB_HostContext* context, const HB_InitBlock* init,
                                            const HB_SpoolBlock* spool, const HB_FormatBlock* format,
                                            const HB_ColorBlock* color, const HB_ResourceBlock* resource);
int32_t HBS_DestroySession(HB_Session* session);
// The edge-sink set the Imager job and the Renderer receive: the manager's Distributor.
EsDistributor* HBS_GetEdgeSinkSet(const HB_Session* session);

int32_t HBS_ParseFormatBlock(HB_Session* session, const HB_FormatBlock* format, void* owner, EdgeSinkSpec* spec1,
                             EdgeSinkSpec* spec2);
int32_t HBS_PrepareColorBlock(HB_Session* session, const HB_ColorBlock* color, HB_ColorBlock* copy);
// Two consecutive records for the second-generation encoders 0x2001 and 0x2002, else null.
const Es2PlaneParams* HBS_GetEncoderInfo(int32_t encoderId);

int32_t HBS_StartJob(HB_Session* session, uint16_t patternMode);
int32_t HBS_EndJob(HB_Session* session);
int32_t HBS_StartPage(HB_Session* session, HB_PageDescriptor* descriptor, const HB_SpoolBlock* spool,
                      const HB_PageParameter* parameter);
int32_t HBS_EndPage(HB_Session* session, int64_t value);
int32_t HBS_ShowPage(HB_Session* session);
int32_t HBS_SetColorParameter(HB_Session* session, const HB_ColorBlock* color, const void* unused1,
                              const void* unused2);
int32_t HBS_SetAxis(HB_Session* session, float a, float b, float c, float d, float tx, float ty);
