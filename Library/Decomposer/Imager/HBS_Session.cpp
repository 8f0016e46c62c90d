/*
 * Runs a print job from creation to teardown, keeping the Imager, the edge-sink manager and the
 * output in step. Creation copies the caller's blocks into a zeroed session, opens the output,
 * then builds streams, manager and colour converter in that order. Each page goes through start,
 * show and end, tracked by pageInProgress as 1, 2 and 0. The plane set, orientation and extents
 * chosen at page start steer the later matrix and rendering calls, so those belong between start
 * and end. Failed creation and normal destruction share one teardown.
 */
#include "HBS_Session.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "HBS_HostContext.h"
#include "HBS_Output.h"
#include "IMG_Imager.h"
#include "IMG_Matrix.h"
#include "Loader.h"
#include "Renderer/CST_ColorConverter.h"
#include "Renderer/CST_HostTables.h"

namespace {

constexpr uint64_t kNoHandle = ~uint64_t{0};
constexpr int32_t kDuplexFormatter = 10;
constexpr int32_t kKwmFormatter = 0x6201;
constexpr int32_t kOvra2Encoder = 0x2001;
constexpr int32_t kDuzi2Encoder = 0x2002;
constexpr uint32_t kGrayConversion = 0x2;

constexpr Es2PlaneParams kSecondGenPlaneParams[2] = {
    {1, 8, {31, 31, 3, 31}, INT32_MIN},
    {1, 1, {31, 31, 3, 31}, INT32_MIN},
};
// The intermediate chain always renders 32-bit B-G-R pixels with a fourth byte.
constexpr int32_t kIntermediatePlane[6] = {8, 255, 2, 4, 2, 1};
constexpr HB_PmParameter kPmParameter{{3, 4, 2, 1}};
constexpr uint8_t kWhite[3] = {0xFF, 0xFF, 0xFF};

// Words 0 to 3 come from the render format, 4 to 7 from plane entries 2 to 5, and word 8 from
// plane entry 1. Entry 0, the depth code, is not included; the session keeps it separately.
void fillRenderParameter(HB_RenderParameter& out, const HB_RenderFormat& format, const int32_t (&plane)[6])
{
    for (int i = 0; i < 4; ++i) {
        out.words[i] = format.words[i];
        out.words[4 + i] = plane[2 + i];
    }
    out.words[8] = plane[1];
}

// Set A or B for colour preparation: fixed by the format block, or by the page in progress.
bool colorUsesSetA(const HB_Session* session)
{
    // Mode 1 always means set A and mode 0 follows the page's choice; any other mode means set B.
    if (session->colorMode == 1)
        return true;
    return session->colorMode == 0 && session->setA != 0;
}

// Translates the first word of a render format into the kind stored in the colour block. A code
// without a mapping, such as 1, gives -1, which HBS_PrepareColorBlock reports as failure.
int32_t colorKindOf(int32_t colorSpaceCode)
{
    switch (colorSpaceCode) {
    case 0:
        return 4;
    case 2:
        return 1;
    case 3:
    case 4:
        return 3;
    default:
        return -1;
    }
}

// The per-page file is open exactly while its page is.
void closePageFile(HB_Session* session)
{
    // Without per-page output the handle belongs to the whole job and must survive the page. A
    // stream formatter opens no page file, so its handle stays unset and nothing is closed here.
    if (session->perPageKind == 0 || session->location.handle == kNoHandle)
        return;
    // HBS_CloseOutput closes the descriptor held in the block, so the handle is put back there
    // first.
    session->spool.outputHandle = session->location.handle;
    HBS_CloseOutput(session, &session->spool, 1);
    session->location.handle = kNoHandle;
}

// Undoes whatever creation got to, in reverse; a zeroed field means the step did not run.
int32_t tearDown(HB_Session* session)
{
    closePageFile(session);
    // For a job file this closes the descriptor; with the flag at zero it frees the spool library,
    // if one is loaded.
    HBS_CloseOutput(session, &session->spool, session->outputFileKind);
    // The manager was given the sink, the streams and the session, so it goes before them. If it
    // cannot be destroyed, teardown stops here and leaves them all in place.
    if (session->edgeSinkManager != nullptr) {
        if (ES2_DestroyManager(session->edgeSinkManager) != 0)
            return -1;
        session->edgeSinkManager = nullptr;
    }
    int32_t rc = HBS_DestroyOutputStreams(session);
    if (session->colorConverter != nullptr)
        CST_Destroy(session->colorConverter);
    if (session->resourceLibrary != nullptr)
        FreeLibrary(session->resourceLibrary);
    // The context is read out first, because the last call frees the session that holds it.
    HB_HostContext* context = session->context;
    HBS_Free(context, session->trailer);
    HBS_Free(context, session);
    return rc;
}

// Gives the creation steps a single exit: whatever was built is undone and the caller sees null,
// whichever step failed.
HB_Session* failCreation(HB_Session* session)
{
    tearDown(session);
    return nullptr;
}

bool loadResourceLibrary(HB_Session* session, const HB_ResourceBlock* resource)
{
    // The extra byte guarantees a terminator even when the path fills its whole field.
    char path[sizeof resource->libraryPath + 1];
    std::memcpy(path, resource->libraryPath, sizeof resource->libraryPath);
    path[sizeof resource->libraryPath] = 0;
    session->resourceLibrary = LoadLibraryA(path);
    if (session->resourceLibrary == nullptr)
        return false;
    session->getBuffer =
        reinterpret_cast<RES_GetBufferFunction>(GetProcAddress(session->resourceLibrary, "RES_GetBuffer"));
    session->getNumber =
        reinterpret_cast<RES_GetNumberFunction>(GetProcAddress(session->resourceLibrary, "RES_GetNumber"));
    // When a function is missing the library stays loaded and recorded in the session, and
    // tearDown frees it.
    return session->getBuffer != nullptr && session->getNumber != nullptr;
}

// Gives the multiple to which layOutPage rounds the page width up. Only depth code 1 depends on
// the formatter.
uint32_t widthAlignment(int32_t depthCode, int32_t formatCode)
{
    if (depthCode != 1)
        return 8;
    return formatCode == kDuplexFormatter || formatCode == kKwmFormatter ? 32 : 64;
}

// Applies the optional quarter step, then the duplex correction for the second side. For example,
// orientation 4 with the turn flag becomes 1, and on side 2 with binding 2 that becomes 3. Outside
// duplex a value beyond 1 to 4 passes through unchanged, while duplex answers -1.
int32_t turnedOrientation(const HB_Session* session, int32_t orientation, const HB_PageParameter* parameter)
{
    if (parameter->turnFlag == 1 && orientation >= 1 && orientation <= 4)
        orientation = orientation == 4 ? 1 : orientation + 1;
    if (session->pageFormatCode != kDuplexFormatter)
        return orientation;
    if (orientation < 1 || orientation > 4)
        return -1;
    if (parameter->pageSide == 2) {
        // Each binding flips only one pair by a half turn: 4 - n exchanges 1 and 3, and 6 - n
        // exchanges 2 and 4.
        if (session->duplexBinding == 2 && (orientation == 1 || orientation == 3))
            orientation = 4 - orientation;
        else if (session->duplexBinding == 3 && (orientation == 2 || orientation == 4))
            orientation = 6 - orientation;
    }
    return orientation;
}

// Turns, aligns and clips the Imager's copy of the descriptor, and keeps the page's extents,
// size and printable rectangle in the caller's frame.
void layOutPage(HB_Session* session, HB_PageDescriptor& page, const HB_PageParameter* parameter)
{
    // Orientations 2 and 4 lie on their side, so width and height change places before alignment
    // and clipping, which work on the turned page.
    bool quarterTurn = session->orientation == 2 || session->orientation == 4;
    if (quarterTurn) {
        std::swap(page.width, page.height);
        std::swap(page.extentX, page.extentY);
    }
    int32_t depthCode = session->setA != 0 ? session->depthCodeA : session->depthCodeB;
    uint32_t alignment = widthAlignment(depthCode, session->pageFormatCode);
    // Rounds up: a width of 1001 becomes 1024 with alignment 64 and 1008 with alignment 8.
    uint32_t width = (page.width + alignment - 1) / alignment * alignment;
    uint32_t height = page.height;
    // The extent shrinks by what is cut from the aligned width, padding included. With 1024
    // aligned and a limit of 1000, extentX drops by 24.
    if (width > session->maxPageWidth) {
        page.extentX -= static_cast<float>(width - session->maxPageWidth);
        width = session->maxPageWidth;
    }
    if (height > session->maxPageHeight) {
        page.extentY -= static_cast<float>(height - session->maxPageHeight);
        height = session->maxPageHeight;
    }
    page.width = static_cast<uint16_t>(width);
    page.height = static_cast<uint16_t>(height);
    // The extents are swapped back for HBS_SetAxis, which applies the turn itself; the page size
    // stored below keeps the turned values.
    session->extentX = quarterTurn ? page.extentY : page.extentX;
    session->extentY = quarterTurn ? page.extentX : page.extentY;

    float left = parameter->printableLeft;
    float top = parameter->printableTop;
    // The parameter stores sizes less one, so adding 1 gives the edge just past the area: left 10
    // with a stored width of 99 ends at 110.
    float right = left + parameter->printableWidthLess1 + 1;
    float bottom = top + parameter->printableHeightLess1 + 1;
    // The far edges are computed before left and top are swapped, since they need the original
    // values. With left 10, top 20 and stored sizes 99 by 199, the turned rectangle runs from 20,
    // 10 to 220, 110.
    if (quarterTurn) {
        right = top + parameter->printableHeightLess1 + 1;
        bottom = left + parameter->printableWidthLess1 + 1;
        std::swap(left, top);
    }
    session->printableLeft = left;
    session->printableTop = top;
    session->printableRight = right;
    session->printableBottom = bottom;
    session->pageWidth = page.width;
    session->pageHeight = page.height;
}

EsPageAttributes pageRecord(const HB_Session* session, const HB_PageParameter* parameter, uint16_t pageColorMode)
{
    EsPageAttributes record{};
    // Copies everything ahead of classValues as raw bytes, so the page parameter must share the
    // leading layout of EsPageAttributes. The size is then overwritten with that of the full
    // record.
    std::memcpy(&record, parameter, offsetof(EsPageAttributes, classValues));
    record.size = sizeof record;
    static constexpr uint8_t kMonochrome[4] = {8, 8, 8, 8};
    static constexpr uint8_t kBilevel[4] = {5, 5, 2, 5};
    int32_t depthCode = session->setA != 0 ? session->depthCodeA : session->depthCodeB;
    // The page's colour mode is tested first, so a mode 1 page gets these values even at depth
    // code 1. In the remaining cases classValues stays zero.
    if (pageColorMode == 1)
        std::memcpy(record.classValues, kMonochrome, 4);
    else if (depthCode == 1)
        std::memcpy(record.classValues, kBilevel, 4);
    return record;
}

// Per-page output: a stream formatter renames into the page's path; any other formatter
// writes the page into a file of its own.
int32_t openPageOutput(HB_Session* session, const HB_SpoolBlock* spool)
{
    // In per-page mode the caller has to name a new path with every page.
    if (spool == nullptr)
        return -1;
    session->spool = *spool;
    if (!HBS_PathIsSet(session->spool.outputFile))
        return -1;
    // No descriptor is opened on this path: the sink, created with the session, only receives the
    // new base path.
    if (session->formatCode >= HBS_STREAM_FORMATTERS) {
        char path[HBS_PATH_FIELD + 1];
        HBS_CopyPath(session->spool.outputFile, path);
        HB_SinkPath record{path};
        return session->sink->Control(session->sink, HB_SINK_SET_BASE, &record);
    }
    int32_t libraryFlag = 0;
    int32_t fileFlag = 0;
    HB_WriteFunction write = HBS_OpenOutput(session, &session->spool, &libraryFlag, &fileFlag);
    // Only a file is accepted per page. If the block names a spool library instead, the file flag
    // is zero and the library just loaded is freed again.
    if (write == nullptr || fileFlag == 0) {
        HBS_CloseOutput(session, &session->spool, fileFlag);
        return -1;
    }
    session->location.handle = session->spool.outputHandle;
    return 0;
}

}  // namespace

