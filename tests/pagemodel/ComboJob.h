// One job of the page-order combination run, as its settings read to a user, and what comes out
// of it: per printed side, in order, the side word (0 one-sided, 1 a front, 2 a back), the paper
// source and the page in each cell; and the counts the engine keeps.
#pragma once
#include <string>
#include <vector>

enum class ComboLayout { PagesPerSheet, Poster, Booklet };

// The paper sources of the test jobs: the document's, a cover source that can and one that
// cannot print two-sided, the back cover's and the inserted sheets'.
constexpr int kComboDocumentSource = 1;
constexpr int kComboCoverTwoSided = 2;
constexpr int kComboCoverOneSided = 7;
constexpr int kComboBackCoverSource = 3;
constexpr int kComboInsertSource = 5;

struct ComboJob {
    ComboLayout layout = ComboLayout::PagesPerSheet;
    int perSheet = 1; // 1, 2, 4, 8, 16, 32
    int order = 0;    // N-up order 0-6
    bool landscape = false;
    int poster = 2;   // tiles per row and column
    int kind = 0;     // booklet kind 0-2
    int sheetsEach = 1;
    int binding = 1;
    bool bit10 = false;
    bool reverse = false;
    int duplex = 1;   // 1 off, 2, 3
    bool manual = false;
    int copies = 1;
    bool hostCopies = false; // the host makes the copies (else the printer)
    int cover = 0;    // 0 none, 1 first sheet from a two-sided source, 2 from a one-sided one, 3 a blank sheet
    bool backCover = false;
    bool inserts = false; // blank sheets before sheets 1 and 3
    bool colourAuto = false;
    bool skipBlank = false; // pages 2 and 7 are blank
    int pages = 1;
};

// Per side: word, source, cell count, then cell and page (from 1) for each cell.
using ComboSides = std::vector<int>;

struct ComboCounts {
    int logicalPages = 0;
    int sides = 0;      // sides recorded, blank ones included
    int firstPass = 0;  // first-pass sheets of manual two-sided printing (0 without)
    bool operator==(const ComboCounts&) const = default;
};

struct ComboResult {
    ComboSides sides;
    ComboCounts counts;
};

inline bool combo_PageIsBlank(int page)
{
    return page == 2 || page == 7;
}

std::string combo_Describe(const ComboJob& job);
std::string combo_SidesText(const ComboSides& sides);
