#pragma once

#include <QString>

#include <array>

namespace lumo {

// The three fixed directories that may hold the sounds, in order. Player k of
// every trio is bound to root k. The roots are built in: nothing at run time
// can change them.
class MediaRoots {
public:
    explicit MediaRoots(std::array<QString, 3> roots);

    static MediaRoots windowsRoots();  // "C:\Program files\lumo\", ...
    static MediaRoots standardRoots(); // elsewhere: /usr/share/lumo/, ...

    const QString& root(int index) const { return roots_.at(index); }
    // Root k immediately followed by the bare file name.
    QString location(int index, const QString& fileName) const { return roots_.at(index) + fileName; }

private:
    std::array<QString, 3> roots_;
};

} // namespace lumo