// Both second-generation encoders share one table. Null for any other id makes the stream count
// fall back to one unless the spec states its own.
const Es2PlaneParams* HBS_GetEncoderInfo(int32_t encoderId)
{
    if (encoderId == kOvra2Encoder || encoderId == kDuzi2Encoder)
        return kSecondGenPlaneParams;
    return nullptr;
}

// Splits the format block into the spec for the final output and a fixed one for the intermediate
// chain, and records in the session what colour preparation and rendering read later.
int32_t HBS_ParseFormatBlock(HB_Session* session, const HB_FormatBlock* format, void* owner, EdgeSinkSpec* spec1,
                             EdgeSinkSpec* spec2)
{
    *spec1 = EdgeSinkSpec{};
    spec1->formatterId = format->formatterId;
    spec1->formatterOption = format->formatterOption;
    std::memcpy(spec1->filterIds, format->filterIds, sizeof spec1->filterIds);
    std::memcpy(spec1->filterParams, format->filterParams, sizeof spec1->filterParams);
    spec1->encoderId = format->encoderId;
    spec1->encoderOption = format->encoderOption;
    std::memcpy(spec1->planeA, format->planeA, sizeof spec1->planeA);
    std::memcpy(spec1->planeB, format->planeB, sizeof spec1->planeB);
    spec1->owner = owner;
    spec1->extra = format->managerExtra;

    *spec2 = EdgeSinkSpec{};
    // The intermediate spec ignores the caller's planes: sets A and B are the same, so switching
    // sets does not alter this chain.
    spec2->encoderId = 1;
    std::memcpy(spec2->planeA, kIntermediatePlane, sizeof spec2->planeA);
    std::memcpy(spec2->planeB, kIntermediatePlane, sizeof spec2->planeB);

    session->colorMode = static_cast<int32_t>(format->colorMode);
    session->setA = 0;
    session->pageColorKind = 0;
    fillRenderParameter(session->rndParameter[0], format->renderA, format->planeA);
    fillRenderParameter(session->rndParameter[1], format->renderB, format->planeB);
    session->encoderOption = format->encoderOption;
    // Known before the colour block is first prepared, which reads set A's.
    session->depthCodeA = format->planeA[0];
    session->depthCodeB = format->planeB[0];
    return 0;
}

