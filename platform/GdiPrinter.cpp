/*
 * Turns a display context into a printer context and drives print jobs through it. CreateDCW
 * attaches a GdiPrinterState and a GdiDevice; StartDocW, StartPage, EndPage and EndDoc follow in
 * that order, checked through the state's job and pageOpen. raise passes an event to the printer's
 * library, where -1 refuses, and the device's document callback gets the matching GDI_DOC_ step.
 * The default device lets a page be drawn into a bitmap and saves it as a PNG when the page ends.
 * GDI_ClosePrinter releases what the context holds and cancels a running job.
 */
#include "GdiPrinter.h"

#include <cairo.h>

#include <cstring>
#include <mutex>
#include <new>

#include "Loader.h"
#include "Path.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "System.h"

// Belongs to the context once CreateDCW has attached it, and is deleted by GDI_ClosePrinter. A
// context whose printer pointer is null is a plain display context.
struct GdiPrinterState {
    HDC handle = nullptr;
    HANDLE printer = nullptr;
    HMODULE module = nullptr;
    // Points into module, so it may be called only while that library is loaded. It is null when
    // the printer names no library or the export is not found.
    PFN_DrvDocumentEvent events = nullptr;
    std::u16string name;
    // A private copy of the DEVMODE with its driver bytes. The device holds a bare pointer into
    // this vector, so changes go through keepDevmode.
    std::vector<BYTE> devmode;
    // Zero while no job runs: StartDocW needs it zero, while StartPage, EndDoc and AbortDoc need
    // it set.
    DWORD job = 0;
    // Pages already ended in this job, so the page being drawn is number pages + 1.
    DWORD pages = 0;
    int inEvent = 0;  // document events running: StartPage/EndPage inside one raise none
    bool pageOpen = false;
    HGDIOBJ pageBitmap = nullptr;
};

