// The compiled dialog template: what the resource writer makes of a dialog source and the dialog
// manager reads (type 5 of a resource container, keyed by the template id). Little-endian, every
// record 4-byte aligned:
//
//   header  20 bytes (DlgTemplateHeader), then the title and the font face as UTF-16 with a
//           terminator, padded to 4 bytes
//   items   count of them: 20 bytes (DlgTemplateItem), then the class name and the text as UTF-16
//           with a terminator, padded to 4 bytes; an item with imageId non-zero has an empty text
//           and shows that bitmap or icon resource
//
// Positions and sizes are dialog units: a quarter of the dialog font's average character width
// across, an eighth of its height down (MapDialogRect).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kResourceTypeBitmap = 2;  // RT_BITMAP: a DIB without its file header
constexpr uint16_t kResourceTypeIcon = 3;    // RT_ICON: a DIB of twice the height, colour then mask
constexpr uint16_t kResourceTypeDialog = 5;  // RT_DIALOG: the layout above

struct DlgTemplateHeader {
    uint32_t style;
    uint32_t exStyle;
    uint16_t count;
    uint16_t pointSize;  // of the dialog font; 0 the default 8 points
    int16_t x, y, cx, cy;
};
static_assert(sizeof(DlgTemplateHeader) == 20);

struct DlgTemplateItem {
    uint32_t style;
    uint32_t exStyle;
    int16_t x, y, cx, cy;
    uint16_t id;
    uint16_t imageId;
};
static_assert(sizeof(DlgTemplateItem) == 20);

// A template read into memory (or built by code, as the message boxes are).
struct DlgItem {
    uint32_t style;
    uint32_t exStyle;
    int16_t x, y, cx, cy;
    uint16_t id;
    uint16_t imageId;
    std::u16string className;
    std::u16string text;
};

struct DlgTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    uint16_t pointSize = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u16string title;
    std::u16string face;
    std::vector<DlgItem> items;
};

// Writes the template's bytes; reads them back, false for bytes that do not hold a whole template.
std::vector<uint8_t> DLG_Encode(const DlgTemplate& t);
bool DLG_Decode(const void* data, uint32_t length, DlgTemplate* out);