// Fills a private copy of the colour block from the session's format. It also updates
// pageColorKind, which a caller that may still refuse the block has to save beforehand.
int32_t HBS_PrepareColorBlock(HB_Session* session, const HB_ColorBlock* color, HB_ColorBlock* copy)
{
    // Source and destination may be the same block, in which case it is edited in place.
    if (copy != color)
        std::memcpy(copy, color, sizeof *copy);
    copy->head = 0;
    copy->field52 = 1;
    int32_t kind = colorKindOf(session->rndParameter[colorUsesSetA(session) ? 0 : 1].words[0]);
    // At this point the copy is usable apart from its colour kind, and pageColorKind is still
    // untouched; both creation and HBS_SetColorParameter rely on that and carry on.
    if (kind < 0)
        return -1;
    // The depth code of set A decides between kinds 4 and 5, whichever set supplied the colour
    // space.
    if (kind == 4 && session->depthCodeA != 1)
        kind = 5;
    copy->colorKind = static_cast<uint16_t>(kind);
    // Clears one bit and keeps the rest, so flags of 0x7 become 0x5.
    for (uint32_t& flags : copy->objectFlags)
        flags &= ~kGrayConversion;
    session->pageColorKind = kind == 2 || kind == 4 || kind == 5 ? 1 : 2;
    return 0;
}