namespace {

// Guards both pairs below, so a function is not read together with the data pointer of another
// one.
std::mutex makerMutex;
GdiDeviceMaker deviceMaker = nullptr;
void* deviceMakerData = nullptr;
GdiEventObserver eventObserver = nullptr;
void* eventObserverData = nullptr;

// The PNG responder's device.
struct PngDevice {
    // Must stay the first member: the callbacks receive a GdiDevice* and cast it to PngDevice*,
    // which works only while both have the same address.
    GdiDevice base;
    GdiPngResponder* responder;
    int32_t width, height;  // the page in pixels at the responder's dpi
    GdiBitmap* page;
};

void sizePage(PngDevice& device);

constexpr int kEscapeDevmode = 0x5002;

// Logs the call before answering it. escapes and inputs grow together, so one index in both
// describes one call. The first row with the code wins, and a row for 0x5002 replaces the DEVMODE
// answer.
int pngEscape(GdiDevice* d, const GdiContext&, int code, int inSize, const char* in, int outSize, char* out)
{
    auto* device = reinterpret_cast<PngDevice*>(d);
    GdiPngResponder& r = *device->responder;
    r.escapes.push_back(code);
    const auto* bytes = reinterpret_cast<const BYTE*>(in);
    r.inputs.emplace_back(bytes, bytes + (in != nullptr && inSize > 0 ? inSize : 0));
    for (const GdiPngResponder::Answer& a : r.answers)
        if (a.code == code) {
            // Copies the shorter of the two lengths: a 10-byte answer to a 4-byte buffer delivers
            // 4 bytes, and the result does not tell of the cut.
            if (out != nullptr && outSize > 0 && !a.bytes.empty())
                std::memcpy(out, a.bytes.data(), std::min<size_t>(a.bytes.size(), static_cast<size_t>(outSize)));
            return a.result;
        }
    if (code == kEscapeDevmode) {
        r.lastDevmode.assign(d->devmode, d->devmode + d->devmodeSize);
        // A printer added without a DEVMODE has none to give.
        if (out != nullptr && outSize > 0 && d->devmode != nullptr)
            std::memcpy(out, d->devmode, std::min<size_t>(d->devmodeSize, static_cast<size_t>(outSize)));
    }
    return 1;
}

int pngDocument(GdiDevice* d, const GdiContext&, int step, const void*)
{
    auto* device = reinterpret_cast<PngDevice*>(d);
    GdiPngResponder& r = *device->responder;
    r.steps.push_back(step);
    if (step == GDI_DOC_END_PAGE && device->page != nullptr) {
        // Counted before the folder is looked at, so pages without a file count too. The counter
        // lives in the responder and runs on across jobs: the third page becomes page-3.png
        // whichever job it is in.
        ++r.pagesWritten;
        if (!r.folder.empty()) {
            const GdiBitmap& b = *device->page;
            // cairo works on the bitmap's own memory without a copy, so the surface has to go
            // before the bitmap does. RGB24 takes 32 bits a pixel, which matches the depth pngPage
            // asks for.
            cairo_surface_t* s =
                cairo_image_surface_create_for_data(b.bits, CAIRO_FORMAT_RGB24, b.width, b.height, b.stride);
            const std::string path = r.folder + "/page-" + std::to_string(r.pagesWritten) + ".png";
            const bool written = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(s);
            if (!written)
                return -1;
        }
        device->page = nullptr;  // the context deletes it
    }
    return 1;
}

int pngCaps(GdiDevice* d, int index)
{
    auto* device = reinterpret_cast<PngDevice*>(d);
    // Computed afresh at each query, because ResetDCW can change the DEVMODE between two of them.
    sizePage(*device);
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return device->responder->dpi;
    case HORZRES:
    case PHYSICALWIDTH:
        return device->width;
    case VERTRES:
    case PHYSICALHEIGHT:
        return device->height;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

GdiBitmap* pngPage(GdiDevice* d)
{
    auto* device = reinterpret_cast<PngDevice*>(d);
    sizePage(*device);
    device->page = GDI_NewBitmap(device->width, device->height, 32, true);
    if (device->page != nullptr) {
        device->page->device = 1;
        // Fills the page with white, row padding included, since the stride may be wider than the
        // pixels.
        std::memset(device->page->bits, 0xFF, static_cast<size_t>(device->page->stride) * device->page->height);
    }
    return device->page;
}

void pngClose(GdiDevice* d)
{
    delete reinterpret_cast<PngDevice*>(d);
}

std::mutex responderMutex;
GdiPngResponder* defaultResponder()
{
    // Allocated once and never freed, so a device that is closed late in shutdown can still reach
    // it.
    static GdiPngResponder* r = new GdiPngResponder;
    return r;
}
GdiPngResponder* currentResponder = nullptr;

// The responder is picked here once; a later GDI_UsePngResponder does not touch devices that
// already exist.
GdiDevice* makePngDevice(const std::u16string&, void*)
{
    auto* device = new (std::nothrow) PngDevice{};
    if (device == nullptr)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(responderMutex);
        device->responder = currentResponder != nullptr ? currentResponder : defaultResponder();
    }
    // The values go by position and must follow the order of GdiDevice's fields. CreateDCW fills
    // in the printer handle and the DEVMODE afterwards, StartDocW the job.
    device->base = {nullptr, pngEscape, pngDocument, pngCaps, pngPage, pngClose, nullptr, 0, nullptr, nullptr, nullptr, 0};
    return &device->base;
}

// The page's size in pixels: the DEVMODE's paper length and width (tenths of a millimetre) when
// it gives them, Letter for paper 1, else A4.
void sizePage(PngDevice& device)
{
    double widthMm = 210, heightMm = 297;
    if (device.base.devmode != nullptr && device.base.devmodeSize >= sizeof(DEVMODEW)) {
        // Copied into a local because the stored bytes carry no promise of DEVMODEW's alignment.
        DEVMODEW m;
        std::memcpy(&m, device.base.devmode, sizeof m);
        if ((m.dmFields & DM_PAPERWIDTH) && (m.dmFields & DM_PAPERLENGTH) && m.dmPaperWidth > 0 && m.dmPaperLength > 0) {
            widthMm = m.dmPaperWidth / 10.0;
            heightMm = m.dmPaperLength / 10.0;
        } else if (m.dmPaperSize == 1) {
            widthMm = 215.9;
            heightMm = 279.4;
        }
        // Comes after the paper is chosen, so it turns custom sizes, Letter and A4 alike:
        // landscape A4 is 297 by 210.
        if ((m.dmFields & DM_ORIENTATION) && m.dmOrientation == 2)
            std::swap(widthMm, heightMm);
    }
    // Also the resolution used when the responder's dpi is zero or negative. At 50 dpi A4 gives
    // 413.4 by 584.6, rounded to 413 by 585 pixels, and Letter gives 425 by 550.
    const int dpi = device.responder->dpi > 0 ? device.responder->dpi : 50;
    device.width = static_cast<int32_t>(widthMm / 25.4 * dpi + 0.5);
    device.height = static_cast<int32_t>(heightMm / 25.4 * dpi + 0.5);
}

// Calls the library's DrvDocumentEvent; 0 (not supported) without one.
int raise(GdiContext& context, int event, ULONG inSize, void* in, ULONG outSize, void* out)
{
    GdiPrinterState& p = *context.printer;
    if (p.events == nullptr)
        return 0;
    GdiEventObserver observer;
    void* observerData;
    {
        // The observer is copied out and called after the lock is released, so it may itself set
        // another observer without a deadlock.
        std::lock_guard<std::mutex> guard(makerMutex);
        observer = eventObserver;
        observerData = eventObserverData;
    }
    if (observer != nullptr)
        observer(event, observerData);
    // A count and not a flag, because the library may call back into functions here that raise
    // further events before this one returns.
    ++p.inEvent;
    const int answer = p.events(p.printer, p.handle, event, inSize, in, outSize, out);
    --p.inEvent;
    return answer;
}

// With a null mode the stored bytes stay as they are and only the device's view of them is
// renewed.
void keepDevmode(GdiContext& context, const DEVMODEW* mode)
{
    GdiPrinterState& p = *context.printer;
    if (mode != nullptr) {
        // A DEVMODE is its public part plus the driver's own bytes: dmSize 220 with dmDriverExtra
        // 100 makes 320 bytes. Copying dmSize alone would lose the driver's settings.
        const size_t size = size_t{mode->dmSize} + mode->dmDriverExtra;
        const auto* bytes = reinterpret_cast<const BYTE*>(mode);
        p.devmode.assign(bytes, bytes + size);
    }
    // The assignment above can move the buffer, so the device's pointer and size are set again
    // each time.
    if (context.device != nullptr) {
        context.device->devmode = p.devmode.data();
        context.device->devmodeSize = static_cast<uint32_t>(p.devmode.size());
    }
}

// Gives null for an unknown handle and for a display context, which is how the job functions below
// turn both away. Callers hold GdiLock.
GdiContext* printerContext(HDC dc)
{
    GdiContext* context = GDI_Context(dc);
    return context != nullptr && context->printer != nullptr ? context : nullptr;
}

// The job StartDocW opened on the context's printer handle ends with its status and pages.
void endJob(GdiContext& context, DWORD status)
{
    GdiPrinterState& p = *context.printer;
    EndDocPrinter(p.printer);
    // Needs the id, so job is cleared only afterwards; the cleared id is what lets StartDocW open
    // the next job.
    PLT_UpdateJob(p.job, status, p.pages);
    p.job = 0;
    if (context.device != nullptr)
        context.device->job = 0;
}

// Used both for the answer to QUERYESCSUPPORT and for the filter in ExtEscape, so what is reported
// and what is passed on agree.
bool supportedEscape(int code)
{
    return code == QUERYESCSUPPORT || (code >= 0x5001 && code <= 0x5031) || code == 0x5043 || code == 0x5044 ||
           code == 0x5100;
}

} // namespace

