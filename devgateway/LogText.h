#pragma once

#include <string>
#include <string_view>

// Text from a client made safe for a log line: control characters (C0, DEL, C1), bytes
// outside ASCII and the backslash itself are written as \xNN, so a request cannot forge
// lines or send escape sequences to the terminal that shows the log.
std::string printable(std::string_view text);
