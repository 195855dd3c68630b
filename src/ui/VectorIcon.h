#pragma once

#include "DevicePixelPicture.h"

#include <QColor>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// A vector picture: either line-icon path data (`path`, SVG syntax on a `grid` x
// `grid` square, stroked with round caps and joins or `filled`, in `color`) or an
// SVG file (`source`, fitted into the item keeping its aspect), drawn as a
// DevicePixelPicture. (A Shape is drawn without antialiasing by the OpenGL
// renderer unless it is multisampled.)
// The base is named in full so that the QML type registration finds it.
class VectorIcon : public quolva::DevicePixelPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)
    Q_PROPERTY(qreal grid READ grid WRITE setGrid NOTIFY gridChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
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

    // The SVG document the icon draws.
    QByteArray svgDocument() const;
    QImage render(const QSize& pixels) const override;

Q_SIGNALS:
    void pathChanged();
    void colorChanged();
    void strokeWidthChanged();
    void filledChanged();
    void gridChanged();
    void sourceChanged();

private:
    QString m_path;
    QColor m_color = QColor(0x5E, 0x69, 0x7D);
    qreal m_strokeWidth = 2;
    bool m_filled = false;
    qreal m_grid = 24;
    QUrl m_source;
};

} // namespace quolva
