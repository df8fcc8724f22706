// The media roots this program was built with. Compiled into each program
// on its own, so that a test build of the program can carry roots of its own.
#include "app/built_in_roots.h"

namespace lumo {

MediaRoots builtInMediaRoots() {
#if defined(LUMO_MEDIA_ROOT_1)
    // Chosen when the program was built (packagers, the dev build and tests).
    return MediaRoots({QStringLiteral(LUMO_MEDIA_ROOT_1), QStringLiteral(LUMO_MEDIA_ROOT_2),
                       QStringLiteral(LUMO_MEDIA_ROOT_3)});
#elif defined(Q_OS_WIN)
    return MediaRoots::windowsRoots();
#else
    return MediaRoots::standardRoots();
#endif
}

} // namespace lumo