void GDI_SetPrinterDeviceMaker(GdiDeviceMaker maker, void* data)
{
    std::lock_guard<std::mutex> guard(makerMutex);
    deviceMaker = maker;
    deviceMakerData = data;
}

void GDI_SetDocumentEventObserver(GdiEventObserver observer, void* data)
{
    std::lock_guard<std::mutex> guard(makerMutex);
    eventObserver = observer;
    eventObserverData = data;
}

void GDI_UsePngResponder(GdiPngResponder* responder)
{
    std::lock_guard<std::mutex> guard(responderMutex);
    currentResponder = responder;
}

// The order matters: the job ends while device and handle still exist, and DELETEDC is raised
// while the library is loaded and the handle open. Does nothing for a context without a printer.
void GDI_ClosePrinter(GdiContext& context)
{
    GdiPrinterState* p = context.printer;
    if (p == nullptr)
        return;
    if (p->job != 0) {
        if (context.device != nullptr)
            context.device->document(context.device, context, GDI_DOC_ABORT, nullptr);
        endJob(context, PLT_JOB_CANCELLED);
    }
    raise(context, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    // The device lets go of the printer before its handle closes.
    if (context.device != nullptr && context.device->close != nullptr)
        context.device->close(context.device);
    context.device = nullptr;
    // A page that was never ended still has its bitmap selected. The count StartPage added is
    // taken back before the object is removed.
    if (p->pageBitmap != nullptr) {
        if (GdiObject* page = GDI_LookUpObject(p->pageBitmap, GDI_KIND_BITMAP))
            --page->selections;
        GDI_RemoveObject(p->pageBitmap, GDI_KIND_BITMAP);
        context.state.selected[GDI_SELECT_BITMAP] = nullptr;
    }
    if (p->module != nullptr)
        FreeLibrary(p->module);
    if (p->printer != nullptr)
        ClosePrinter(p->printer);
    delete p;
    context.printer = nullptr;
}

extern "C" {

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode)
{
    if (driver != nullptr && PLT_EqualNoCase(PLT_WideView(driver), u"DISPLAY"))
        return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HANDLE printer = nullptr;
    if (device == nullptr || !OpenPrinterW(const_cast<LPWSTR>(device), &printer, nullptr))
        return nullptr;
    auto* state = new (std::nothrow) GdiPrinterState;
    const PltPrinter* stored = PLT_PrinterOfHandle(printer);
    if (state == nullptr || stored == nullptr) {
        delete state;
        ClosePrinter(printer);
        return nullptr;
    }
    state->printer = printer;
    state->name = stored->name;
    // The starting DEVMODE is the store's; the caller's and then the library's replace it when
    // given.
    state->devmode = stored->devmode;
    const std::u16string config = stored->configFile;
    if (!config.empty()) {
        state->module = LoadLibraryW(reinterpret_cast<LPCWSTR>(config.c_str()));
        if (state->module != nullptr)
            state->events = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(state->module, "DrvDocumentEvent"));
    }
    GdiDeviceMaker maker;
    void* makerData;
    {
        // Function and data are read under one lock, then the maker is called without it, so it
        // may use the setters.
        std::lock_guard<std::mutex> guard(makerMutex);
        maker = deviceMaker != nullptr ? deviceMaker : makePngDevice;
        makerData = deviceMakerData;
    }
    GdiLock lock;
    // A printer context begins as an ordinary display context; attaching the state below is what
    // makes it a printer's.
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    GdiContext* context = GDI_Context(dc);
    GdiDevice* made = context != nullptr ? maker(state->name, makerData) : nullptr;
    if (made == nullptr) {
        // No device: the context (if any) closes the printer without raising an event.
        state->events = nullptr;
        if (context != nullptr) {
            context->printer = state;
            DeleteDC(dc);
        } else {
            FreeLibrary(state->module);
            delete state;
            ClosePrinter(printer);
        }
        return nullptr;
    }
    // From here the context owns the state and the device, so the failures below need only
    // DeleteDC.
    context->printer = state;
    context->device = made;
    made->printer = printer;
    made->job = 0;
    state->handle = dc;
    keepDevmode(*context, mode);
    DOCEVENT_CREATEDCPRE pre{const_cast<LPWSTR>(driver), const_cast<LPWSTR>(device), const_cast<DEVMODEW*>(mode), FALSE};
    DEVMODEW* handed = nullptr;
    if (raise(*context, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof handed, &handed) == -1) {
        state->events = nullptr;  // the library made no node: no DELETEDC
        DeleteDC(dc);
        return nullptr;
    }
    // The library's DEVMODE, when it hands one out, takes precedence over the caller's. Its bytes
    // are copied, and CREATEDCPOST later gets the same pointer back.
    if (handed != nullptr)
        keepDevmode(*context, handed);
    if (made->document(made, *context, GDI_DOC_ENABLE, nullptr) <= 0) {
        DeleteDC(dc);  // DELETEDC frees the node CREATEDCPRE made
        return nullptr;
    }
    raise(*context, DOCUMENTEVENT_CREATEDCPOST, sizeof handed, &handed, 0, nullptr);
    (void)output;
    return dc;
}

