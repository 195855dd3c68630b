#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

namespace quolva {

// A line icon: SVG path data on a `grid` x `grid` square, stroked (round caps and
// joins) or filled in one colour and scaled to the item. It is rasterised with
// analytic antialiasing at the window's device pixel ratio, so it stays smooth
// under every scene graph renderer and scale factor (a Shape is drawn without
// antialiasing by the OpenGL renderer unless it is multisampled).
class VectorIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)
    Q_PROPERTY(qreal grid READ grid WRITE setGrid NOTIFY gridChanged)
public:
    explicit VectorIcon(QQuickItem* parent = nullptr);
    ~VectorIcon() override;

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

    void paint(QPainter* painter) override;

    // The SVG document the icon draws.
    QByteArray svgDocument() const;

Q_SIGNALS:
    void pathChanged();
    void colorChanged();
    void strokeWidthChanged();
    void filledChanged();
    void gridChanged();

private:
    void redraw();

    QString m_path;
    QColor m_color = QColor(0x5E, 0x69, 0x7D);
    qreal m_strokeWidth = 2;
    bool m_filled = false;
    qreal m_grid = 24;
    std::unique_ptr<QSvgRenderer> m_renderer; // made at the next paint after a change
};

} // namespace quolva
