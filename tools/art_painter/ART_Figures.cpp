#include "ART_Figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using Words = std::vector<std::string>;

constexpr uint32_t kInk = 0x333333;
constexpr uint32_t kPaper = 0xFFFFFF;
constexpr uint32_t kLine = 0x9A9A9A;    // text lines on a page
constexpr uint32_t kAccent = 0x1F5FBF;  // arrows, order paths, highlighted parts
constexpr uint32_t kMetal = 0x101010;   // staples
constexpr uint32_t kInsert = 0x3FAF3F;  // an inserted sheet
constexpr double kA4 = 297.0 / 210.0;
constexpr double kDashes[] = {2, 2};
constexpr double kFoldDashes[] = {2, 1};

void colour(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void grey(cairo_t* cr, double level)
{
    cairo_set_source_rgb(cr, level, level, level);
}

bool has(const Words& w, std::string_view word)
{
    return std::find(w.begin(), w.end(), word) != w.end();
}

// The first number among the words, or the fallback.
int numberOf(const Words& w, int fallback)
{
    for (const std::string& s : w) {
        int v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && end == s.data() + s.size())
            return v;
    }
    return fallback;
}

// Whole pixels, so that one-pixel edges stay sharp without antialiasing.
ArtBox snap(const ArtBox& b)
{
    const double x = std::round(b.x), y = std::round(b.y);
    return {x, y, std::max(1.0, std::round(b.x + b.w) - x), std::max(1.0, std::round(b.y + b.h) - y)};
}

ArtBox inset(const ArtBox& b, double d)
{
    return {b.x + d, b.y + d, std::max(1.0, b.w - 2 * d), std::max(1.0, b.h - 2 * d)};
}

// The largest sheet of A4 proportions, upright or lying, centred in the box.
ArtBox sheetIn(const ArtBox& box, bool landscape, double margin = 1)
{
    const ArtBox b = inset(box, margin);
    const double ratio = landscape ? 1 / kA4 : kA4;  // height / width
    double w = b.w, h = b.w * ratio;
    if (h > b.h)
        h = b.h, w = b.h / ratio;
    return snap({b.x + (b.w - w) / 2, b.y + (b.h - h) / 2, w, h});
}

void fillRect(cairo_t* cr, const ArtBox& b, uint32_t rgb)
{
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    colour(cr, rgb);
    cairo_fill(cr);
}

void frame(cairo_t* cr, const ArtBox& b, uint32_t rgb)
{
    cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1);
    colour(cr, rgb);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A sheet of paper: white with a dark edge.
void paper(cairo_t* cr, const ArtBox& b)
{
    fillRect(cr, b, kPaper);
    frame(cr, b, kInk);
}

// Lines of text on a page, every third pixel, the last of a paragraph shorter.
void textLines(cairo_t* cr, const ArtBox& page)
{
    const double m = std::max(1.0, std::floor(std::min(page.w, page.h) / 6));
    const ArtBox in = snap(inset(page, m + 1));
    if (in.w < 2 || in.h < 1)
        return;
    colour(cr, kLine);
    int row = 0;
    for (double y = in.y; y < in.y + in.h; y += 3, ++row) {
        const double w = row % 4 == 3 ? std::round(in.w * 0.6) : in.w;
        cairo_rectangle(cr, in.x, y, w, 1);
    }
    cairo_fill(cr);
}

void textPage(cairo_t* cr, const ArtBox& b)
{
    paper(cr, b);
    textLines(cr, b);
}

void arrowHead(cairo_t* cr, double x, double y, double dx, double dy, double size)
{
    const double len = std::hypot(dx, dy);
    if (len == 0)
        return;
    dx /= len, dy /= len;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - dx * size - dy * size * 0.6, y - dy * size + dx * size * 0.6);
    cairo_line_to(cr, x - dx * size + dy * size * 0.6, y - dy * size - dx * size * 0.6);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void arrow(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t rgb, double width = 1.5)
{
    colour(cr, rgb);
    const double head = std::max(4.0, width * 2.5);
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double k = len > head ? (len - head * 0.8) / len : 0;
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x0 + (x1 - x0) * k, y0 + (y1 - y0) * k);
    cairo_stroke(cr);
    arrowHead(cr, x1, y1, x1 - x0, y1 - y0, head);
}

// The edge fed first: an arrow pointing into the sheet's left edge.
void feedMark(cairo_t* cr, const ArtBox& box, const ArtBox& sheet)
{
    const double y = sheet.y + sheet.h / 2;
    const double x1 = sheet.x - 1, x0 = std::max(box.x, sheet.x - 9);
    if (x1 - x0 >= 4)
        arrow(cr, x0, y, x1, y, kAccent);
    else
        fillRect(cr, {sheet.x, sheet.y, 2, sheet.h}, kAccent);
}

// --- Layout: pages per sheet, poster, booklet ---------------------------------------------------

// The grid of n pages on a sheet: as many columns as rows, or one more doubling along the long side.
void gridOf(int n, bool landscape, int& cols, int& rows)
{
    int a = 1, b = 1;  // a along the sheet's long side
    while (a * b < n) {
        if (a == b)
            a *= 2;
        else
            b *= 2;
    }
    cols = landscape ? a : b;
    rows = landscape ? b : a;
}

// The cell of the i-th page in reading order: 1, 3 left to right (3 then down), 2 right to left,
// 4 down then right, 5 right to left then down, 6 down then left.
void cellOf(int i, int order, int cols, int rows, int& col, int& row)
{
    const bool downFirst = order == 4 || order == 6;
    const bool fromRight = order == 2 || order == 5 || order == 6;
    col = downFirst ? i / rows : i % cols;
    row = downFirst ? i % rows : i / cols;
    if (fromRight)
        col = cols - 1 - col;
    if (order == 2)
        row = rows - 1 - row;
}

bool drawPagesPerSheet(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const int n = numberOf(w, 1);
    int order = 3;
    for (int o = 1; o <= 6; ++o)
        if (has(w, "order" + std::to_string(o)))
            order = o;
    if (n < 1 || n > 64)
        return false;
    const bool landscape = has(w, "L");
    const ArtBox sheet = sheetIn(box, landscape, has(w, "feed") ? 6 : 1);
    paper(cr, sheet);
    if (has(w, "feed"))
        feedMark(cr, box, sheet);
    int cols = 1, rows = 1;
    gridOf(n, landscape, cols, rows);
    if (n > 1)
        fillRect(cr, inset(sheet, 1), 0xDADADA);
    const ArtBox area = inset(sheet, 2);
    const double cw = area.w / cols, ch = area.h / rows;
    const double gap = n >= 16 ? 0.5 : 1;
    std::vector<std::pair<double, double>> centres(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int col = 0, row = 0;
        cellOf(i, order, cols, rows, col, row);
        const ArtBox cell = snap({area.x + col * cw + gap, area.y + row * ch + gap, cw - 2 * gap, ch - 2 * gap});
        if (n > 1)
            fillRect(cr, cell, kPaper);
        if (has(w, "border"))
            frame(cr, cell, kInk);
        textLines(cr, cell);
        centres[static_cast<size_t>(i)] = {cell.x + cell.w / 2, cell.y + cell.h / 2};
    }
    // The order the pages take: a path from the first page's dot through each page to an arrow.
    if (n > 1) {
        colour(cr, kAccent);
        cairo_arc(cr, centres[0].first, centres[0].second, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1);
        // Many pages: the first line and the turn into the next tell the order.
        const int line = order == 4 || order == 6 ? rows : cols;
        const int shown = n <= 4 ? n : std::min(n, line + 1);
        cairo_move_to(cr, centres[0].first, centres[0].second);
        for (int i = 1; i < shown - 1; ++i)
            cairo_line_to(cr, centres[static_cast<size_t>(i)].first, centres[static_cast<size_t>(i)].second);
        cairo_stroke(cr);
        const auto& a = centres[static_cast<size_t>(shown - 2)];
        const auto& b = centres[static_cast<size_t>(shown - 1)];
        arrow(cr, a.first, a.second, b.first, b.second, kAccent, 1);
    }
    return true;
}

