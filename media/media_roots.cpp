#include "media/media_roots.h"

namespace lumo {
namespace {

QString withClosingSeparator(QString root) {
    if (!root.endsWith(QLatin1Char('/')) && !root.endsWith(QLatin1Char('\\')))
        root += QLatin1Char('/');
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
