// The straightened photo keeps all of the photo: correcting a barrel lens
// pushes the photo's corners out beyond its own frame.

#include "image/straighten.h"
#include "measure/lens.h"
#include "measure/model.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <string>

using namespace kvx;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// The photo's point p as the ideal camera sees it, for the division model
// written out here (radii over the half-diagonal, centre at the photo's
// centre): r_u = r_d / (1 + k r_d^2).
TDPoint IdealOf(double k, TDPoint p)
{
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, radius = std::hypot(kWidth, kHeight) / 2.0;
    const double rd = std::hypot(p.x - cx, p.y - cy) / radius;
    const double f = 1.0 / (1.0 + k * rd * rd);
    return {cx + (p.x - cx) * f, cy + (p.y - cy) * f};
}

Document Through(double k)
{
    Document doc;
    doc.Sensor = SensorFrame{1, PixelSize{kWidth, kHeight}};
    LensChoice choice;
    choice.kind = LensChoiceKind::Profile;
    choice.profileName = "test";
    choice.model = LensModel::Division(k, kWidth, kHeight);
    doc.Lens = choice;
    return doc;
}

// A grey photo with a dark square at each corner: what the straightened
// image shows of the photo is grey or dark, what it does not is white.
QImage CornerPhoto()
{
    QImage photo(kWidth, kHeight, QImage::Format_RGB888);
    photo.fill(QColor(128, 128, 128));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((x < 20 || x >= kWidth - 20) && (y < 20 || y >= kHeight - 20))
                photo.setPixelColor(x, y, QColor(20, 20, 20));
    return photo;
}

} // namespace

struct FrameCase {
    const char* name;
    double k;
};

class StraightenedFrameTest : public ::testing::TestWithParam<FrameCase> {};

// Each dark corner of the photo is in the straightened image, where the lens
// written out above puts it, and the image reaches no further than the
// photo's corners (give or take a pixel for the whole-pixel frame).
TEST_P(StraightenedFrameTest, TheCornersOfThePhotoAreShown)
{
    const double k = GetParam().k;
    const Document doc = Through(k);
    const Straightened s = StraightenedImage(CornerPhoto(), doc);
    ASSERT_FALSE(s.image.isNull());
    ASSERT_EQ(s.image.width(), s.frame.width);
    ASSERT_EQ(s.image.height(), s.frame.height);

    const TDPoint topLeft = IdealOf(k, {0, 0});
    const TDPoint bottomRight = IdealOf(k, {kWidth, kHeight});
    if (k < 0) {
        // Barrel: the corners are pushed out, and the frame grows to them.
        EXPECT_NEAR(s.frame.origin.x, -topLeft.x, 1.0);
        EXPECT_NEAR(s.frame.origin.y, -topLeft.y, 1.0);
        EXPECT_NEAR(s.frame.width, bottomRight.x - topLeft.x, 2.0);
        EXPECT_NEAR(s.frame.height, bottomRight.y - topLeft.y, 2.0);
    } else {
        // Pincushion: the photo's frame holds every ideal point it shows.
        EXPECT_EQ(s.frame, (StraightenedFrame{{0, 0}, kWidth, kHeight}));
    }
    // Inside each dark corner square, as the ideal camera has it.
    for (const TDPoint p : {TDPoint{4, 4}, TDPoint{kWidth - 4.0, 4}, TDPoint{4, kHeight - 4.0},
                            TDPoint{kWidth - 4.0, kHeight - 4.0}}) {
        const TDPoint ideal = IdealOf(k, p);
        const int x = static_cast<int>(std::floor(ideal.x + s.frame.origin.x));
        const int y = static_cast<int>(std::floor(ideal.y + s.frame.origin.y));
        ASSERT_TRUE(s.image.valid(x, y)) << x << ", " << y;
        EXPECT_LT(qGray(s.image.pixel(x, y)), 60) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Lenses, StraightenedFrameTest,
                         ::testing::Values(FrameCase{"barrel", -0.15}, FrameCase{"strong_barrel", -0.3},
                                           FrameCase{"pincushion", 0.15}),
                         [](const ::testing::TestParamInfo<FrameCase>& c) { return std::string(c.param.name); });

// A lens no camera has would throw the border far out; the frame stops at a
// quarter of the photo on each side instead of asking for a giant image.
TEST(StraightenedFrame, GrowsNoFurtherThanAQuarterOnEachSide)
{
    const StraightenedFrame frame = StraightenedFrameOf(kWidth, kHeight, Through(-0.9));
    EXPECT_LE(frame.width, kWidth + 2 * (kWidth / 4) + 2);
    EXPECT_LE(frame.height, kHeight + 2 * (kHeight / 4) + 2);
    EXPECT_GT(frame.width, kWidth);
}

// Without a correction the photo is its own straightened image.
TEST(StraightenedFrame, NoCorrectionIsThePhotoItself)
{
    Document doc;
    const QImage photo = CornerPhoto();
    const Straightened s = StraightenedImage(photo, doc);
    EXPECT_EQ(s.frame, (StraightenedFrame{{0, 0}, kWidth, kHeight}));
    EXPECT_EQ(s.image, photo);
}
