// The media backend the program asks Qt for on Linux: GStreamer where this
// Qt has it (Debian 12), FFmpeg where that is the only one (Debian 13), and
// always the one the user named. The plugin folders here hold backends in
// name only.
#include "media/media_backend.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using namespace lumo;

class TestMediaBackend : public QObject {
    Q_OBJECT

    QStringList originalPaths;

    static QString folder(const QString& name) {
        return name.isEmpty() ? QString() : QStringLiteral(LUMO_FAKE_MEDIA_PLUGINS_DIR "/") + name;
    }

private Q_SLOTS:
    void initTestCase() {
        originalPaths = QCoreApplication::libraryPaths();
        for (const char* name : {"gstreamer", "ffmpeg"})
            QVERIFY2(QFile::exists(folder(QLatin1String(name)) + "/multimedia"), name);
    }

    void cleanup() {
        qunsetenv("QT_MEDIA_BACKEND");
        QCoreApplication::setLibraryPaths(originalPaths);
    }

    void theBackendThisQtHas_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("named");  // by the user; empty: none
        QTest::addColumn<QString>("chosen"); // empty: left to Qt

        const QStringList both{folder("ffmpeg"), folder("gstreamer")};
        QTest::newRow("both: GStreamer, as on Debian 12") << both << ""
                                                          << "gstreamer";
        QTest::newRow("GStreamer alone") << QStringList{folder("gstreamer")} << ""
                                         << "gstreamer";
        QTest::newRow("FFmpeg alone, as on Debian 13") << QStringList{folder("ffmpeg")} << ""
                                                       << "ffmpeg";
        QTest::newRow("none: left to Qt, which finds none") << QStringList{folder("empty")} << ""
                                                            << "";
        QTest::newRow("the user's FFmpeg beside GStreamer") << both << "ffmpeg"
                                                            << "ffmpeg";
        QTest::newRow("the user's GStreamer where it is missing")
            << QStringList{folder("ffmpeg")} << "gstreamer"
            << "gstreamer";
    }

    void theBackendThisQtHas() {
        QFETCH(QStringList, folders);
        QFETCH(QString, named);
        QFETCH(QString, chosen);
        QCoreApplication::setLibraryPaths(folders);
        if (!named.isEmpty())
            qputenv("QT_MEDIA_BACKEND", named.toUtf8());
        prepareMediaBackend();
#if defined(Q_OS_LINUX)
        QCOMPARE(qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"), !chosen.isEmpty());
        QCOMPARE(qEnvironmentVariable("QT_MEDIA_BACKEND"), chosen);
#else
        QCOMPARE(qEnvironmentVariable("QT_MEDIA_BACKEND"), named); // Qt's own choice
#endif
    }
};

QTEST_GUILESS_MAIN(TestMediaBackend)
#include "tst_media_backend.moc"
