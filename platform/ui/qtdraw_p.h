// The Qt side of the GUI layer's drawing: texts, colours, fonts, rectangles,
// the painter behind a canvas, the pixels of bitmaps and image lists.
// Private: only platform/ui/*.cpp include this header (every other header of
// the tree stays free of Qt). What only windowed controls need is in
// qtpeer_p.h, so graphics and image lists stand without the controls.
//
// Texts cross into Qt here and nowhere else: windows-1251 inside the
// program, UTF-16 in Qt. A character the program cannot hold is refused where
// it enters (typed characters are swallowed, other texts raise EConvertError).
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <vector>

class QIcon;

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/graphics.h"
#include "platform/ui/imglist.h"

namespace qel {

// ---- Texts -------------------------------------------------------------------------

QString ToQString(const std::string& text);
// EConvertError for a character that windows-1251 cannot hold.
std::string FromQString(const QString& text);
bool TryFromQString(const QString& text, std::string& result);
// What windows-1251 can hold of a text that comes in from outside (a
// paste): the characters it has no form for are left out, and the user is
// told which ones in a box. The text whole when every character converts.
std::string FromQStringKeepingCp1251(const QString& text);
// The same in two steps, for a paste that puts the text in before the box
// comes: the box takes the focus, and an editor that loses it may close
// (a grid's cell editor does) before the text is in. The characters left
// out go to leftOut, each once, in the order met.
std::string FromQStringLeavingOut(const QString& text, std::vector<char32_t>& leftOut);
// The text with every character that windows-1251 has no form for shown as
// `replacement`: for a text that is only looked at, never kept.
std::string FromQStringReplacing(const QString& text, char replacement);
// The box that names what a paste left out; nothing when nothing was.
// `kept` is what went in: when nothing did, the box says the text was not
// put in at all.
void TellLeftOutOfPaste(const std::vector<char32_t>& leftOut, const std::string& kept);
// Whether the text converts whole.
bool FitsCp1251(const QString& text);

// The QApplication, made on first need from the program's command line.
void EnsureQtApplication();

// ---- Colours, fonts, cursors -------------------------------------------------

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
QFont ToQFont(const TFont& font);
Qt::CursorShape ToQtCursor(TCursor cursor);
QRect ToQRect(const TRect& r);  // right and bottom exclusive on both sides
TRect FromQRect(const QRect& r);

namespace detail {

// ---- Drawing -------------------------------------------------------------------------

// The pixels of a bitmap. A painter opened on them by the bitmap's canvas is
// ended before anything else reads or replaces them (Flush).
class BitmapImage {
public:
  QImage image;
  TCanvas* canvas = nullptr;  // the bitmap's canvas, when made
  void Flush();
};

// The Qt font of a canvas's TFont with its metrics and the widths of the
// texts measured in it. Making a QFont and its metrics anew costs a font
// lookup, and measuring a text shapes it; a grid measures and draws the same
// few texts in the same few fonts again and again. Everything is kept for
// the last few sets of values the Qt font is made of, however the TFont came
// to them (a setter, Assign of another font).
class CanvasFont {
public:
  const QFont& Font(const TFont& font);
  const QFontMetrics& Metrics(const TFont& font);
  // The metrics' height and ascent, which ask the font engine every time.
  Integer Height(const TFont& font);
  Integer Ascent(const TFont& font);
  // `shown` is `text` in Qt's encoding, when the caller has it already.
  Integer Width(const TFont& font, const QString& shown, const std::string& text);
  Integer Width(const TFont& font, const std::string& text);

