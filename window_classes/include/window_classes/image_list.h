#pragma once

// An image list: a picture strip cut into equal images, with one key colour made transparent,
// and overlay images drawn over a base image (overlay numbers from 1).

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <map>
#include <vector>

class QPainter;

namespace tq::window_classes {

inline constexpr QColor kMagentaKey{255, 0, 255};

class CImageList {
public:
    CImageList() = default;
    // Loads a strip (a file or ":/..." resource) of images imageWidth pixels wide; pixels of
    // key become transparent. False when the picture cannot be read.
    bool Load(const QString& path, int imageWidth, const QColor& key);

    // Appends an image after the strip's (a program's own pictures); its index is the count
    // before.
    void Add(const QPixmap& image) { images_.push_back(image); }

    int Count() const { return static_cast<int>(images_.size()); }
    QSize ImageSize() const;
    // The image, a null pixmap for an index out of range.
    QPixmap Image(int index) const;
    // Registers image as overlay number overlay (1-based).
    void SetOverlayImage(int image, int overlay);
    int OverlayImage(int overlay) const;
    // The image with its overlay drawn over it (overlay 0: none).
    QPixmap Composed(int index, int overlay = 0) const;
    QIcon Icon(int index, int overlay = 0) const { return QIcon(Composed(index, overlay)); }
    void Draw(QPainter& painter, int index, const QPoint& topLeft, int overlay = 0) const;

private:
    std::vector<QPixmap> images_;
    std::map<int, int> overlays_;
};

// The pictures the window classes draw with (":/window_classes/...").
namespace pictures {
// Tree and grid images, 16 pixels wide, magenta key.
inline const QString kTreeImages = QStringLiteral(":/window_classes/tree_images.png");
// State boxes, 13 pixels wide, white key: 0 none, 1 empty box, 2 box with a grid sign.
inline const QString kStateImages = QStringLiteral(":/window_classes/state_images.png");
// Status bar icons, 16 pixels wide, magenta key: 0 idle, 1 transferring.
inline const QString kStatusIcons = QStringLiteral(":/window_classes/status_icons.png");
// Tool bar buttons, 16 by 15 pixels, magenta key.
inline const QString kToolbarImages = QStringLiteral(":/window_classes/toolbar_images.png");
} // namespace pictures

} // namespace tq::window_classes
