/*
 * Setting a source resolves it to a local path, records whether a file exists there and asks for a
 * repaint. The paint step clips to the ellipse of the item's box and draws the file into it,
 * reading the file again on each paint.
 */
#include "RoundFlagImage.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace quolva {

RoundFlagImage::RoundFlagImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QString RoundFlagImage::localPath() const {
    // Qt opens resources by a colon path: qrc:/flags/de.svg becomes :/flags/de.svg.
    if (m_source.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + m_source.path();
    if (m_source.isLocalFile())
        return m_source.toLocalFile();
    return m_source.toString();
}

void RoundFlagImage::setSource(const QUrl& source) {
    if (source == m_source)
        return;
    m_source = source;
    // Must be current before the signal below, which also announces loaded.
    m_loaded = !m_source.isEmpty() && QFileInfo::exists(localPath());
    Q_EMIT sourceChanged();
    update();
}

void RoundFlagImage::paint(QPainter* painter) {
    if (!m_loaded)
        return;
    const QRectF box(0, 0, width(), height());
    QPainterPath circle;
    circle.addEllipse(box);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(circle);
    const QString path = localPath();
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (renderer.isValid())
            renderer.render(painter, box);
        return;
    }
    const QImage image(path);
    if (!image.isNull())
        painter->drawImage(box, image);
}

} // namespace quolva