HB_Session* HBS_CreateSession(HB_HostContext* context, const HB_InitBlock* init, const HB_SpoolBlock* spool,
                              const HB_FormatBlock* format, const HB_ColorBlock* color,
                              const HB_ResourceBlock* resource)
{
    if (context == nullptr || init == nullptr || spool == nullptr || format == nullptr || color == nullptr ||
        resource == nullptr)
        return nullptr;
    auto* session = static_cast<HB_Session*>(HBS_Alloc(context, sizeof(HB_Session)));
    if (session == nullptr)
        return nullptr;
    // Zeroing comes before any step that can fail, because tearDown takes a zero field to mean
    // there is nothing to release.
    std::memset(session, 0, sizeof *session);
    session->context = context;
    // Zero is a valid descriptor number, so the handle needs an explicit unset value despite the
    // zeroing above.
    session->location = HB_OutputLocation{kNoHandle, -1};

    HB_FormatBlock formatCopy = *format;
    EdgeSinkSpec spec1;
    EdgeSinkSpec spec2;
    (void)HBS_ParseFormatBlock(session, &formatCopy, session, &spec1, &spec2);
    session->formatCode = spec1.formatterId;

    session->spool = *spool;
    session->write = HBS_OpenOutput(session, &session->spool, &session->spoolLibraryKind, &session->outputFileKind);
    if (session->write == nullptr)
        return failCreation(session);
    // When the spool block names neither a library nor a file, each page must bring its own
    // output; otherwise the handle is fixed for the whole job.
    if (session->spoolLibraryKind == 0 && session->outputFileKind == 0)
        session->perPageKind = 1;
    else
        session->location.handle = session->spool.outputHandle;

    const Es2PlaneParams* encoderInfo = HBS_GetEncoderInfo(spec1.encoderId);
    // The sink and stream arrays must exist before the manager, which receives them as arguments.
    if (HBS_CreateOutputStreams(session, session->write, &spec1, encoderInfo) != 0)
        return failCreation(session);

    HB_StreamArray** arrays = session->streamArrays;
    session->edgeSinkManager = ES2_CreateManager(init->maxPageWidth, init->maxPageHeight, 4, init->outputResolutionX,
                                                 init->outputResolutionY, &spec1, &spec2, encoderInfo, arrays[0],
                                                 arrays[1], arrays[2], arrays[3], nullptr, session->sink, context,
                                                 session);
    if (session->edgeSinkManager == nullptr)
        return failCreation(session);

    session->duplexBinding = init->duplexBinding;
    session->outputResolutionX = init->outputResolutionX;
    session->outputResolutionY = init->outputResolutionY;
    session->inputResolutionX = init->inputResolutionX;
    session->inputResolutionY = init->inputResolutionY;

    // An unknown colour space is no error here: the block goes on with two fields set.
    HB_ColorBlock prepared;
    (void)HBS_PrepareColorBlock(session, color, &prepared);
    session->colorConverter = CST_Create(&prepared, context, session);
    session->pageCount = 0;

    // The order of the two tests matters: the table check receives the session, whose resource
    // functions are set by loading the library.
    if (!loadResourceLibrary(session, resource) || !CST_HostTablesPresent(&prepared, session))
        return failCreation(session);
    session->maxPageWidth = init->maxPageWidth;
    session->maxPageHeight = init->maxPageHeight;
    session->pageFormatCode = session->formatCode;
    return session;
}

