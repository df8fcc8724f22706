#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lumo::testing {

// A folder laid over with a file system that answers look-ups and opens
// only after a delay (tests/support/slow-fs.py through FUSE): every one of
// them, as a hung network share does, or only the first, as a sleeping disc
// drive does. Files put in source() appear, slowly, in the folder.
class SlowRoot {
public:
    enum Delays { Always, FirstOnly };
    SlowRoot(const QString& folder, double delaySeconds, Delays delays = Always);
    ~SlowRoot();
    SlowRoot(const SlowRoot&) = delete;
    SlowRoot& operator=(const SlowRoot&) = delete;

    // Empty when the folder is laid over; otherwise why it could not be.
    QString whyNot() const { return whyNot_; }
    QString source() const { return source_.path() + QLatin1Char('/'); }

private:
    bool mounted() const;

    QString folder_;
    QTemporaryDir source_;
    QProcess mirror_;
    QString whyNot_;
};

} // namespace lumo::testing
