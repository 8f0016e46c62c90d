// The job-header test models as the model compiler's descriptions: a plain model, a JOBATTR
// model and a fax model (its name and option bits filled in by faxModel).
#pragma once
#include <string>

#include "WinTypes.h"

// The plain model: capability 55 (second-side line), option bits 2 and 3 (N-up and host address
// from the library) and 26 (booklet count); one record per kind of value the writer formats, the
// job mode record second, the expansion record near the end.
inline constexpr const char* kPjlPlainModel = R"ddt(
file "pjlplain.ddd" {
  identifier "pjl"
  version "V:1.0.0"
  format 5632
  model "Pjl Plain"
  chain ""
  field 2 700
  field 20 "libzqjcl.so"
  field 23 0
  field 26 0x0400000C
  field 39 [0x00800000 0]
  record 15 1 { value 16 conditions [(0 2 16 value 2 1 4)] command "@PJL SET DUPLEX=" }
  record 15 2 { command "@PJL JOB MODE=" second "PRINTER" }
  record 15 3 { value 18 command "@PJL SET QTY=" }
  record 15 4 { value 410 command "@PJL SET PAPER=" }
  record 15 5 { value 412 command "@PJL SET FEED=" }
  record 15 6 { value 329 command "@PJL SET USERCODE=" }
  record 15 7 { value 0x8010 command "@PJL SET PRINTTIME=" }
  record 15 8 { value 1834 command "@PJL SET TRAYS=" }
  record 15 9 { value 0x9026 command "@PJL SET JOBNAME=" }
  record 15 10 { value 8193 command "@PJL SET USERNAME=" }
  record 15 11 { value 8201 command "@PJL SET MONITOR=" }
  record 15 12 { value 435 command "@PJL SET BOXCODE=" }
  record 15 13 { value 12 command "@PJL SET VERSION=" }
  record 15 14 { value 4099 command "@PJL SET LOCK=" }
  record 15 15 { value 338 command "@PJL SET NOTE=" }
  record 15 16 { command "%" }
  record 15 17 { command "@PJL SET ECONO=" second "ON" conditions [(0 1 446 value 8 1 4)] }
}
)ddt";

// The JOBATTR model: option bits 18 (JOBATTR form), 2 and 21 (N-up and host name from the
// library), 25 (job owner from the settings) and 26 (booklet count); capability 45 (booklet by
// item 465).
inline constexpr const char* kPjlJobAttrModel = R"ddt(
file "pjlattr.ddd" {
  identifier "pjl"
  version "V:1.0.0"
  format 5632
  model "Pjl JobAttr"
  chain ""
  field 2 700
  field 20 "libzqjcl.so"
  field 23 0
  field 26 0x06240004
  field 39 [0x00002000 0]
  record 15 1 { command "@PJL JOB MODE=" second "PRINTER" }
  record 15 2 { value 0x9026 command "@PJL SET JOBATTR=" second "@JOBN=" }
  record 15 3 { value 338 command "@PJL SET JOBATTR=" }
  record 15 4 { value 18 command "@PJL SET JOBATTR=" second "@QTY=" conditions [(0 3 18 value 2 10 4)] }
  record 15 5 { command "@PJL SET JOBATTR=" second "\"@MODE=FAST\"" }
  record 15 6 { value 8201 command "@PJL SET JOBATTR=" second "@MNID=" }
  record 15 7 { value 435 command "@PJL SET JOBATTR=" }
  record 15 8 { command "%" }
  record 15 9 { value 18 command "@PJL SET JOBATTR=" second "@QTY=" }
}
)ddt";

// The fax model (device class 2): the job mode record and the expansion record; fields 24 and
// 25 give the fax line budget. FAXOPTIONS stands for field 26.
inline constexpr const char* kPjlFaxModel = R"ddt(
file "NAME.ddd" {
  identifier "pjl"
  version "V:1.0.0"
  format 5632
  model "Pjl Fax"
  chain ""
  field 2 200
  field 20 "libzqjcl.so"
  field 23 1
  field 24 10
  field 25 220
  field 26 FAXOPTIONS
  record 15 1 { command "@PJL JOB MODE=" second "FAX" }
  record 15 2 { command "%" }
}
)ddt";

inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline std::string faxModel(const std::string& name, DWORD options)
{
    return replaced(replaced(kPjlFaxModel, "NAME", name), "FAXOPTIONS", std::to_string(options));
}