// A picture spread over n x n sheets: a sun over hills, the sheets' joins, cutting marks.
bool drawPoster(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const int n = numberOf(w, 2);
    if (n < 1 || n > 8)
        return false;
    const bool landscape = has(w, "L");
    const ArtBox sheet = sheetIn(box, landscape, has(w, "feed") ? 6 : 1);
    fillRect(cr, sheet, 0xBFDFFF);
    cairo_save(cr);
    cairo_rectangle(cr, sheet.x, sheet.y, sheet.w, sheet.h);
    cairo_clip(cr);
    colour(cr, 0xF0C020);
    cairo_arc(cr, sheet.x + sheet.w * 0.7, sheet.y + sheet.h * 0.3, std::min(sheet.w, sheet.h) * 0.14, 0, 2 * M_PI);
    cairo_fill(cr);
    colour(cr, 0x3F9F3F);
    cairo_move_to(cr, sheet.x, sheet.y + sheet.h);
    cairo_line_to(cr, sheet.x, sheet.y + sheet.h * 0.65);
    cairo_line_to(cr, sheet.x + sheet.w * 0.35, sheet.y + sheet.h * 0.45);
    cairo_line_to(cr, sheet.x + sheet.w * 0.7, sheet.y + sheet.h * 0.7);
    cairo_line_to(cr, sheet.x + sheet.w, sheet.y + sheet.h * 0.55);
    cairo_line_to(cr, sheet.x + sheet.w, sheet.y + sheet.h);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    // The joins between the sheets, white gaps.
    for (int i = 1; i < n; ++i) {
        fillRect(cr, {std::round(sheet.x + sheet.w * i / n), sheet.y, 1, sheet.h}, kPaper);
        fillRect(cr, {sheet.x, std::round(sheet.y + sheet.h * i / n), sheet.w, 1}, kPaper);
    }
    frame(cr, sheet, kInk);
    if (has(w, "marks")) {
        colour(cr, 0x000000);
        cairo_set_line_width(cr, 1);
        for (int i = 1; i < n; ++i) {
            const double x = std::round(sheet.x + sheet.w * i / n) + 0.5, y = std::round(sheet.y + sheet.h * i / n) + 0.5;
            cairo_move_to(cr, x, sheet.y - 2), cairo_line_to(cr, x, sheet.y + 3);
            cairo_move_to(cr, x, sheet.y + sheet.h - 3), cairo_line_to(cr, x, sheet.y + sheet.h + 2);
            cairo_move_to(cr, sheet.x - 2, y), cairo_line_to(cr, sheet.x + 3, y);
            cairo_move_to(cr, sheet.x + sheet.w - 3, y), cairo_line_to(cr, sheet.x + sheet.w + 2, y);
        }
        cairo_stroke(cr);
    }
    if (has(w, "feed"))
        feedMark(cr, box, sheet);
    return true;
}

