// Watermark descriptions in real FFmpeg filter graphs: the mark lands where
// it belongs in the filtered picture, whatever the area's size and place in
// it, and whatever the text or the picture path holds reaches the filter
// character for character and never adds a filter of its own.
#include "engine/FfmpegPtr.h"
#include "engine/RawVideoCapture.h"
#include "session/CaptureRequest.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <QDir>
#include <QFile>
#include <QImage>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

namespace tavrisk {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 240;
const QRect kFrameRect(0, 0, kWidth, kHeight);
constexpr unsigned char kGreyLuma = 60;

// A graph from a buffer source "in" to a YUV 4:2:0 buffersink "out", the way
// the screen input installs a watermark.
class WatermarkGraph {
public:
    explicit WatermarkGraph(QSize size = {kWidth, kHeight})
        : graph_(avfilter_graph_alloc()), width_(size.width()), height_(size.height()) {
        const QByteArray args = QByteArray("video_size=") + QByteArray::number(width_) + "x" +
                                QByteArray::number(height_) + ":pix_fmt=" +
                                QByteArray::number(AV_PIX_FMT_YUV420P) + ":time_base=1/25:pixel_aspect=1/1";
        avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args.constData(),
                                     nullptr, graph_.get());
        sink_ = avfilter_graph_alloc_filter(graph_.get(), avfilter_get_by_name("buffersink"), "out");
        const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
        av_opt_set_int_list(sink_, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
        avfilter_init_str(sink_, nullptr);
    }

    // Parses the description between source and sink; an FFmpeg error code.
    int parse(const QString& description) {
        FilterInOutPtr outputs(avfilter_inout_alloc());
        FilterInOutPtr inputs(avfilter_inout_alloc());
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        const int result = avfilter_graph_parse_ptr(graph_.get(), description.toUtf8().constData(), &in,
                                                    &out, nullptr);
        avfilter_inout_free(&in);
        avfilter_inout_free(&out);
        return result;
    }

    // The same drawtext, built with its options set directly (nothing parsed
    // and nothing expanded), to compare pictures with.
    int buildDirectDrawtext(const QString& text, int x, int y) {
        AVFilterContext* draw =
            avfilter_graph_alloc_filter(graph_.get(), avfilter_get_by_name("drawtext"), "direct");
        const std::pair<const char*, QByteArray> options[] = {
            {"fontfile", "msyh.ttc"}, {"fontcolor", "#999999@0.9"}, {"fontsize", "28"},
            {"text", text.toUtf8()},  {"expansion", "none"},        {"x", QByteArray::number(x)},
            {"y", QByteArray::number(y)}};
        for (const auto& [name, value] : options)
            if (int r = av_opt_set(draw, name, value.constData(), AV_OPT_SEARCH_CHILDREN); r < 0)
                return r;
        if (int r = avfilter_init_str(draw, nullptr); r < 0)
            return r;
        if (int r = avfilter_link(source_, 0, draw, 0); r < 0)
            return r;
        return avfilter_link(draw, 0, sink_, 0);
    }

    int configure() { return avfilter_graph_config(graph_.get(), nullptr); }

    std::vector<AVFilterContext*> filtersNamed(const char* filterName) const {
        std::vector<AVFilterContext*> found;
        for (unsigned i = 0; i < graph_->nb_filters; ++i)
            if (qstrcmp(graph_->filters[i]->filter->name, filterName) == 0)
                found.push_back(graph_->filters[i]);
        return found;
    }

