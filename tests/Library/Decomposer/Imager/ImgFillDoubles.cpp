/*
 * Turns fill requests into text, or into drawing calls on a PM_Generator. Each double installs
 * plain functions in the slots of its own interface, and a slot gets back from the interface
 * pointer to the double that holds it. The recording slots write the request down first and then
 * ask mayAnswer for the result, so a refused request still shows in the list.
 */
#include "ImgFillDoubles.h"

#include <cstdio>

#include "PageManager/PM_Generator.h"

namespace {

std::string number(double v)
{
    // %g keeps six significant digits, so 0.12345678 reads 0.123457 and smaller differences do not
    // show in a comparison.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v + 0.0);  // -0 prints as 0
    return text;
}

// The cast holds only while pmi is the first member of a standard-layout FillRecorder.
FillRecorder* recorderOf(IMG_PageManagerInterface* pmi)
{
    return reinterpret_cast<FillRecorder*>(pmi);
}

// Call it after the request has been pushed, since the size must include the current one: with
// succeed 2 the sizes 1 and 2 pass and 3 fails. Whatever else a test's own slots push into
// requests counts too.
bool mayAnswer(FillRecorder* r)
{
    return r->succeed < 0 || static_cast<int32_t>(r->requests.size()) <= r->succeed;
}

int32_t recordRect(IMG_PageManagerInterface* pmi, IMG_FillRect* rect, uint8_t addX, uint8_t addY)
{
    FillRecorder* r = recorderOf(pmi);
    r->requests.push_back("rect " + std::to_string(rect->y0) + ".." + std::to_string(rect->y1) + " x " +
                          number(rect->x0) + ".." + number(rect->x1) + (addX != 0 ? " +x" : " 0x") +
                          (addY != 0 ? "+y" : "0y"));
    return mayAnswer(r) ? 0 : -1;
}

int32_t recordTrapezoid(IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* t)
{
    FillRecorder* r = recorderOf(pmi);
    r->requests.push_back("trap " + std::to_string(t->y0) + ".." + std::to_string(t->y1) + " x " + number(t->x0) +
                          ".." + number(t->x1) + " dx " + number(t->dx0) + "," + number(t->dx1));
    return mayAnswer(r) ? r->answer : -1;
}

int32_t recordSpan(IMG_PageManagerInterface* pmi, IMG_FillSpan* span)
{
    FillRecorder* r = recorderOf(pmi);
    r->requests.push_back("span " + std::to_string(span->y) + " x " + number(span->x0) + ".." + number(span->x1));
    return mayAnswer(r) ? 0 : -1;
}

int32_t recordLine(IMG_PageManagerInterface* pmi, const IMG_Line* line)
{
    FillRecorder* r = recorderOf(pmi);
    r->requests.push_back("line " + number(line->x0) + "," + number(line->y0) + " " + number(line->x1) + "," +
                          number(line->y1));
    return mayAnswer(r) ? 0 : -1;
}

PM_Generator* generatorOf(IMG_PageManagerInterface* pmi)
{
    return reinterpret_cast<FillToGenerator*>(pmi)->generator;
}

int32_t generatorRect(IMG_PageManagerInterface* pmi, IMG_FillRect* rect, uint8_t, uint8_t)
{
    const PmRect r{rect->y0, rect->y1, rect->x0, rect->x1};
    // Any non-zero result of the generator reaches the caller as -1.
    return PM_Generator_FillRectangle(generatorOf(pmi), &r) == 0 ? 0 : -1;
}

int32_t generatorTrapezoid(IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* t)
{
    const PmTrapezoid p{t->y0, t->y1, t->x0, t->x1, t->dx0, t->dx1};
    return PM_Generator_FillTrapezoid(generatorOf(pmi), &p) == 0 ? 0 : -1;
}

}  // namespace

FillRecorder::FillRecorder()
{
    // A page wider and taller than anything the tests draw: the stroker leaves out pieces that
    // lie wholly off the page.
    pmi.pageWidth = 1 << 14;
    pmi.pageHeight = 1 << 14;
    pmi.fillRect = recordRect;
    pmi.fillTrapezoid = recordTrapezoid;
    pmi.fillSpan = recordSpan;
    pmi.drawLine = recordLine;
}

FillToGenerator::FillToGenerator(PM_Generator* target) : generator(target)
{
    pmi.fillRect = generatorRect;
    pmi.fillTrapezoid = generatorTrapezoid;
}