int32_t HBS_DestroySession(HB_Session* session)
{
    if (session == nullptr)
        return -1;
    // Saved now because tearDown frees the session. The context goes last, since the session's own
    // memory comes from its pool.
    HB_HostContext* context = session->context;
    if (tearDown(session) != 0)
        return -1;
    HBS_DestroyContext(context);
    return 0;
}

EsDistributor* HBS_GetEdgeSinkSet(const HB_Session* session)
{
    return session != nullptr ? ES2_GetDistributor(session->edgeSinkManager) : nullptr;
}

int32_t HBS_StartJob(HB_Session* session, uint16_t patternMode)
{
    if (session == nullptr)
        return -1;
    // The edge sink starts before the Imager; if it refuses, its code is returned unchanged and
    // the Imager is not started.
    int32_t rc = ES2_StartJob(session->edgeSinkManager, &session->location, 0, 0);
    if (rc != 0)
        return rc;
    return IMG_StartJob(session->job, patternMode);
}

int32_t HBS_EndJob(HB_Session* session)
{
    if (session == nullptr)
        return -1;
    int32_t rc = ES2_EndJob(session->edgeSinkManager, 0, 0, 0);
    if (rc != 0)
        return rc;
    rc = IMG_EndJob(session->job);
    if (session->trailer == nullptr)
        return rc;
    // The trailer goes out only after both engines have been told to end the job, so that it
    // follows the page data.
    HB_SinkBytes record{session->trailer, session->trailerLength};
    return session->sink->Control(session->sink, HB_SINK_WRITE, &record);
}