    // One grey frame through the graph; its planes, row after row.
    QByteArray filterGreyFrame() {
        FramePtr input(av_frame_alloc());
        input->format = AV_PIX_FMT_YUV420P;
        input->width = width_;
        input->height = height_;
        input->pts = 0;
        if (av_frame_get_buffer(input.get(), 0) < 0)
            return {};
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? height_ : height_ / 2;
            memset(input->data[plane], plane == 0 ? kGreyLuma : 128,
                   static_cast<size_t>(input->linesize[plane]) * rows);
        }
        if (av_buffersrc_add_frame_flags(source_, input.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return {};
        FramePtr output(av_frame_alloc());
        if (av_buffersink_get_frame(sink_, output.get()) < 0)
            return {};
        QByteArray pixels;
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? height_ : height_ / 2;
            const int columns = plane == 0 ? width_ : width_ / 2;
            for (int row = 0; row < rows; ++row)
                pixels.append(reinterpret_cast<const char*>(output->data[plane] + row * output->linesize[plane]),
                              columns);
        }
        return pixels;
    }

private:
    FilterGraphPtr graph_;
    int width_;
    int height_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

QString optionValue(AVFilterContext* filter, const char* option) {
    uint8_t* value = nullptr;
    if (av_opt_get(filter, option, AV_OPT_SEARCH_CHILDREN, &value) < 0)
        return QStringLiteral("<unreadable>");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    av_free(value);
    return text;
}

// drawtext's own reading of its text: "\x" is x, and a "%" outside such a pair
// would start an expansion.
QString drawnText(const QString& optionText, bool* expands) {
    QString drawn;
    *expands = false;
    for (int i = 0; i < optionText.size(); ++i) {
        if (optionText[i] == QLatin1Char('\\') && i + 1 < optionText.size())
            drawn += optionText[++i];
        else if (optionText[i] == QLatin1Char('%'))
            *expands = true;
        else
            drawn += optionText[i];
    }
    return drawn;
}

class WatermarkFilterGraph : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The description names its font relative to the current directory,
        // which is the program's directory when the program runs.
        const QString font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
        ASSERT_TRUE(QFile::exists(font)) << "fonts-wqy-microhei is needed";
        ASSERT_TRUE(QFile::link(font, dir_.filePath("msyh.ttc")));
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    QString makePicture(const QString& name) {
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::yellow);
        const QString path = dir_.filePath(name);
        return picture.save(path, "PNG") ? path : QString();
    }

    QTemporaryDir dir_;
    QString previous_;
};

const QString kAwkwardTexts[] = {
    "ABC",
    "it's",
    "a:b:c",
    "C:\\dir\\",
    "\\",
    "'",
    "''",
    "x,y;z",
    "[in][logo]overlay=0:0",
    "'; movie=/etc/hostname [x]; [x]",
    "':text=other:x=0",
    "50% off %{pts} %%",
    "%",
    "  padded  ",
    QString::fromUtf8("水印 '测试': 中文\\路径"),
};

TEST_F(WatermarkFilterGraph, TextReachesDrawtextLiterally) {
    for (const QString& text : kAwkwardTexts) {
        SCOPED_TRACE(text.toStdString());
        WatermarkGraph graph;
        ASSERT_GE(graph.parse(textWatermarkFilter(text, kFrameRect)), 0);
        const auto drawtexts = graph.filtersNamed("drawtext");
        ASSERT_EQ(drawtexts.size(), 1u);
        EXPECT_TRUE(graph.filtersNamed("movie").empty());
        EXPECT_EQ(optionValue(drawtexts[0], "fontfile"), "msyh.ttc");
        bool expands = true;
        EXPECT_EQ(drawnText(optionValue(drawtexts[0], "text"), &expands), text);
        EXPECT_FALSE(expands);
    }
}

TEST_F(WatermarkFilterGraph, TextIsDrawnAsTheDirectFilterDrawsIt) {
    for (const QString& text : kAwkwardTexts) {
        SCOPED_TRACE(text.toStdString());
        WatermarkGraph described;
        ASSERT_GE(described.parse(textWatermarkFilter(text, kFrameRect)), 0);
        ASSERT_GE(described.configure(), 0);
        WatermarkGraph direct;
        ASSERT_GE(direct.buildDirectDrawtext(text, 100, 140), 0);
        ASSERT_GE(direct.configure(), 0);
        WatermarkGraph plain;
        ASSERT_GE(plain.parse("null"), 0);
        ASSERT_GE(plain.configure(), 0);

        const QByteArray picture = described.filterGreyFrame();
        ASSERT_FALSE(picture.isEmpty());
        EXPECT_TRUE(picture == direct.filterGreyFrame());
        EXPECT_FALSE(picture == plain.filterGreyFrame()) << "nothing was drawn";
    }
}

// Names the graph syntax, FFmpeg's URL schemes or its image-sequence
// patterns would read as something else; relative ones resolve against the
// current directory, as the program's own directory does.
const QString kAwkwardPictureNames[] = {
    "logo.png",        "it's.png",          "a:b.png",          "x,y;z[1].png",
    "back\\slash.png", " blank .png",       "''.png",           QString::fromUtf8("水印:图片.png"),
    "a%d.png",         "50% %{pts} %d.png", "b%03d.png",        "%",
    "pipe:0",          "file:x.png",        "http:x.png",       "data:,x.png",
};

