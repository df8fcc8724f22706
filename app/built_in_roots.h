#pragma once

#include "media/media_roots.h"

namespace lumo {

// The roots this build of the program looks in: chosen when it was built,
// never at run time.
MediaRoots builtInMediaRoots();

} // namespace lumo
