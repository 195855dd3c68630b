/*
 * Paints a blurred rounded rectangle in software and shows it as a texture behind the parent item.
 * Changes to the properties, the parent or its size run through followParent, which fits the item
 * around its parent and schedules updatePaintNode. That builds a look string and asks the
 * per-window cache for a texture when the string differs from the node's; a miss there runs
 * colouredShadow, which tints the mask from shadowMask. Nodes hold shared pointers and the cache
 * weak ones, so a texture lives while a node shows it.
 */
#include "BoxShadow.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace quolva {

namespace {

// One pass of a box blur over one channel, along rows (stride 1) or columns.
void boxBlurPass(std::vector<float>& src, std::vector<float>& dst, int w, int h, int r, bool horizontal) {
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> float {
            if (i < 0 || i >= length)
                return 0.0f;
            return horizontal ? src[line * w + i] : src[i * w + line];
        };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += at(i);
        for (int i = 0; i < length; ++i) {
            (horizontal ? dst[line * w + i] : dst[i * w + line]) = sum * scale;
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

// Three box blurs approximate a Gaussian of the given sigma.
void gaussianApprox(std::vector<float>& data, int w, int h, double sigma) {
    if (sigma < 0.5)
        return;
    // Three boxes of width W have a total variance of 3 * (W * W - 1) / 12; setting that to sigma
    // squared gives W. Sigma 4 gives W = 8.06 and r = 3, a window of 7.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int r = std::max(1, int(std::floor((ideal - 1.0) / 2.0)));
    std::vector<float> tmp(data.size());
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(data, tmp, w, h, r, true);
        boxBlurPass(tmp, data, w, h, r, false);
    }
}

// The shadow textures of every window by look. Nodes are made and destroyed on the
// render threads (one per window with the threaded loop), hence the lock. Never
// destroyed: the last nodes may go after the static objects at exit.
class SharedShadowTextures {
public:
    static SharedShadowTextures& instance() {
        static auto* textures = new SharedShadowTextures;
        return *textures;
    }

    std::shared_ptr<QSGTexture> get(QQuickWindow* window, const QString& look,
                                    const std::function<QImage()>& picture) {
        const Key key{window, look};
        // Held while the picture is made, so that two nodes asking for one look at once do not
        // make it twice. The mutex is not recursive, so `picture` must not call back into this
        // class.
        QMutexLocker lock(&m_mutex);
        if (std::shared_ptr<QSGTexture> held = m_textures.value(key).lock())
            return held;
        std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(picture()),
                                            [this, key](QSGTexture* texture) {
                                                delete texture;
                                                QMutexLocker lock(&m_mutex);
                                                // Between the last owner's release and this lock,
                                                // get() may have stored a new texture under the same
                                                // key; that entry must stay.
                                                if (m_textures.value(key).expired())
                                                    m_textures.remove(key);
                                            });
        m_textures.insert(key, texture);
        return texture;
    }

    int count() {
        QMutexLocker lock(&m_mutex);
        return int(m_textures.size());
    }

private:
    using Key = std::pair<const QQuickWindow*, QString>;
    QMutex m_mutex;
    QHash<Key, std::weak_ptr<QSGTexture>> m_textures;
};

// The shadow's node: the image node with the shared texture it draws, released
// with the node on the render thread.
class ShadowNode : public QSGNode {
public:
    explicit ShadowNode(QSGImageNode* image) : image(image) { appendChildNode(image); }
    // The image node goes first; the texture member is released after this body, when the node no
    // longer has anything pointing at it.
    ~ShadowNode() override { delete image; }

    QSGImageNode* image;
    std::shared_ptr<QSGTexture> texture;
    QString look;
};

} // namespace

BoxShadow::BoxShadow(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setZ(-1);
    setAntialiasing(true);
    // A parent set by the base constructor does not reach this class's itemChange, so it is taken
    // up here.
    followParent();
}

int BoxShadow::sharedTextureCount() {
    return SharedShadowTextures::instance().count();
}

// The 1 is added because qFuzzyCompare does not work against zero, the default of these members.
#define QUOLVA_SHADOW_SETTER(Name, member)                                                                   \
    void BoxShadow::Name(qreal v) {                                                                          \
        if (qFuzzyCompare(member + 1, v + 1))                                                                \
            return;                                                                                          \
        member = v;                                                                                          \
        changed();                                                                                           \
    }
QUOLVA_SHADOW_SETTER(setDx, m_dx)
QUOLVA_SHADOW_SETTER(setDy, m_dy)
QUOLVA_SHADOW_SETTER(setBlur, m_blur)
QUOLVA_SHADOW_SETTER(setSpread, m_spread)
QUOLVA_SHADOW_SETTER(setRadius, m_radius)
#undef QUOLVA_SHADOW_SETTER

void BoxShadow::setColor(const QColor& c) {
    if (c == m_color)
        return;
    m_color = c;
    changed();
}

void BoxShadow::changed() {
    followParent();
    Q_EMIT shadowChanged();
    update();
}

