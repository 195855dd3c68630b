#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// The add-rule dialog's state: the chosen matcher (RoutingMatcherType's index,
// `domain` first), its hint and the error of the last submit.
class AddRuleForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int matcher READ matcher NOTIFY changed)
    Q_PROPERTY(QStringList matcherLabels READ matcherLabels CONSTANT)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit AddRuleForm(QObject* parent = nullptr) : QObject(parent) {}

    int matcher() const { return m_matcher; }
    QStringList matcherLabels() const;
    QString hint() const;
    QString errorText() const { return m_errorText; }

    // A chip: selects the type and clears the error; the typed text stays.
    Q_INVOKABLE void selectMatcher(int index);
    // The rule {matcher (value name), value (normalised)} when the text is accepted;
    // otherwise null, and the error is shown until the next submit or type change.
    Q_INVOKABLE QVariant submit(const QString& text);

Q_SIGNALS:
    void changed();

private:
    int m_matcher = 0;
    QString m_errorText;
};

} // namespace quolva
