#pragma once

#include <QString>

#include <map>
#include <vector>

namespace lumo::testing {

// Where a process's resident memory lies, from /proc/PID/smaps, in KiB per
// part, with the number of shared libraries mapped.
struct ResidentParts {
    std::map<QString, long> kib; // part -> resident KiB
    long total = 0;
    int libraries = 0;
};

ResidentParts residentParts(qint64 pid);

// The order and names of the parts, for tables.
const std::vector<QString>& residentPartNames();

} // namespace lumo::testing