  // One line of text laid out in the font, with what placing it in a
  // rectangle needs. Laying a text out (shaping it) costs several times
  // what drawing its glyphs does, and a grid draws the same texts on every
  // repaint.
  struct Line {
    QTextLayout layout;
    int dpi = 0;             // of the device the layout's font was resolved for
    qreal naturalWidth = 0;  // the inked width, trailing spaces left out
    qreal advance = 0;       // the width with trailing spaces
    qreal height = 0;        // ascent and descent of the line's fonts
  };
  // The line of `shown` (which is `text` in Qt's encoding) in the painter's
  // font, laid out on first need and again for a device of another
  // resolution; nil for a text too long to keep or one that is not a single
  // plain line.
  const Line* LineOf(const TFont& font, const QPainter& painter, const QString& shown, const std::string& text);
  // The width of a text about to be drawn with the painter (whose font is
  // the canvas's): taken from its laid-out line, so that a text measured
  // before it is drawn is shaped once, not once for each.
  Integer LineWidth(const TFont& font, const QPainter& painter, const std::string& text);

private:
  struct Measure {
    Integer width = -1;
    std::unique_ptr<Line> line;
  };
  // One font: its Qt font and metrics and the texts measured in it.
  struct Face {
    std::string name;
    Integer height = 0;
    TFontStyles style;
    TFontCharset charset = DEFAULT_CHARSET;
    TFontPitch pitch = fpDefault;
    QFont font;
    std::optional<QFontMetrics> metrics;
    Integer lineHeight = 0;
    Integer ascent = 0;
    // Bounded: a text's measure is forgotten with all others once they hold
    // about a megabyte, so a canvas that measures endless new texts stays
    // small.
    std::unordered_map<std::string, Measure> widths;
    std::size_t widthBytes = 0;
    bool Matches(const TFont& font) const noexcept;
  };
  void Refresh(const TFont& font);
  Measure& Entry(const std::string& text);

  // The fonts used last, the current one first. A grid changes fonts within
  // a row (the indicator, the data, a vector with a font of its own); with
  // one font kept, every change would measure and lay out every text anew.
  std::vector<std::unique_ptr<Face>> faces_;
  Face* face_ = nullptr;
  // Laid-out lines weigh a kilobyte and more each and have a budget of
  // their own, shared by the fonts and large enough for every text of a
  // full screen of a grid: a repaint that dropped them halfway would lay
  // every text out again.
  std::size_t lineBytes_ = 0;
};

// What a canvas draws with: a painter lent by a paint event, or one of its
// own opened on a bitmap's pixels.
class CanvasPainter {
public:
  explicit CanvasPainter(TCanvas& canvas) : canvas_(canvas) {}
  ~CanvasPainter();

  // A paint event's painter over `bounds` (the widget's rectangle).
  void Lend(QPainter* painter, const QRect& paintRect, const QRect& bounds);
  void EndLend();
  // Pixels to draw on at any time; the painter opens on the first drawing.
  void SetImage(BitmapImage* image) { image_ = image; }
  // Ends an own painter (the pixels are complete).
  void End();

  // The painter with the canvas's pen, brush and font applied; nil when the
  // canvas cannot draw now.
  QPainter* Ready();
  QPainter* Current() const { return painter_; }
  bool CanDraw() const { return painter_ != nullptr || image_ != nullptr; }
  QImage* PixelSource() const { return image_ ? &image_->image : nullptr; }
  QRect PaintRect() const;
  QRect Bounds() const;

  void ApplyPen(QPainter& p) const;
  void ApplyBrush(QPainter& p) const;
  // The font alone (left on the painter: only text drawing reads it).
  void ApplyFontFace(QPainter& p);
  // The font and its colour.
  void ApplyFont(QPainter& p);
  CanvasFont& Font() noexcept { return font_; }
  void ApplyClip(QPainter& p) const;

private:
  TCanvas& canvas_;
  QPainter* painter_ = nullptr;
  bool owned_ = false;
  BitmapImage* image_ = nullptr;
  QRect paintRect_;
  QRect bounds_;
  CanvasFont font_;
};

// ---- Images ------------------------------------------------------------------

// The images of an image list, each Width x Height with transparency.
class ImageListImages {
public:
  std::vector<QImage> images;
};

// The image a graphic draws as (a bitmap with its transparent colour cut
// out when it is transparent).
QImage GraphicImage(TGraphic* graphic);
// Clears every pixel of an ARGB32 image whose colour (alpha aside) is key.
void CutOutColor(QImage& image, QRgb key);

}  // namespace detail

// An image of the list as an icon; a null icon outside the list.
QIcon ImageListIcon(TCustomImageList* list, int index);

}  // namespace qel