// An open booklet: two facing pages on a spine, the reading direction as an arrow; several sets
// behind it; a split mark when the booklet is made in sets.
bool drawBooklet(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool landscape = has(w, "L");
    const bool rtl = has(w, "rtl");
    const ArtBox b = inset(box, has(w, "feed") ? 6 : 2);
    // One page of the spread: its proportion follows the document's orientation.
    double ph = b.h - 8, pw = ph / (landscape ? 1 / kA4 : kA4);
    if (2 * pw > b.w - 4)
        pw = (b.w - 4) / 2, ph = pw * (landscape ? 1 / kA4 : kA4);
    const double cx = std::round(b.x + b.w / 2), top = std::round(b.y + (b.h - ph) / 2) - 2;
    if (has(w, "sets"))
        for (int k = 2; k >= 1; --k) {
            paper(cr, snap({cx - pw + 3 * k, top - 2 * k, pw, ph}));
            paper(cr, snap({cx + 3 * k, top - 2 * k, pw, ph}));
        }
    const ArtBox left = snap({cx - pw, top, pw, ph}), right = snap({cx, top, pw, ph});
    textPage(cr, left);
    textPage(cr, right);
    fillRect(cr, {cx - 1, top, 2, ph}, kInk);
    if (has(w, "split")) {
        colour(cr, kAccent);
        cairo_set_line_width(cr, 1);
        cairo_set_dash(cr, kDashes, 2, 0);
        cairo_move_to(cr, b.x, top + ph + 3.5);
        cairo_line_to(cr, b.x + b.w, top + ph + 3.5);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    const double y = top + ph + 5;
    if (y + 1 < box.y + box.h) {
        const double x0 = cx - pw * 0.6, x1 = cx + pw * 0.6;
        arrow(cr, rtl ? x1 : x0, std::min(y, box.y + box.h - 3), rtl ? x0 : x1, std::min(y, box.y + box.h - 3), kAccent);
    }
    if (has(w, "feed"))
        feedMark(cr, box, {b.x + 1, top, b.w, ph});
    return true;
}

// --- Two-sided, staples, punch holes ------------------------------------------------------------

// One sheet printed on one side, or a printed sheet over the printed back of the one before,
// bound along the accent edge: the long edge (an upright sheet's left, a lying sheet's top) or
// the short edge.
bool drawDuplex(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool landscape = has(w, "L");
    if (has(w, "none")) {
        textPage(cr, sheetIn(box, landscape));
        return true;
    }
    const bool boundLeft = has(w, "long") != landscape;
    const ArtBox back = sheetIn({box.x + box.w * 0.22, box.y, box.w * 0.78, box.h * 0.86}, landscape, 0);
    const ArtBox front = sheetIn({box.x, box.y + box.h * 0.14, box.w * 0.78, box.h * 0.86}, landscape, 0);
    const auto bound = [&](const ArtBox& sheet) {
        textPage(cr, sheet);
        if (boundLeft)
            fillRect(cr, {sheet.x, sheet.y, 2, sheet.h}, kAccent);
        else
            fillRect(cr, {sheet.x, sheet.y, sheet.w, 2}, kAccent);
    };
    bound(back);
    bound(front);
    return true;
}

void staple(cairo_t* cr, double x, double y, bool vertical, double len)
{
    fillRect(cr, snap({x - (vertical ? 1 : len / 2), y - (vertical ? len / 2 : 1), vertical ? 2 : len, vertical ? len : 2}),
             kMetal);
}

// A page with its staples: tl, tr, bl, br one in a corner (slanted); left2, right2, top2,
// bottom2 two along an edge; saddle two along the middle fold.
bool drawStaple(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool landscape = has(w, "L");
    const ArtBox page = sheetIn(box, landscape);
    textPage(cr, page);
    const double len = std::max(4.0, std::round(std::min(page.w, page.h) * 0.28));
    const double m = 3;
    const auto corner = [&](double x, double y, double dx, double dy) {
        colour(cr, kMetal);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + dx * len * 0.7, y + dy * len * 0.7);
        cairo_stroke(cr);
    };
    const double l = page.x + m, r = page.x + page.w - m, t = page.y + m, b = page.y + page.h - m;
    if (has(w, "tl"))
        corner(l, t + len * 0.5, 1, -1);
    if (has(w, "tr"))
        corner(r, t + len * 0.5, -1, -1);
    if (has(w, "bl"))
        corner(l, b - len * 0.5, 1, 1);
    if (has(w, "br"))
        corner(r, b - len * 0.5, -1, 1);
    for (double f : {0.27, 0.73}) {
        if (has(w, "left2"))
            staple(cr, l, page.y + page.h * f, true, len);
        if (has(w, "right2"))
            staple(cr, r, page.y + page.h * f, true, len);
        if (has(w, "top2"))
            staple(cr, page.x + page.w * f, t, false, len);
        if (has(w, "bottom2"))
            staple(cr, page.x + page.w * f, b, false, len);
        if (has(w, "saddle")) {
            if (landscape)
                staple(cr, page.x + page.w / 2, page.y + page.h * f, true, len);
            else
                staple(cr, page.x + page.w * f, page.y + page.h / 2, false, len);
        }
    }
    if (has(w, "saddle")) {
        colour(cr, kLine);
        cairo_set_line_width(cr, 1);
        cairo_set_dash(cr, kFoldDashes, 2, 0);
        if (landscape)
            cairo_move_to(cr, page.x + std::round(page.w / 2) + 0.5, page.y), cairo_line_to(cr, page.x + std::round(page.w / 2) + 0.5, page.y + page.h);
        else
            cairo_move_to(cr, page.x, page.y + std::round(page.h / 2) + 0.5), cairo_line_to(cr, page.x + page.w, page.y + std::round(page.h / 2) + 0.5);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    return true;
}

void holes(cairo_t* cr, double x, double y, double dx, double dy, int n, double r)
{
    colour(cr, kInk);
    for (int i = 0; i < n; ++i) {
        const double t = n == 1 ? 0.5 : static_cast<double>(i) / (n - 1);
        cairo_arc(cr, x + dx * t, y + dy * t, r, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// A page with N punch holes along its left or top edge.
bool drawPunch(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool landscape = has(w, "L");
    const int n = numberOf(w, 0);
    if (n < 0 || n > 30)
        return false;
    const ArtBox page = sheetIn(box, landscape);
    textPage(cr, page);
    const double r = n > 4 ? 0.8 : std::max(1.0, std::min(page.w, page.h) / 14);
    const double m = r + 2;
    if (has(w, "top"))
        holes(cr, page.x + page.w * (n > 4 ? 0.08 : 0.25), page.y + m, page.w * (n > 4 ? 0.84 : 0.5), 0, n, r);
    else
        holes(cr, page.x + m, page.y + page.h * (n > 4 ? 0.08 : 0.25), 0, page.h * (n > 4 ? 0.84 : 0.5), n, r);
    return true;
}

// The finishing composite's parts, drawn on the key colour at the place the tables give.
bool drawStaplesPart(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const int n = numberOf(w, 1);
    if (n == 1) {
        colour(cr, kMetal);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, box.x + 1, box.y + box.h - 1);
        cairo_line_to(cr, box.x + box.w - 1, box.y + 1);
        cairo_stroke(cr);
    } else {
        staple(cr, box.x + box.w / 2, box.y + box.h * 0.2, true, box.h * 0.3);
        staple(cr, box.x + box.w / 2, box.y + box.h * 0.8, true, box.h * 0.3);
    }
    return true;
}

bool drawHolesPart(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const int n = numberOf(w, 2);
    const double r = std::min(box.w, box.h) / 4;
    holes(cr, box.x + box.w / 2, box.y + r + 1, 0, box.h - 2 * r - 2, n, r);
    return true;
}

// --- Colour ------------------------------------------------------------------------------------

// Three overlapping discs: in colour, in greys, or split between the two (automatic).
bool drawColourMode(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool mono = has(w, "mono"), automatic = has(w, "auto");
    // On a white card, so that light greys stand out from a grey dialog.
    paper(cr, snap(inset(box, 1)));
    const double r = std::min(box.w, box.h) * 0.25;
    const double cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    const uint32_t colours[3] = {0xE02020, 0x20B020, 0x2040E0};
    const double greys[3] = {0.3, 0.55, 0.75};
    const double at[3][2] = {{-0.55, -0.35}, {0.55, -0.35}, {0, 0.5}};
    for (int pass = 0; pass < (automatic ? 2 : 1); ++pass) {
        cairo_save(cr);
        if (automatic) {
            // Colour above the diagonal, greys below it.
            cairo_move_to(cr, box.x, box.y);
            cairo_line_to(cr, box.x + box.w, box.y);
            if (pass == 0)
                cairo_line_to(cr, box.x, box.y + box.h);
            else
                cairo_line_to(cr, box.x + box.w, box.y + box.h), cairo_line_to(cr, box.x, box.y + box.h);
            cairo_close_path(cr);
            if (pass == 1) {
                cairo_new_path(cr);
                cairo_move_to(cr, box.x + box.w, box.y);
                cairo_line_to(cr, box.x + box.w, box.y + box.h);
                cairo_line_to(cr, box.x, box.y + box.h);
                cairo_close_path(cr);
            }
            cairo_clip(cr);
        }
        const bool asGrey = mono || pass == 1;
        for (int i = 0; i < 3; ++i) {
            cairo_arc(cr, cx + at[i][0] * r, cy + at[i][1] * r, r, 0, 2 * M_PI);
            if (asGrey)
                grey(cr, greys[i]);
            else
                colour(cr, colours[i]);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
    return true;
}

struct Rgb {
    double r, g, b;
};

// A small scene (sky, sun, hills, a house) whose colours pass a tone function.
template <typename Tone>
void scene(cairo_t* cr, const ArtBox& b, Tone tone)
{
    const auto set = [&](Rgb c) {
        const Rgb t = tone(c);
        cairo_set_source_rgb(cr, std::clamp(t.r, 0.0, 1.0), std::clamp(t.g, 0.0, 1.0), std::clamp(t.b, 0.0, 1.0));
    };
    cairo_save(cr);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
    set({0.55, 0.78, 1.0});
    cairo_paint(cr);
    set({1.0, 0.8, 0.1});
    cairo_arc(cr, b.x + b.w * 0.78, b.y + b.h * 0.28, b.h * 0.16, 0, 2 * M_PI);
    cairo_fill(cr);
    set({0.25, 0.65, 0.2});
    cairo_move_to(cr, b.x, b.y + b.h);
    cairo_line_to(cr, b.x, b.y + b.h * 0.6);
    cairo_line_to(cr, b.x + b.w * 0.4, b.y + b.h * 0.45);
    cairo_line_to(cr, b.x + b.w, b.y + b.h * 0.7);
    cairo_line_to(cr, b.x + b.w, b.y + b.h);
    cairo_close_path(cr);
    cairo_fill(cr);
    set({0.85, 0.2, 0.15});
    cairo_move_to(cr, b.x + b.w * 0.18, b.y + b.h * 0.62);
    cairo_line_to(cr, b.x + b.w * 0.3, b.y + b.h * 0.42);
    cairo_line_to(cr, b.x + b.w * 0.42, b.y + b.h * 0.62);
    cairo_close_path(cr);
    cairo_fill(cr);
    set({0.95, 0.9, 0.75});
    cairo_rectangle(cr, b.x + b.w * 0.2, b.y + b.h * 0.62, b.w * 0.2, b.h * 0.25);
    cairo_fill(cr);
    cairo_restore(cr);
}

Rgb toGrey(Rgb c)
{
    const double g = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
    return {g, g, g};
}

// The scene beside a block of text, in colour or grey, coarser as the mode's step grows.
bool drawPrintMode(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool mono = has(w, "grey");
    const int coarse = std::clamp(numberOf(w, 0), 0, 5);
    const ArtBox page = snap(inset(box, 2));
    paper(cr, page);
    const ArtBox photo = snap({page.x + 3, page.y + 3, page.w * 0.55, page.h - 6});
    scene(cr, photo, [&](Rgb c) { return mono ? toGrey(c) : c; });
    textLines(cr, {photo.x + photo.w - 2, page.y, page.x + page.w - photo.x - photo.w + 2, page.h});
    // Coarser modes: the photo in blocks of 1 + step pixels, each its top-left pixel.
    if (coarse > 0) {
        cairo_surface_t* target = cairo_get_target(cr);
        cairo_surface_flush(target);
        unsigned char* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        const int block = 1 + coarse;
        for (int y = static_cast<int>(photo.y); y < photo.y + photo.h; y += block)
            for (int x = static_cast<int>(photo.x); x < photo.x + photo.w; x += block) {
                const uint32_t keep = *reinterpret_cast<uint32_t*>(data + y * stride + 4 * x);
                for (int yy = y; yy < std::min<double>(y + block, photo.y + photo.h); ++yy)
                    for (int xx = x; xx < std::min<double>(x + block, photo.x + photo.w); ++xx)
                        *reinterpret_cast<uint32_t*>(data + yy * stride + 4 * xx) = keep;
            }
        cairo_surface_mark_dirty(target);
    }
    return true;
}

// Colour processing and its options: the scene through a tone of its own.
bool drawTone(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const std::string kind = w.empty() ? "normal" : w[0];
    const auto tone = [&](Rgb c) -> Rgb {
        const Rgb g = toGrey(c);
        const auto mix = [&](double k) { return Rgb{g.r + (c.r - g.r) * k, g.g + (c.g - g.g) * k, g.b + (c.b - g.b) * k}; };
        if (kind == "vivid")
            return mix(1.8);
        if (kind == "soft")
            return mix(0.45);
        if (kind == "bright")
            return {c.r * 0.6 + 0.4, c.g * 0.6 + 0.4, c.b * 0.6 + 0.4};
        if (kind == "dark")
            return {c.r * 0.55, c.g * 0.55, c.b * 0.55};
        if (kind == "contrast")
            return {(c.r - 0.5) * 1.8 + 0.5, (c.g - 0.5) * 1.8 + 0.5, (c.b - 0.5) * 1.8 + 0.5};
        if (kind == "flat")
            return {(c.r - 0.5) * 0.4 + 0.5, (c.g - 0.5) * 0.4 + 0.5, (c.b - 0.5) * 0.4 + 0.5};
        if (kind == "warm")
            return {c.r * 0.8 + 0.2, c.g * 0.9 + 0.05, c.b * 0.6};
        if (kind == "cool")
            return {c.r * 0.6, c.g * 0.9 + 0.05, c.b * 0.8 + 0.2};
        if (kind == "grey")
            return g;
        return c;
    };
    const ArtBox page = snap(inset(box, 2));
    paper(cr, page);
    scene(cr, inset(page, 2), tone);
    if (kind == "graphic") {
        // Text and line art: sharp shapes in pure colours.
        const ArtBox in = inset(page, 2);
        fillRect(cr, in, kPaper);
        colour(cr, 0xD02020);
        cairo_rectangle(cr, in.x + in.w * 0.1, in.y + in.h * 0.5, in.w * 0.12, in.h * 0.4);
        cairo_fill(cr);
        colour(cr, 0x2050D0);
        cairo_rectangle(cr, in.x + in.w * 0.28, in.y + in.h * 0.25, in.w * 0.12, in.h * 0.65);
        cairo_fill(cr);
        colour(cr, 0x20A020);
        cairo_rectangle(cr, in.x + in.w * 0.46, in.y + in.h * 0.1, in.w * 0.12, in.h * 0.8);
        cairo_fill(cr);
        textLines(cr, {in.x + in.w * 0.6, in.y, in.w * 0.4, in.h});
    }
    return true;
}

// A halftone of a grey wedge: round dots (coarse or fine), lines, scattered dots, or the
// automatic mix of dots beside text.
bool drawScreen(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const std::string kind = w.empty() ? "dots" : w[0];
    const ArtBox page = snap(inset(box, 2));
    paper(cr, page);
    const ArtBox in = snap(inset(page, 2));
    const ArtBox wedge = kind == "auto" ? ArtBox{in.x, in.y, std::round(in.w * 0.6), in.h} : in;
    colour(cr, 0x000000);
    const double cell = kind == "fine" ? 3 : 5;
    uint32_t seed = 12345;
    for (double y = wedge.y; y < wedge.y + wedge.h; y += cell)
        for (double x = wedge.x; x < wedge.x + wedge.w; x += cell) {
            const double level = (x - wedge.x + cell / 2) / wedge.w;  // 0 light to 1 dark
            if (kind == "lines") {
                cairo_rectangle(cr, x, y, cell, std::max(0.0, std::round(cell * level)));
            } else if (kind == "diffusion") {
                for (double yy = y; yy < y + cell && yy < wedge.y + wedge.h; ++yy)
                    for (double xx = x; xx < x + cell && xx < wedge.x + wedge.w; ++xx) {
                        seed = seed * 1103515245 + 12345;
                        if ((seed >> 16 & 0xFF) / 255.0 < level)
                            cairo_rectangle(cr, xx, yy, 1, 1);
                    }
            } else {
                const double r = cell * 0.62 * std::sqrt(level);
                if (r >= 0.5)
                    cairo_arc(cr, x + cell / 2, y + cell / 2, r, 0, 2 * M_PI);
                cairo_new_sub_path(cr);
            }
        }
    cairo_fill(cr);
    if (kind == "auto")
        textLines(cr, {wedge.x + wedge.w, in.y - 2, in.x + in.w - wedge.x - wedge.w + 2, in.h + 4});
    return true;
}

// A scale that reads from less to more, left to right: a minus, a bar, a plus.
bool drawScale(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const std::string kind = w.empty() ? "brightness" : w[0];
    const double h = box.h, signW = std::min(h, 9.0);
    const ArtBox bar = snap({box.x + signW + 3, box.y + 2, box.w - 2 * signW - 6, h - 4});
    cairo_pattern_t* ramp = cairo_pattern_create_linear(bar.x, 0, bar.x + bar.w, 0);
    if (kind == "saturation") {
        cairo_pattern_add_color_stop_rgb(ramp, 0, 0.55, 0.55, 0.55);
        cairo_pattern_add_color_stop_rgb(ramp, 1, 0.95, 0.1, 0.1);
    } else if (kind == "contrast") {
        cairo_pattern_add_color_stop_rgb(ramp, 0, 0.45, 0.45, 0.45);
        cairo_pattern_add_color_stop_rgb(ramp, 1, 0.0, 0.0, 0.0);
    } else {
        cairo_pattern_add_color_stop_rgb(ramp, 0, 0.0, 0.0, 0.0);
        cairo_pattern_add_color_stop_rgb(ramp, 1, 1.0, 1.0, 1.0);
    }
    cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
    cairo_set_source(cr, ramp);
    cairo_fill(cr);
    cairo_pattern_destroy(ramp);
    if (kind == "contrast") {
        // Light squares whose difference from the bar grows to the right.
        for (int i = 0; i < 8; ++i) {
            const double x = bar.x + bar.w * (i + 0.5) / 8;
            const double k = i / 7.0;
            grey(cr, 0.5 + 0.5 * k);
            cairo_rectangle(cr, std::round(x - bar.h / 4), bar.y + std::round(bar.h / 4), std::round(bar.h / 2), std::round(bar.h / 2));
            cairo_fill(cr);
        }
    }
    frame(cr, bar, kInk);
    colour(cr, 0x000000);
    const double cy = std::round(box.y + h / 2) - 1;
    fillRect(cr, snap({box.x + 1, cy, signW, 2}), 0x000000);
    fillRect(cr, snap({box.x + box.w - signW - 1, cy, signW, 2}), 0x000000);
    fillRect(cr, snap({box.x + box.w - signW / 2 - 2, cy - signW / 2 + 1, 2, signW}), 0x000000);
    return true;
}

// --- Jobs and the printer -----------------------------------------------------------------------

// A page with the job's sign: normal (nothing), secure (a padlock), stored (a folder), held (a
// pause), delayed (a clock), proof (a tick).
bool drawJob(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const std::string kind = w.empty() ? "normal" : w[0];
    const ArtBox page = sheetIn({box.x, box.y, box.w * 0.7, box.h}, false);
    textPage(cr, page);
    const double s = std::min(box.w, box.h) * 0.55;
    const ArtBox sign = snap({box.x + box.w - s - 1, box.y + box.h - s - 1, s, s});
    const double cx = sign.x + sign.w / 2, cy = sign.y + sign.h / 2;
    if (kind == "secure") {
        colour(cr, kInk);
        cairo_set_line_width(cr, 1.5);
        cairo_arc(cr, cx, sign.y + s * 0.38, s * 0.25, M_PI, 2 * M_PI);
        cairo_stroke(cr);
        fillRect(cr, snap({sign.x + s * 0.15, sign.y + s * 0.4, s * 0.7, s * 0.55}), 0xD0A020);
        frame(cr, snap({sign.x + s * 0.15, sign.y + s * 0.4, s * 0.7, s * 0.55}), kInk);
    } else if (kind == "stored") {
        fillRect(cr, snap({sign.x, sign.y + s * 0.15, s * 0.45, s * 0.2}), 0xD0A020);
        fillRect(cr, snap({sign.x, sign.y + s * 0.3, s, s * 0.6}), 0xE8C040);
        frame(cr, snap({sign.x, sign.y + s * 0.3, s, s * 0.6}), kInk);
    } else if (kind == "held") {
        cairo_arc(cr, cx, cy, s / 2, 0, 2 * M_PI);
        colour(cr, 0xE08020);
        cairo_fill(cr);
        fillRect(cr, snap({cx - s * 0.22, cy - s * 0.25, s * 0.15, s * 0.5}), kPaper);
        fillRect(cr, snap({cx + s * 0.07, cy - s * 0.25, s * 0.15, s * 0.5}), kPaper);
    } else if (kind == "delayed") {
        cairo_arc(cr, cx, cy, s / 2 - 0.5, 0, 2 * M_PI);
        colour(cr, kPaper);
        cairo_fill_preserve(cr);
        colour(cr, kInk);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx, sign.y + 2);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, sign.x + sign.w - 2.5, cy);
        colour(cr, kAccent);
        cairo_stroke(cr);
    } else if (kind == "proof") {
        colour(cr, 0x20A020);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, sign.x + 1, cy);
        cairo_line_to(cr, cx - 1, sign.y + sign.h - 2);
        cairo_line_to(cr, sign.x + sign.w - 1, sign.y + 1);
        cairo_stroke(cr);
    }
    return true;
}

// The printer from the front: its body, paper trays below, output trays on the left side; the
// output chosen (main, finisher or bin N) in the accent colour; with a finisher on its right.
bool drawPrinter(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool finisher = has(w, "finisher") || has(w, "withfinisher");
    const ArtBox body = snap({box.x + 2, box.y + box.h * 0.25, box.w * (finisher ? 0.62 : 0.9), box.h * 0.7});
    fillRect(cr, body, 0xE6E6E6);
    frame(cr, body, kInk);
    // Paper trays: two drawers with handles.
    for (int i = 0; i < 2; ++i) {
        const ArtBox d = snap({body.x + 2, body.y + body.h * (0.45 + 0.27 * i), body.w - 4, body.h * 0.22});
        frame(cr, d, kInk);
        fillRect(cr, snap({d.x + d.w / 2 - 3, d.y + d.h / 2 - 0.5, 6, 1}), kInk);
    }
    // The main output tray on top, a sheet lying in it.
    const bool mainChosen = has(w, "main");
    const ArtBox tray = snap({body.x + body.w * 0.15, body.y - 3, body.w * 0.6, 3});
    fillRect(cr, tray, mainChosen ? kAccent : 0x9A9A9A);
    paper(cr, snap({tray.x + 2, tray.y - 3, tray.w - 4, 3}));
    if (finisher) {
        const ArtBox f = snap({body.x + body.w, box.y + box.h * 0.35, box.w - body.w - 4, box.h * 0.6});
        fillRect(cr, f, 0xD6D6D6);
        frame(cr, f, kInk);
        // Its bins step out of its side, one pixel apart; bin N (from 1) chosen, or the only one.
        const int chosenBin = numberOf(w, 0);
        const int n = chosenBin > 0 ? 5 : 1;
        for (int i = 0; i < n; ++i) {
            const bool chosen = has(w, "finisher") && (chosenBin == 0 || i == chosenBin - 1);
            fillRect(cr, snap({f.x + f.w, f.y + 1 + 2 * i, 3, 1}), chosen ? kAccent : 0x9A9A9A);
        }
    }
    return true;
}

// The printer and its parts, each on its own so that a model's pictures lay them over one
// another where its machine has them: the body (the engine with its top output tray), paper
// drawers in slots 1 to 4 below it, the bypass tray folded out on its left, a large-capacity
// tray on its left, a second output tray above the bypass tray, a finisher (stapler, or booklet
// maker) on its right with a cover inserter above it, a mailbox of output bins on top. Every
// part keeps its place in the picture whichever others are drawn.
bool drawDevice(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const double u = box.w / 64, v = box.h / 60;
    const auto at = [&](double x, double y, double pw, double ph) {
        return snap({box.x + x * u, box.y + y * v, pw * u, ph * v});
    };
    const auto drawer = [&](const ArtBox& d) {
        fillRect(cr, d, 0xE6E6E6);
        frame(cr, d, kInk);
        fillRect(cr, snap({d.x + d.w / 2 - 3, d.y + d.h / 2 - 0.5, 6, 1}), kInk);
    };
    if (has(w, "body")) {
        const ArtBox body = at(14, 12, 36, 18);
        fillRect(cr, body, 0xF0F0F0);
        frame(cr, body, kInk);
        fillRect(cr, at(17, 15, 30, 3), 0x404040);
        paper(cr, at(20, 8, 24, 4));
        fillRect(cr, at(18, 12, 28, 1), 0x9A9A9A);
        fillRect(cr, at(43, 22, 3, 2), 0x20A020);
    }
    // Drawer slot n (1 to 4), one below the other under the body.
    for (int slot = 1; slot <= 4; ++slot)
        if (has(w, "tray" + std::to_string(slot)))
            drawer(at(14, 30 + 7 * (slot - 1), 36, 7));
    if (has(w, "bypass")) {
        cairo_move_to(cr, box.x + 13 * u, box.y + 19 * v);
        cairo_line_to(cr, box.x + 5 * u, box.y + 24 * v);
        cairo_line_to(cr, box.x + 5 * u, box.y + 26 * v);
        cairo_line_to(cr, box.x + 13 * u, box.y + 26 * v);
        cairo_close_path(cr);
        colour(cr, 0xDADADA);
        cairo_fill_preserve(cr);
        colour(cr, kInk);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        paper(cr, at(7, 21, 6, 3));
    }
    if (has(w, "lct")) {
        const ArtBox t = at(1, 29, 12, 29);
        fillRect(cr, t, 0xDADADA);
        frame(cr, t, kInk);
        paper(cr, at(3, 32, 8, 10));
        fillRect(cr, at(4, 50, 6, 1), kInk);
    }
    if (has(w, "exit")) {
        fillRect(cr, at(3, 14, 11, 2), 0x9A9A9A);
        paper(cr, at(4, 10, 9, 4));
    }
    if (has(w, "finisher") || has(w, "booklet")) {
        const ArtBox f = at(51, 18, 12, 40);
        fillRect(cr, f, 0xD6D6D6);
        frame(cr, f, kInk);
        if (has(w, "finisher")) {
            // The stapler's bins step out of its side.
            for (int i = 0; i < 3; ++i)
                fillRect(cr, at(59, 23 + 6 * i, 5, 1.5), kAccent);
        } else {
            // The booklet maker: a folded booklet in its window, delivered to the tray at its foot.
            const ArtBox window = at(53, 22, 8, 8);
            fillRect(cr, window, kPaper);
            frame(cr, window, kInk);
            cairo_move_to(cr, window.x + 1, window.y + 2);
            cairo_line_to(cr, window.x + window.w / 2, window.y + window.h - 2);
            cairo_line_to(cr, window.x + window.w - 1, window.y + 2);
            colour(cr, kAccent);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            fillRect(cr, at(58, 50, 6, 2), kAccent);
            paper(cr, at(58, 46, 5, 4));
        }
    }
    if (has(w, "inserter")) {
        const ArtBox t = at(51, 7, 12, 11);
        fillRect(cr, t, 0xDADADA);
        frame(cr, t, kInk);
        paper(cr, at(53, 3, 8, 5));
    }
    if (has(w, "bins")) {
        // Three shelves, a sheet lying on each.
        for (int i = 0; i < 3; ++i) {
            fillRect(cr, at(22, 3 * i, 20, 1), kPaper);
            fillRect(cr, at(20, 3 * i + 1, 24, 1), kInk);
        }
        fillRect(cr, at(20, 0, 1, 8), kInk);
    }
    return true;
}

// The maker's mark the model shows beside its settings: a rounded tile in the accent colour
// with a white Z and the speed lines after it.
bool drawBadge(cairo_t* cr, const ArtBox& box, const Words&)
{
    const double side = std::min(box.w, box.h) - 2;
    const double x = box.x + 1, y = box.y + (box.h - side) / 2, r = side / 5;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + side - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + side - r, y + side - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + side - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    colour(cr, kAccent);
    cairo_fill(cr);
    const double m = side / 4;
    cairo_move_to(cr, x + m, y + m);
    cairo_line_to(cr, x + side - m, y + m);
    cairo_line_to(cr, x + m, y + side - m);
    cairo_line_to(cr, x + side - m, y + side - m);
    colour(cr, kPaper);
    cairo_set_line_width(cr, std::max(2.0, side / 8));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
    // The speed lines, shorter each, to the tile's right.
    colour(cr, kAccent);
    cairo_set_line_width(cr, std::max(1.0, side / 12));
    for (int i = 0; i < 3; ++i) {
        const double ly = y + side * (0.3 + 0.2 * i), length = (box.x + box.w - x - side - 3) * (1 - 0.25 * i);
        cairo_move_to(cr, x + side + 3, ly);
        cairo_line_to(cr, x + side + 3 + length, ly);
    }
    cairo_stroke(cr);
    return true;
}

// The model's logo behind the About dialog's texts: a deep blue field (the texts are white over
// it), in its left column the maker's mark on a white plate over a fanned stack of printed pages,
// and a light rule under the title's line. The texts stand from about a quarter of the width on.
bool drawLogo(cairo_t* cr, const ArtBox& box, const Words&)
{
    cairo_pattern_t* field = cairo_pattern_create_linear(0, box.y, 0, box.y + box.h);
    cairo_pattern_add_color_stop_rgb(field, 0, 0x1E / 255.0, 0x3C / 255.0, 0x8C / 255.0);
    cairo_pattern_add_color_stop_rgb(field, 1, 0x08 / 255.0, 0x12 / 255.0, 0x3C / 255.0);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_set_source(cr, field);
    cairo_fill(cr);
    cairo_pattern_destroy(field);
    const double column = std::min(box.w * 0.2, 96.0);
    const double side = column - 16;
    const ArtBox plate = snap({box.x + 8, box.y + 10, side, side});
    const double r = side / 6;
    cairo_new_sub_path(cr);
    cairo_arc(cr, plate.x + plate.w - r, plate.y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, plate.x + plate.w - r, plate.y + plate.h - r, r, 0, M_PI / 2);
    cairo_arc(cr, plate.x + r, plate.y + plate.h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, plate.x + r, plate.y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    colour(cr, kPaper);
    cairo_fill(cr);
    drawBadge(cr, inset(plate, side / 8), {});
    // The pages the printer gave out, each a little further to the right and down.
    const double pageW = side * 0.62, pageH = pageW * kA4;
    for (int page = 2; page >= 0; --page) {
        const ArtBox b = snap({plate.x + 4 + page * side * 0.14, plate.y + plate.h + 22 + page * side * 0.12, pageW,
                               pageH});
        if (b.y + b.h > box.y + box.h - 8)
            continue;
        textPage(cr, b);
    }
    // The rule under the title.
    const ArtBox rule = snap({box.x + column + 18, box.y + 44, box.w - column - 30, 2});
    cairo_rectangle(cr, rule.x, rule.y, rule.w, rule.h);
    cairo_set_source_rgb(cr, 0x6A / 255.0, 0x8C / 255.0, 0xE0 / 255.0);
    cairo_fill(cr);
    return true;
}

// How page 1 takes its tray: by the paper size (a sheet with its size marked) or by the tray
// named (a drawer with its name tag).
bool drawTrayBy(cairo_t* cr, const ArtBox& box, const Words& w)
{
    if (has(w, "name")) {
        const ArtBox d = snap({box.x + 1, box.y + box.h * 0.35, box.w - 2, box.h * 0.5});
        fillRect(cr, d, 0xE6E6E6);
        frame(cr, d, kInk);
        fillRect(cr, snap({d.x + 3, d.y + d.h / 2 - 2, d.w * 0.45, 4}), kAccent);
        fillRect(cr, snap({d.x + d.w - 8, d.y + d.h / 2 - 0.5, 5, 1}), kInk);
        paper(cr, snap({box.x + 4, box.y + 1, box.w - 8, box.h * 0.35}));
        return true;
    }
    const ArtBox sheet = sheetIn(box, false, 1);
    textPage(cr, sheet);
    // Its length: an arrow along its right side, a head at each end.
    const double ax = sheet.x + sheet.w + 2.5, top = sheet.y + 0.5, bottom = sheet.y + sheet.h - 0.5;
    colour(cr, kAccent);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, ax, top);
    cairo_line_to(cr, ax, bottom);
    cairo_move_to(cr, ax - 2, top + 2);
    cairo_line_to(cr, ax, top);
    cairo_line_to(cr, ax + 2, top + 2);
    cairo_move_to(cr, ax - 2, bottom - 2);
    cairo_line_to(cr, ax, bottom);
    cairo_line_to(cr, ax + 2, bottom - 2);
    cairo_stroke(cr);
    return true;
}

// --- Icons -------------------------------------------------------------------------------------

// A page icon, upright (P) or lying (L), with lines of text.
bool drawOrientation(cairo_t* cr, const ArtBox& box, const Words& w)
{
    textPage(cr, sheetIn(box, has(w, "L"), 1));
    return true;
}

bool drawCheck(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const ArtBox b = snap(inset(box, 2));
    paper(cr, b);
    if (has(w, "on")) {
        colour(cr, 0x000000);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, b.x + 2, b.y + b.h * 0.5);
        cairo_line_to(cr, b.x + b.w * 0.42, b.y + b.h - 3);
        cairo_line_to(cr, b.x + b.w - 2, b.y + 2);
        cairo_stroke(cr);
    }
    return true;
}

// A warning: a yellow triangle with a dark bar and dot.
bool drawWarning(cairo_t* cr, const ArtBox& box, const Words&)
{
    const ArtBox b = inset(box, 1);
    cairo_move_to(cr, b.x + b.w / 2, b.y);
    cairo_line_to(cr, b.x + b.w, b.y + b.h);
    cairo_line_to(cr, b.x, b.y + b.h);
    cairo_close_path(cr);
    colour(cr, 0xF0C020);
    cairo_fill_preserve(cr);
    colour(cr, kInk);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    fillRect(cr, snap({b.x + b.w / 2 - 1, b.y + b.h * 0.3, 2, b.h * 0.38}), 0x000000);
    fillRect(cr, snap({b.x + b.w / 2 - 1, b.y + b.h * 0.78, 2, 2}), 0x000000);
    return true;
}

// Not available: a red disc with a white cross.
bool drawStop(cairo_t* cr, const ArtBox& box, const Words&)
{
    const double r = std::min(box.w, box.h) / 2 - 1, cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    colour(cr, 0xD02020);
    cairo_fill(cr);
    colour(cr, kPaper);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, cx - r * 0.45, cy - r * 0.45), cairo_line_to(cr, cx + r * 0.45, cy + r * 0.45);
    cairo_move_to(cr, cx + r * 0.45, cy - r * 0.45), cairo_line_to(cr, cx - r * 0.45, cy + r * 0.45);
    cairo_stroke(cr);
    return true;
}

