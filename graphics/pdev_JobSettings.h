// What a job reads from its settings: the job settings record (at the document reset and again
// when page data starts), the layout settings, the two paper heads of the layout record and the
// page blocks the decomposer receives at every page start.
#pragma once
#include "pdev_State.h"

constexpr DWORD kDecomposerVersionLow = 0x03000000;
constexpr DWORD kDecomposerVersionHigh = 0x03010000;

// The capability words of a model (ddd_GetCapabilityBits).
struct ModelBits {
    DWORD words[3];
};
[[nodiscard]] bool pdev_ModelBit(const ModelBits& bits, DWORD n);
void pdev_ReadModelBits(PdevState* pdev, ModelBits* bits);

// DDM 8205 clamped into the decomposer's range.
[[nodiscard]] DWORD pdev_DecomposerVersion(PdevState* pdev);
// The given version when it lies in range and typed DDM 1332 is set, else the lowest one.
[[nodiscard]] DWORD pdev_FormDecomposerVersion(PdevState* pdev, DWORD version);

void pdev_ClearJobSettings(JobSettings* settings);
void pdev_ClearLayout(LayoutRecord* layout);
// Fills the settings from the DEVMODE and printer-wide block; -1 at the first value outside its
// list (the flags read so far stay).
[[nodiscard]] int pdev_ReadJobSettings(JobSettings* settings, DWORD decomposerVersion, BYTE* devmode,
                                       BYTE* printerData, const ModelBits& bits);
// The layout settings part of the layout record; -1 for a value outside its list.
[[nodiscard]] int pdev_ReadLayoutSettings(LayoutRecord* layout, const JobSettings* settings, BYTE* devmode,
                                          BYTE* printerData, const ModelBits& bits);

// A length in 1/18432 inch as tenths of a millimetre, truncated.
[[nodiscard]] WORD pdev_UnitsToTenthsRounded(DWORD units);
// The paper heads of the layout record from the PDEV's papers: 0, or -1 for an orientation
// outside 1 and 2.
[[nodiscard]] int pdev_ReadPhysicalPaper(PdevState* pdev);
[[nodiscard]] int pdev_ReadLogicalPaper(PdevState* pdev);

// The paper's code and custom size (tenths of a millimetre, 0 x 0 when none is sent) of the
// logical paper head; -1 when a custom size's record does not give code 255.
[[nodiscard]] int pdev_PaperCode(PdevState* pdev, BYTE* code, LONG* width, LONG* height);
// The media code of a paper source: the version-512 byte of its model record, 0 without one.
[[nodiscard]] BYTE pdev_TrayMediaCode(PdevState* pdev, WORD source);
// The side's page blocks into the decomposer session (page parameter and page descriptor).
[[nodiscard]] int pdev_FillPageDescriptor(PdevState* pdev, LONG colourKind, BYTE mediaCode, BYTE paperCode,
                                          LONG customWidth, LONG customHeight);
