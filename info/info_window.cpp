#include "info/info_window.h"

#include "assets/picture_store.h"
#include "shell/picture_widgets.h"
#include "shell/platform_window.h"
#include "shell/twips.h"
#include "shell/window_registry.h"
#include "shell/window_setup.h"

#include <QFontDatabase>
#include <QLabel>
#include <QToolButton>

namespace lumo {
namespace {

// "Century" is rarely installed outside Windows: the program carries a free
// Century Schoolbook clone and puts it in its place, registered the first
// time it is needed.
void provideCenturyFont() {
    static const bool registered = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/lumo/fonts/texgyreschola-bold.otf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty() && !QFontDatabase::families().contains(QStringLiteral("Century")))
            QFont::insertSubstitution(QStringLiteral("Century"), families.front());
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

QFont InfoWindow::captionFont() {
    provideCenturyFont();
    QFont font(QStringLiteral("Century"));
    font.setPointSize(12);
    font.setWeight(QFont::Bold);
    font.setStyleHint(QFont::Serif);
    return font;
}

InfoWindow::InfoWindow(const InfoWindowData& data, WindowRegistry& registry)
    // The close box needs the system menu hint: Qt's Windows backend draws
    // caption buttons only for a window with a system menu. A fixed size
    // alone leaves Windows' sizing border; the fixed-size hint takes it away.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setUpWindow(*this, data.windowName, *this);

    const QString prefix = data.windowName + QLatin1Char('.');
    // From the back: the text picture, the illustration, the button.
    const TwipsBox& text = data.textPicture;
    QLabel* textView =
        addPictureView(this, QStringLiteral("Image2"), prefix + QStringLiteral("Image2.Picture"), text.left,
                       text.top, text.width, text.height, false);
    describeForAssistiveTools(*textView, tr("Text"), tr("The text of this window, as a picture"));
    const TwipsBox& side = data.illustration;
    QLabel* illustration =
        addPictureView(this, QStringLiteral("Image1"), prefix + QStringLiteral("Image1.Picture"), side.left,
                       side.top, side.width, side.height, true);
    describeForAssistiveTools(*illustration, tr("Illustration"), tr("A picture that goes with the text"));

    auto* zabti = new QToolButton(this);
    zabti->setObjectName(QStringLiteral("Command3"));
    zabti->setText(QStringLiteral("Zabti"));
    zabti->setIcon(PictureStore::icon(prefix + QStringLiteral("Command3.Picture")));
    zabti->setIconSize(kButtonIconSize);
    zabti->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    zabti->setFont(captionFont());
    zabti->setFocusPolicy(Qt::StrongFocus);
    describeForAssistiveTools(*zabti, zabti->text(), tr("Puts this window away"));
    const TwipsBox& box = data.closeButton;
    zabti->setGeometry(twipsRect(box.left, box.top, box.width, box.height));
    zabti->setFocus();
    registry.connectHandler(zabti, &QToolButton::clicked, [this, &registry] { registry.hide(*this); });

    setFixedSize(twipsSize(data.clientWidth, data.clientHeight));
    placeOnScreen(*this, firstClientPosition(), registry.homeScreen());
    setTitle(*this, data.title);
}

void InfoWindow::setVisible(bool visible) {
    if (visible && !isVisible())
        keepOffTaskbar(*this);
    QWidget::setVisible(visible);
}

} // namespace lumo
