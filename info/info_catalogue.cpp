#include "info/info_catalogue.h"

#include <array>

namespace lumo {
namespace {

// clang-format off
const std::array<InfoWindowData, 2> kInfoWindows{{
    // window, title, width, height, "Zabti" box, Image1 box, Image2 box
    {"frmAbout", "SU", 11490, 7545, {5280, 6360, 1320, 960}, {8640, 120, 2730, 4530}, {-720, 480, 12915, 5565}},
    {"frmAbout1", "", 14115, 8685, {10920, 6840, 1320, 960}, {11760, -120, 2490, 4635}, {240, 0, 13830, 8130}},
}};
// clang-format on

} // namespace

std::span<const InfoWindowData> InfoCatalogue::windows() {
    return kInfoWindows;
}

} // namespace lumo
