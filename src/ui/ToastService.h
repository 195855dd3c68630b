#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quolva {

namespace ToastTypes {
Q_NAMESPACE
QML_NAMED_ELEMENT(ToastType)
// Declaration order matters: indexes are stored and compared.
enum class ToastType { err, info, success };
Q_ENUM_NS(ToastType)
} // namespace ToastTypes
using ToastType = ToastTypes::ToastType;

// The one toast on screen. A new toast always replaces the shown one; each hides
// by itself after its duration. Models in C++ call showToast directly; QML views
// call it on the `ToastService` singleton. The overlay of the root view draws it.
class ToastService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ isVisible NOTIFY toastChanged)
    Q_PROPERTY(QString text READ text NOTIFY toastChanged)
    Q_PROPERTY(int type READ typeIndex NOTIFY toastChanged)
    Q_PROPERTY(int maxLines READ maxLines NOTIFY toastChanged)
    Q_PROPERTY(int serial READ serial NOTIFY toastChanged)
public:
    static constexpr int kDefaultDurationMs = 3000;

    static ToastService* instance();
    static ToastService* create(QQmlEngine*, QJSEngine*);

    // maxLines 0 means the type's default: 3 lines for err, 1 for info and success.
    void showToast(ToastType type, const QString& text, int durationMs = kDefaultDurationMs,
                   int maxLines = 0);
    // For QML: the type as its index; any other index takes the info look.
    Q_INVOKABLE void show(int type, const QString& text, int durationMs = kDefaultDurationMs,
                          int maxLines = 0);
    Q_INVOKABLE void showError(const QString& text) { show(int(ToastType::err), text); }
    Q_INVOKABLE void showInfo(const QString& text) { show(int(ToastType::info), text); }
    Q_INVOKABLE void showSuccess(const QString& text) { show(int(ToastType::success), text); }
    Q_INVOKABLE void dismissAll();

    static int lineLimit(int typeIndex, int maxLines);

    bool isVisible() const { return m_visible; }
    QString text() const { return m_text; }
    int typeIndex() const { return m_type; }
    int maxLines() const { return m_maxLines; }
    int serial() const { return m_serial; }
    int shownCount() const { return m_shownCount; }

Q_SIGNALS:
    void toastChanged();

private:
    ToastService();
    bool m_visible = false;
    QString m_text;
    int m_type = int(ToastType::info);
    int m_maxLines = 1;
    int m_serial = 0;
    int m_shownCount = 0;
    QTimer m_timer;
};

// Shorthand on the shared service.
void showToast(ToastType type, const QString& text, int durationMs = ToastService::kDefaultDurationMs,
               int maxLines = 0);

} // namespace quolva
