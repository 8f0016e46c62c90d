// What a user expects to come out of the printer, side by side, for the stored sides of a job:
// written from what each setting means (a booklet is a stack of sheets folded once; reverse
// order turns the output round; manual two-sided printing prints every back, then every front
// on the turned stack; host copies repeat the collated whole with its covers), not from the
// driver's formulas, and sharing no code with it.
#pragma once
#include <string>
#include <vector>

struct OrderJob {
    int sides = 0; // stored sides (the pages of a booklet)
    bool reverse = false;
    bool manual = false;
    int copies = 1;
    bool booklet = false;
    int kind = 0;      // 0 one booklet, 1 evenly divided, 2 a fixed number of sheets each
    int sheetsEach = 1;
    bool bit10 = false; // the printer stacks booklet sheets the other way up
    int binding = 1;
    bool singleCover = false;
    bool blankCover = false; // a blank cover sheet leads each copy
    bool backCover = false;
};

// One printed side as the model sees it: a stored side, a booklet side (its two slots, -1 for an
// empty one), an empty booklet side, the blank cover or the back cover; back: the side is
// printed as a sheet's back.
struct OrderSide {
    enum Kind { Stored, Booklet, Blank, Cover, BackCover } kind;
    int left, right; // Stored: left is the stored side
    bool back;
};
std::vector<OrderSide> order_ExpectedSides(const OrderJob& job);

// One printed side: "P3" stored side 3, "[7|0]" a booklet side ("-" for an empty half),
// "blank" an empty booklet side, "cover", "back".
std::vector<std::string> order_Expected(const OrderJob& job);
// The sheets printed on both sides, all copies: a booklet's folded sheets (its single-sided
// cover not among them), a page sequence's pairs of sides.
int order_TwoSidedSheets(const OrderJob& job);
