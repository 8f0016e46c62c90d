/*
 * Hooks four slots of a live interface, notes each call as text and hands it to the function that
 * was there before. The slots are static functions and find their spy through active_, so one spy
 * can be at work at a time. The interface must outlive the spy, whose destructor writes to it.
 */
#include "ImgPmiSpy.h"

#include <cstdio>

ImgPmiSpy* ImgPmiSpy::active_ = nullptr;

namespace {

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v + 0.0);
    return text;
}

}  // namespace

// original_ is copied before the body replaces the slots; copied later, it would hold the spy's
// own functions and forwarding would recurse without end.
ImgPmiSpy::ImgPmiSpy(IMG_PageManagerInterface* pmi) : pmi_(pmi), original_(*pmi)
{
    active_ = this;
    pmi->startDrawing = startDrawing;
    pmi->endDrawing = endDrawing;
    pmi->fillRect = fillRect;
    pmi->fillTrapezoid = fillTrapezoid;
}

ImgPmiSpy::~ImgPmiSpy()
{
    // Only the four hooked slots are put back, so other changes made to the interface meanwhile
    // stay.
    pmi_->startDrawing = original_.startDrawing;
    pmi_->endDrawing = original_.endDrawing;
    pmi_->fillRect = original_.fillRect;
    pmi_->fillTrapezoid = original_.fillTrapezoid;
    active_ = nullptr;
}

int32_t ImgPmiSpy::startDrawing(IMG_PageManagerInterface* pmi, int32_t type)
{
    active_->calls.push_back("start " + std::to_string(type));
    return active_->original_.startDrawing(pmi, type);
}

int32_t ImgPmiSpy::endDrawing(IMG_PageManagerInterface* pmi)
{
    active_->calls.push_back("end");
    return active_->original_.endDrawing(pmi);
}

// As the geometry hands it over, before the interface adds its offset.
int32_t ImgPmiSpy::fillRect(IMG_PageManagerInterface* pmi, IMG_FillRect* rect, uint8_t addX, uint8_t addY)
{
    active_->calls.push_back("rect " + std::to_string(rect->y0) + ".." + std::to_string(rect->y1) + " x " +
                             number(rect->x0) + ".." + number(rect->x1) + (addX != 0 ? " +x" : " 0x") +
                             (addY != 0 ? "+y" : "0y"));
    // An empty std::function throws when called, hence the test.
    if (active_->onFill)
        active_->onFill();
    return active_->original_.fillRect(pmi, rect, addX, addY);
}

int32_t ImgPmiSpy::fillTrapezoid(IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* t)
{
    active_->calls.push_back("trap " + std::to_string(t->y0) + ".." + std::to_string(t->y1));
    if (active_->onFill)
        active_->onFill();
    return active_->original_.fillTrapezoid(pmi, t);
}