int32_t HBS_StartPage(HB_Session* session, HB_PageDescriptor* descriptor, const HB_SpoolBlock* spool,
                      const HB_PageParameter* parameter)
{
    if (session == nullptr || descriptor == nullptr || parameter == nullptr)
        return -1;
    // The page in progress keeps its geometry and its output file.
    if (session->pageInProgress != 0)
        return -1;
    // The mode is read before the descriptor's field is overwritten below. That write changes the
    // caller's own block, and the Imager's copy made afterwards carries the fixed value.
    uint16_t pageColorMode = descriptor->colorMode;
    session->pageColorKind = pageColorMode;
    // With format mode 0 the page decides: mode 1 selects set A and anything else set B. With
    // other format modes the choice is the same for every page.
    if (session->colorMode == 0)
        session->setA = pageColorMode == 1 ? 1 : 0;
    else
        session->setA = session->colorMode == 1 ? 1 : 0;
    int32_t orientation = descriptor->orientation;
    descriptor->colorMode = 2;
    orientation = turnedOrientation(session, orientation, parameter);
    if (orientation < 0)
        return -1;
    session->orientation = orientation;

    HB_PageDescriptor page = *descriptor;
    layOutPage(session, page, parameter);
    EsPageAttributes record = pageRecord(session, parameter, pageColorMode);

    // The page's output is opened before the Imager starts, so that a refused path leaves no page
    // open.
    if (session->perPageKind != 0) {
        int32_t rc = openPageOutput(session, spool);
        if (rc != 0)
            return rc;
    }
    // Since pageInProgress is not yet set, the new file has to be closed here.
    if (IMG_StartPage(session->job, &page, spool, &kPmParameter) != 0) {
        closePageFile(session);
        return -1;
    }
    // Set before the plane is started: if that fails, the page still counts as open, and
    // HBS_EndPage must be called to close its file and accept another page.
    session->pageInProgress = 1;
    session->pageRenderFailed = 0;
    int32_t rc = ES2_StartPlane(session->edgeSinkManager, session->setA, &record);
    if (rc == 0)
        ++session->pageCount;
    return rc;
}

int32_t HBS_EndPage(HB_Session* session, int64_t value)
{
    if (session == nullptr)
        return -1;
    // The plane is ended only if the Imager ended its page, but the page state is cleared in both
    // cases, so the next start is not refused.
    int32_t rc = IMG_EndPage(session->job) != 0 ? -1 : 0;
    session->pageInProgress = 0;
    if (rc == 0)
        rc = ES2_EndPlane(session->edgeSinkManager, value);
    // Whatever the engines answered, the page is over and its file with it.
    closePageFile(session);
    // The host must not take a page that was never printed for a printed one.
    if (session->pageRenderFailed != 0)
        rc = -1;
    session->pageRenderFailed = 0;
    return rc;
}

int32_t HBS_ShowPage(HB_Session* session)
{
    // A page is shown once: outside a page, or shown already, there is nothing to render.
    if (session == nullptr || session->pageInProgress != 1)
        return -1;
    IMG_Job* job = session->job;
    // The margins are painted on a best-effort basis; only the rendering decides the result.
    (void)IMG_SetMatrix(job, 1, 0, 0, 1, 0, 0);
    (void)IMG_SetDrawMode(job, 2);
    (void)IMG_SetRopMode(job, 1, 13);
    (void)IMG_SetSolidColor(job, 2, 4, kWhite);
    (void)IMG_InitClip(job);
    // The area around the printable rectangle is painted as four strips that overlap at the
    // corners. On a 1000 by 1400 page printable from 20, 30 to 980, 1370, the top strip ends at
    // 1000.5, 30 and the right one runs from 980, 0 to 1000.5, 1400.5. A margin of zero width
    // draws nothing.
    float w = session->pageWidth;
    float h = session->pageHeight;
    float l = session->printableLeft;
    float t = session->printableTop;
    float r = session->printableRight;
    float b = session->printableBottom;
    if (w > 0 && t > 0)
        (void)IMG_DrawRectangle(job, 0, 0, w + 0.5f, t, 0);
    if (l > 0 && b > t)
        (void)IMG_DrawRectangle(job, 0, 0, l, h + 0.5f, 0);
    if (w > r && b > t)
        (void)IMG_DrawRectangle(job, r, 0, w + 0.5f, h + 0.5f, 0);
    if (w > 0 && h > b)
        (void)IMG_DrawRectangle(job, 0, b, w + 0.5f, h + 0.5f, 0);

    const HB_RenderParameter& parameter = session->rndParameter[session->setA != 0 ? 0 : 1];
    // Word 8 is plane entry 1 of the chosen set: nonzero passes the page's handle a second time,
    // and zero passes -1.
    session->location.secondDescriptor = parameter.words[8] != 0 ? static_cast<int32_t>(session->location.handle) : -1;
    const int32_t rc = IMG_ShowPage(job, &session->location, &parameter);
    if (rc != 0)
        session->pageRenderFailed = 1;
    // Moves on even when rendering failed, so a page cannot be shown twice; the failure flag
    // carries the error on to HBS_EndPage.
    session->pageInProgress = 2;
    return rc;
}

