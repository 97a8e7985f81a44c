// Times the map's drawing without a window (MapScene into a 1280 x 800 image):
//   kestrova-map-scene-bench [--runs N] [--points N]
// Without --points it runs itself once for 100,000 and once for 600,000 points, each in a
// process of its own, so that one size's freed memory does not flatter the next one's
// resident set.
//
// For one size: a synthetic survey drive (below) is loaded with the KML map's ranges, then
//  - memory: VmRSS of the empty scene with its layer image (drawn once: layer and thinning
//    grid made), after making the records, after setRecords and after the first drawing;
//  - full redraw: the scene placed at the view, the layer filled with the base map's plain
//    colour and the scene drawn into it, as the map widget redraws its layer, at the fitted
//    view and 3 levels in and out;
//  - live point: appendRecord of the drive's next fix plus drawNewest into the layer, and
//    appendRecord alone, at the fitted zoom and at street level (zoom 16, where a live drive
//    starts). A fix near the view's edge moves the view to it, as the map widget follows the
//    vehicle, and redraws everything: such samples are counted and left out (they are full
//    redraws).
// Every figure: median, 90th percentile, best and worst of --runs (default 41) redraws,
// ten times as many live points. One "key=value" line per figure, then a table.

#include "LevelRanges.h"
#include "MapScene.h"
#include "MapView.h"
#include "ResidentSet.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

constexpr int canvasWidth = 1280;
constexpr int canvasHeight = 800;
constexpr int liveZoom = 16;
// As the map widget: the fitted view's margin and deepest zoom, and how near an edge (in parts
// of the view) the vehicle comes before the view follows it.
constexpr double fitMargin = 24.0;
constexpr int deepestFit = 17;
constexpr double followMargin = 0.2;
constexpr double pi = 3.14159265358979323846;

struct Figures {
    std::size_t runs = 0;
    double median = 0.0;
    double p90 = 0.0;
    double best = 0.0;
    double worst = 0.0;
};

