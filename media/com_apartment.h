#pragma once

namespace lumo {

// COM on the current thread, for as long as the object lives: each media
// thread holds one around its event loop. Qt's Windows media backend starts
// COM (CoInitialize) and Media Foundation only in its integration's
// constructor, QWindowsMediaIntegration::QWindowsMediaIntegration(), on
// whichever thread first asks for Qt Multimedia; the player that a media
// thread makes (MFPlayerSession: MFCreateSourceResolver, the media session,
// CoCreateInstance of its video transforms) runs COM calls on that thread
// too. The apartment is single-threaded, as the backend's own CoInitialize
// asks, so that the two agree on whichever thread comes first. Elsewhere it
// does nothing.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    [[maybe_unused]] bool entered_ = false; // this object's start of COM took, and wants its end
};

} // namespace lumo
