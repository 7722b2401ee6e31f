#include "image/straighten.h"

#include "measure/ideal_view.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kvx {

StraightenedFrame StraightenedFrameOf(int width, int height, const Document& doc)
{
    StraightenedFrame frame{{0, 0}, width, height};
    if (width <= 0 || height <= 0 || !CorrectsLens(doc))
        return frame;
    // The photo's border taken through the lens is the outline of what the
    // photo shows of the ideal camera's frame.
    const std::optional<std::array<double, 4>> box = IdealBoundsOf(doc, 0, 0, width, height);
    if (!box)
        return frame;
    const double left = std::min((*box)[0], 0.0), top = std::min((*box)[1], 0.0);
    const double right = std::max((*box)[2], static_cast<double>(width));
    const double bottom = std::max((*box)[3], static_cast<double>(height));
    const double marginX = kStraightenMargin * width, marginY = kStraightenMargin * height;
    const int growLeft = static_cast<int>(std::ceil(std::min(-left, marginX)));
    const int growTop = static_cast<int>(std::ceil(std::min(-top, marginY)));
    const int growRight = static_cast<int>(std::ceil(std::min(right - width, marginX)));
    const int growBottom = static_cast<int>(std::ceil(std::min(bottom - height, marginY)));
    frame.origin = {growLeft, growTop};
    frame.width = width + growLeft + growRight;
    frame.height = height + growTop + growBottom;
    return frame;
}

Straightened StraightenedImage(const QImage& shown, const Document& doc, const Progress& progress)
{
    if (shown.isNull() || !CorrectsLens(doc))
        return {shown, StraightenedFrameOf(shown.width(), shown.height(), doc)};
    const StraightenedFrame frame = StraightenedFrameOf(shown.width(), shown.height(), doc);
    const QImage rgb = shown.convertToFormat(QImage::Format_RGB888);
    QImage result(frame.width, frame.height, QImage::Format_RGB888);
    if (rgb.isNull() || result.isNull())
        return {};
    const cv::Mat source(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                         static_cast<std::size_t>(rgb.bytesPerLine()));
    cv::Mat target(result.height(), result.width(), CV_8UC3, result.bits(), static_cast<std::size_t>(result.bytesPerLine()));
    for (int top = 0; top < target.rows; top += kStraightenBand) {
        const int rows = std::min(kStraightenBand, target.rows - top);
        cv::Mat mapX(rows, target.cols, CV_32FC1), mapY(rows, target.cols, CV_32FC1);
        for (int r = 0; r < rows; ++r) {
            auto* xs = mapX.ptr<float>(r);
            auto* ys = mapY.ptr<float>(r);
            const double y = top + r - frame.origin.y + 0.5;
            for (int c = 0; c < target.cols; ++c) {
                // Pixel c spans c..c + 1; OpenCV's pixel c is centred at c.
                const std::optional<TDPoint> p = IdealToShown(doc, {c - frame.origin.x + 0.5, y});
                xs[c] = p ? static_cast<float>(p->x - 0.5) : -1e6f;
                ys[c] = p ? static_cast<float>(p->y - 0.5) : -1e6f;
            }
        }
        cv::Mat band = target.rowRange(top, top + rows);
        cv::remap(source, band, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
        if (progress)
            progress(static_cast<int>(100LL * (top + rows) / target.rows));
    }
    return {std::move(result), frame};
}

} // namespace kvx
