#pragma once

// The step the update screen runs before it installs (the dashboard stops its connection),
// carried to the screen as an object among its properties.

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace quolva {

class BeforeInstallStep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Handed to the update screen by its opener")

public:
    using Step = std::function<QCoro::Task<>()>;
    explicit BeforeInstallStep(Step step, QObject* parent = nullptr)
        : QObject(parent), m_step(std::move(step)) {}

    QCoro::Task<> run() const;

private:
    Step m_step;
};

} // namespace quolva
