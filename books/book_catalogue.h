#pragma once

#include "media/media_player.h"
#include "shell/twips.h"

#include <QString>

#include <array>
#include <span>

namespace lumo {

// The pad buttons by their control names.
enum class PadButton { Play = 1, Next = 2, Close = 3, Previous = 4 };

// One page of a book: everything in which a page differs from another.
struct PageSpec {
    QString windowName; // "Form2" ... "Form21"
    int book;           // 1 or 2
    int position;       // 1 .. pages in the book
    QString nextPage;
    QString previousPage;
    QString narration; // bare media file name
    int clientWidth;   // twips; the height is always kClientHeight
    int padShift;      // twips added to the left edge of the pad buttons
    TwipsPoint pagePicture;
    TwipsBox sidePicture;
    QString backgroundPicture; // asset identifier, or empty
    std::array<PadButton, 4> focusOrder;

    static constexpr int kClientHeight = 8070;
    TwipsBox padButtonBox(PadButton button) const;
    static constexpr PlayerSettings kBook1Players{100, 1};
    static constexpr PlayerSettings kBook2Players{50, 1};
    PlayerSettings playerSettings() const { return book == 1 ? kBook1Players : kBook2Players; }
};

// The fixed data of the two books.
class BookCatalogue {
public:
    static std::span<const PageSpec> pages();               // book 1 by position, then book 2
    static const PageSpec& page(const QString& windowName); // throws std::out_of_range
    static QString firstPage(int book);
};

} // namespace lumo
