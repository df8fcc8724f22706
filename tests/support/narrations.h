#pragma once

#include <QString>

#include <array>

namespace lumo::testing {

// Which page plays which narration, written out once for every suite, apart
// from the program's own catalogue: these are the names the sound files
// carry. Book 1 in ring order (its window numbers do not follow it), then
// book 2; Form9 and Form12 play each other's number.
struct Narration {
    const char* page;
    const char* file;
    int book;
};
inline constexpr std::array<Narration, 20> kNarrations{{
    {"Form2", "1.m4a", 1},   {"Form11", "2.m4a", 1},  {"Form3", "3.m4a", 1},   {"Form4", "4.m4a", 1},
    {"Form5", "5.m4a", 1},   {"Form6", "6.m4a", 1},   {"Form7", "7.m4a", 1},   {"Form8", "8.m4a", 1},
    {"Form9", "10.m4a", 1},  {"Form12", "9.m4a", 1},  {"Form10", "11.m4a", 1}, {"Form13", "a1.m4a", 2},
    {"Form14", "a2.m4a", 2}, {"Form15", "a3.m4a", 2}, {"Form16", "a4.m4a", 2}, {"Form17", "a5.m4a", 2},
    {"Form18", "a6.m4a", 2}, {"Form19", "a7.m4a", 2}, {"Form20", "a8.m4a", 2}, {"Form21", "a9.m4a", 2},
}};

// The narration of a page, by its window name; empty for any other name.
inline QString narrationOf(const QString& page) {
    for (const Narration& row : kNarrations)
        if (page == QLatin1String(row.page))
            return QString::fromLatin1(row.file);
    return {};
}

} // namespace lumo::testing