// Information: a small blue disc with a white "i" (a dot over a bar), centred.
bool drawInformation(cairo_t* cr, const ArtBox& box, const Words&)
{
    const double r = std::round(std::min(box.w, box.h) * 0.2), cx = std::round(box.x + box.w / 2),
                 cy = std::round(box.y + box.h / 2);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    colour(cr, kAccent);
    cairo_fill(cr);
    fillRect(cr, {cx - 1, cy - r * 0.6, 2, 2}, kPaper);
    fillRect(cr, {cx - 1, cy - r * 0.1, 2, r * 0.8}, kPaper);
    return true;
}

// The image shifted on its page: the text block moved toward the arrow (none: centred).
bool drawShift(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const ArtBox page = sheetIn(box, has(w, "L"), 2);
    paper(cr, page);
    const double dx = has(w, "left") ? -1 : has(w, "right") ? 1 : 0;
    const double dy = has(w, "up") ? -1 : has(w, "down") ? 1 : 0;
    const double step = std::min(page.w, page.h) * 0.18;
    const ArtBox block = snap({page.x + page.w * 0.2 + dx * step, page.y + page.h * 0.2 + dy * step, page.w * 0.6, page.h * 0.6});
    fillRect(cr, block, 0xB0B0B0);
    if (dx != 0 || dy != 0) {
        const double cx = page.x + page.w / 2, cy = page.y + page.h / 2;
        arrow(cr, cx - dx * step, cy - dy * step, cx + dx * step * 1.6, cy + dy * step * 1.6, kAccent, 2);
    }
    return true;
}

