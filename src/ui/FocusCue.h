#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

// Whether the keyboard focus ring is shown: after a key press, and no longer once
// the mouse or a touch is used, so a screen's first focus shows no ring to a
// mouse user while every Tab shows where the focus went.
class FocusCue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static FocusCue* instance();
    static FocusCue* create(QQmlEngine*, QJSEngine*);

    bool shown() const { return m_shown; }
    void setShown(bool shown);

Q_SIGNALS:
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusCue(QObject* parent = nullptr);
    bool m_shown = true;
};

} // namespace quolva
