#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

// What the app information screen shows and opens: the app's version (the build's)
// and the service's web site.
class AppAbout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Empty until known.
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    static AppAbout* create(QQmlEngine*, QJSEngine*);

    QString version() const;
    // The site URL of the built-in endpoints, in the browser; a failure is not reported.
    Q_INVOKABLE void openWebsite() const;
};

} // namespace quolva
