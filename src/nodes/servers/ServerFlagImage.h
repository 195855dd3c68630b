#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// A country's flag by its two-letter code, drawn round: the flag picture of
// <exe dir>/share/flags/<code>.svg (QUOLVA_FLAGS_DIR names another folder) clipped
// to a circle. `available` is false when there is no picture for the code.
class ServerFlagImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool available READ available NOTIFY codeChanged)
public:
    explicit ServerFlagImage(QQuickItem* parent = nullptr);

    QString code() const { return m_code; }
    void setCode(const QString& code);
    bool available() const { return !m_file.isEmpty(); }

    void paint(QPainter* painter) override;

    static QString flagsDirectory();
    // The picture's file for a code, or "" when there is none.
    static QString flagFile(const QString& code);

Q_SIGNALS:
    void codeChanged();

private:
    QString m_code;
    QString m_file;
};

} // namespace quolva