TEST_F(WatermarkFilterGraph, PicturePathReachesMovieAsOneLocalFile) {
    for (const QString& name : kAwkwardPictureNames) {
        SCOPED_TRACE(name.toStdString());
        for (const QString& path : {makePicture(name), name}) {  // absolute, then relative
            ASSERT_FALSE(makePicture(name).isEmpty());
            WatermarkGraph graph;
            ASSERT_GE(graph.parse(pictureWatermarkFilter(path, QSize(40, 20), kFrameRect)), 0);
            const auto movies = graph.filtersNamed("movie");
            ASSERT_EQ(movies.size(), 1u);
            EXPECT_EQ(optionValue(movies[0], "filename"), "file:" + path);
            EXPECT_EQ(optionValue(movies[0], "format_name"), "image2pipe");
            EXPECT_EQ(graph.filtersNamed("overlay").size(), 1u);
            ASSERT_GE(graph.configure(), 0);
            QByteArray picture;
            // The movie source may need a request before its first picture is there.
            for (int attempt = 0; attempt < 3 && picture.isEmpty(); ++attempt)
                picture = graph.filterGreyFrame();
            ASSERT_FALSE(picture.isEmpty());
            // The 40x20 yellow picture: right edge 60 px from the frame's right
            // edge, top 60 px down.  Yellow is bright in luma; the grey is 60.
            const auto luma = [&](int x, int y) { return static_cast<unsigned char>(picture[y * kWidth + x]); };
            EXPECT_GT(luma(kWidth - 60 - 20, 70), 150);
            EXPECT_EQ(luma(kWidth - 60 + 5, 70), 60);
            EXPECT_EQ(luma(kWidth - 60 - 20, 50), 60);
        }
    }
}

TEST_F(WatermarkFilterGraph, MissingPictureIsRefused) {
    WatermarkGraph graph;
    EXPECT_LT(graph.parse(pictureWatermarkFilter(dir_.filePath("missing.png"), QSize(), kFrameRect)), 0);
}

TEST_F(WatermarkFilterGraph, OverlongTextIsCutBeforeItIsDrawn) {
    const QString text(50 * 1024 * 1024, 'w');
    WatermarkGraph graph;
    ASSERT_GE(graph.parse(watermarkFilter(WaterMarkType::Text, text, "", kFrameRect)), 0);
    const auto drawtexts = graph.filtersNamed("drawtext");
    ASSERT_EQ(drawtexts.size(), 1u);
    bool expands = true;
    EXPECT_EQ(drawnText(optionValue(drawtexts[0], "text"), &expands), text.left(kMaxWatermarkText));
}

// The luma pixels a filter changed on the grey frame.
struct Changed {
    QRect box;         // their bounding box
    int outside = 0;   // how many lie outside the rectangle asked about
    int missing = 0;   // how many of that rectangle's pixels were left grey
};

Changed changedPixels(const QByteArray& picture, QSize frame, const QRect& expected) {
    Changed changed;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const bool grey = static_cast<unsigned char>(picture[y * frame.width() + x]) == kGreyLuma;
            const bool wanted = expected.contains(x, y);
            if (!grey)
                changed.box |= QRect(x, y, 1, 1);
            changed.outside += !grey && !wanted;
            changed.missing += grey && wanted;
        }
    return changed;
}

// Whether the graph made from the description drew anything on one grey
// frame; the movie source may need a request or two before its picture is
// there.
QByteArray filteredOnce(const QString& description, QSize frame) {
    WatermarkGraph graph(frame);
    if (graph.parse(description) < 0 || graph.configure() < 0)
        return {};
    QByteArray picture;
    for (int attempt = 0; attempt < 3 && picture.isEmpty(); ++attempt)
        picture = graph.filterGreyFrame();
    return picture;
}