// A page with one margin (top, left, bottom, right) in the accent colour.
bool drawMargin(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const ArtBox page = sheetIn(box, has(w, "L"), 1);
    textPage(cr, page);
    const double m = std::max(2.0, std::round(std::min(page.w, page.h) / 6));
    ArtBox band = page;
    if (has(w, "top"))
        band.h = m;
    else if (has(w, "bottom"))
        band.y = page.y + page.h - m, band.h = m;
    else if (has(w, "left"))
        band.w = m;
    else
        band.x = page.x + page.w - m, band.w = m;
    fillRect(cr, band, kAccent);
    frame(cr, page, kInk);
    return true;
}

// A set of pages with an inserted sheet (green) before the first, after the last, before or
// after each set; front or back side shown by which page lies on top.
bool drawInsert(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool landscape = has(w, "L");
    const int where = numberOf(w, 0);  // 0 none, 1 before the first, 2 after the last, 3, 4 each set
    const int sheets = where >= 3 ? 4 : 3;
    const double step = std::min(box.w, box.h) * 0.12;
    const ArtBox first = sheetIn({box.x, box.y, box.w - step * (sheets), box.h - step * (sheets)}, landscape, 0);
    const bool back = has(w, "back");
    for (int i = sheets - 1; i >= 0; --i) {
        const ArtBox s = snap({first.x + step * i, first.y + step * i, first.w, first.h});
        const bool inserted = (where == 1 && i == 0) || (where == 2 && i == sheets - 1) ||
                              (where == 3 && (i == 0 || i == 2)) || (where == 4 && (i == 1 || i == 3));
        fillRect(cr, s, inserted ? kInsert : (back ? 0xE4E4E4 : kPaper));
        frame(cr, s, kInk);
    }
    return true;
}

