// A test build of the program that walks through it from inside, for
// desktops where nothing can click from outside (a headless Wayland
// compositor has no input seat): the main window, both books' first pages,
// a page's narration and its pad, both information windows and the exit
// box. Each window it meets is reported on stdout, one line each, as the
// program itself sees it:
//   window KIND id=N platform=P exposed=1 maximised=0 title="T" client=x,y,w,h frame=x,y,w,h screen=x,y,w,h
// (N the native window, screen the screen's available area)
// and at last "tour done", before the exit box is answered.
#include "support/inside_hands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <vector>

using namespace lumo::testing;

namespace {

QString rect(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void report(QWidget& window) {
    const QWindow* handle = window.windowHandle();
    const QString line =
        QStringLiteral(
            "window %1 id=%2 platform=%3 exposed=%4 maximised=%5 title=\"%6\" client=%7 frame=%8 screen=%9\n")
            .arg(window.objectName())
            .arg(window.winId())
            .arg(QGuiApplication::platformName())
            .arg(handle && handle->isExposed())
            .arg(window.isMaximized())
            .arg(window.windowTitle(), rect(window.geometry()), rect(window.frameGeometry()),
                 rect(window.screen() ? window.screen()->availableGeometry() : QRect()));
    std::fputs(qPrintable(line), stdout);
    std::fflush(stdout);
}

// Steps run one after another, a short while apart; a step that returns
// false is tried again on the next tick (up to a limit), as for a window
// that the compositor has not exposed yet.
class Tour final : public QObject {
public:
    explicit Tour(QObject* parent) : QObject(parent) {
        add([] { return exposedAndReported("Form1"); });
        for (const char* book : {"Command1", "Command2"}) {
            add([book] { return click("Form1", book); });
            add([] { return !reportNewPage().isEmpty(); });
            add([] { return closeShownPage(); });
        }
        // A page's pad: its narration, the next page and back, then close.
        add([] { return click("Form1", "Command1"); });
        add([this] { return page_ = reportNewPage(), !page_.isEmpty(); });
        add([this] { return click(page_, "Command1"); }); // play
        wait(8);                                          // the narration sounds
        add([this] { return click(page_, "Command2"); }); // next
        add([] { return !reportNewPage().isEmpty(); });
        add([] { return closeShownPage(); });
        for (const char* entry : {"CH2", "CH3"}) {
            add([entry] { return trigger(entry); });
            add([entry] {
                return exposedAndReported(QLatin1String(entry) == QLatin1String("CH2") ? "frmAbout1"
                                                                                       : "frmAbout");
            });
            add([entry] {
                return click(QLatin1String(entry) == QLatin1String("CH2") ? "frmAbout1" : "frmAbout",
                             "Command3");
            });
        }
        add([] { return std::fputs("tour done\n", stdout), std::fflush(stdout), true; });
        // The exit box is modal: its own event loop runs the last step.
        add([] { return QTimer::singleShot(0, [] { trigger("Exit"); }), true; });
        add([] { return answerExitBox(); });
        connect(&ticks_, &QTimer::timeout, this, &Tour::tick);
        ticks_.start(600);
    }

private:
    void add(std::function<bool()> step) { steps_.push_back(std::move(step)); }
    void wait(int ticks) {
        for (int i = 0; i < ticks; ++i)
            add([] { return true; });
    }

    void tick() {
        if (next_ >= steps_.size())
            return;
        if (steps_[next_]()) {
            ++next_;
            tries_ = 0;
        } else if (++tries_ > 25) {
            std::fprintf(stderr, "tour: step %zu never came true\n", next_);
            std::fflush(stderr);
            QCoreApplication::exit(3);
            ticks_.stop();
        }
    }

    static bool exposedAndReported(const QString& kind) {
        QWidget* window = shownWindow(kind);
        if (!window || !window->windowHandle() || !window->windowHandle()->isExposed())
            return false;
        report(*window);
        return true;
    }
    // The kind of the one page that is shown; empty when none is.
    static QString shownPage() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName().startsWith(QLatin1String("Form")) &&
                window->objectName() != QLatin1String("Form1"))
                return window->objectName();
        return {};
    }
    // The shown page, once it is exposed and reported.
    static QString reportNewPage() {
        const QString page = shownPage();
        return !page.isEmpty() && exposedAndReported(page) ? page : QString();
    }
    static bool closeShownPage() {
        const QString page = shownPage();
        if (page.isEmpty())
            return true;
        click(page, "Command3");
        return false; // again, until none is shown
    }
    static bool answerExitBox() {
        QWidget* box = QApplication::activeModalWidget();
        auto* ok = box ? box->findChild<QAbstractButton*>(QStringLiteral("ok")) : nullptr;
        if (!ok)
            return false;
        std::fprintf(stdout, "exit box title=\"%s\"\n", qPrintable(box->windowTitle()));
        std::fflush(stdout);
        ok->click();
        return true;
    }

    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
    int tries_ = 0;
    QString page_;
    QTimer ticks_;
};

void startTour() {
    new Tour(QCoreApplication::instance()); // owned by the application
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startTour)
