#pragma once

namespace lumo {

// Call before the application object exists: on Linux, and only when the
// user chose none, picks Qt Multimedia's GStreamer backend where this Qt has
// it, else its FFmpeg backend, by the plugins in Qt's plugin folders.
void prepareMediaBackend();

// Whether Qt Multimedia has the backend it will load: the one the user
// named in QT_MEDIA_BACKEND, or any. Qt 6.4 aborts the process when it
// finds none, so nothing may touch it before this has said yes. Looks at
// the plugin folders once, on the first call; later calls (from any
// thread) wait for that answer.
bool mediaBackendPresent();

} // namespace lumo
