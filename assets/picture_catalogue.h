#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace lumo {

enum class PictureKind { Jpeg, Icon };

// One distinct picture file that ships inside the program. Several asset
// identifiers may name the same file; the file is stored once.
struct PictureFile {
    QString fileName;
    PictureKind kind;
    int width;
    int height;
    bool progressive = false; // JPEG: progressive rather than baseline
    int iconDepth = 0;        // icon: bits per pixel of its one image
    int book = 0;             // page pictures: 1 or 2; 0 for the rest
    QStringList headings;     // page pictures: the letter headings it shows
    QStringList identifiers;  // every asset identifier that names this file
};

struct UnknownPicture : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fixed table of every picture and icon and the identifiers that name
// them ("Form2.Image1.Picture", "Form1.Icon", "Form17.Picture", ...).
class PictureCatalogue {
public:
    static const PictureCatalogue& instance();

    const std::vector<PictureFile>& files() const { return files_; }
    const PictureFile& fileFor(const QString& identifier) const; // throws UnknownPicture
    QStringList identifiers() const;

private:
    PictureCatalogue();
    std::vector<PictureFile> files_;
};

} // namespace lumo
