// Where the preview window goes: pure arithmetic on a screen's visible frame.
#include "Application/PreviewCoordinator.h"

#include <algorithm>
#include <cmath>

namespace kavra {
namespace {

// Without a screen the window is sized against a common laptop area.
constexpr double kReferenceWidth = 1200;
constexpr double kReferenceHeight = 800;
constexpr int kScreenInset = 20;

}  // namespace

// The two fractions depend on the clip: an image gets 0.6 by 0.7 even when it is a file too,
// because hasImage is tested first. On 1920 by 1080 that is 1152 by 756.
QSize PreviewCoordinator::previewSize(const ClipListItem& item, const std::optional<QRect>& visibleFrame) {
    const double width = visibleFrame ? visibleFrame->width() : kReferenceWidth;
    const double height = visibleFrame ? visibleFrame->height() : kReferenceHeight;
    double widthFraction = 0.5;
    double heightFraction = 0.6;
    if (item.hasImage) {
        widthFraction = 0.6;
        heightFraction = 0.7;
    } else if (item.isFile) {
        heightFraction = 0.5;
    }
    // Other clips on the reference area come to 600 by 480, narrower than the minimum; raising
    // that to 640 is left to centeredFrame.
    return QSize(int(std::lround(width * widthFraction)), int(std::lround(height * heightFraction)));
}

QRect PreviewCoordinator::centeredFrame(QSize size, const QRect& visibleFrame) {
    const QRectF visible(visibleFrame);
    const QRectF inset = visible.adjusted(kScreenInset, kScreenInset, -kScreenInset, -kScreenInset);
    // The screen cap is applied last and wins over the minimum: a visible frame 600 wide leaves
    // 560, not 640. The floor of 1.0 keeps the size positive on a frame of 40 pixels or less.
    const double width =
        std::min(std::max(inset.width(), 1.0), double(std::max(minimumWindowSize.width(), size.width())));
    const double height =
        std::min(std::max(inset.height(), 1.0), double(std::max(minimumWindowSize.height(), size.height())));
    const QRectF frame(visible.center().x() - width / 2, visible.center().y() - height / 2, width, height);
    return frame.toRect();
}

}  // namespace kavra
