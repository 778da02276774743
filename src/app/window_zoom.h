// Integer zoom of the game window: choosing it, fitting it to a window, and mapping between the
// 1x picture and the scaled one.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>

inline constexpr int kSmallestZoom = 1;
inline constexpr int kLargestZoom = 4;

// The zoom for a first start: the picture should look about as large as it does at 1x on a
// screen some 1000 device pixels high, counting what the desktop's own scaling (dpr) already
// adds, and the window must fit in the screen's logical area (less frame, the frame's size).
int AutomaticZoom(const QSize& logicalArea, double devicePixelRatio, const QSize& picture,
                  const QSize& frame);
// The largest zoom whose picture fits in client; never below 1 nor above kLargestZoom.
int FittingZoom(const QSize& client, const QSize& picture);
// The zoom a settings value holds: a whole number from 1 to 4; none for anything else.
std::optional<int> ZoomSetting(const std::string& text);

// Where a picture of size picture, drawn at zoom, sits centred in client.
class TZoomMap {
public:
    TZoomMap() = default;
    TZoomMap(const QSize& client, const QSize& picture, int zoom);

    int Zoom() const { return Factor; }
    QPoint Origin() const { return Offset; }
    // The scaled picture in client coordinates.
    QRect PictureArea() const;
    // The picture pixel under a client point; none outside the picture.
    std::optional<QPoint> ToPicture(const QPoint& client) const;
    // The picture pixels a client rectangle touches (clipped to the picture; empty when none).
    QRect ToPicture(const QRect& client) const;
    // The client rectangle a picture rectangle covers.
    QRect ToClient(const QRect& picture) const;

private:
    QSize Picture;
    QPoint Offset;
    int Factor = 1;
};

// Copies the part source of from into to at zoom, every pixel an exact zoom x zoom block whose
// top-left is origin + zoom * pixel. Both images are 32-bit; what falls outside to is left out.
void ScaleNearest(const QImage& from, const QRect& source, int zoom, const QPoint& origin,
                  QImage& to);
