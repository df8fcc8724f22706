// A benchmark build of the program that walks through it from inside, for
// the memory figures: the benchmark reads /proc/PID/smaps of this process
// while it stands at each step. Each step begins on a line on stdin and ends
// with a line on stdout:
//   "start"  the main window shown and the start-up sound playing
//   "walk"   both books paged through with every page's narration played
//            (play, then the next page, around each book's ring, then the
//            page closed), both information windows shown, every narration
//            over: all 23 windows made
//   "play"   the first page of book 1 shown again and its narration playing
// Each step answers with "<step> done", followed by one line
//   pictures KiB=N
// the bytes of the decoded pictures that the windows' views hold (a picture
// that several views share counted once).
#include "books/book_catalogue.h"
#include "support/inside_hands.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace lumo::testing;

namespace {

bool exposed(const QString& kind) {
    QWidget* found = shownWindow(kind);
    return found && found->windowHandle() && found->windowHandle()->isExposed();
}

// What the views' pictures take, as decoded pixels, each shared picture once.
long pictureKiB() {
    QSet<qint64> seen;
    qint64 bytes = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (const QLabel* view : top->findChildren<QLabel*>()) {
            const QPixmap picture = view->pixmap();
            if (!seen.contains(picture.cacheKey()))
                bytes += qint64(picture.width()) * picture.height() * picture.depth() / 8;
            seen.insert(picture.cacheKey());
        }
    return long(bytes / 1024);
}

class Walk final : public QObject {
public:
    explicit Walk(QObject* parent) : QObject(parent), input_(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&input_, &QSocketNotifier::activated, this, &Walk::readCommand);
        connect(&ticks_, &QTimer::timeout, this, &Walk::tick);
        ticks_.start(100);
    }

private:
    void readCommand() {
        char line[64] = {};
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (got <= 0) {
            input_.setEnabled(false);
            return;
        }
        const QByteArray command = QByteArray(line).trimmed();
        if (command == "start")
            startStep();
        else if (command == "walk")
            walkStep();
        else if (command == "play")
            playStep();
        add([command] {
            std::printf("%s done\npictures KiB=%ld\n", command.constData(), pictureKiB());
            std::fflush(stdout);
            return true;
        });
    }

    void startStep() {
        add([] { return exposed(QStringLiteral("Form1")); });
        wait(25); // the engine starts after the first paint; the start-up sound plays
    }

    void walkStep() {
        for (const lumo::PageSpec& page : lumo::BookCatalogue::pages()) {
            const QString name = page.windowName;
            const bool first = name == lumo::BookCatalogue::firstPage(page.book);
            const bool last = page.nextPage == lumo::BookCatalogue::firstPage(page.book);
            if (first)
                add([book = page.book] {
                    return click(QStringLiteral("Form1"), book == 1 ? "Command1" : "Command2");
                });
            add([name] { return exposed(name) && click(name, "Command1"); });
            wait(4);
            add([name, last] { return click(name, last ? "Command3" : "Command2"); });
        }
        for (const char* entry : {"CH2", "CH3"})
            add([entry] { return trigger(entry); });
        add([] { return exposed(QStringLiteral("frmAbout")) && exposed(QStringLiteral("frmAbout1")); });
        wait(30); // every narration over
    }

    void playStep() {
        add([] { return click(QStringLiteral("Form1"), "Command1"); });
        add([] { return exposed(QStringLiteral("Form2")) && click(QStringLiteral("Form2"), "Command1"); });
        wait(10);
    }

    void add(std::function<bool()> step) { steps_.push_back(std::move(step)); }
    void wait(int ticks) {
        for (int i = 0; i < ticks; ++i)
            add([] { return true; });
    }

    void tick() {
        if (next_ < steps_.size() && steps_[next_]())
            ++next_;
    }

    QSocketNotifier input_;
    QTimer ticks_;
    std::vector<std::function<bool()>> steps_;
    std::size_t next_ = 0;
};

void startWalk() {
    new Walk(QCoreApplication::instance()); // owned by the application
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startWalk)
