// A platform plugin in name only: its metadata declares the platform
// "lumotest", and Qt cannot start it, since it makes no platform.
#include <QObject>
#include <QtPlugin>

class FakePlatformPlugin final : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                          "fake_platform_plugin.json")
};

#include "fake_platform_plugin.moc"
