#include "VectorIcon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace quolva {

VectorIcon::VectorIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

VectorIcon::~VectorIcon() = default;

void VectorIcon::setPath(const QString& path) {
    if (path == m_path)
        return;
    m_path = path;
    Q_EMIT pathChanged();
    redraw();
}

void VectorIcon::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    redraw();
}

void VectorIcon::setStrokeWidth(qreal width) {
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    Q_EMIT strokeWidthChanged();
    redraw();
}

void VectorIcon::setFilled(bool filled) {
    if (filled == m_filled)
        return;
    m_filled = filled;
    Q_EMIT filledChanged();
    redraw();
}

void VectorIcon::setGrid(qreal grid) {
    if (grid == m_grid)
        return;
    m_grid = grid;
    Q_EMIT gridChanged();
    redraw();
}

void VectorIcon::redraw() {
    m_renderer.reset();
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

void VectorIcon::paint(QPainter* painter) {
    if (m_path.trimmed().isEmpty() || m_color.alpha() == 0 || m_grid <= 0)
        return;
    if (!m_renderer)
        m_renderer = std::make_unique<QSvgRenderer>(svgDocument());
    if (!m_renderer->isValid())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    m_renderer->render(painter, QRectF(0, 0, width(), height()));
}

} // namespace quolva