// A booklet state: a folded sheet (a V seen from its end) when sets are folded, else a flat
// sheet; the reading direction as an arrow.
bool drawFold(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const bool folded = has(w, "fold"), rtl = has(w, "rtl");
    const double cx = box.x + box.w / 2, top = box.y + box.h * 0.2, bottom = box.y + box.h * 0.62;
    colour(cr, kInk);
    cairo_set_line_width(cr, 2);
    if (folded) {
        cairo_move_to(cr, box.x + 3, top);
        cairo_line_to(cr, cx, bottom);
        cairo_line_to(cr, box.x + box.w - 3, top);
    } else {
        cairo_move_to(cr, box.x + 3, bottom);
        cairo_line_to(cr, box.x + box.w - 3, bottom);
    }
    cairo_stroke(cr);
    const double y = box.y + box.h * 0.85;
    arrow(cr, rtl ? box.x + box.w - 4 : box.x + 4, y, rtl ? box.x + 4 : box.x + box.w - 4, y, kAccent, 2);
    return true;
}

// A poster's sheets: C columns by R rows of small sheets.
bool drawTiles(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const int cols = w.size() >= 1 ? numberOf({w[0]}, 1) : 1, rows = w.size() >= 2 ? numberOf({w[1]}, 1) : 1;
    if (cols < 1 || rows < 1 || cols > 8 || rows > 8)
        return false;
    const ArtBox b = inset(box, 1);
    const double s = std::min(b.w / cols, b.h / rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            paper(cr, snap({b.x + (b.w - s * cols) / 2 + c * s, b.y + (b.h - s * rows) / 2 + r * s, s, s}));
    return true;
}

// Plain paper filling the picture, two pixels in from its corner (the pages draw on it).
bool drawSheet(cairo_t* cr, const ArtBox& box, const Words&)
{
    paper(cr, snap(inset(box, 2)));
    return true;
}

// --- Settings at a glance -------------------------------------------------------------------------

// A favourite: a gold five-pointed star, outlined.
bool drawStar(cairo_t* cr, const ArtBox& box, const Words&)
{
    const double r = std::min(box.w, box.h) / 2 - 1, cx = box.x + box.w / 2, cy = box.y + box.h / 2 + r * 0.08;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5, k = i % 2 == 0 ? r : r * 0.42;
        if (i == 0)
            cairo_move_to(cr, cx + k * std::cos(a), cy + k * std::sin(a));
        else
            cairo_line_to(cr, cx + k * std::cos(a), cy + k * std::sin(a));
    }
    cairo_close_path(cr);
    colour(cr, 0xF0C020);
    cairo_fill_preserve(cr);
    colour(cr, 0x8A6A10);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return true;
}

