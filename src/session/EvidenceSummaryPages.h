// Drawing the summary's pages: a title page of facts that flows onto more
// pages when a recording has many files, then the contact sheet's grid.
// All text is drawn as text (selectable, found by text extraction) in the
// CJK font the program ships, and the hashes in its fixed-width face.
#pragma once

#include "session/EvidenceSummarySheet.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

namespace tavrisk {

// The page: A4 portrait, 15 mm margins, drawn at 300 dots per inch.
inline constexpr double kSummaryMarginMm = 15.0;
inline constexpr int kSummaryDpi = 300;

// Where the picture of cell `index` (0 to columns x rows - 1) of a sheet
// page lies within a drawing area of `area` device pixels.
QRect sheetPictureSlot(int index, const QSize& area);
// The same on the page, in millimetres from its top-left corner.
QRectF sheetPictureOnPageMm(int index);

class SummaryPages {
public:
    explicit SummaryPages(QPdfWriter& writer);
    ~SummaryPages();
    bool isActive() const { return painter_.isActive(); }

    // The title page.
    void title(const QString& text);
    void heading(const QString& text);
    void fact(const QString& label, const QString& value);
    void fileEntry(int number, const SummaryFile& file, const QString& sizeText);
    void note(const QString& text, bool warning);

    // The contact sheet, cell by cell; the first cell starts a new page.
    void sheetCell(const SheetCell& cell, const QString& line1, const QString& line2, const QImage& picture);
    void sheetHeading(const QString& text) { sheetHeading_ = text; }

private:
    void newPage();
    void needHeight(int height);
    // Draws `text` on one line in `font` within the page width, made smaller
    // (down to a limit) rather than cut; wraps only past that limit.
    void line(const QString& text, QFont font, const QColor& colour = Qt::black, int indent = 0);
    void drawMark(const QRect& box, const QString& text, const QColor& fill);

    QPdfWriter& writer_;
    QPainter painter_;
    QFont text_;
    QFont mono_;
    int width_ = 0;
    int height_ = 0;
    int y_ = 0;
    int page_ = 1;
    int cell_ = -1;  // the sheet's cell on the current page, -1 before the sheet
    QString sheetHeading_;
};

}  // namespace tavrisk
