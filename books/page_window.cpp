#include "books/page_window.h"

#include "app/picture_widgets.h"
#include "app/platform_window.h"
#include "app/twips.h"
#include "app/window_registry.h"
#include "assets/picture_store.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace lumo {
namespace {

struct PadPlace {
    PadButton button;
    const char* iconSuffix;
    int left; // before the page's pad shift
    int top;
};

// The pad is a cross: play above, previous left, next right, close below.
constexpr PadPlace kPad[] = {
    {PadButton::Play, "Command1", 8520, 5880},
    {PadButton::Previous, "Command4", 7920, 6600},
    {PadButton::Next, "Command2", 9120, 6600},
    {PadButton::Close, "Command3", 8520, 7320},
};
constexpr int kPadButtonSize = 600;

QString controlName(PadButton button) {
    return QStringLiteral("Command%1").arg(int(button));
}

} // namespace

PageWindow::PageWindow(const PageSpec& spec, WindowRegistry& registry, MediaPlayerFactory& players,
                       const MediaRoots& roots)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      spec_(spec), registry_(registry), trio_(spec.playerSettings(), roots, players) {
    setObjectName(spec.windowName);
    setWindowIcon(PictureStore::icon(spec.windowName + QStringLiteral(".Icon")));
    paintWhite(*this);
    buildPictures();
    buildPad();

    const QSize client = twipsSize(spec.clientWidth, PageSpec::kClientHeight);
    setFixedSize(client);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, client, screen));
    applyEmptyTitle(*this);
}

void PageWindow::buildPictures() {
    // Stacking from the back: background picture, page picture, side picture.
    if (!spec_.backgroundPicture.isEmpty())
        addPictureView(this, QStringLiteral("Picture"), spec_.backgroundPicture, 0, 0, 0, 0, false);
    const QString prefix = spec_.windowName + QLatin1Char('.');
    addPictureView(this, QStringLiteral("Image1"), prefix + QStringLiteral("Image1.Picture"),
                   spec_.pagePicture.left, spec_.pagePicture.top, 0, 0, false);
    const TwipsBox& side = spec_.sidePicture;
    addPictureView(this, QStringLiteral("Image2"), prefix + QStringLiteral("Image2.Picture"), side.left,
                   side.top, side.width, side.height, true);
}

void PageWindow::buildPad() {
    for (const PadPlace& place : kPad) {
        const QString name = controlName(place.button);
        addPictureButton(this, name, spec_.windowName + QLatin1Char('.') + name + QStringLiteral(".Picture"),
                         place.left + spec_.padShift, place.top, kPadButtonSize, kPadButtonSize);
    }
    registry_.connectHandler(padButton(PadButton::Play), &QPushButton::clicked, [this] { playNarration(); });
    registry_.connectHandler(padButton(PadButton::Next), &QPushButton::clicked,
                             [this] { turnTo(spec_.nextPage); });
    registry_.connectHandler(padButton(PadButton::Previous), &QPushButton::clicked,
                             [this] { turnTo(spec_.previousPage); });
    registry_.connectHandler(padButton(PadButton::Close), &QPushButton::clicked, [this] { closePage(); });

    for (std::size_t i = 1; i < spec_.focusOrder.size(); ++i)
        setTabOrder(padButton(spec_.focusOrder[i - 1]), padButton(spec_.focusOrder[i]));
    padButton(spec_.focusOrder.front())->setFocus();
}

QPushButton* PageWindow::padButton(PadButton which) const {
    return findChild<QPushButton*>(controlName(which), Qt::FindDirectChildrenOnly);
}

void PageWindow::playNarration() {
    trio_.play(spec_.narration);
}

void PageWindow::turnTo(const QString& neighbour) {
    // The narration of the page left behind stops only once its neighbour is
    // on the screen.
    registry_.hide(*this);
    registry_.show(neighbour);
    trio_.stop();
}

void PageWindow::closePage() {
    registry_.hide(*this);
    trio_.stop();
}

} // namespace lumo
