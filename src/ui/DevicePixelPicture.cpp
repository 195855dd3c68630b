#include "DevicePixelPicture.h"

#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace quolva {

QString pictureFilePath(const QUrl& source) {
    if (source.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + source.path();
    if (source.isLocalFile())
        return source.toLocalFile();
    return source.toString();
}

DevicePixelPicture::DevicePixelPicture(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void DevicePixelPicture::pictureChanged() {
    m_pictureDirty = true;
    update();
}

namespace {

// A picture is never drawn larger than this on either side; a bigger item shows it stretched.
constexpr int kMostPixels = 4096;

} // namespace

DevicePixelPicture::Placement DevicePixelPicture::placement() const {
    Placement place;
    place.rect = QRectF(0, 0, width(), height());
    QQuickWindow* win = window();
    if (!win || width() <= 0 || height() <= 0)
        return place;
    const qreal dpr = win->effectiveDevicePixelRatio();
    const QTransform toScene = itemTransform(nullptr, nullptr);
    const QPointF topLeft = toScene.map(QPointF(0, 0)) * dpr;
    const QPointF bottomRight = toScene.map(QPointF(width(), height())) * dpr;
    const auto inRange = [](const QPointF& p) { return qAbs(p.x()) < 1e6 && qAbs(p.y()) < 1e6; };
    if (toScene.type() <= QTransform::TxTranslate && width() * dpr <= kMostPixels &&
        height() * dpr <= kMostPixels && inRange(topLeft) && inRange(bottomRight)) {
        // Only moved: the device pixels it covers, rounded to whole ones.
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
    const auto pixelsFor = [](qreal length) { return int(qBound<qreal>(1, std::ceil(length), kMostPixels)); };
    place.pixels = QSize(pixelsFor(width() * scaleX * dpr), pixelsFor(height() * scaleY * dpr));
    return place;
}

QSGNode* DevicePixelPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const Placement place = placement();
    if (place.pixels.isEmpty()) {
        delete node;
        return nullptr;
    }
    if (!node || m_pictureDirty || place.pixels != m_placed.pixels) {
        // A new node owns the new texture; the old one takes its texture with it.
        delete node;
        const QImage picture = render(place.pixels);
        if (picture.isNull())
            return nullptr;
        node = window()->createImageNode();
        node->setTexture(window()->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel));
        node->setOwnsTexture(true);
        m_pictureDirty = false;
        if (m_rasterSize != place.pixels) {
            m_rasterSize = place.pixels;
            QMetaObject::invokeMethod(this, &DevicePixelPicture::rasterSizeChanged, Qt::QueuedConnection);
        }
    }
    // One texel per device pixel needs no filtering; anything else is smoothed.
    node->setFiltering(place.onPixelGrid ? QSGTexture::Nearest : QSGTexture::Linear);
    node->setRect(place.rect);
    m_placed = place;
    return node;
}

void DevicePixelPicture::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange)
        watchFrames(value.window);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
    QQuickItem::itemChange(change, value);
}

void DevicePixelPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void DevicePixelPicture::watchFrames(QQuickWindow* win) {
    disconnect(m_frames);
    // An ancestor that moves does not tell its children: look before each frame
    // whether the picture has left the pixel grid or changed its pixel size.
    if (win)
        m_frames = connect(win, &QQuickWindow::afterAnimating, this, &DevicePixelPicture::checkPlacement);
}

void DevicePixelPicture::checkPlacement() {
    if (isVisible() && !(placement() == m_placed))
        update();
}

} // namespace quolva
