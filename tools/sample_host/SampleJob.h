// The sample job: the parameter blocks of an ordinary monochrome job as the graphics library
// fills them, and a job of A4 600-dpi pages drawn with paths, rectangles and clips in the
// graphics library's call order. It calls the decomposer only through the entry points it is
// given, so the sample host can bind them from the shared library and tests can link them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SampleBlocks.h"

struct SjPaths {
    std::string job;             // the printer stream; the spool library appends to it
    std::string tempPrefix;      // a fresh name whose file does not exist
    std::string spoolLibrary;
    std::string resourceLibrary;
    std::string debugFile;
    std::string imageFile;       // the job writes an image's pixels here and draws them from it
};

// The paths of a job in a directory given as a prefix ending in a separator: its stream as
// jobName, the temporary prefix t, the debug file QYDBG.tmp and the image file image.raw there,
// with the given host libraries.
SjPaths SJ_PathsIn(const std::string& dir, const std::string& jobName, const std::string& spoolLibrary,
                   const std::string& resourceLibrary);

// The job header: the universal exit, the PJL job lines, then the line that hands the printer
// over to the tagged stream. The trailer closes the job and exits again.
inline const std::string SJ_HEADER = "\x1B%-12345X@PJL JOB NAME=\"sample\"\r\n"
                                     "@PJL SET RESOLUTION=600\r\n"
                                     "@PJL SET PAPER=A4\r\n"
                                     "@PJL ENTER LANGUAGE=KWM\r\n";
inline const std::string SJ_TRAILER = "\x1B%-12345X@PJL EOJ NAME=\"sample\"\r\n\x1B%-12345X";
// A byte record of the text (HB_SendJobHeader's, and the graphics library's job-text block):
// total length, length, then the bytes and a 0.
std::vector<uint8_t> SJ_ByteRecord(const std::string& bytes);

// Every call's result by name, so a report can say which calls the library refused.
struct SjCalls {
    std::map<std::string, int32_t> calls;
    std::map<std::string, int32_t> failures;

    int32_t operator()(const char* name, int32_t rc)
    {
        ++calls[name];
        if (rc != 0)
            ++failures[name];
        return rc;
    }
    int32_t total() const;
};

// What stays alive from the job's start to its end: the spool and colour blocks go with every
// page start.
struct SjJob {
    SjSettings settings;
    HB_SpoolBlock spool{};
    HB_ColorBlock colour{};
    std::string imageFile;
    std::string pagePath; // per-page output: the page number goes behind it
};

enum class SjPageKind {
    Sample,   // a little of everything: text, paths, a frame, a rectangle clip, a path clip
    Text,     // many glyph-sized rectangles
    Graphics, // large overlapping grey areas and clipped stripes
    Lines,    // strokes with joins, caps and dashes, curves, lines and scanlines, glyphs of a real
              // font as outlines and bitmaps: solid colours in copy mode only
    Pictures, // hatch, mask and raster brushes, images of every kind, image masks, raster
              // operations
    Glyphs,   // a page of text in a real font, outlines and bitmaps from the glyph cache
    CodeText, // text by character codes in logical fonts of the installed faces: faces, weights,
              // decorations, background, alignments, rotation, clip; the font register checked
};

// The job's pages in turn: page n is kind SJ_JOB_PAGES[n % 4].
inline constexpr SjPageKind SJ_JOB_PAGES[4] = {SjPageKind::Sample, SjPageKind::Lines, SjPageKind::Pictures,
                                               SjPageKind::CodeText};

// A record of the font register as HB_GetFontRegister hands it out.
struct SjRegisterEntry {
    SjRegisterEntry* next;
    int32_t codeType;
    int32_t code;
    int32_t corners[8];  // start and end on the ascent line, end and start on the descent line
};
static_assert(sizeof(SjRegisterEntry) == 48);

// A logical font by face name and height (negative: the em), in user units; 0 or the call's
// result. The font's character set comes back in charSet.
int32_t SJ_SetFont(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const std::string& face, int32_t height,
                   int32_t weight = 400, uint8_t italic = 0, int32_t escapement = 0, uint8_t underline = 0,
                   uint8_t strikeOut = 0, uint8_t* charSet = nullptr);
// One run of 8-bit codes at (x, y), character i advancing by advances[i]; alignment 22 is
// baseline, left, no update.
int32_t SJ_DrawCodes(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const std::string& text, float x, float y,
                     const std::vector<float>& advances, uint16_t alignment = 22, uint16_t background = 1,
                     uint16_t flags = 0, const float* rectangle = nullptr);
// The same with every character advancing by pitch.
int32_t SJ_DrawCodes(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const std::string& text, float x, float y,
                     float pitch, uint16_t alignment = 22, uint16_t background = 1, uint16_t flags = 0,
                     const float* rectangle = nullptr);
// Each character's advance in whole pixels in the named face (height as for SJ_SetFont), as an
// application measures it before drawing; empty when the face cannot be measured.
std::vector<float> SJ_Advances(const std::string& face, int32_t height, int32_t weight, const std::string& text);

// The font the text pages are set in.
inline constexpr const char* SJ_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Initialize, StartJob, SetRasterSmoothingMode, SendJobHeader; null when one failed.
HB_Handle SJ_OpenJob(const SjEntries& hb, const SjSettings& settings, const SjPaths& paths, SjJob& job,
                     SjCalls& calls, std::string& log);
// The page's drawing alone, on a page already started; false when the page could not be drawn
// (its font is missing), with the reason in log.
bool SJ_DrawPage(const SjEntries& hb, HB_Handle handle, const SjJob& job, SjPageKind kind, int32_t n, SjCalls& calls,
                 std::string& log);
// StartPage with fresh blocks, SetColorParameter, the page's drawing, ShowPage, EndPage.
// False when a call of the page's frame failed.
bool SJ_PrintPage(const SjEntries& hb, HB_Handle handle, SjJob& job, SjPageKind kind, int32_t n, SjCalls& calls,
                  std::string& log);
// SendJobTrailer (unless trailer is false), EndJob, Finalize.
bool SJ_CloseJob(const SjEntries& hb, HB_Handle handle, SjCalls& calls, bool trailer = true);

// Initialises, runs the job of the given number of pages (SJ_JOB_PAGES in turn) and finalises. Lines for a report go
// to log. False when a block could not be made or a call of the frame failed.
bool SJ_RunJob(const SjEntries& hb, const SjSettings& settings, const SjPaths& paths, int32_t pages, SjCalls& calls,
               std::string& log);
