/*
 * Draws an icon into an image, either from an SVG file or from bare path data wrapped in a small
 * SVG document made on the fly. The setters pass each input to setPictureInput together with its
 * change signal, and render() reads the inputs. A source wins over a path, and colour, stroke,
 * fill and grid then have no effect.
 */
#include "VectorIcon.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace quolva {

namespace {

// The part of `box` that a picture of `size` fills keeping its aspect, centred.
QRectF fitted(const QSizeF& size, const QRectF& box) {
    if (size.isEmpty())
        return box;
    // A 40 x 20 picture in a 24 x 24 box becomes 24 x 12 and starts 6 below the top.
    const QSizeF shown = size.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

} // namespace

VectorIcon::VectorIcon(QQuickItem* parent) : DevicePixelPicture(parent) {}

void VectorIcon::setPath(const QString& path) {
    setPictureInput(m_path, path, &VectorIcon::pathChanged);
}

void VectorIcon::setColor(const QColor& color) {
    setPictureInput(m_color, color, &VectorIcon::colorChanged);
}

void VectorIcon::setStrokeWidth(qreal width) {
    setPictureInput(m_strokeWidth, width, &VectorIcon::strokeWidthChanged);
}

void VectorIcon::setFilled(bool filled) {
    setPictureInput(m_filled, filled, &VectorIcon::filledChanged);
}

void VectorIcon::setGrid(qreal grid) {
    setPictureInput(m_grid, grid, &VectorIcon::gridChanged);
}

void VectorIcon::setSource(const QUrl& source) {
    setPictureInput(m_source, source, &VectorIcon::sourceChanged);
}

// HexRgb leaves out alpha, so opacity travels in an attribute of its own.
QByteArray VectorIcon::svgDocument() const {
    const QString colour = m_color.name(QColor::HexRgb);
    const QString opacity = QString::number(m_color.alphaF(), 'g', 4);
    const QString paint =
        m_filled ? QStringLiteral("fill=\"%1\" fill-opacity=\"%2\" stroke=\"none\"").arg(colour, opacity)
                 : QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-opacity=\"%2\" stroke-width=\"%3\" "
                                  "stroke-linecap=\"round\" stroke-linejoin=\"round\"")
                       .arg(colour, opacity, QString::number(m_strokeWidth, 'g', 6));
    const QString grid = QString::number(m_grid, 'g', 6);
    // The arguments are filled in by a single arg() call, so a percent sign in the path is not
    // taken for a placeholder. Escaping keeps a quote in it from ending the attribute.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\">"
                          "<path d=\"%2\" %3/></svg>")
        .arg(grid, m_path.toHtmlEscaped(), paint)
        .toUtf8();
}

QImage VectorIcon::render(const QSize& pixels) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; this also makes the early returns below give a blank
    // picture.
    image.fill(Qt::transparent);
    QSvgRenderer renderer;
    if (!m_source.isEmpty()) {
        if (!renderer.load(pictureFilePath(m_source)))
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

} // namespace quolva