// Collated sets: two stacks of three pages fanned out, each a set in its order.
bool drawCollate(cairo_t* cr, const ArtBox& box, const Words&)
{
    const double w = box.w * 0.34, h = w * kA4, step = std::max(2.0, box.w * 0.06);
    for (int set = 0; set < 2; ++set)
        for (int page = 2; page >= 0; --page) {
            const ArtBox b = snap({box.x + 1 + set * (box.w / 2) + page * step, box.y + 1 + page * step, w, h});
            paper(cr, b);
            if (page == 0)
                fillRect(cr, snap({b.x + 2, b.y + 2, b.w - 4, 2}), kAccent);
        }
    return true;
}

// A stamp over the page: a text page with a light word band across it, corner to corner.
bool drawStamp(cairo_t* cr, const ArtBox& box, const Words&)
{
    const ArtBox page = sheetIn(box, false, 1);
    textPage(cr, page);
    cairo_save(cr);
    cairo_rectangle(cr, page.x + 1, page.y + 1, page.w - 2, page.h - 2);
    cairo_clip(cr);
    cairo_set_line_width(cr, std::max(2.0, page.w * 0.22));
    cairo_set_source_rgba(cr, 0.85, 0.15, 0.15, 0.55);
    cairo_move_to(cr, page.x, page.y + page.h);
    cairo_line_to(cr, page.x + page.w, page.y);
    cairo_stroke(cr);
    cairo_restore(cr);
    return true;
}

