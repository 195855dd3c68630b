#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// A soft shadow under its parent item, made in software so that it looks the
// same with every scene graph backend. It sizes itself to the parent, grown by
// the blur, and draws beneath the parent's own content. Blur follows the usual
// box-shadow convention: sigma = blur * 0.57735 + 0.5.
//
// The picture is a texture shared by every shadow of the same size and look in a
// window (a list of cards has one), held while a shadow shows it.
class BoxShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(qreal dx READ dx WRITE setDx NOTIFY shadowChanged)
    Q_PROPERTY(qreal dy READ dy WRITE setDy NOTIFY shadowChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shadowChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY shadowChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shadowChanged)
public:
    explicit BoxShadow(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    qreal dx() const { return m_dx; }
    void setDx(qreal v);
    qreal dy() const { return m_dy; }
    void setDy(qreal v);
    qreal blur() const { return m_blur; }
    void setBlur(qreal v);
    qreal spread() const { return m_spread; }
    void setSpread(qreal v);
    qreal radius() const { return m_radius; }
    void setRadius(qreal v);

    // The shadow's alpha mask for a box of the given size (tests and the picture).
    static QImage shadowMask(QSizeF box, qreal radius, qreal blur, qreal spread, qreal scale, int* margin);
    // The textures held now, over every window (tests).
    static int sharedTextureCount();

Q_SIGNALS:
    void shadowChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void followParent();
    void changed();
    QImage colouredShadow(QSizeF box, qreal scale) const;

    QColor m_color = QColor(0, 0, 0, 40);
    qreal m_dx = 0, m_dy = 0, m_blur = 0, m_spread = 0, m_radius = 0;
    QMetaObject::Connection m_widthConnection, m_heightConnection;
};

} // namespace quolva
