// Integer zoom of the game window: the automatic choice, the fit, the mapping and the scaling.
#include "app/window_zoom.h"

#include "foundation/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A screen this many device pixels high shows the 1x picture at the size it was drawn for.
constexpr int kDevicePixelsPerZoom = 1000;

} // namespace

int AutomaticZoom(const QSize& logicalArea, double devicePixelRatio, const QSize& picture,
                  const QSize& frame) {
    const double ratio =
        std::isfinite(devicePixelRatio) && devicePixelRatio >= 1.0 ? devicePixelRatio : 1.0;
    const int devicePixels = static_cast<int>(logicalArea.height() * ratio);
    const int wanted = std::max(1, devicePixels / kDevicePixelsPerZoom);
    // The desktop already scales every logical pixel by ratio.
    int zoom = std::max(1, static_cast<int>(std::lround(wanted / ratio)));
    const QSize room = logicalArea - frame;
    zoom = std::min(zoom, FittingZoom(room, picture));
    return std::clamp(zoom, kSmallestZoom, kLargestZoom);
}

int FittingZoom(const QSize& client, const QSize& picture) {
    if (picture.isEmpty()) {
        return kSmallestZoom;
    }
    const int across = client.width() / picture.width();
    const int down = client.height() / picture.height();
    return std::clamp(std::min(across, down), kSmallestZoom, kLargestZoom);
}

std::optional<int> ZoomSetting(const std::string& text) {
    const std::optional<int32_t> value = ParseDecimalInteger(text);
    if (!value || *value < kSmallestZoom || *value > kLargestZoom) {
        return std::nullopt;
    }
    return *value;
}

TZoomMap::TZoomMap(const QSize& client, const QSize& picture, int zoom)
    : Picture(picture), Factor(std::clamp(zoom, kSmallestZoom, kLargestZoom)) {
    // A client smaller than the picture keeps the picture at its top-left.
    Offset = QPoint(std::max(0, (client.width() - picture.width() * Factor) / 2),
                    std::max(0, (client.height() - picture.height() * Factor) / 2));
}

QRect TZoomMap::PictureArea() const {
    return {Offset, Picture * Factor};
}

std::optional<QPoint> TZoomMap::ToPicture(const QPoint& client) const {
    if (!PictureArea().contains(client)) {
        return std::nullopt;
    }
    const QPoint p = client - Offset;
    return QPoint(p.x() / Factor, p.y() / Factor);
}

QRect TZoomMap::ToPicture(const QRect& client) const {
    const QRect inside = client.intersected(PictureArea());
    if (inside.isEmpty()) {
        return {};
    }
    // Whole-number division of non-negative values (QPoint's own division rounds): the first
    // and the last pixel the rectangle touches.
    const QPoint first = inside.topLeft() - Offset;
    const QPoint last = inside.bottomRight() - Offset;
    return QRect(QPoint(first.x() / Factor, first.y() / Factor),
                 QPoint(last.x() / Factor, last.y() / Factor));
}

QRect TZoomMap::ToClient(const QRect& picture) const {
    return {Offset + picture.topLeft() * Factor, picture.size() * Factor};
}

void ScaleNearest(const QImage& from, const QRect& source, int zoom, const QPoint& origin,
                  QImage& to) {
    const QRect src = source.intersected(from.rect());
    if (src.isEmpty() || zoom < 1) {
        return;
    }
    const QRect whole(origin + src.topLeft() * zoom, src.size() * zoom);
    if (to.rect().contains(whole)) {
        // Each source row is widened once and its copies follow by rows: the window's first
        // paint at a zoom covers the whole picture.
        const auto rowBytes = static_cast<std::size_t>(whole.width()) * 4;
        for (int sy = src.top(); sy <= src.bottom(); ++sy) {
            const auto* in = reinterpret_cast<const uint32_t*>(from.constScanLine(sy));
            const int top = origin.y() + sy * zoom;
            auto* out = reinterpret_cast<uint32_t*>(to.scanLine(top)) + whole.left();
            for (int sx = src.left(); sx <= src.right(); ++sx) {
                std::fill_n(out, zoom, in[sx]);
                out += zoom;
            }
            const uchar* first = to.constScanLine(top) + whole.left() * 4;
            for (int k = 1; k < zoom; ++k) {
                std::memcpy(to.scanLine(top + k) + whole.left() * 4, first, rowBytes);
            }
        }
        return;
    }
    const QRect target = whole.intersected(to.rect());
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto* in =
            reinterpret_cast<const uint32_t*>(from.constScanLine((y - origin.y()) / zoom));
        auto* out = reinterpret_cast<uint32_t*>(to.scanLine(y));
        for (int x = target.left(); x <= target.right(); ++x) {
            out[x] = in[(x - origin.x()) / zoom];
        }
    }
}
