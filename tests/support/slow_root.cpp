/*
 * Lays a FUSE mirror of a temporary source folder over the given folder by running slow-fs.py,
 * then polls the mount table for up to 5 s. When the mirror is not mounted in that time, whyNot_
 * holds the reason. The script and this class talk through a second temporary folder: release()
 * creates the file "released" there, and asked() and answered() look for whole lines in its file
 * "record". Destruction releases any held look-up, lazily unmounts the folder and kills the
 * script.
 */
#include "support/slow_root.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace lumo::testing {

SlowRoot::SlowRoot(const QString& folder, double delaySeconds, Delays delays)
    : folder_(QFileInfo(folder).absoluteFilePath()) {
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        whyNot_ = QStringLiteral("no /dev/fuse on this machine: a slow file system cannot be made");
        return;
    }
    mirror_.setProgram(QStringLiteral(LUMO_TEST_SUPPORT_DIR "/slow-fs.py"));
    // Indexed by the Delays value, so this list must keep the enum's order: Always, FirstOnly,
    // UntilReleased.
    const char* const modes[] = {"always", "once", "held"};
    mirror_.setArguments({source_.path(), folder_, QString::number(delaySeconds),
                          QLatin1String(modes[delays]), control_.path()});
    mirror_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mirror_.start();
    QDeadlineTimer deadline(5000);
    // Stops when the mount appears, when the script exits (for example, on failure), or after 5 s.
    while (!mounted() && mirror_.state() != QProcess::NotRunning && !deadline.hasExpired())
        QThread::msleep(20);
    if (!mounted())
        whyNot_ = QStringLiteral("the FUSE mirror did not mount (needs fuse and python3-fusepy)");
}

SlowRoot::~SlowRoot() {
    release(); // a look-up still held ends with the mirror
    if (mounted())
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    mirror_.kill(); // already unmounted: nothing of it is left to tidy
    mirror_.waitForFinished(3000);
}

void SlowRoot::release() {
    // Opening for writing creates the empty file; its presence alone is the signal.
    QFile(control_.filePath(QStringLiteral("released"))).open(QIODevice::WriteOnly);
}

bool SlowRoot::recorded(const QString& line) const {
    QFile record(control_.filePath(QStringLiteral("record")));
    if (!record.open(QIODevice::ReadOnly))
        return false;
    // Only a whole line counts, so "asked /a" does not match "asked /ab".
    return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n')).contains(line);
}

bool SlowRoot::mounted() const {
    // The mount table, not the folder itself: asking the folder would wait.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray where = QFile::encodeName(QDir::cleanPath(folder_));
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The second field is the mount point and the third the file-system type, which starts
        // with "fuse" for a FUSE mount.
        if (fields.size() > 2 && fields[1] == where && fields[2].startsWith("fuse"))
            return true;
    }
    return false;
}

} // namespace lumo::testing
