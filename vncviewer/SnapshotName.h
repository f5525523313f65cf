#pragma once

// The file name of a snapshot: the session's window class name and the
// local time, e.g. "vnc_Office_2024-05-06_07-08-09-010.png". Portable.

#include <string>
#include <string_view>

namespace viewer {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Characters a file name cannot hold (\ / : * ? " < > | and controls)
// become '_'; an empty class name becomes "vncviewer".
std::u16string SnapshotFileName(std::u16string_view className, const LocalTime& time);

}  // namespace viewer
