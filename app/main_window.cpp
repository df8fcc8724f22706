/*
 * Builds the title window: a central client widget with three picture views and two picture
 * buttons, and a menu bar of three actions. Clicks on the book buttons and on the first two
 * actions go through the registry's connectHandler, which shows the first page of a book or an
 * information window by its name. The third action calls confirmExit directly. The window is
 * centred for its restored size before being set maximised, and load is the hook that
 * defineWindows hands the registry to play the start-up file through trio_.
 */
#include "app/main_window.h"

#include "books/book_catalogue.h"
#include "shell/picture_widgets.h"
#include "shell/twips.h"
#include "shell/window_registry.h"
#include "shell/window_setup.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

namespace lumo {

MainWindow::MainWindow(WindowRegistry& registry, MediaPlayerFactory& players, const MediaRoots& roots,
                       ExitQuestion askToExit)
    : registry_(registry), trio_(kPlayerSettings, roots, players), askToExit_(std::move(askToExit)) {
    // The pictures are placed on this client widget rather than on the main window, so their twips
    // positions count from the top of the central area, below the menu bar.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setUpWindow(*this, QStringLiteral("Form1"), *client);
    setCentralWidget(client);
    buildPictures(client);
    buildMenu();

    // Restored, the client area is centred on the screen; the window opens maximised.
    centreOnScreen(*this, restoredClientSize() + QSize(0, menuBar()->sizeHint().height()),
                   registry.homeScreen());
    // Maximising comes after centring, so the centred geometry is what the window returns to when
    // restored; the height given above is 578 plus the menu bar's hinted height, because the
    // client area lies below the bar.
    setWindowState(Qt::WindowMaximized);
    setTitle(*this, QString());
}

void MainWindow::buildPictures(QWidget* client) {
    QLabel* title = addPictureView(client, QStringLiteral("Image1"), QStringLiteral("Form1.Image1.Picture"),
                                   3720, 240, 11640, 5145, false);
    QLabel* label2 = addPictureView(client, QStringLiteral("Image2"), QStringLiteral("Form1.Image2.Picture"),
                                    5280, 5880, 3735, 1335, false);
    // Image3 holds book 1's label (label-book1.jpg in the catalogue) at left 12240, beside
    // Command1 at 13680; Image2 and Command2 are book 2's pair, further left.
    QLabel* label1 = addPictureView(client, QStringLiteral("Image3"), QStringLiteral("Form1.Image3.Picture"),
                                    12240, 5880, 3915, 1335, true);
    describeForAssistiveTools(*title, tr("Title picture"), tr("The title of the books"));
    describeForAssistiveTools(*label2, tr("Book 2 label"), tr("The name of book 2, beside its button"));
    describeForAssistiveTools(*label1, tr("Book 1 label"), tr("The name of book 1, beside its button"));
    QPushButton* book2 = addPictureButton(client, QStringLiteral("Command2"),
                                          QStringLiteral("Form1.Command2.Picture"), 6720, 7440, 700, 750);
    QPushButton* book1 = addPictureButton(client, QStringLiteral("Command1"),
                                          QStringLiteral("Form1.Command1.Picture"), 13680, 7440, 700, 750);
    describeForAssistiveTools(*book1, tr("Open book 1"), tr("Opens book 1 at its first page"));
    describeForAssistiveTools(*book2, tr("Open book 2"), tr("Opens book 2 at its first page"));
    // Tab goes from book 1 to book 2, even though book 2's button lies to the left.
    setTabOrder(book1, book2);
    book1->setFocus();
    registry_.connectHandler(book1, &QPushButton::clicked,
                             [this] { registry_.show(BookCatalogue::firstPage(1)); });
    registry_.connectHandler(book2, &QPushButton::clicked,
                             [this] { registry_.show(BookCatalogue::firstPage(2)); });
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    // Keeps the bar inside the window instead of handing it to a platform menu bar.
    bar->setNativeMenuBar(false);
    QAction* galadi = bar->addAction(QStringLiteral("Galadi"));
    QAction* su = bar->addAction(QStringLiteral("Su"));
    QAction* exit = bar->addAction(QStringLiteral("Ndurui"));
    galadi->setObjectName(QStringLiteral("CH2"));
    su->setObjectName(QStringLiteral("CH3"));
    exit->setObjectName(QStringLiteral("Exit"));
    registry_.connectHandler(galadi, &QAction::triggered,
                             [this] { registry_.show(QStringLiteral("frmAbout1")); });
    registry_.connectHandler(su, &QAction::triggered, [this] { registry_.show(QStringLiteral("frmAbout")); });
    // Unlike the other actions this is a plain connect: confirmExit catches every exception
    // itself.
    connect(exit, &QAction::triggered, this, &MainWindow::confirmExit);
}

void MainWindow::load() {
    trio_.play(QStringLiteral("2020.mp4"));
}

void MainWindow::confirmExit() {
    // Nothing that goes wrong here ends the program: a box that cannot be
    // shown leaves no answer, and no answer changes nothing.
    bool ok = false;
    try {
        ok = askToExit_();
    } catch (...) {
    }
    // Cancel, Escape, the close button and a thrown exception all arrive here with ok false, and
    // the window stays open.
    if (!ok)
        return;
    try {
        registry_.endProgram();
    } catch (...) {
        // ProgramEnded: the program is over; this handler ends here too.
    }
}

} // namespace lumo
