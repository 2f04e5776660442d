/*
 * Lays the summary out on PDF pages in device pixels at kSummaryDpi: a flowing column of text for
 * the facts, then a grid of kSummaryColumns by kSummaryRows cells per sheet page. SummaryPages
 * keeps a vertical cursor y_ for the text and a counter cell_ for the sheet, and both start pages
 * through newPage, which also counts pages for the sheet footers. sheetPictureSlot is the one
 * place cell geometry is computed, used for drawing and, through sheetPictureOnPageMm, for
 * locating pictures in millimetres.
 */
#include "session/EvidenceSummaryPages.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QTextOption>

namespace tavrisk {
namespace {

constexpr int kGap = 36;        // between sheet cells, device pixels at 300 dpi
// Bands at the top and foot of each sheet page kept free of cells for the heading and page number.
constexpr int kHeaderHeight = 110;
constexpr int kFooterHeight = 70;

// The font the program lays beside itself (main adds it) covers Chinese;
// any other Chinese-capable family is the fallback.
QString chineseFamily(bool fixedWidth) {
    const QFontDatabase fonts;
    const QString shipped = fixedWidth ? "WenQuanYi Micro Hei Mono" : "WenQuanYi Micro Hei";
    if (fonts.families().contains(shipped))
        return shipped;
    // For the fixed-width face only fixed-pitch Chinese families count, else the system fixed font
    // is used; the proportional face takes the first Chinese family or an empty name.
    const QStringList chinese = fonts.families(QFontDatabase::SimplifiedChinese);
    for (const QString& family : chinese)
        if (!fixedWidth || fonts.isFixedPitch(family))
            return family;
    if (fixedWidth)
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return chinese.isEmpty() ? QString() : chinese.first();
}

QFont sized(QFont font, double points, bool bold = false) {
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

// Example for an area 2126 px wide: cellWidth = (2126 - 2 × 36) / 3 = 684 and the picture is 684 ×
// 384; the part of each row below the picture holds the two captions sheetCell draws.
QRect sheetPictureSlot(int index, const QSize& area) {
    const int cellWidth = (area.width() - (kSummaryColumns - 1) * kGap) / kSummaryColumns;
    const int rowHeight = (area.height() - kHeaderHeight - kFooterHeight) / kSummaryRows;
    return QRect((index % kSummaryColumns) * (cellWidth + kGap), kHeaderHeight + (index / kSummaryColumns) * rowHeight,
                 cellWidth, cellWidth * 9 / 16);
}

QRectF sheetPictureOnPageMm(int index) {
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(kSummaryMarginMm, kSummaryMarginMm, kSummaryMarginMm, kSummaryMarginMm),
                             QPageLayout::Millimeter);
    // The millimetres match where sheetCell drew only while this layout equals the writer's.
    const QRect slot = sheetPictureSlot(index, layout.paintRectPixels(kSummaryDpi).size());
    const double mm = 25.4 / kSummaryDpi;
    return QRectF(kSummaryMarginMm + slot.x() * mm, kSummaryMarginMm + slot.y() * mm, slot.width() * mm,
                  slot.height() * mm);
}

// The painter begins here, so the writer's resolution and layout must already be set; the viewport
// taken now is the drawing area for every page.
SummaryPages::SummaryPages(QPdfWriter& writer) : writer_(writer), painter_(&writer) {
    text_ = QFont(chineseFamily(false));
    mono_ = QFont(chineseFamily(true));
    mono_.setStyleHint(QFont::Monospace);
    const QRect area = painter_.viewport();
    width_ = area.width();
    height_ = area.height();
}

SummaryPages::~SummaryPages() {
    if (painter_.isActive())
        painter_.end();
}

void SummaryPages::newPage() {
    writer_.newPage();
    ++page_;
    y_ = 0;
}

// Breaks the page when a block of `height` would reach into the footer band.
void SummaryPages::needHeight(int height) {
    if (y_ + height > height_ - kFooterHeight)
        newPage();
}

void SummaryPages::line(const QString& text, QFont font, const QColor& colour, int indent) {
    const int room = width_ - indent;
    const double smallest = font.pointSizeF() * 0.6;
    // Shrinks 8 % a step while the text is too wide and the size is above 60 % of the start: 10 pt
    // goes 9.2, 8.46, 7.79, 7.16, 6.59, 6.06, 5.58, so the last step lands just under the limit.
    while (QFontMetrics(font, &writer_).horizontalAdvance(text) > room && font.pointSizeF() > smallest)
        font.setPointSizeF(font.pointSizeF() * 0.92);
    painter_.setFont(font);
    painter_.setPen(colour);
    const QFontMetrics metrics(font, &writer_);
    // Measured with the same width and wrap flag drawText uses, so the page break and cursor
    // advance match what is drawn.
    const QRect bounds = metrics.boundingRect(QRect(indent, 0, room, height_), Qt::TextWrapAnywhere, text);
    needHeight(bounds.height());
    painter_.drawText(QRect(indent, y_, room, bounds.height()), Qt::TextWrapAnywhere, text);
    y_ += bounds.height() + metrics.leading() + 6;
}

void SummaryPages::title(const QString& text) {
    line(text, sized(text_, 18, true));
    y_ += 30;
}

void SummaryPages::heading(const QString& text) {
    y_ += 24;
    line(text, sized(text_, 12, true));
}

void SummaryPages::fact(const QString& label, const QString& value) {
    line(label + QString::fromUtf8("：") + value, sized(text_, 10));
}

void SummaryPages::fileEntry(int number, const SummaryFile& file, const QString& sizeText) {
    // Keeps an entry from being begun in the last 200 px above the footer.
    needHeight(200);
    const int slash = file.path.lastIndexOf('/');
    line(QString::number(number) + ". " + file.path.mid(slash + 1) + "    " + sizeText, sized(text_, 10, true));
    line("SHA-256: " + file.hash, sized(mono_, 9), Qt::black, 60);
    line(file.path, sized(text_, 8), Qt::darkGray, 60);
    y_ += 10;
}

void SummaryPages::note(const QString& text, bool warning) {
    line(text, sized(text_, 10), warning ? QColor(0xb0, 0, 0) : Qt::black);
}

void SummaryPages::drawMark(const QRect& box, const QString& text, const QColor& fill) {
    painter_.fillRect(box, fill);
    painter_.setPen(Qt::black);
    painter_.setFont(sized(text_, 9, true));
    painter_.drawText(box.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWrapAnywhere, text);
}

void SummaryPages::sheetCell(const SheetCell& cell, const QString& line1, const QString& line2,
                             const QImage& picture) {
    const int perPage = kSummaryColumns * kSummaryRows;
    // cell_ is -1 until the first sheet cell, so the sheet always begins on a fresh page after the
    // facts, and after perPage cells another page starts; each gets the heading and its page
    // number.
    if (cell_ < 0 || cell_ >= perPage) {
        newPage();
        cell_ = 0;
        painter_.setPen(Qt::black);
        painter_.setFont(sized(text_, 10, true));
        painter_.drawText(QRect(0, 0, width_, kHeaderHeight), Qt::AlignLeft | Qt::AlignTop, sheetHeading_);
        painter_.setFont(sized(text_, 8));
        painter_.drawText(QRect(0, height_ - kFooterHeight + 20, width_, kFooterHeight - 20),
                          Qt::AlignRight | Qt::AlignBottom, QString::fromUtf8("第 %1 页").arg(page_));
    }
    const QRect slot = sheetPictureSlot(cell_, QSize(width_, height_));
    const int cellWidth = slot.width();
    ++cell_;
    if (cell.kind == SheetCell::Kind::Picture && !picture.isNull()) {
        // Fitted with its aspect ratio kept and centred on a dark fill; a Picture cell without an
        // image falls through to the grey no-picture mark.
        QSize fit = picture.size().scaled(slot.size(), Qt::KeepAspectRatio);
        const QRect target(slot.x() + (slot.width() - fit.width()) / 2, slot.y() + (slot.height() - fit.height()) / 2,
                           fit.width(), fit.height());
        painter_.fillRect(slot, QColor(0x20, 0x20, 0x20));
        painter_.drawImage(target, picture);
    } else if (cell.kind == SheetCell::Kind::Pause) {
        drawMark(slot, QString::fromUtf8("暂停"), QColor(0xff, 0xe0, 0x9c));
    } else if (cell.kind == SheetCell::Kind::FileStart) {
        drawMark(slot, QString::fromUtf8("文件开始"), QColor(0xc8, 0xdc, 0xff));
    } else {
        drawMark(slot, QString::fromUtf8("无画面"), QColor(0xe0, 0xe0, 0xe0));
    }
    painter_.setPen(Qt::black);
    const QFont caption = sized(text_, 8);
    painter_.setFont(caption);
    const int lineHeight = QFontMetrics(caption, &writer_).height();
    const QRect text(slot.x(), slot.bottom() + 8, cellWidth, lineHeight);
    painter_.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, line1);
    painter_.drawText(text.translated(0, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line2);
}

}  // namespace tavrisk