HDC ResetDCW(HDC dc, const DEVMODEW* mode)
{
    GdiLock lock;
    GdiContext* context = printerContext(dc);
    // Refused only while a page is open, because that page's bitmap was sized from the old
    // DEVMODE. Between two pages of a job the reset goes through.
    if (context == nullptr || mode == nullptr || context->printer->pageOpen)
        return nullptr;
    GDI_Record(*context, "ResetDCW", "%u", mode->dmFields);
    const DEVMODEW* given = mode;
    DEVMODEW* handed = nullptr;
    if (raise(*context, DOCUMENTEVENT_RESETDCPRE, sizeof given, &given, sizeof handed, &handed) == -1)
        return nullptr;
    keepDevmode(*context, handed != nullptr ? handed : mode);
    raise(*context, DOCUMENTEVENT_RESETDCPOST, sizeof handed, &handed, 0, nullptr);
    return dc;
}

int StartDocW(HDC dc, const DOCINFOW* info)
{
    GdiLock lock;
    GdiContext* context = printerContext(dc);
    if (context == nullptr || context->printer->job != 0)
        return SP_ERROR;
    GdiPrinterState& p = *context->printer;
    GDI_Record(*context, "StartDocW", "%p", static_cast<const void*>(info));
    const DOCINFOW* pointer = info;
    // Asked before the store has a job, so a refusal here leaves nothing to undo.
    if (raise(*context, DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer, 0, nullptr) == -1)
        return SP_ERROR;
    // The job runs on the context's printer handle, where the device's output goes.
    DOC_INFO_1W job1{info != nullptr ? const_cast<LPWSTR>(info->lpszDocName) : nullptr,
                     info != nullptr ? const_cast<LPWSTR>(info->lpszOutput) : nullptr,
                     info != nullptr ? const_cast<LPWSTR>(info->lpszDatatype) : nullptr};
    const DWORD job = StartDocPrinterW(p.printer, 1, reinterpret_cast<BYTE*>(&job1));
    if (job == 0)
        return SP_ERROR;
    // Set before the device is called, because endJob needs the id if the device refuses.
    p.job = job;
    p.pages = 0;
    context->device->job = job;
    keepDevmode(*context, nullptr);
    if (context->device->document(context->device, *context, GDI_DOC_START, info) <= 0) {
        endJob(*context, PLT_JOB_CANCELLED);
        return SP_ERROR;
    }
    DWORD id = job;
    if (raise(*context, DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id, 0, nullptr) == -1) {
        // The device has accepted the start by now, so it is told to abort; after a refused start
        // above it is not.
        context->device->document(context->device, *context, GDI_DOC_ABORT, nullptr);
        endJob(*context, PLT_JOB_CANCELLED);
        return SP_ERROR;
    }
    return static_cast<int>(job);
}

