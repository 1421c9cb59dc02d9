/*
 * Cuts a horizontal strip of equally wide pictures into pixmaps, makes the key colour transparent
 * and draws a picture by index with an optional overlay on top. Overlay numbers map to indices in
 * the same list, so Draw goes through Composed, which fetches both pictures with Image. An index
 * outside the list yields a null pixmap, and Draw then paints nothing.
 */
#include "window_classes/image_list.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

namespace tq::window_classes {

bool CImageList::Load(const QString& path, int imageWidth, const QColor& key) {
    images_.clear();
    QImage strip(path);
    if (strip.isNull() || imageWidth <= 0) {
        return false;
    }
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = key.rgb();
    for (int y = 0; y < strip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            // key.rgb() is fully opaque, so the pixel's own alpha is overridden and the colour
            // alone decides.
            if ((line[x] | 0xff000000u) == keyRgb) {
                line[x] = 0;
            }
        }
    }
    // A remainder narrower than one image is dropped: 50 pixels at width 16 give three images.
    for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth) {
        images_.push_back(QPixmap::fromImage(strip.copy(x, 0, imageWidth, strip.height())));
    }
    return true;
}

QSize CImageList::ImageSize() const {
    return images_.empty() ? QSize() : images_.front().size();
}

QPixmap CImageList::Image(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    return images_[static_cast<std::size_t>(index)];
}

void CImageList::SetOverlayImage(int image, int overlay) {
    overlays_[overlay] = image;
}

int CImageList::OverlayImage(int overlay) const {
    const auto found = overlays_.find(overlay);
    return found == overlays_.end() ? -1 : found->second;
}

QPixmap CImageList::Composed(int index, int overlay) const {
    QPixmap base = Image(index);
    const QPixmap over = Image(OverlayImage(overlay));
    if (base.isNull() || over.isNull()) {
        return base;
    }
    // Painting detaches base from the stored pixmap it shares data with, so the list's picture
    // stays unchanged.
    QPainter painter(&base);
    painter.drawPixmap(0, 0, over);
    return base;
}

void CImageList::Draw(QPainter& painter, int index, const QPoint& topLeft, int overlay) const {
    const QPixmap image = Composed(index, overlay);
    if (!image.isNull()) {
        painter.drawPixmap(topLeft, image);
    }
}

} // namespace tq::window_classes
