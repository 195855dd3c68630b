#include "VectorIcon.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSvgRenderer>

#include <cmath>

namespace quolva {

namespace {

QString localPath(const QUrl& source) {
    if (source.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + source.path();
    if (source.isLocalFile())
        return source.toLocalFile();
    return source.toString();
}

// The part of `box` that a picture of `size` fills keeping its aspect, centred.
QRectF fitted(const QSizeF& size, const QRectF& box) {
    if (size.isEmpty())
        return box;
    const QSizeF shown = size.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

} // namespace

VectorIcon::VectorIcon(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void VectorIcon::setPath(const QString& path) {
    if (path == m_path)
        return;
    m_path = path;
    Q_EMIT pathChanged();
    pictureChanged();
}

void VectorIcon::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    pictureChanged();
}

void VectorIcon::setStrokeWidth(qreal width) {
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    Q_EMIT strokeWidthChanged();
    pictureChanged();
}

void VectorIcon::setFilled(bool filled) {
    if (filled == m_filled)
        return;
    m_filled = filled;
    Q_EMIT filledChanged();
    pictureChanged();
}

void VectorIcon::setGrid(qreal grid) {
    if (grid == m_grid)
        return;
    m_grid = grid;
    Q_EMIT gridChanged();
    pictureChanged();
}

void VectorIcon::setSource(const QUrl& source) {
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    pictureChanged();
}

void VectorIcon::pictureChanged() {
    m_pictureDirty = true;
    update();
}

QByteArray VectorIcon::svgDocument() const {
    const QString colour = m_color.name(QColor::HexRgb);
    const QString opacity = QString::number(m_color.alphaF(), 'g', 4);
    const QString paint =
        m_filled ? QStringLiteral("fill=\"%1\" fill-opacity=\"%2\" stroke=\"none\"").arg(colour, opacity)
                 : QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-opacity=\"%2\" stroke-width=\"%3\" "
                                  "stroke-linecap=\"round\" stroke-linejoin=\"round\"")
                       .arg(colour, opacity, QString::number(m_strokeWidth, 'g', 6));
    const QString grid = QString::number(m_grid, 'g', 6);
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\">"
                          "<path d=\"%2\" %3/></svg>")
        .arg(grid, m_path.toHtmlEscaped(), paint)
        .toUtf8();
}

QImage VectorIcon::render(const QSize& pixels) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer;
    if (!m_source.isEmpty()) {
        if (!renderer.load(localPath(m_source)))
            return image;
    } else if (m_path.trimmed().isEmpty() || m_color.alpha() == 0 || m_grid <= 0 ||
               !renderer.load(svgDocument())) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(QPointF(0, 0), QSizeF(pixels));
    renderer.render(&painter, m_source.isEmpty() ? box : fitted(renderer.viewBoxF().size(), box));
    return image;
}

VectorIcon::Placement VectorIcon::placement() const {
    Placement place;
    place.rect = QRectF(0, 0, width(), height());
    QQuickWindow* win = window();
    if (!win || width() <= 0 || height() <= 0)
        return place;
    const qreal dpr = win->effectiveDevicePixelRatio();
    const QTransform toScene = itemTransform(nullptr, nullptr);
    if (toScene.type() <= QTransform::TxTranslate) {
        // Only moved: the device pixels it covers, rounded to whole ones.
        const QPointF topLeft = toScene.map(QPointF(0, 0)) * dpr;
        const QPointF bottomRight = toScene.map(QPointF(width(), height())) * dpr;
        const QRect device(QPoint(qRound(topLeft.x()), qRound(topLeft.y())),
                           QPoint(qRound(bottomRight.x()) - 1, qRound(bottomRight.y()) - 1));
        if (device.isEmpty())
            return place;
        place.rect = QRectF((device.left() - topLeft.x()) / dpr, (device.top() - topLeft.y()) / dpr,
                            device.width() / dpr, device.height() / dpr);
        place.pixels = device.size();
        place.onPixelGrid = true;
        return place;
    }
    // Scaled or turned: as many pixels as it covers at its scale, filtered.
    const qreal scaleX = std::hypot(toScene.m11(), toScene.m12());
    const qreal scaleY = std::hypot(toScene.m21(), toScene.m22());
    place.pixels = QSize(qMax(1, qCeil(width() * scaleX * dpr)), qMax(1, qCeil(height() * scaleY * dpr)));
    return place;
}

QSGNode* VectorIcon::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const Placement place = placement();
    if (place.pixels.isEmpty()) {
        delete node;
        return nullptr;
    }
    if (!node || m_pictureDirty || place.pixels != m_placed.pixels) {
        // A new node owns the new texture; the old one takes its texture with it.
        delete node;
        node = window()->createImageNode();
        node->setTexture(
            window()->createTextureFromImage(render(place.pixels), QQuickWindow::TextureHasAlphaChannel));
        node->setOwnsTexture(true);
        m_pictureDirty = false;
        if (m_rasterSize != place.pixels) {
            m_rasterSize = place.pixels;
            QMetaObject::invokeMethod(this, &VectorIcon::rasterSizeChanged, Qt::QueuedConnection);
        }
    }
    // One texel per device pixel needs no filtering; anything else is smoothed.
    node->setFiltering(place.onPixelGrid ? QSGTexture::Nearest : QSGTexture::Linear);
    node->setRect(place.rect);
    m_placed = place;
    return node;
}

void VectorIcon::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange)
        watchFrames(value.window);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
    QQuickItem::itemChange(change, value);
}

void VectorIcon::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void VectorIcon::watchFrames(QQuickWindow* win) {
    disconnect(m_frames);
    // An ancestor that moves does not tell its children: look before each frame
    // whether the picture has left the pixel grid or changed its pixel size.
    if (win)
        m_frames = connect(win, &QQuickWindow::afterAnimating, this, &VectorIcon::checkPlacement);
}

void VectorIcon::checkPlacement() {
    if (isVisible() && !(placement() == m_placed))
        update();
}

} // namespace quolva