// Scales the caller's matrix from input to output resolution, then turns it to suit the page. It
// reads the orientation and extents stored by HBS_StartPage, so it has to run after that.
int32_t HBS_SetAxis(HB_Session* session, float a, float b, float c, float d, float tx, float ty)
{
    if (session == nullptr)
        return -1;
    IMG_Matrix m{a, b, c, d, tx, ty};
    if (session->inputResolutionX != session->outputResolutionX ||
        session->inputResolutionY != session->outputResolutionY) {
        if (session->inputResolutionX == 0 || session->inputResolutionY == 0)
            return -1;
        // Input at 300 and output at 600 gives a factor of 2 on that axis. The zero test above
        // protects these divisions.
        double scaleX = static_cast<double>(session->outputResolutionX) / session->inputResolutionX;
        double scaleY = static_cast<double>(session->outputResolutionY) / session->inputResolutionY;
        IMG_Matrix scale{static_cast<float>(scaleX), 0, 0, static_cast<float>(scaleY), 0, 0};
        if (IMG_Matrix_Multiply(&m, &scale, &m) != 0)
            return -1;
    }
    float w = session->extentX;
    float h = session->extentY;
    // Each turn rewrites the matrix so that a result X, Y lands elsewhere: case 2 gives h - 1 - Y,
    // X, case 3 gives w - 1 - X, h - 1 - Y, and case 4 gives Y, w - 1 - X. The - 1 maps position 0
    // to the last one: with h at 1400, Y = 0 becomes 1399.
    switch (session->orientation) {
    case 2:
        m = IMG_Matrix{-m.b, m.a, -m.d, m.c, h - m.ty - 1, m.tx};
        break;
    case 3:
        m = IMG_Matrix{-m.a, -m.b, -m.c, -m.d, w - m.tx - 1, h - m.ty - 1};
        break;
    case 4:
        m = IMG_Matrix{m.b, -m.a, m.d, -m.c, m.ty, w - m.tx - 1};
        break;
    default:
        // Orientation 1, and any value a non-duplex formatter let through, draws unturned.
        break;
    }
    return IMG_SetMatrix(session->job, m.a, m.b, m.c, m.d, m.tx, m.ty);
}

int32_t HBS_SetColorParameter(HB_Session* session, const HB_ColorBlock* color, const void*, const void*)
{
    if (session == nullptr || color == nullptr)
        return -1;
    HB_ColorBlock copy;
    // Preparation may overwrite the page's colour kind, so the old value is kept and put back if
    // the host tables for the new block are missing.
    const int32_t kind = session->pageColorKind;
    (void)HBS_PrepareColorBlock(session, color, &copy);  // an unknown colour space keeps the caller's kind
    if (!CST_HostTablesPresent(&copy, session)) {
        session->pageColorKind = kind;
        return -1;
    }
    (void)CST_SetParameter(session->colorConverter, &copy);
    // The converter takes the new block first, so the Imager is handed one that has already been
    // updated.
    return IMG_SetColorParameter(session->job, session->colorConverter);
}