// Where the page prints: a picture within the margins, or the picture to the sheet's edges.
bool drawBleed(cairo_t* cr, const ArtBox& box, const Words& w)
{
    const ArtBox page = sheetIn(box, false, 2);
    paper(cr, page);
    const ArtBox in = has(w, "edge") ? inset(page, 1) : snap(inset(page, std::max(2.0, page.w * 0.18)));
    fillRect(cr, snap({in.x, in.y, in.w, in.h * 0.6}), 0x7FB0E0);
    fillRect(cr, snap({in.x, in.y + in.h * 0.6, in.w, in.h * 0.4}), 0x5FA05F);
    if (!has(w, "edge"))
        frame(cr, in, kLine);
    return true;
}

// The setup steps: three numbered stairs rising left to right, the first marked.
bool drawSteps(cairo_t* cr, const ArtBox& box, const Words&)
{
    const double w = (box.w - 2) / 3;
    for (int i = 0; i < 3; ++i) {
        const double h = (box.h - 2) * (i + 1) / 3;
        const ArtBox b = snap({box.x + 1 + i * w, box.y + box.h - 1 - h, w, h});
        fillRect(cr, b, i == 0 ? kAccent : 0xC8D4E8);
        frame(cr, b, kInk);
    }
    return true;
}

// --- The registry ------------------------------------------------------------------------------

struct Figure {
    const char* name;
    const char* words;  // the words it takes; "#" a number
    bool (*draw)(cairo_t*, const ArtBox&, const Words&);
};

constexpr Figure kFigures[] = {
    {"sheet", "", drawSheet},
    {"pages", "# order1 order2 order3 order4 order5 order6 border L feed", drawPagesPerSheet},
    {"poster", "# marks L feed", drawPoster},
    {"booklet", "rtl sets split L feed", drawBooklet},
    {"duplex", "none long short L", drawDuplex},
    {"staple", "tl tr bl br left2 right2 top2 bottom2 saddle L", drawStaple},
    {"punch", "# top L", drawPunch},
    {"staples", "#", drawStaplesPart},
    {"holes", "#", drawHolesPart},
    {"colour", "auto mono full", drawColourMode},
    {"printmode", "# colour grey", drawPrintMode},
    {"tone", "normal vivid soft graphic bright dark contrast flat warm cool grey", drawTone},
    {"screen", "auto dots fine lines diffusion", drawScreen},
    {"scale", "brightness saturation contrast", drawScale},
    {"job", "normal secure stored held delayed proof", drawJob},
    {"printer", "# main finisher withfinisher", drawPrinter},
    {"device", "body tray1 tray2 tray3 tray4 bypass lct exit finisher booklet inserter bins", drawDevice},
    {"badge", "", drawBadge},
    {"logo", "", drawLogo},
    {"trayby", "paper name", drawTrayBy},
    {"orientation", "P L", drawOrientation},
    {"check", "on off", drawCheck},
    {"warning", "", drawWarning},
    {"stop", "", drawStop},
    {"information", "", drawInformation},
    {"shift", "none left right up down L", drawShift},
    {"margin", "top left bottom right L", drawMargin},
    {"insert", "# back L", drawInsert},
    {"fold", "fold flat rtl ltr", drawFold},
    {"tiles", "#", drawTiles},
    {"star", "", drawStar},
    {"collate", "", drawCollate},
    {"stamp", "", drawStamp},
    {"steps", "", drawSteps},
    {"bleed", "margins edge", drawBleed},
};

const Figure* findFigure(std::string_view name)
{
    for (const Figure& f : kFigures)
        if (name == f.name)
            return &f;
    return nullptr;
}

bool isNumber(std::string_view s)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

bool takesWord(const Figure& f, std::string_view word)
{
    std::string_view list = f.words;
    while (!list.empty()) {
        const size_t space = list.find(' ');
        const std::string_view w = list.substr(0, space);
        if (w == word || (w == "#" && isNumber(word)))
            return true;
        list.remove_prefix(space == std::string_view::npos ? list.size() : space + 1);
    }
    return false;
}

}  // namespace

bool ART_ParseDrawing(std::string_view drawing, std::vector<Words>& figures, std::string& error)
{
    figures.clear();
    while (!drawing.empty()) {
        const size_t semi = drawing.find(';');
        std::string_view part = drawing.substr(0, semi);
        drawing.remove_prefix(semi == std::string_view::npos ? drawing.size() : semi + 1);
        Words words;
        for (size_t at = 0; at < part.size();) {
            while (at < part.size() && part[at] == ' ')
                ++at;
            const size_t start = at;
            while (at < part.size() && part[at] != ' ')
                ++at;
            if (at > start)
                words.emplace_back(part.substr(start, at - start));
        }
        if (words.empty())
            continue;
        const Figure* f = findFigure(words[0]);
        if (f == nullptr) {
            error = "unknown figure \"" + words[0] + "\"";
            return false;
        }
        for (size_t i = 1; i < words.size(); ++i)
            if (!takesWord(*f, words[i])) {
                error = "figure " + words[0] + " takes none of \"" + words[i] + "\" (it takes: " + f->words + ")";
                return false;
            }
        figures.push_back(std::move(words));
    }
    return true;
}

bool ART_DrawFigures(cairo_t* cr, const ArtBox& box, const std::vector<Words>& figures)
{
    for (const Words& words : figures) {
        const Figure* f = findFigure(words[0]);
        if (f == nullptr)
            return false;
        const Words rest(words.begin() + 1, words.end());
        cairo_save(cr);
        const bool ok = f->draw(cr, box, rest);
        cairo_restore(cr);
        if (!ok)
            return false;
    }
    return true;
}