Figures figuresOf(std::vector<double> ms) {
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.runs = ms.size();
    f.median = ms[ms.size() / 2];
    f.p90 = ms[std::size_t(std::ceil(0.9 * double(ms.size()))) - 1];
    f.best = ms.front();
    f.worst = ms.back();
    return f;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A survey car crossing a city of about 20 x 18 km, one fix a second: streets on a grid
// turned 17 degrees with a gentle curve, a turn or a red light at some crossings, speeds of
// 7 to 14 m/s, a few metres of GPS noise. A pause every hour or so starts a new segment.
// The field comes from forty transmitters (20 W to 2 kW, 30 m up) falling with distance,
// each on one of the three bands, so the level rises and falls through several ranges.
class Drive {
public:
    explicit Drive(unsigned seed) : random_(seed) {
        std::uniform_real_distribution<double> east(-11000.0, 11000.0);
        std::uniform_real_distribution<double> north(-10000.0, 10000.0);
        std::uniform_real_distribution<double> logPower(std::log(20.0), std::log(2000.0));
        std::uniform_int_distribution<int> band(1, channelSlots - 1);
        for (int i = 0; i < 40; ++i)
            sites_.push_back(
                {east(random_), north(random_), 30.0 * std::exp(logPower(random_)), band(random_)});
        time_ = {2026, 5, 4, 7, 30, 0.0f};
        toPause_ = nextPause();
    }

    std::vector<MapRecord> take(std::size_t count) {
        std::vector<MapRecord> records;
        records.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            records.push_back(next());
        return records;
    }

    MapRecord next() {
        move();
        std::normal_distribution<double> gpsNoise(0.0, 3.0);
        const double east = x_ + gpsNoise(random_), north = y_ + gpsNoise(random_);
        MapRecord r;
        r.latitude = centreLatitude + north / metresPerDegree;
        r.longitude =
            centreLongitude + east / (metresPerDegree * std::cos(centreLatitude * pi / 180.0));
        r.values = field(east, north);
        r.time = time_;
        r.segment = segment_;
        return r;
    }

private:
    struct Site {
        double x;
        double y;
        double power30; // 30 times the radiated power: E = sqrt(30 P) / d
        int band;
    };

    static constexpr double centreLatitude = 41.89;
    static constexpr double centreLongitude = 12.49;
    static constexpr double metresPerDegree = 111320.0;
    static constexpr double gridAngle = 17.0 * pi / 180.0;

    int nextPause() { return std::uniform_int_distribution<int>(2700, 5400)(random_); }

    void move() {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        if (--toPause_ <= 0) {
            ++segment_;
            toPause_ = nextPause();
            advance(std::uniform_int_distribution<int>(300, 1800)(random_));
        }
        advance(1);
        if (standing_ > 0) {
            --standing_;
            return;
        }
        speed_ += std::clamp(cruise_ - speed_, -3.0, 1.5);
        toCrossing_ -= speed_;
        if (toCrossing_ <= 0.0) {
            toCrossing_ = std::uniform_real_distribution<double>(80.0, 250.0)(random_);
            cruise_ = std::uniform_real_distribution<double>(7.0, 14.0)(random_);
            const double roll = unit(random_);
            if (roll < 0.25) {
                standing_ = std::uniform_int_distribution<int>(10, 45)(random_);
                speed_ = 0.0;
            } else if (roll < 0.6) {
                street_ += roll < 0.425 ? 1 : 3;
            }
        }
        // Out of town: the next street back in.
        if ((x_ > 10000.0 && std::cos(heading()) > 0) ||
            (x_ < -10000.0 && std::cos(heading()) < 0) ||
            (y_ > 9000.0 && std::sin(heading()) > 0) || (y_ < -9000.0 && std::sin(heading()) < 0))
            street_ += 2;
        curve_ =
            std::clamp(curve_ + std::normal_distribution<double>(0.0, 0.01)(random_), -0.15, 0.15);
        x_ += speed_ * std::cos(heading());
        y_ += speed_ * std::sin(heading());
    }

    double heading() const { return gridAngle + (street_ % 4) * pi / 2.0 + curve_; }

    void advance(int seconds) {
        int s = int(time_.second) + seconds;
        time_.minute += s / 60;
        time_.second = float(s % 60);
        time_.hour += time_.minute / 60;
        time_.minute %= 60;
        time_.day += time_.hour / 24;
        time_.hour %= 24;
        if (time_.day > 28) {
            time_.day -= 28;
            ++time_.month;
        }
    }

    std::array<float, channelSlots> field(double east, double north) {
        std::array<double, channelSlots> squares{};
        squares[0] = 0.08 * 0.08; // what no site explains
        for (const Site& site : sites_) {
            const double dx = east - site.x, dy = north - site.y;
            const double e2 = site.power30 / (dx * dx + dy * dy + 30.0 * 30.0);
            squares[0] += e2;
            squares[std::size_t(site.band)] += e2;
        }
        std::lognormal_distribution<double> noise(0.0, 0.15);
        std::array<float, channelSlots> values{};
        for (std::size_t b = 0; b < values.size(); ++b)
            values[b] = float(std::sqrt(squares[b]) * noise(random_));
        return values;
    }

    std::mt19937 random_;
    std::vector<Site> sites_;
    double x_ = 0.0; // metres east and north of the centre
    double y_ = 0.0;
    int street_ = 0; // which of the grid's four directions
    double curve_ = 0.0;
    double speed_ = 0.0;
    double cruise_ = 10.0;
    double toCrossing_ = 150.0;
    int standing_ = 0;
    int toPause_ = 0;
    int segment_ = 0;
    RecordTime time_;
};

// The ranges as the map widget makes them for an electric-field probe at the window's
// default alarm limit of 6 V/m in every band.
void setKmlRanges(MapScene& scene) {
    scene.setRanges(MapScene::rangesOf("EP-645", VoltPerMetre, {6.0f, 6.0f, 6.0f, 6.0f}, 4),
                    {QStringLiteral("Wideband"), QStringLiteral("2140 MHz"),
                     QStringLiteral("1840 MHz"), QStringLiteral("940 MHz")},
                    QString::fromStdString(unitName(VoltPerMetre)));
}

// The layer the map widget keeps: the scene's points over the base map, here its plain colour.
struct Layer {
    QImage image{canvasWidth, canvasHeight, QImage::Format_RGB32};
    MapScene::View view;

    void moveTo(LonLat centre, int zoom) {
        view = MapScene::View::around(centre, zoom, canvasWidth, canvasHeight);
    }
    // In the map widget's order: the points placed, the base map, the points drawn over it.
    void redraw(MapScene& scene) {
        scene.place(view);
        image.fill(QColor(0xEC, 0xEA, 0xE4));
        scene.draw(image);
    }
};

struct Row {
    std::string name;
    Figures figures;
    int drawn = -1;
    int skipped = 0;
};

std::vector<Row> rows;

void report(std::size_t points, const std::string& name, const Figures& f, int drawn = -1,
            int skipped = -1) {
    std::printf("points=%zu case=%s runs=%zu median_ms=%.3f p90_ms=%.3f best_ms=%.3f "
                "worst_ms=%.3f",
                points, name.c_str(), f.runs, f.median, f.p90, f.best, f.worst);
    if (drawn >= 0)
        std::printf(" drawn=%d", drawn);
    if (skipped >= 0)
        std::printf(" view_moves_left_out=%d", skipped);
    std::printf("\n");
    std::fflush(stdout);
    rows.push_back({name, f, drawn, std::max(skipped, 0)});
}

Figures fullRedraws(MapScene& scene, Layer& layer, LonLat centre, int zoom, int runs) {
    layer.moveTo(centre, zoom);
    layer.redraw(scene);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        layer.moveTo(centre, zoom);
        layer.redraw(scene);
        ms.push_back(millisecondsSince(start));
    }
    return figuresOf(ms);
}

