#pragma once

#include <QColor>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// A vector picture drawn crisp under every scene graph renderer and scale factor:
// either line-icon path data (`path`, SVG syntax on a `grid` x `grid` square,
// stroked with round caps and joins or `filled`, in `color`) or an SVG file
// (`source`, fitted into the item keeping its aspect). It is rasterised with
// QPainter's antialiasing at exactly the device pixels it covers and, when it is
// only moved (not scaled or turned), placed on the device pixel grid, so a
// position such as 31.5 device pixels at scale 1.5 does not smear its edges. (A
// Shape is drawn without antialiasing by the OpenGL renderer unless multisampled,
// and a texture between pixels is blurred by filtering.)
class VectorIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)
    Q_PROPERTY(qreal grid READ grid WRITE setGrid NOTIFY gridChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // The size in device pixels of the picture last drawn (empty before the first).
    Q_PROPERTY(QSize rasterSize READ rasterSize NOTIFY rasterSizeChanged)
public:
    explicit VectorIcon(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    bool filled() const { return m_filled; }
    void setFilled(bool filled);
    qreal grid() const { return m_grid; }
    void setGrid(qreal grid);
    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QSize rasterSize() const { return m_rasterSize; }

    // The SVG document the icon draws.
    QByteArray svgDocument() const;
    // The picture at `pixels` device pixels (transparent where nothing is drawn).
    QImage render(const QSize& pixels) const;

Q_SIGNALS:
    void pathChanged();
    void colorChanged();
    void strokeWidthChanged();
    void filledChanged();
    void gridChanged();
    void sourceChanged();
    void rasterSizeChanged();

protected:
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
    void pictureChanged();
    void watchFrames(QQuickWindow* window);
    void checkPlacement();

    QString m_path;
    QColor m_color = QColor(0x5E, 0x69, 0x7D);
    qreal m_strokeWidth = 2;
    bool m_filled = false;
    qreal m_grid = 24;
    QUrl m_source;
    bool m_pictureDirty = true;
    Placement m_placed;
    QSize m_rasterSize;
    QMetaObject::Connection m_frames;
};

} // namespace quolva
