/*
 * Holds the fixed list of picture files, each with every asset identifier that names it, built
 * once by small helpers that fill PictureFile fields in declaration order. Identifiers of page
 * windows are generated: pageRange(2, 21, "Icon") yields "Form2.Icon" through "Form21.Icon".
 * fileFor finds a file through a hash built from files_ on its first call, and identifiers
 * flattens all the lists in file order.
 */
#include "assets/picture_catalogue.h"

#include <QHash>

#include <numeric>
#include <vector>

namespace lumo {
namespace {

// The ids of one picture of the given page windows: "Form<n>.<suffix>".
QStringList pageIds(const std::vector<int>& forms, const QString& suffix) {
    QStringList ids;
    for (int form : forms)
        ids << QStringLiteral("Form%1.%2").arg(form).arg(suffix);
    return ids;
}

// The same for the page windows first to last.
QStringList pageRange(int first, int last, const QString& suffix) {
    // Holds last - first + 1 forms counted up from first, so (13, 21) gives the nine forms 13 to
    // 21; every call below passes first no greater than last.
    std::vector<int> forms(std::size_t(last - first + 1));
    std::iota(forms.begin(), forms.end(), first);
    return pageIds(forms, suffix);
}

// A square icon: size gives both width and height; book stays 0 and there are no headings.
PictureFile icon(QString name, int size, int depth, QStringList ids) {
    return {std::move(name), PictureKind::Icon, size, size, false, depth, 0, {}, std::move(ids)};
}

// A picture outside the books: iconDepth and book stay 0.
PictureFile jpeg(QString name, int width, int height, QStringList ids, bool progressive = false) {
    return {std::move(name), PictureKind::Jpeg, width, height, progressive, 0, 0, {}, std::move(ids)};
}

// The file name follows the form: page(13, 2, ...) is "page-form13.jpg", named only by
// "Form13.Image1.Picture".
PictureFile page(int form, int book, int width, int height, QStringList headings) {
    return {QStringLiteral("page-form%1.jpg").arg(form),
            PictureKind::Jpeg,
            width,
            height,
            false,
            0,
            book,
            std::move(headings),
            {QStringLiteral("Form%1.Image1.Picture").arg(form)}};
}

} // namespace

PictureCatalogue::PictureCatalogue() {
    // cmd.arg(1) is "Command1.Picture", so the speaker icon is named by "Form2.Command1.Picture"
    // through "Form21.Command1.Picture". The numbers match the PadButton values: 1 play, 2 next, 3
    // close, 4 previous.
    const QString cmd = QStringLiteral("Command%1.Picture");
    // Each identifier should appear in one file only: fileFor's index is filled with
    // QHash::insert, so a repeated identifier would map to the file listed later. The blank
    // picture serves the two pages whose rows name a background, Form2 and Form17.
    files_ = {
        icon("book.ico", 128, 32, QStringList{"Form1.Icon"} + pageRange(2, 21, "Icon")),
        icon("drawing-tools.ico", 32, 8, {"Form1.Command1.Picture", "Form1.Command2.Picture"}),
        icon("speaker.ico", 32, 8, pageRange(2, 21, cmd.arg(1))),
        icon("arrow-right.ico", 32, 8, pageRange(2, 21, cmd.arg(2))),
        icon("arrow-left.ico", 32, 8, pageRange(2, 21, cmd.arg(4))),
        icon("red-x.ico", 32, 4,
             pageRange(2, 21, cmd.arg(3)) +
                 QStringList{"frmAbout.Command3.Picture", "frmAbout1.Command3.Picture"}),
        icon("balloon.ico", 32, 4, {"frmAbout.Icon", "frmAbout1.Icon"}),

        jpeg("title.jpg", 776, 343, {"Form1.Image1.Picture"}),
        jpeg("label-book2.jpg", 249, 89, {"Form1.Image2.Picture"}),
        jpeg("label-book1.jpg", 261, 78, {"Form1.Image3.Picture"}),
        jpeg("blank.jpg", 414, 216, {"Form2.Picture", "Form17.Picture"}),
        jpeg("reading-child.jpg", 277, 450, pageIds({2, 6, 7}, "Image2.Picture"), true),
        jpeg("book-carrier.jpg", 450, 450, pageIds({3, 4, 5, 8, 9, 10, 11, 12}, "Image2.Picture"), true),
        jpeg("woman.jpg", 248, 300, pageRange(13, 21, "Image2.Picture")),
        jpeg("figurine.jpg", 582, 582, {"frmAbout.Image1.Picture"}),
        jpeg("text-short.jpg", 861, 371, {"frmAbout.Image2.Picture"}),
        jpeg("sculpture.jpg", 720, 720, {"frmAbout1.Image1.Picture"}),
        jpeg("text-long.jpg", 922, 542, {"frmAbout1.Image2.Picture"}),

        page(2, 1, 539, 351, {"A"}),
        page(3, 1, 418, 378, {"Č", "D"}),
        page(4, 1, 558, 474, {"E-Ê", "G"}),
        page(5, 1, 430, 281, {"H", "I-Î"}),
        page(6, 1, 537, 371, {"K"}),
        page(7, 1, 598, 373, {"L", "M"}),
        page(8, 1, 427, 413, {"N", "Ŋ", "O-Ô"}),
        page(9, 1, 414, 293, {"S-Š"}),
        page(10, 1, 463, 406, {"W", "Y"}),
        page(11, 1, 426, 222, {"B"}),
        page(12, 1, 414, 216, {"T"}),
        page(13, 2, 497, 345, {"A", "B"}),
        page(14, 2, 568, 403, {"D"}),
        page(15, 2, 573, 346, {"E-Ê", "G"}),
        page(16, 2, 537, 387, {"H", "I"}),
        page(17, 2, 524, 377, {"K", "L"}),
        page(18, 2, 544, 325, {"M", "N"}),
        page(19, 2, 520, 221, {"O-Ô"}),
        page(20, 2, 576, 338, {"S-Š", "T"}),
        page(21, 2, 583, 403, {"W", "Y", "Z"}),
    };
}

// Built on the first call and kept for the life of the program; C++ makes this first
// initialisation happen once even with several threads.
const PictureCatalogue& PictureCatalogue::instance() {
    static const PictureCatalogue catalogue;
    return catalogue;
}

const PictureFile& PictureCatalogue::fileFor(const QString& identifier) const {
    // Built once from whichever object first calls fileFor; the constructor is private and
    // instance() makes the one object, so the pointers into files_ stay valid.
    static const QHash<QString, const PictureFile*> index = [this] {
        QHash<QString, const PictureFile*> byId;
        for (const PictureFile& file : files_)
            for (const QString& id : file.identifiers)
                byId.insert(id, &file);
        return byId;
    }();
    const auto found = index.constFind(identifier);
    // An unknown identifier gets no empty result: it throws, naming the identifier.
    if (found == index.constEnd())
        throw UnknownPicture("no picture is named " + identifier.toStdString());
    return **found;
}

QStringList PictureCatalogue::identifiers() const {
    QStringList ids;
    for (const PictureFile& file : files_)
        ids += file.identifiers;
    return ids;
}

} // namespace lumo
