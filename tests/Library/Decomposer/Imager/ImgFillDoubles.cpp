#include "ImgFillDoubles.h"

#include <cstdio>

namespace {

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v + 0.0);  // -0 prints as 0
    return text;
}

FillRecorder* recorderOf(IMG_PageManagerInterface* pmi)
{
    return reinterpret_cast<FillRecorder*>(pmi);
}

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

}  // namespace

FillRecorder::FillRecorder()
{
    pmi.fillRect = recordRect;
    pmi.fillTrapezoid = recordTrapezoid;
}
