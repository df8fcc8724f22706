/*
 * Builds a page window from one PageSpec row: its pictures are stacked from back to front, then a
 * four-button pad whose clicks go through registry handlers to play the narration, turn to a
 * neighbouring page or put the page away. The window keeps a fixed size of clientWidth x 8070
 * twips and is centred on the registry's home screen. Turning and closing both hide this window
 * through the registry and stop trio_.
 */
#include "books/page_window.h"

#include "shell/picture_widgets.h"
#include "shell/twips.h"
#include "shell/window_registry.h"
#include "shell/window_setup.h"

#include <QLabel>
#include <QPushButton>

namespace lumo {
namespace {

// The pad's buttons, with what assistive tools say of each.
struct PadText {
    // Built in this order (Play, Previous, Next, Close); the tab order set in buildPad replaces
    // the order of creation.
    PadButton button;
    const char* name;
    const char* description;
};
// QT_TRANSLATE_NOOP only marks the texts for extraction under "lumo::PageWindow", the context that
// tr() in this class uses, so the tr calls in buildPad find their translations.
constexpr PadText kPadTexts[] = {
    {PadButton::Play, QT_TRANSLATE_NOOP("lumo::PageWindow", "Play narration"),
     QT_TRANSLATE_NOOP("lumo::PageWindow", "Reads this page aloud")},
    {PadButton::Previous, QT_TRANSLATE_NOOP("lumo::PageWindow", "Previous page"),
     QT_TRANSLATE_NOOP("lumo::PageWindow", "Turns back to the page before this one")},
    {PadButton::Next, QT_TRANSLATE_NOOP("lumo::PageWindow", "Next page"),
     QT_TRANSLATE_NOOP("lumo::PageWindow", "Turns to the page after this one")},
    {PadButton::Close, QT_TRANSLATE_NOOP("lumo::PageWindow", "Close page"),
     QT_TRANSLATE_NOOP("lumo::PageWindow", "Puts this page away")},
};

// Close (3) gives "Command3", which with the page prefix forms identifiers such as
// "Form5.Command3.Picture", the red X in the catalogue.
QString controlName(PadButton button) {
    return QStringLiteral("Command%1").arg(int(button));
}

} // namespace

PageWindow::PageWindow(const PageSpec& data, WindowRegistry& registry, MediaPlayerFactory& players,
                       const MediaRoots& roots)
    // A fixed size alone leaves Windows' sizing border and its resize
    // cursors; the fixed-size hint gives the fixed frame.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      data_(data), registry_(registry), trio_(data.playerSettings(), roots, players) {
    setUpWindow(*this, data.windowName, *this);
    buildPictures();
    buildPad();

    // The height is the same for every page, and only the width changes (9915 twips, or 9765 on
    // Form21).
    const QSize client = twipsSize(data.clientWidth, PageSpec::kClientHeight);
    setFixedSize(client);
    centreOnScreen(*this, client, registry.homeScreen());
    setTitle(*this, QString());
}

void PageWindow::buildPictures() {
    // Stacking from the back: background picture, page picture, side picture.
    if (!data_.backgroundPicture.isEmpty()) {
        QLabel* background =
            addPictureView(this, QStringLiteral("Picture"), data_.backgroundPicture, 0, 0, 0, 0, false);
        describeForAssistiveTools(*background, tr("Page background"), tr("The picture behind the word list"));
    }
    // For Form13 this gives "Form13.Image1.Picture" and "Form13.Image2.Picture".
    const QString prefix = data_.windowName + QLatin1Char('.');
    QLabel* words = addPictureView(this, QStringLiteral("Image1"), prefix + QStringLiteral("Image1.Picture"),
                                   data_.pagePicture.left, data_.pagePicture.top, 0, 0, false);
    describeForAssistiveTools(*words, tr("Word list"),
                              tr("The letters of this page, each with words that begin with it"));
    const TwipsBox& side = data_.sidePicture;
    QLabel* illustration =
        addPictureView(this, QStringLiteral("Image2"), prefix + QStringLiteral("Image2.Picture"), side.left,
                       side.top, side.width, side.height, true);
    describeForAssistiveTools(*illustration, tr("Illustration"), tr("A drawing that goes with this page"));
}

void PageWindow::buildPad() {
    for (const PadText& text : kPadTexts) {
        const QString name = controlName(text.button);
        const TwipsBox box = data_.padButtonBox(text.button);
        // For example "Form4.Command2.Picture", the right arrow of the Next button.
        QPushButton* button = addPictureButton(
            this, name, data_.windowName + QLatin1Char('.') + name + QStringLiteral(".Picture"), box.left,
            box.top, box.width, box.height);
        describeForAssistiveTools(*button, tr(text.name), tr(text.description));
    }
    // The handlers are connected only after the loop, because padButton finds a button by name and
    // has nothing to find before it is created.
    registry_.connectHandler(padButton(PadButton::Play), &QPushButton::clicked, [this] { playNarration(); });
    registry_.connectHandler(padButton(PadButton::Next), &QPushButton::clicked,
                             [this] { turnTo(data_.nextPage); });
    registry_.connectHandler(padButton(PadButton::Previous), &QPushButton::clicked,
                             [this] { turnTo(data_.previousPage); });
    registry_.connectHandler(padButton(PadButton::Close), &QPushButton::clicked, [this] { closePage(); });

    // Links three pairs; book 2's order, for example, runs Play, Previous, Close, Next.
    for (std::size_t i = 1; i < data_.focusOrder.size(); ++i)
        setTabOrder(padButton(data_.focusOrder[i - 1]), padButton(data_.focusOrder[i]));
    padButton(data_.focusOrder.front())->setFocus();
}

QPushButton* PageWindow::padButton(PadButton which) const {
    // The lookup uses the object name that buildPad gave each button, among this window's direct
    // children only.
    return findChild<QPushButton*>(controlName(which), Qt::FindDirectChildrenOnly);
}

void PageWindow::playNarration() {
    trio_.play(data_.narration);
}

void PageWindow::turnTo(const QString& neighbour) {
    // The narration of the page left behind stops only once its neighbour is
    // on the screen.
    registry_.hide(*this);
    registry_.show(neighbour);
    trio_.stop();
}

void PageWindow::closePage() {
    // The page is hidden through the registry rather than closed, and its narration stops with it.
    registry_.hide(*this);
    trio_.stop();
}

} // namespace lumo
