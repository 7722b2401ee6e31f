// The window's start: from building it to its first frame on the screen,
// without a photo and with a 24- or 100-megapixel photo named as the command
// line names it, beside a trivial Qt window started the same way.

#include "image/photo.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QThreadPool>
#include <QTimer>

#include "bench_photos.h"
#include "window_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace kvx {
namespace {

using Clock = std::chrono::steady_clock;

// Whether a widget of window has been painted yet.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->window() == &window_)
                painted = true;
        return false;
    }

private:
    const QWidget& window_;
};

// The event loop's turns until the window has its first frame: the paint
// events of one frame are sent together, so the turn that sent the first has
// finished the frame.
void UntilPainted(const FirstPaint& paint)
{
    while (!paint.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

const QString& Photo100()
{
    static const QString path = [] {
        const QString p = bench::Folder().filePath(QStringLiteral("photo100mp.jpg"));
        Photo(bench::NoisyImage(12240, 8160)).SaveJpeg(p);
        return p;
    }();
    return path;
}

// /MP:0 no photo; /MP:24 and /MP:100 the photo opened as the program opens
// the one its command line names (the window shown, then the photo asked
// for in the event loop's next turn).  The time is until the first frame;
// photo_ms says when the photo was shown.
void BM_WindowStart(benchmark::State& state)
{
    const int mp = static_cast<int>(state.range(0));
    const QString photo = mp == 24 ? bench::TestPhoto() : (mp == 100 ? Photo100() : QString());
    test::Fixture f;
    // The program's first window pays for loading fonts and styles once; the
    // rows compare windows after it.
    static const bool warmed = [&f] {
        auto w = std::make_unique<TF001>(f.Paths(), std::make_unique<test::ScriptedPrompter>());
        FirstPaint paint(*w);
        w->show();
        UntilPainted(paint);
        w->close();
        return true;
    }();
    (void)warmed;
    double photoSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto w = std::make_unique<TF001>(f.Paths(), std::make_unique<test::ScriptedPrompter>());
        FirstPaint paint(*w);
        w->resize(900, 700);
        w->show();
        if (!photo.isEmpty())
            QTimer::singleShot(0, w.get(), [&w, &photo] { w->OpenInBackground(photo); });
        UntilPainted(paint);
        const auto painted = Clock::now();
        if (!photo.isEmpty())
            while (!w->HasPhoto())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        photoSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
        w->close();
        w.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    if (!photo.isEmpty())
        state.counters["photo_ms"] = 1000.0 * photoSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowStart)->ArgName("MP")->Arg(0)->Arg(24)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A main window with a label, shown the same way: what any Qt window costs.
void BM_TrivialWindow(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        auto w = std::make_unique<QMainWindow>();
        w->setCentralWidget(new QLabel(QStringLiteral("Kalvex"), w.get()));
        FirstPaint paint(*w);
        w->resize(900, 700);
        w->show();
        UntilPainted(paint);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        w.reset();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TrivialWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
} // namespace kvx

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvx::ConfigureImageDecoding();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