// Live points from the drive; a sample in which the view moved is left out and the layer
// drawn again outside the clock, so the next sample starts from a layer as a redraw leaves it.
void livePoints(std::size_t points, const char* where, MapScene& scene, Layer& layer, Drive& drive,
                int runs) {
    const auto nearEdge = [&](QPointF at) {
        return at.x() < canvasWidth * followMargin || at.x() > canvasWidth * (1 - followMargin) ||
               at.y() < canvasHeight * followMargin || at.y() > canvasHeight * (1 - followMargin);
    };
    for (bool draw : {true, false}) {
        std::vector<double> ms;
        int skipped = 0;
        for (int i = 0; i < runs; ++i) {
            const MapRecord record = drive.next();
            const Clock::time_point start = Clock::now();
            const std::size_t index = scene.appendRecord(record);
            const bool moves = nearEdge(scene.screenPosition(int(index), layer.view));
            if (draw && !moves)
                scene.drawNewest(layer.image);
            const double took = millisecondsSince(start);
            if (moves) {
                ++skipped;
                layer.moveTo({record.longitude, record.latitude}, layer.view.zoom);
                layer.redraw(scene);
                continue;
            }
            ms.push_back(took);
        }
        // Points appended alone are not in the layer yet: drawn before the next figure.
        if (!draw)
            layer.redraw(scene);
        const std::string name =
            std::string(draw ? "live-append-and-draw-" : "live-append-only-") + where;
        // The first point after setRecords also grows the scene's vectors.
        if (!ms.empty())
            std::printf("points=%zu case=%s first_point_ms=%.3f\n", points, name.c_str(),
                        ms.front());
        report(points, name, figuresOf(ms), scene.drawnPoints(), skipped);
    }
}