int StartPage(HDC dc)
{
    GdiLock lock;
    GdiContext* context = printerContext(dc);
    if (context == nullptr || context->printer->job == 0 || context->printer->pageOpen)
        return SP_ERROR;
    GdiPrinterState& p = *context->printer;
    GDI_Record(*context, "StartPage", "%u", p.pages + 1);
    if (p.inEvent == 0 && raise(*context, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr) == -1)
        return SP_ERROR;
    if (context->device->document(context->device, *context, GDI_DOC_START_PAGE, nullptr) <= 0)
        return SP_ERROR;
    p.pageOpen = true;
    if (GdiBitmap* page = context->device->page != nullptr ? context->device->page(context->device) : nullptr) {
        // The page takes the place of the selected bitmap, so drawing lands on it. The raised
        // count marks it as in use until EndPage or GDI_ClosePrinter lowers it.
        p.pageBitmap = GDI_AddObject(&page->base);
        if (p.pageBitmap != nullptr) {
            context->state.selected[GDI_SELECT_BITMAP] = p.pageBitmap;
            ++page->base.selections;
        }
    }
    return 1;
}

int EndPage(HDC dc)
{
    GdiLock lock;
    GdiContext* context = printerContext(dc);
    if (context == nullptr || !context->printer->pageOpen)
        return SP_ERROR;
    GdiPrinterState& p = *context->printer;
    GDI_Record(*context, "EndPage", "%u", p.pages + 1);
    // The library draws its overlay on the page before it closes.
    const int answer = p.inEvent == 0 ? raise(*context, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr) : 1;
    // Runs before the bitmap is removed, because the PNG device reads the pixels here. It runs
    // even when the library answered -1, so the page closes either way and only the return value
    // shows the refusal.
    const int sent = context->device->document(context->device, *context, GDI_DOC_END_PAGE, nullptr);
    if (p.pageBitmap != nullptr) {
        if (GdiObject* page = GDI_LookUpObject(p.pageBitmap, GDI_KIND_BITMAP))
            --page->selections;
        context->state.selected[GDI_SELECT_BITMAP] = nullptr;
        GDI_RemoveObject(p.pageBitmap, GDI_KIND_BITMAP);
        p.pageBitmap = nullptr;
    }
    p.pageOpen = false;
    ++p.pages;
    return answer == -1 || sent <= 0 ? SP_ERROR : 1;
}

