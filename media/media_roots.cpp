/*
 * Builds the three media roots and makes sure each ends with a separator, so that a bare file name
 * can be appended. Two built-in sets serve Windows and the other systems.
 */
#include "media/media_roots.h"

namespace lumo {
namespace {

// A root written with backslashes is closed with one.
QString withClosingSeparator(QString root) {
    const QChar slash(QLatin1Char('/')), backslash(QLatin1Char('\\'));
    // For example, "D:\lumo" becomes "D:\lumo\" and "/opt/lumo" becomes "/opt/lumo/". A root that
    // mixes both kinds gets a slash.
    if (!root.endsWith(slash) && !root.endsWith(backslash))
        root += root.contains(backslash) && !root.contains(slash) ? backslash : slash;
    return root;
}

} // namespace

MediaRoots::MediaRoots(std::array<QString, 3> roots) {
    for (std::size_t k = 0; k < roots.size(); ++k)
        roots_[k] = withClosingSeparator(std::move(roots[k]));
}

MediaRoots MediaRoots::windowsRoots() {
    return MediaRoots({QStringLiteral("C:\\Program files\\lumo\\"),
                       QStringLiteral("C:\\Program files (x86)\\lumo\\"), QStringLiteral("D:\\lumo\\")});
}

MediaRoots MediaRoots::standardRoots() {
    return MediaRoots({QStringLiteral("/usr/share/lumo/"), QStringLiteral("/usr/local/share/lumo/"),
                       QStringLiteral("/opt/lumo/")});
}

} // namespace lumo
