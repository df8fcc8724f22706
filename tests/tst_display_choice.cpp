// The window system the program settles on before Qt starts: the user's own
// choice when it can be reached, fallback lists included; otherwise X11
// (Xwayland too), then native Wayland; and no display only when there is
// none of any kind.
#include "shell/display_choice.h"

#include <QTest>

using namespace lumo;

Q_DECLARE_METATYPE(lumo::DisplayChoice)

class TestDisplayChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data() {
        QTest::addColumn<QByteArray>("requested");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<DisplayChoice>("expected");
        using C = DisplayChoice;
        QTest::newRow("X11 desktop") << QByteArray() << true << false << true << C::X11;
        QTest::newRow("Wayland session with Xwayland") << QByteArray() << true << true << true << C::X11;
        QTest::newRow("Wayland only") << QByteArray() << false << true << true << C::Wayland;
        QTest::newRow("Wayland only, no plugin")
            << QByteArray() << false << true << false << C::NoWaylandPlugin;
        QTest::newRow("nothing at all") << QByteArray() << false << false << true << C::NoDisplay;
        QTest::newRow("blank choice is no choice") << QByteArray("  ") << true << false << true << C::X11;
        QTest::newRow("xcb, X there") << QByteArray("xcb") << true << true << true << C::AsRequested;
        QTest::newRow("xcb, only Wayland") << QByteArray("xcb") << false << true << true << C::NoDisplay;
        QTest::newRow("xcb with options")
            << QByteArray("xcb:nograb") << true << false << true << C::AsRequested;
        QTest::newRow("fallback list, only Wayland")
            << QByteArray("xcb;wayland") << false << true << true << C::AsRequested;
        QTest::newRow("fallback list, only X")
            << QByteArray("wayland;xcb") << true << false << true << C::AsRequested;
        QTest::newRow("fallback list, nothing")
            << QByteArray("xcb;wayland") << false << false << true << C::NoDisplay;
        QTest::newRow("wayland, only X") << QByteArray("wayland") << true << false << true << C::NoDisplay;
        QTest::newRow("wayland-egl") << QByteArray("wayland-egl") << false << true << true << C::AsRequested;
        // Qt itself says what is missing when the user chose Wayland.
        QTest::newRow("wayland chosen, no plugin")
            << QByteArray("wayland") << false << true << false << C::AsRequested;
        QTest::newRow("offscreen needs no server")
            << QByteArray("offscreen") << false << false << false << C::AsRequested;
        QTest::newRow("vnc with options")
            << QByteArray("vnc:size=800x600") << false << false << false << C::AsRequested;
    }
    void choice() {
        QFETCH(QByteArray, requested);
        QFETCH(bool, x11);
        QFETCH(bool, wayland);
        QFETCH(bool, plugin);
        QFETCH(DisplayChoice, expected);
        const DisplayProbes probes{[x11] { return x11; }, [wayland] { return wayland; },
                                   [plugin] { return plugin; }};
        QCOMPARE(chooseDisplay(requested, probes), expected);
    }

    // The probes cost a connection each: none is made that the answer does
    // not need (an X server that answers settles it).
    void x11SettlesItAlone() {
        int waylandAsked = 0;
        const DisplayProbes probes{[] { return true; }, [&] { return ++waylandAsked, true; },
                                   [&] { return ++waylandAsked, true; }};
        QCOMPARE(chooseDisplay(QByteArray(), probes), DisplayChoice::X11);
        QCOMPARE(waylandAsked, 0);
    }
};

QTEST_APPLESS_MAIN(TestDisplayChoice)
#include "tst_display_choice.moc"