void BoxShadow::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemParentHasChanged)
        followParent();
    else if (change == ItemVisibleHasChanged)
        update();
    QQuickItem::itemChange(change, data);
}

void BoxShadow::followParent() {
    QQuickItem* p = parentItem();
    // This method is also the slot of both connections, so the old ones go first; otherwise they
    // would pile up and an earlier parent would still steer the shadow.
    disconnect(m_widthConnection);
    disconnect(m_heightConnection);
    if (!p)
        return;
    m_widthConnection = connect(p, &QQuickItem::widthChanged, this, &BoxShadow::followParent);
    m_heightConnection = connect(p, &QQuickItem::heightChanged, this, &BoxShadow::followParent);
    // Must match the margin in shadowMask, or the picture sits off centre. Blur 10 and spread 2
    // give 18, so a 100 x 50 parent gets a 136 x 86 shadow item.
    const qreal margin = std::ceil(m_blur * 1.5 + std::abs(m_spread) + 1);
    setX(m_dx - margin);
    setY(m_dy - margin);
    setSize(QSizeF(p->width() + 2 * margin, p->height() + 2 * margin));
    update();
}

QImage BoxShadow::shadowMask(QSizeF box, qreal radius, qreal blur, qreal spread, qreal scale, int* margin) {
    const double sigma = blur > 0 ? blur * 0.57735 + 0.5 : 0.0;
    // In item units, not pixels. Blur 10 without spread gives sigma 6.27 and r = 5 at scale 1, so
    // the three passes reach 15 pixels, inside the margin of 16.
    const int m = int(std::ceil(blur * 1.5 + std::abs(spread) + 1));
    if (margin)
        *margin = m;
    const int w = std::max(1, int(std::ceil((box.width() + 2 * m) * scale)));
    const int h = std::max(1, int(std::ceil((box.height() + 2 * m) * scale)));
    QImage shape(w, h, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        const QRectF r(m - spread, m - spread, box.width() + 2 * spread, box.height() + 2 * spread);
        QPainterPath path;
        const qreal rr = std::max<qreal>(0, std::min({radius + spread, r.width() / 2, r.height() / 2}));
        path.addRoundedRect(r, rr, rr);
        p.fillPath(path, Qt::black);
    }
    std::vector<float> data(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = shape.constScanLine(y);
        for (int x = 0; x < w; ++x)
            data[size_t(y) * w + x] = line[x];
    }
    gaussianApprox(data, w, h, sigma * scale);
    QImage out(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = uchar(std::clamp(int(std::lround(data[size_t(y) * w + x])), 0, 255));
    }
    return out;
}

QImage BoxShadow::colouredShadow(QSizeF box, qreal scale) const {
    const QImage mask = shadowMask(box, m_radius, m_blur, m_spread, scale, nullptr);
    QImage coloured(mask.size(), QImage::Format_ARGB32_Premultiplied);
    coloured.fill(Qt::transparent);
    QPainter painter(&coloured);
    painter.drawImage(0, 0, mask);
    // SourceIn multiplies the colour by the mask's alpha: where the mask is full, a colour of
    // alpha 40 stays at 40, and where it is half, about 20 is left.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(coloured.rect(), m_color);
    painter.end();
    return coloured;
}

QSGNode* BoxShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(old);
    QQuickItem* p = parentItem();
    // A hidden shadow draws nothing and makes no picture (a hidden card's may be tall).
    if (!p || !isVisible() || m_color.alpha() == 0 || p->width() <= 0 || p->height() <= 0) {
        delete node;
        return nullptr;
    }
    const qreal scale = window()->effectiveDevicePixelRatio();
    const QSizeF box = p->size();
    // Must name everything the picture depends on, or different shadows would share one texture.
    // dx and dy are left out because they only move the item.
    const QString look = QStringLiteral("%1x%2 r%3 b%4 s%5 @%6 %7")
                             .arg(box.width())
                             .arg(box.height())
                             .arg(m_radius)
                             .arg(m_blur)
                             .arg(m_spread)
                             .arg(scale)
                             .arg(m_color.name(QColor::HexArgb));
    if (!node) {
        node = new ShadowNode(window()->createImageNode());
        // The shared pointer owns the texture; an owning image node would delete it while other
        // shadows still draw it.
        node->image->setOwnsTexture(false);
    }
    if (node->look != look) {
        // The previous texture goes once the image node has let it go.
        const std::shared_ptr<QSGTexture> previous = std::move(node->texture);
        const auto picture = [this, box, scale] { return colouredShadow(box, scale); };
        node->texture = SharedShadowTextures::instance().get(window(), look, picture);
        node->image->setTexture(node->texture.get());
        node->look = look;
    }
    // The picture at its own size from the item's corner, as it was painted.
    const QSize pixels = node->texture->textureSize();
    node->image->setSourceRect(QRectF(QPointF(0, 0), pixels));
    // Uses the picture's rounded-up size, not the item's: 132.3 units at scale 1 make 133 pixels,
    // shown 133 wide, so the picture is not squeezed.
    node->image->setRect(QRectF(0, 0, pixels.width() / scale, pixels.height() / scale));
    node->image->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

} // namespace quolva
