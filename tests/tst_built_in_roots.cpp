// Roots given when the program is built reach it exactly as written:
// backslashes, a closing backslash (the last root has one), spaces and
// quotes included.
#include "app/built_in_roots.h"

#include <QTest>

using namespace lumo;

class TestBuiltInRoots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rootsAreKeptAsWritten() {
        const MediaRoots roots = builtInMediaRoots();
        QCOMPARE(roots.root(0), QStringLiteral("C:\\Program files\\lumo\\"));
        QCOMPARE(roots.root(1), QStringLiteral("/srv/a \"quoted\" dir/"));
        QCOMPARE(roots.root(2), QStringLiteral("D:\\lumo\\"));
        QCOMPARE(roots.location(2, "a1.m4a"), QStringLiteral("D:\\lumo\\a1.m4a"));
    }
};

QTEST_APPLESS_MAIN(TestBuiltInRoots)
#include "tst_built_in_roots.moc"
