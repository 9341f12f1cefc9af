#include "app/relayoutrules.h"

namespace marlow2 {

std::optional<QSize> previewFit(int contentWidth, int contentHeight, double aspectRatio)
{
    const double a = contentWidth - kPreviewRightMargin;
    const double b = contentHeight - kPreviewBottomMargin;
    const double k = aspectRatio + 0.04;
    // Comparisons are strict; with k not a number both fail and the player keeps its size.
    if (a * k < b)
        return QSize(int(a), int(a * k));
    if (b / k < a)
        return QSize(int(b / k), int(b));
    return std::nullopt;
}

int centredLeft(int panelWidth, double offset)
{
    return int(panelWidth / 2.0 + offset);
}

} // namespace marlow2
