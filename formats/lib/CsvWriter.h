#pragma once

#include "LoggedTrack.h"
#include "OutputFiles.h"

#include <string>
#include <string_view>

namespace kestrova {

// Writes the survey as CSV (RFC 4180): UTF-8 without a byte order mark, every line ended by
// CR LF, the header "time,latitude,longitude,<band names>,unit,battery_v,speed_kn,segment"
// and a row per survey record. Numbers have a decimal point whatever the process locale,
// positions are in decimal degrees, a value that is not finite is an empty field. A previous
// file of that name is replaced only by a complete one; the outcome names the file when it
// failed.
WriteOutcome exportCsv(const std::string& path, const LoggedTrack& track);

// A field as RFC 4180 writes it: in double quotes, with its quotes doubled, when it holds a
// comma, a double quote, a CR or an LF; as it is otherwise. Bytes that are not valid UTF-8
// and controls other than tab and line ends become U+FFFD.
std::string csvField(std::string_view text);

} // namespace kestrova
