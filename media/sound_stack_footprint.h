#pragma once

namespace lumo {

// Keeps the sound stack to what a book's sounds need. GStreamer loads a
// plugin, and every library it links, the first time one of its elements or
// device providers is asked for:
// - AAC, the sound of every book file, is decoded by faad where it is
//   installed, ahead of libav's decoder: the libav plugin alone maps over a
//   hundred libraries (its filters bring speech synthesis voices, an SVG
//   renderer, video encoders), about 30 MiB resident. Files that only libav
//   can decode still play through it.
// - Qt's GStreamer backend lists cameras through a device monitor that
//   starts every device provider. The program has no camera: only the sound
//   device providers are started, not those of cameras (video4linux2) or of
//   Vulkan devices.
// - faad's stream is put back in place on the timeline, so that the start of
//   a sound is not cut (see the source), and OpenAL's sink, which comes with
//   it, is never tried: it would write to the console without a sound server.
// Call once, before anything touches Qt Multimedia; does nothing where
// GStreamer is not the media backend.
void trimSoundStack();

} // namespace lumo
