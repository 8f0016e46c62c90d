// Dialog sources: one template a file, compiled into the template bytes of
// platform/ui/DialogTemplate.h. Lines (UTF-8; blank lines and lines starting with # skipped):
//   dialog ID                          the template's id (first line that is not a comment)
//   caption TEXT                       the title
//   style FLAGS / exstyle FLAGS        the dialog's styles
//   font POINTS "face"                 the dialog font
//   at X Y CX CY                       place and size, in dialog units
//   control ID CLASS TEXT X Y CX CY [FLAGS] [exstyle FLAGS]
// TEXT is "quoted" (escapes as in resource sources), @N for string N of the resource source
// (resolved here, at build time), or #N for bitmap or icon N (image statics). FLAGS are names
// (WS_TABSTOP, BS_AUTOCHECKBOX, SS_BITMAP ...) or numbers joined by |; ~NAME takes a flag away.
// Every control is WS_CHILD | WS_VISIBLE unless its flags take WS_VISIBLE away. A control id of
// -1 is 0xFFFF, as the system numbers unnamed statics.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "ZRS_Writer.h"

// False with an error naming the file and line when the source is malformed or names a string
// the resource source does not hold.
bool ZRS_CompileDialog(std::string_view source, const std::string& name, const std::map<uint16_t, std::u16string>& strings,
                       ZrsItem& item, std::string& error);
// A style expression's value; false for a name it does not know.
bool ZRS_StyleValue(std::string_view expression, uint32_t base, uint32_t& value);