int runOne(std::size_t points, int runs) {
    using bench::residentSet;
    const long atStart = residentSet().current;
    MapScene scene;
    setKmlRanges(scene);
    Layer layer;
    // The layer and the thinning grid: what the map holds whatever it shows.
    layer.moveTo({12.5, 42.0}, 5);
    layer.redraw(scene);
    const long empty = residentSet().current;

    Drive drive(1);
    std::vector<MapRecord> records = drive.take(points);
    const long made = residentSet().current;
    std::vector<int> perRange(8);
    for (const MapRecord& r : records) {
        const int range = scene.rangeOf(r.values[0]);
        if (range >= int(perRange.size()))
            perRange.resize(std::size_t(range) + 1);
        ++perRange[std::size_t(std::max(range, 0))];
    }
    const int segments = records.back().segment + 1;
    scene.setRecords(std::move(records));
    // The view the map widget fits to the survey when it is set.
    const MapView fitted = [&scene] {
        std::vector<LonLat> places;
        places.reserve(scene.records().size());
        for (const MapRecord& r : scene.records())
            places.push_back({r.longitude, r.latitude});
        return MapView::fitting(places, canvasWidth, canvasHeight, fitMargin, 1, deepestFit);
    }();
    const LonLat fittedCentre = fitted.centre;
    const int fittedZoom = int(std::floor(fitted.zoom));

    const long set = residentSet().current;
    layer.moveTo(fittedCentre, fittedZoom);
    layer.redraw(scene);
    const long drawn = residentSet().current;

    std::printf("points=%zu layer=%dx%d fitted_zoom=%d centre=%.5f,%.5f segments=%d drawn=%d "
                "sizeof_record=%zu wideband_points_per_range=",
                points, canvasWidth, canvasHeight, fittedZoom, fittedCentre.latitude,
                fittedCentre.longitude, segments, scene.drawnPoints(), sizeof(MapRecord));
    for (std::size_t i = 0; i < perRange.size(); ++i)
        std::printf("%s%d", i ? "," : "", perRange[i]);
    std::printf("\n");
    std::printf("points=%zu rss_kb start=%ld empty_scene=%ld records_made=%ld "
                "after_setRecords=%ld after_first_drawing=%ld\n",
                points, atStart, empty, made, set, drawn);
    // Per point: the records (moved into the scene) and what setRecords and the first
    // drawing add to them.
    std::printf("points=%zu scene_fixed_kb=%ld records_kb=%ld setRecords_kb=%ld "
                "first_drawing_kb=%ld scene_for_points_kb=%ld bytes_per_point=%.1f\n",
                points, empty - atStart, made - empty, set - made, drawn - set, drawn - empty,
                double(drawn - empty) * 1024.0 / double(points));
    std::fflush(stdout);

    for (int step : {0, 3, -3}) {
        const int zoom = fittedZoom + step;
        const Figures f = fullRedraws(scene, layer, fittedCentre, zoom, runs);
        report(points,
               step == 0  ? std::string("full-redraw-fitted")
               : step > 0 ? "full-redraw-zoom+3"
                          : "full-redraw-zoom-3",
               f, scene.drawnPoints());
    }

    // The first redraw at a zoom after the band changed: the zoom's level (pixelLevel) is
    // made on the way; and the band switch itself with its redraw.
    {
        std::vector<double> firstVisit, bandSwitch;
        layer.moveTo(fittedCentre, fittedZoom);
        for (int i = 0; i < std::max(runs / 4, 5); ++i) {
            Clock::time_point start = Clock::now();
            scene.setBand(1);
            layer.redraw(scene);
            bandSwitch.push_back(millisecondsSince(start));
            scene.setBand(0);
            start = Clock::now();
            layer.redraw(scene);
            firstVisit.push_back(millisecondsSince(start));
        }
        report(points, "first-redraw-at-a-zoom", figuresOf(firstVisit), scene.drawnPoints());
        report(points, "band-switch-and-redraw", figuresOf(bandSwitch), scene.drawnPoints());
    }

    layer.moveTo(fittedCentre, fittedZoom);
    layer.redraw(scene);
    livePoints(points, "fitted", scene, layer, drive, runs * 10);
    const MapRecord& vehicle = scene.records().back();
    layer.moveTo({vehicle.longitude, vehicle.latitude}, liveZoom);
    layer.redraw(scene);
    livePoints(points, "zoom16", scene, layer, drive, runs * 10);

    std::printf("\n%-8s %-34s %6s %9s %9s %9s %9s %8s %6s\n", "points", "case", "runs", "median ms",
                "p90 ms", "best ms", "worst ms", "drawn", "moved");
    for (const Row& row : rows)
        std::printf("%-8zu %-34s %6zu %9.3f %9.3f %9.3f %9.3f %8d %6d\n", points, row.name.c_str(),
                    row.figures.runs, row.figures.median, row.figures.p90, row.figures.best,
                    row.figures.worst, row.drawn, row.skipped);
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 41;
    std::vector<std::size_t> sizes;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--runs")
            runs = std::max(1, std::atoi(argv[++i]));
        else if (option == "--points")
            sizes.push_back(std::size_t(std::max(1L, std::atol(argv[++i]))));
    }
    if (sizes.size() != 1) {
        if (sizes.empty())
            sizes = {100000, 600000};
        for (std::size_t points : sizes) {
            const int result =
                QProcess::execute(QString::fromLocal8Bit(argv[0]),
                                  {QStringLiteral("--runs"), QString::number(runs),
                                   QStringLiteral("--points"), QString::number(points)});
            if (result != 0)
                return result < 0 ? 1 : result;
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    return runOne(sizes.front(), runs);
}
