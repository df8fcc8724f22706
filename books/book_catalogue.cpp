/*
 * Holds the fixed data of the twenty book pages: one row for each page window with its neighbours,
 * narration file, geometry in twips, optional background and the order in which focus moves
 * through its pad. Next and previous form a ring within each book: Form10, the last of book 1,
 * turns to Form2, and Form2 turns back to Form10. Pad button boxes are worked out from one cross
 * of places, moved sideways by each page's padShift. Every lookup is a linear scan of the array.
 */
#include "books/book_catalogue.h"

#include <stdexcept>

namespace lumo {
namespace {

using enum PadButton;
// The first button of each order gets the focus and the rest follow in tab order: Next on Form2,
// Close on the other book 1 pages, Play in book 2.
constexpr std::array<PadButton, 4> kFirstPageFocus{Next, Close, Previous, Play};
constexpr std::array<PadButton, 4> kBook1Focus{Close, Next, Previous, Play};
constexpr std::array<PadButton, 4> kBook2Focus{Play, Previous, Close, Next};

// clang-format off
const std::array<PageSpec, 20> kPages{{
    // window, book, position, next, previous, narration, width, pad shift, Image1, Image2 box, background, focus
    {"Form2", 1, 1, "Form11", "Form10", "1.m4a", 9915, 0, {495, 495}, {8160, 0, 1695, 2775}, "Form2.Picture", kFirstPageFocus},
    {"Form11", 1, 2, "Form3", "Form2", "2.m4a", 9915, 0, {500, 500}, {7200, 120, 2595, 3615}, {}, kBook1Focus},
    {"Form3", 1, 3, "Form4", "Form11", "3.m4a", 9915, 0, {500, 500}, {7200, 120, 2595, 3615}, {}, kBook1Focus},
    {"Form4", 1, 4, "Form5", "Form3", "4.m4a", 9915, 0, {240, 495}, {7200, 120, 2595, 3615}, {}, kBook1Focus},
    {"Form5", 1, 5, "Form6", "Form4", "5.m4a", 9915, 0, {500, 500}, {7200, 120, 2595, 3615}, {}, kBook1Focus},
    {"Form6", 1, 6, "Form7", "Form5", "6.m4a", 9915, 0, {360, 480}, {7440, 0, 2295, 2055}, {}, kBook1Focus},
    {"Form7", 1, 7, "Form8", "Form6", "7.m4a", 9915, 0, {360, 1080}, {7560, 120, 2295, 2055}, {}, kBook1Focus},
    {"Form8", 1, 8, "Form9", "Form7", "8.m4a", 9915, 0, {500, 500}, {7200, 120, 2595, 3615}, {}, kBook1Focus},
    {"Form9", 1, 9, "Form12", "Form8", "10.m4a", 9915, 0, {500, 500}, {7200, 120, 2595, 3615}, {}, kBook1Focus},
    {"Form12", 1, 10, "Form10", "Form9", "9.m4a", 9915, 0, {500, 500}, {7320, 120, 2595, 3615}, {}, kBook1Focus},
    {"Form10", 1, 11, "Form2", "Form12", "11.m4a", 9915, 0, {500, 500}, {7200, 120, 2595, 3615}, {}, kBook1Focus},
    {"Form13", 2, 1, "Form14", "Form21", "a1.m4a", 9915, -15, {500, 500}, {8040, 120, 1695, 2940}, {}, kBook2Focus},
    {"Form14", 2, 2, "Form15", "Form13", "a2.m4a", 9915, 0, {240, 840}, {8160, 120, 1695, 2940}, {}, kBook2Focus},
    {"Form15", 2, 3, "Form16", "Form14", "a3.m4a", 9915, 0, {510, 840}, {8040, 120, 1695, 2940}, {}, kBook2Focus},
    {"Form16", 2, 4, "Form17", "Form15", "a4.m4a", 9915, 0, {510, 840}, {8160, 120, 1695, 2940}, {}, kBook2Focus},
    {"Form17", 2, 5, "Form18", "Form16", "a5.m4a", 9915, 0, {510, 495}, {8160, 120, 1695, 2940}, "Form17.Picture", kBook2Focus},
    {"Form18", 2, 6, "Form19", "Form17", "a6.m4a", 9915, 0, {120, 720}, {8160, 120, 1695, 2940}, {}, kBook2Focus},
    {"Form19", 2, 7, "Form20", "Form18", "a7.m4a", 9915, 0, {510, 495}, {8040, 120, 1695, 2940}, {}, kBook2Focus},
    {"Form20", 2, 8, "Form21", "Form19", "a8.m4a", 9915, 0, {360, 1560}, {8160, -240, 1695, 2940}, {}, kBook2Focus},
    {"Form21", 2, 9, "Form13", "Form20", "a9.m4a", 9765, -120, {390, 495}, {8040, 0, 1695, 2940}, {}, kBook2Focus},
}};
// clang-format on

// The pad is a cross: play above, previous left, next right, close below.
struct PadPlace {
    PadButton button;
    // Form21 shifts by -120, so its Close button sits at 8520 - 120 = 8400.
    int left; // before the page's pad shift
    int top;
};
// One entry for each PadButton value, so padButtonBox finds each of the four.
constexpr PadPlace kPad[] = {
    {Play, 8520, 5880},
    {Previous, 7920, 6600},
    {Next, 9120, 6600},
    {Close, 8520, 7320},
};
constexpr int kPadButtonSize = 600;

} // namespace

// Next on Form21 gives {9120 - 120, 6600, 600, 600} = {9000, 6600, 600, 600}; only a value outside
// the four buttons reaches the throw.
TwipsBox PageSpec::padButtonBox(PadButton button) const {
    for (const PadPlace& place : kPad) {
        if (place.button == button)
            return {place.left + padShift, place.top, kPadButtonSize, kPadButtonSize};
    }
    throw std::out_of_range("no such pad button");
}

std::span<const PageSpec> BookCatalogue::pages() {
    return kPages;
}

const PageSpec& BookCatalogue::page(const QString& windowName) {
    for (const PageSpec& row : kPages)
        if (row.windowName == windowName)
            return row;
    // An unknown window name throws, naming it.
    throw std::out_of_range("no page is named " + windowName.toStdString());
}

QString BookCatalogue::firstPage(int book) {
    // Any book other than 1 gets Form13, the row at position 1 of book 2.
    return book == 1 ? QStringLiteral("Form2") : QStringLiteral("Form13");
}

} // namespace lumo