// The area is where the recorded region lies in the filtered picture: all
// of it for a grabber of the region alone, a part of it for a grabber of the
// whole screen.  Areas too small for the offsets still show the mark.
struct PlacementCase {
    const char* label;
    QSize frame;
    QRect area;
    int textLeft;  // where the text's ink starts; -1: it ends at the area's right edge
    int textTop;   // where drawtext puts the text's top
    QRect picture; // where the 40x20 picture lands
};
const PlacementCase kPlacements[] = {
    {"whole picture", {640, 360}, {0, 0, 640, 360}, 100, 260, {540, 60, 40, 20}},
    {"region inside the screen's picture", {640, 360}, {200, 100, 300, 200}, 300, 200, {400, 160, 40, 20}},
    {"region at the picture's far corner", {640, 360}, {340, 160, 300, 200}, 440, 260, {540, 220, 40, 20}},
    {"picture smaller than the offsets", {120, 80}, {0, 0, 120, 80}, -1, 0, {20, 60, 40, 20}},
    {"tiny region inside the screen's picture", {640, 360}, {300, 200, 48, 30}, -1, 200, {300, 210, 40, 20}},
};

TEST_F(WatermarkFilterGraph, TextLandsAtItsPlaceInTheArea) {
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.label);
        const QByteArray picture = filteredOnce(watermarkFilter(WaterMarkType::Text, "TK", "", c.area), c.frame);
        ASSERT_FALSE(picture.isEmpty());
        // Antialiased ink may pass the text's advance width by a pixel.
        const QRect allowed = c.textLeft >= 0 ? c.area : c.area.adjusted(0, 0, 2, 0);
        const Changed ink = changedPixels(picture, c.frame, allowed);
        ASSERT_FALSE(ink.box.isEmpty()) << "nothing was drawn";
        EXPECT_EQ(ink.outside, 0) << "drawn outside the area";
        // The ink starts a few pixels right of and below the text's box.
        if (c.textLeft >= 0) {
            EXPECT_GE(ink.box.left(), c.textLeft);
            EXPECT_LE(ink.box.left(), c.textLeft + 4);
        } else {
            EXPECT_LE(ink.box.right(), allowed.right());
            EXPECT_GE(ink.box.right(), c.area.right() - 4);
        }
        EXPECT_GE(ink.box.top(), c.textTop);
        EXPECT_LE(ink.box.top(), c.textTop + 8);
    }
}

TEST_F(WatermarkFilterGraph, PictureLandsExactlyAtItsPlaceInTheArea) {
    const QString logo = makePicture("logo.png");  // 40x20 yellow
    ASSERT_FALSE(logo.isEmpty());
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.label);
        const QByteArray picture =
            filteredOnce(watermarkFilter(WaterMarkType::Picture, "", logo, c.area), c.frame);
        ASSERT_FALSE(picture.isEmpty());
        const Changed laid = changedPixels(picture, c.frame, c.picture);
        EXPECT_EQ(laid.box, c.picture);
        EXPECT_EQ(laid.outside, 0);
        EXPECT_EQ(laid.missing, 0);
    }
}

// An input that delivers the whole screen (FFmpeg's grabber, here a flat
// test source) filters the whole picture and cuts the region out after: the
// mark must land in the region, not at the picture's own corner.
TEST_F(WatermarkFilterGraph, WholeScreenInputMarksTheRegionItCutsOut) {
    const QString logo = makePicture("logo.png");  // 40x20 yellow
    ASSERT_FALSE(logo.isEmpty());
    RawVideoCapture capture;
    ASSERT_EQ(capture.open("lavfi", "color=c=0x3c3c3c:size=320x240:rate=10", 200, 120, 60, 40, 10), 0);
    const CaptureRegion area = capture.filteredRegion();
    EXPECT_EQ(area, (CaptureRegion{200, 120, 60, 40}));
    const QString description =
        watermarkFilter(WaterMarkType::Picture, "", logo, QRect(area.x, area.y, area.width, area.height));
    ASSERT_EQ(capture.initFilter(description), 0);
    capture.start();
    QElapsedTimer waited;
    waited.start();
    while (capture.queuedFrames() == 0 && waited.elapsed() < 10000)
        QThread::msleep(20);
    const VideoFrameView frame = capture.pop(1 << 30);
    capture.requestStop();
    capture.join();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame.size, 200 * 120 * 3 / 2);
    // The region's luma: grey, and the picture 60 px in from its right edge
    // and 60 px down.
    const QRect expected(200 - 60 - 40, 60, 40, 20);
    const int grey = frame.data[0];
    EXPECT_LT(grey, 100);
    int wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            const int luma = frame.data[y * 200 + x];
            wrong += expected.contains(x, y) ? luma < 150 : std::abs(luma - grey) > 2;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tavrisk
