#include "ServerFlagImage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace quolva {

ServerFlagImage::ServerFlagImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QString ServerFlagImage::flagsDirectory() {
    const QString configured = qEnvironmentVariable("QUOLVA_FLAGS_DIR");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/share/flags");
}

QString ServerFlagImage::flagFile(const QString& code) {
    // Only a plain two-letter code may name a file: the code comes from the
    // subscription and must not reach outside the folder.
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    if (!twoLetters.match(code).hasMatch())
        return {};
    const QString file = flagsDirectory() + QLatin1Char('/') + code.toLower() + QStringLiteral(".svg");
    return QFileInfo::exists(file) ? file : QString();
}

void ServerFlagImage::setCode(const QString& code) {
    if (code == m_code)
        return;
    m_code = code;
    m_file = flagFile(code);
    Q_EMIT codeChanged();
    update();
}

void ServerFlagImage::paint(QPainter* painter) {
    if (m_file.isEmpty())
        return;
    QSvgRenderer renderer(m_file);
    if (!renderer.isValid())
        return;
    const QRectF box(0, 0, width(), height());
    QPainterPath circle;
    circle.addEllipse(box);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(circle);
    renderer.render(painter, box);
}

} // namespace quolva
