#pragma once

// The shown photo as the ideal camera would have shown it: the lens in force
// taken out, so that what is straight in reality is straight on the screen.
// Ideal pixels keep the photo's axes and scale (measure/lens.h), so the
// straightened image is the ideal camera's frame, widened where the lens
// pushed the photo's border out: correcting a barrel lens moves the corners
// outwards, and a frame of the photo's own size would cut them off.

#include "image/photo.h"
#include "measure/model.h"

#include <QImage>

namespace kvx {

// Rows of the straightened image remapped at a time: the look-up maps of a
// band are all the memory the remap takes besides the two images.
inline constexpr int kStraightenBand = 256;

// How far the frame may grow beyond the photo on each side, as a share of
// the photo's side: a lens that throws the border further is one no camera
// has, and the image must not become a giant allocation for it.
inline constexpr double kStraightenMargin = 0.25;

// Where the straightened image lies: its pixel (c, r) shows the ideal point
// (c - origin.x + 0.5, r - origin.y + 0.5).  The origin is whole pixels, so
// a view of ideal points is the image's view moved by a whole number.
struct StraightenedFrame {
    TPoint origin{0, 0};
    int width = 0;
    int height = 0;
    friend bool operator==(const StraightenedFrame&, const StraightenedFrame&) = default;
};

// The frame that holds every ideal point the photo of that size shows, and
// at least the photo's own frame; the photo's frame when no correction is in
// force.
StraightenedFrame StraightenedFrameOf(int width, int height, const Document& doc);

struct Straightened {
    QImage image;
    StraightenedFrame frame;
};

// shown (the photo as doc shows it, its orientation and quarter turn
// applied) straightened through doc's lens in force, on StraightenedFrameOf
// its size.  Ideal points no photo pixel shows are left white.  A null image
// when shown is null or no memory is left for the result; shown itself on
// its own frame when no correction is in force.
Straightened StraightenedImage(const QImage& shown, const Document& doc, const Progress& progress = {});

} // namespace kvx