int EndDoc(HDC dc)
{
    GdiLock lock;
    GdiContext* context = printerContext(dc);
    if (context == nullptr || context->printer->job == 0)
        return SP_ERROR;
    GdiPrinterState& p = *context->printer;
    // A page still open is ended and not lost. EndPage takes GdiLock while it is already held
    // here, so that lock has to be re-entrant.
    if (p.pageOpen)
        EndPage(dc);
    GDI_Record(*context, "EndDoc", "%u", p.pages);
    const int answer = raise(*context, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr);
    if (p.pageOpen)
        EndPage(dc);  // an extra page the library left open
    const int ended = context->device->document(context->device, *context, GDI_DOC_END, nullptr);
    // The job closes whatever the library and the device answered, which leaves the context ready
    // for another StartDocW.
    endJob(*context, PLT_JOB_PRINTED);
    return answer == -1 || ended <= 0 ? SP_ERROR : 1;
}

int AbortDoc(HDC dc)
{
    GdiLock lock;
    GdiContext* context = printerContext(dc);
    if (context == nullptr || context->printer->job == 0)
        return SP_ERROR;
    GdiPrinterState& p = *context->printer;
    GDI_Record(*context, "AbortDoc", "%u", p.job);
    context->device->document(context->device, *context, GDI_DOC_ABORT, nullptr);
    endJob(*context, PLT_JOB_CANCELLED);
    return 1;
}

int ExtEscape(HDC dc, int code, int inSize, LPCSTR in, int outSize, LPSTR out)
{
    GdiLock lock;
    GdiContext* context = printerContext(dc);
    if (context == nullptr)
        return 0;
    GDI_Record(*context, "ExtEscape", "0x%04X %d %d", code, inSize, outSize);
    if (code == QUERYESCSUPPORT) {
        DWORD asked = 0;
        if (in == nullptr || inSize < 4)
            return 0;
        // Copied because a char pointer need not be aligned for a DWORD. Asking for 0x5002 answers
        // 1, asking for 0x5032 answers 0.
        std::memcpy(&asked, in, 4);
        return supportedEscape(static_cast<int>(asked)) ? 1 : 0;
    }
    if (!supportedEscape(code) || (inSize > 0 && in == nullptr) || (outSize > 0 && out == nullptr))
        return 0;
    // Points the device at the current DEVMODE before the escape, which may read it.
    keepDevmode(*context, nullptr);
    return context->device->escape(context->device, *context, code, inSize, in, outSize, out);
}

}
