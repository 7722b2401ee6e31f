#include "shell/view_zoom.h"

#include "base/error_trail.h"
#include "view/view_mapping.h"

namespace kvx {

void ViewZoom::Show(const View& v)
{
    previous_ = display_.CurrentView();
    display_.SetView(v);
    display_.RedrawImage();
    display_.RedrawOverlay();
}

void ViewZoom::Fit()
{
    Guard("ZoomAll", [&] {
        if (shown_.isNull())
            return;
        // The room without scroll bars: a closer view may still show them, and
        // the whole photo needs none.
        const QSize room = display_.maximumViewportSize();
        // The image the display shows: the straightened photo is larger than
        // the photo when the lens pushed its corners out.
        const QSize image = display_.HasPhoto() ? display_.PhotoSize() : QSize(shown_.Width(), shown_.Height());
        Show(ZoomAllView(room.width(), room.height(), image.width(), image.height()));
    });
}

bool ViewZoom::ShowsWhole() const
{
    if (!display_.HasPhoto())
        return false;
    const View now = display_.CurrentView();
    const QSize image = display_.PhotoSize();
    // The room without scroll bars, as Fit has it.  The fit scale fills one
    // side exactly, give or take a rounding that leaves a pixel to scroll.
    const QSize room = display_.maximumViewportSize();
    return now.StartX <= 1 && now.StartY <= 1 && image.width() * now.DispScale <= room.width() + 1.0 &&
           image.height() * now.DispScale <= room.height() + 1.0;
}

void ViewZoom::Actual()
{
    Guard("mnZoom1Click", [&] {
        View v = display_.CurrentView();
        v.DispScale = 1.0;
        Show(v);
    });
}

void ViewZoom::Frame(TDPoint p1, TDPoint p2)
{
    Guard("ZoomWindow", [&] {
        if (shown_.isNull())
            return;
        Show(ZoomWindowView(display_.ControlWidth(), display_.ControlHeight(), p1, p2));
    });
}

void ViewZoom::Previous()
{
    Guard("ZoomPre", [&] {
        if (shown_.isNull())
            return;
        display_.SetView(previous_);
        display_.RedrawImage();
        display_.RedrawOverlay();
    });
}

void ViewZoom::Step(TDPoint p, ZoomDirection direction, ZoomRedraw redraw, double factor)
{
    const bool in = direction == ZoomDirection::In;
    Guard(in ? "fncZoomUp" : "fncZoomDown", [&] {
        const ViewState state = display_.State();
        const double scale = in ? ZoomUpScale(state.DispScale, factor) : ZoomDownScale(state.DispScale, factor);
        display_.SetView(AnchoredZoom(state, p, scale, display_.ControlWidth(), display_.ControlHeight(),
                                      shown_.Width(), shown_.Height()));
        if (Redraws(redraw, ZoomRedraw::Image))
            display_.RedrawImage();
        if (Redraws(redraw, ZoomRedraw::Overlay))
            display_.RedrawOverlay();
    });
}

} // namespace kvx
