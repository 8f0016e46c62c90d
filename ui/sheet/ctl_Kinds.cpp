/*
 * Maps a control kind to its default handler through a fixed table and a linear search.
 */
#include "ctl_Kinds.h"

#include "bmp_Control.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_OptionIcon.h"
#include "ctl_Simple.h"

namespace {

// One row per kind with a default behaviour; the row without handler ends the table.
constexpr ControlKindRow kKinds[] = {
    {1, ctl_ComboBoxHandler},
    {2, ctl_ListBoxHandler},
    {4, ctl_EditHandler},
    {5, ctl_RadioGroupHandler},
    {6, ctl_PushButtonHandler},
    {7, ctl_CheckBoxHandler},
    {8, ctl_ScrollBarHandler},
    {9, ctl_ScrollHandler},
    {10, ctl_StaticTextHandler},
    {11, ctl_OptionNoteHandler},
    {12, ctl_SliderHandler},
    {13, ctl_OptionIconHandler},
    {14, bmp_PictureKindHandler},
    {15, ctl_StateOnlyHandler},
    {0, nullptr},
};

}  // namespace

ControlHandler ctl_GetKindDefaultHandler(SHORT kind)
{
    // The loop ends at the null handler before comparing that row's kind, so kind 0 gives null, as
    // does kind 3, which has no row.
    for (const ControlKindRow* row = kKinds; row->handler != nullptr; ++row)
        if (row->kind == kind)
            return row->handler;
    return nullptr;
}
