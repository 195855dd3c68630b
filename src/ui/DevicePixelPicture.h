#pragma once

#include <QImage>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// The file a picture's URL names (a qrc: URL as a resource path).
QString pictureFilePath(const QUrl& source);

// An item that draws a picture of its own, crisp under every scene graph renderer
// and scale factor: the subclass renders it with QPainter at exactly the device
// pixels the item covers and, while the item is only moved (not scaled or turned),
// it is placed on the device pixel grid, so a position such as 31.5 device pixels
// at scale 1.5 does not smear its edges. When an ancestor moves or scales the item,
// the picture is placed or drawn anew before the next frame.
class DevicePixelPicture : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    // The size in device pixels of the picture last drawn (empty before the first).
    Q_PROPERTY(QSize rasterSize READ rasterSize NOTIFY rasterSizeChanged)
public:
    explicit DevicePixelPicture(QQuickItem* parent = nullptr);

    QSize rasterSize() const { return m_rasterSize; }
    // The picture at `pixels` device pixels for the item's whole box (transparent
    // where nothing is drawn).
    virtual QImage render(const QSize& pixels) const = 0;

Q_SIGNALS:
    void rasterSizeChanged();

protected:
    // The picture must be drawn anew.
    void pictureChanged();
    // Sets one of the picture's inputs; a new value is announced and drawn.
    template <typename Owner, typename Value>
    void setPictureInput(Value& input, const Value& value, void (Owner::*changed)()) {
        if (input == value)
            return;
        input = value;
        Q_EMIT(static_cast<Owner*>(this)->*changed)();
        pictureChanged();
    }

    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // Where the picture goes, in the item's coordinates, and its device pixels.
    struct Placement {
        QRectF rect;
        QSize pixels;
        bool onPixelGrid = false;
        bool operator==(const Placement&) const = default;
    };
    Placement placement() const;
    void watchFrames(QQuickWindow* window);
    void checkPlacement();

    bool m_pictureDirty = true;
    Placement m_placed;
    QSize m_rasterSize;
    QMetaObject::Connection m_frames;
};

} // namespace quolva
