/*
 * Draws with Qt behind an interface of fonts, pens, brushes, a canvas, bitmaps and a picture that
 * holds a bitmap. A drawing call on the canvas first makes sure that it has a device, then gets a
 * QPainter from its CanvasPainter, applies pen, brush or font to it, paints, and raises the change
 * events. The painter on a bitmap's image stays open between calls, so code that reads or replaces
 * the image must flush it first. Text is measured and laid out through a small cache of font
 * faces, which keeps the widths and finished lines of short texts. Changes travel upwards as
 * events: from a bitmap's canvas to the bitmap, and from there to the picture that owns it.
 */
#include "platform/ui/graphics.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPolygon>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/classes/reader.h"
#include "platform/classes/streams.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/qtdraw_p.h"
#include "platform/ui/resources.h"

namespace qel {

// ---- Named integer types ---------------------------------------------------------------------

namespace {

// The three names are the same strings that RegisterIntegerConsts gets further down; keep each
// pair in step.
constexpr TOrdinalTypeInfo typeColor(tkInteger, "TColor", TOrdType::SLong, INT32_MIN, INT32_MAX);
constexpr TOrdinalTypeInfo typeCursor(tkInteger, "TCursor", TOrdType::SWord, INT16_MIN, INT16_MAX);
constexpr TOrdinalTypeInfo typeCharset(tkInteger, "TFontCharset", TOrdType::UByte, 0, 255);

struct NamedValue {
  const char* name;
  Int64 value;
};

// The order counts for writing: ValueToIdent takes the first entry with a value, so of two names
// for one colour the earlier one is written, while both can be read.
constexpr NamedValue kColors[] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream},
    {"clMedGray", clMedGray}, {"clNone", clNone}, {"clDefault", clDefault},
    {"clScrollBar", clScrollBar}, {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption}, {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu}, {"clWindow", clWindow}, {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText}, {"clWindowText", clWindowText}, {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText}, {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk}, {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight}, {"clMenuBar", clMenuBar},
    // Read, never written: the same values under their other names.
    {"clLtGray", clLtGray}, {"clDkGray", clDkGray},
};
// The last two entries are aliases for reading, so the search by value stops before them. A
// further alias has to go at the end too, and the 2 has to grow with it.
constexpr int kWrittenColors = static_cast<int>(std::size(kColors)) - 2;

// The last entry is left out when a value is turned into a name; CursorToIdent subtracts 1 for it.
// A new cursor that should be written goes before it.
constexpr NamedValue kCursors[] = {
    {"crDefault", crDefault}, {"crNone", crNone}, {"crArrow", crArrow}, {"crCross", crCross},
    {"crIBeam", crIBeam}, {"crSizeNESW", crSizeNESW}, {"crSizeNS", crSizeNS},
    {"crSizeNWSE", crSizeNWSE}, {"crSizeWE", crSizeWE}, {"crUpArrow", crUpArrow},
    {"crHourGlass", crHourGlass}, {"crDrag", crDrag}, {"crNoDrop", crNoDrop},
    {"crHSplit", crHSplit}, {"crVSplit", crVSplit}, {"crMultiDrag", crMultiDrag},
    {"crSQLWait", crSQLWait}, {"crNo", crNo}, {"crAppStart", crAppStart}, {"crHelp", crHelp},
    {"crHandPoint", crHandPoint}, {"crSizeAll", crSizeAll},
    {"crSize", crSize},  // read only: crSizeAll writes the value
};

constexpr NamedValue kCharsets[] = {
    {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77}, {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162}, {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186}, {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

// Compares names without regard to case. When no name fits, value keeps what it held, so the
// caller has to look at the result first.
template <std::size_t N>
bool IdentToValue(const NamedValue (&table)[N], const std::string& ident, Int64& value) {
  for (const NamedValue& v : table)
    if (SameText(ident, v.name)) {
      value = v.value;
      return true;
    }
  return false;
}

// Searches the first count entries, which lets a table keep read-only aliases at its end. The
// first match wins; without one, ident stays as it was.
template <std::size_t N>
bool ValueToIdent(const NamedValue (&table)[N], int count, Int64 value, std::string& ident) {
  for (int i = 0; i < count; ++i)
    if (table[i].value == value) {
      ident = table[i].name;
      return true;
    }
  return false;
}

bool CharsetToValue(const std::string& ident, Int64& value) { return IdentToValue(kCharsets, ident, value); }
bool CharsetToIdent(Int64 value, std::string& ident) {
  return ValueToIdent(kCharsets, static_cast<int>(std::size(kCharsets)), value, ident);
}

// The constant exists for its initialiser: the converters are registered during static
// initialisation, with no call needed from elsewhere. The tables they use are constexpr and so are
// ready by then.
[[maybe_unused]] const bool namesRegistered = [] {
  RegisterIntegerConsts("TColor", IdentToColor, ColorToIdent);
  RegisterIntegerConsts("TCursor", IdentToCursor, CursorToIdent);
  RegisterIntegerConsts("TFontCharset", CharsetToValue, CharsetToIdent);
  return true;
}();

}  // namespace

const TTypeInfo* ColorTypeInfo() { return &typeColor; }
const TTypeInfo* CursorTypeInfo() { return &typeCursor; }
const TTypeInfo* FontCharsetTypeInfo() { return &typeCharset; }

bool IdentToColor(const std::string& ident, Int64& color) { return IdentToValue(kColors, ident, color); }

bool ColorToIdent(Int64 color, std::string& ident) {
  // The cast brings the Int64 to the colour's own 32 bits first, so a system colour matches its
  // entry whether the number arrived as signed or unsigned.
  return ValueToIdent(kColors, kWrittenColors, static_cast<TColor>(color), ident);
}

bool IdentToCursor(const std::string& ident, Int64& cursor) { return IdentToValue(kCursors, ident, cursor); }

bool CursorToIdent(Int64 cursor, std::string& ident) {
  return ValueToIdent(kCursors, static_cast<int>(std::size(kCursors)) - 1, cursor, ident);
}

// System colours are looked up through ToQColor and come back as plain RGB. The test for them
// comes first, since masking would turn their numbers into meaningless colours. A plain colour
// loses its top byte: $020000FF becomes $0000FF.
TColor ColorToRGB(TColor color) {
  if (IsSystemColor(color)) return FromQColor(ToQColor(color));
  if (color == clNone || color == clDefault) return clBlack;
  return color & 0xFFFFFF;
}

// A colour without a name is written as eight hex digits, for example $00123456, a form that
// StringToColor reads back.
std::string ColorToString(TColor color) {
  std::string ident;
  if (ColorToIdent(color, ident)) return ident;
  return "$" + IntToHex(static_cast<std::int32_t>(color), 8);
}

TColor StringToColor(const std::string& text) {
  Int64 value = 0;
  if (IdentToColor(text, value)) return static_cast<TColor>(value);
  // Read as 64 bits and then narrowed, because a number from $80000000 up does not fit a signed
  // 32-bit integer although its bits are a valid colour.
  return static_cast<TColor>(StrToInt64(text));
}

// Needs the Qt application to exist before the screen can be asked, hence the first call. Without
// a screen it answers 96. TFont converts between Size and Height with this number.
Integer ScreenPixelsPerInch() {
  EnsureQtApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<Integer>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

// ---- Fonts, pens and brushes ------------------------------------------------------------------

QEL_RTTI(TGraphicsObject) {}

void TGraphicsObject::Changed() { OnChange(this); }

QEL_RTTI(TFont) {
  c.Property("Charset", &TFont::Charset, &TFont::SetCharset).Type(FontCharsetTypeInfo()).Default(DEFAULT_CHARSET);
  c.Property("Color", &TFont::Color, &TFont::SetColor).Type(ColorTypeInfo()).Default(clWindowText);
  c.Property("Height", &TFont::Height, &TFont::SetHeight);
  c.Property("Name", &TFont::Name, &TFont::SetName);
  c.Property("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
  // Size is another view of Height, so it is not written: with both in the text, the one read last
  // would decide. A Size that is read still works, as its setter converts it.
  c.Property("Size", &TFont::Size, &TFont::SetSize).Stored(false);
  c.Property("Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{});
}

// An equal source raises no event. Otherwise the fields are set directly rather than through the
// setters, so listeners get a single change with the font already complete.
void TFont::Assign(TPersistent* source) {
  if (auto* font = dynamic_cast<TFont*>(source)) {
    if (IsEqual(*font)) return;
    name_ = font->name_;
    height_ = font->height_;
    style_ = font->style_;
    color_ = font->color_;
    charset_ = font->charset_;
    pitch_ = font->pitch_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// Has to compare each field that Assign copies. A field missing here would make Assign ignore a
// source that differs in that field alone.
bool TFont::IsEqual(const TFont& other) const noexcept {
  return name_ == other.name_ && height_ == other.height_ && style_ == other.style_ &&
         color_ == other.color_ && charset_ == other.charset_ && pitch_ == other.pitch_;
}

// An empty name is ignored and the font keeps its present one.
void TFont::SetName(const std::string& name) {
  if (name == name_ || name.empty()) return;
  name_ = name;
  Changed();
}

void TFont::SetHeight(Integer height) { ChangeField(height_, height); }

// A negative Height is a character height in pixels; a point is 1/72 inch. At 96 dots per inch a
// Height of -11 gives 11 * 72 / 96 = 8.25, so Size 8. A positive Height gives a negative Size.
Integer TFont::Size() const {
  if (height_ == 0) return 0;
  return static_cast<Integer>(std::lround(-static_cast<double>(height_) * 72.0 / ScreenPixelsPerInch()));
}

// The reverse of Size: 8 points at 96 dots per inch are 10.67 pixels, stored as Height -11. The
// resolution enters at this moment; what is kept is the pixel height.
void TFont::SetSize(Integer size) {
  SetHeight(-static_cast<Integer>(std::lround(static_cast<double>(size) * ScreenPixelsPerInch() / 72.0)));
}

void TFont::SetStyle(TFontStyles style) { ChangeField(style_, style); }

void TFont::SetColor(TColor color) { ChangeField(color_, color); }

void TFont::SetCharset(TFontCharset charset) { ChangeField(charset_, charset); }

void TFont::SetPitch(TFontPitch pitch) { ChangeField(pitch_, pitch); }

QEL_RTTI(TPen) {
  c.Property("Color", &TPen::Color, &TPen::SetColor).Type(ColorTypeInfo()).Default(clBlack);
  c.Property("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy);
  c.Property("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid);
  c.Property("Width", &TPen::Width, &TPen::SetWidth).Default(1);
}

// Unlike TFont::Assign it does not compare first, so assigning an equal pen raises the change
// event too. TBrush::Assign does the same.
void TPen::Assign(TPersistent* source) {
  if (auto* pen = dynamic_cast<TPen*>(source)) {
    color_ = pen->color_;
    width_ = pen->width_;
    style_ = pen->style_;
    mode_ = pen->mode_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor color) { ChangeField(color_, color); }

// A negative width is ignored. Zero is kept as it is, and ApplyPen draws it like 1.
void TPen::SetWidth(Integer width) {
  if (width == width_ || width < 0) return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) { ChangeField(style_, style); }

void TPen::SetMode(TPenMode mode) { ChangeField(mode_, mode); }

QEL_RTTI(TBrush) {
  c.Property("Color", &TBrush::Color, &TBrush::SetColor).Type(ColorTypeInfo()).Default(clWhite);
  c.Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

void TBrush::Assign(TPersistent* source) {
  if (auto* brush = dynamic_cast<TBrush*>(source)) {
    color_ = brush->color_;
    style_ = brush->style_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// Choosing a colour makes a clear brush solid, even when the colour is the one it already has;
// that is why the early return looks at the style as well. Code that wants a clear brush has to
// set bsClear after the colour.
void TBrush::SetColor(TColor color) {
  if (color == color_ && style_ != bsClear) return;
  color_ = color;
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) { ChangeField(style_, style); }

// ---- The drawing side --------------------------------------------------------------------------

namespace detail {

// Ends the painter that the bitmap's canvas may have left open on the image. Call it before the
// pixels are read, copied or replaced; the canvas opens a new painter at its next Ready. There is
// nothing to end before TBitmap::Canvas has made a canvas.
void BitmapImage::Flush() {
  if (canvas && canvas->Painter()) canvas->Painter()->End();
}

CanvasPainter::~CanvasPainter() { End(); }

// Uses a painter that belongs to the caller, who has to call EndLend before that painter goes
// away. A painter of its own is closed first, as the pointer to it would be lost.
void CanvasPainter::Lend(QPainter* painter, const QRect& paintRect, const QRect& bounds) {
  End();
  painter_ = painter;
  owned_ = false;
  paintRect_ = paintRect;
  bounds_ = bounds;
}

void CanvasPainter::EndLend() {
  if (!owned_) painter_ = nullptr;
}

// Ends and deletes a painter that Ready made. A lent one stays in place, so a Flush in the middle
// of a paint event does not take the painter from its lender.
void CanvasPainter::End() {
  if (owned_ && painter_) {
    painter_->end();
    delete painter_;
  }
  if (owned_) painter_ = nullptr;
  owned_ = false;
}

QRect CanvasPainter::PaintRect() const {
  if (painter_) return paintRect_;
  if (image_) return image_->image.rect();
  return QRect();
}

QRect CanvasPainter::Bounds() const {
  if (painter_) return bounds_;
  if (image_) return image_->image.rect();
  return QRect();
}

// Opens a painter on the image when none is there; it stays open until End, which saves opening
// one for each call. Answers null without an open painter and a usable image, so callers have to
// test the result. The clip is applied anew each time, because the canvas's clip may have changed
// since the last call.
QPainter* CanvasPainter::Ready() {
  if (!painter_ && image_ && !image_->image.isNull()) {
    painter_ = new QPainter(&image_->image);
    owned_ = true;
    bounds_ = paintRect_ = image_->image.rect();
  }
  if (!painter_) return nullptr;
  painter_->setRenderHint(QPainter::Antialiasing, false);
  ApplyClip(*painter_);
  return painter_;
}

namespace {

Qt::PenStyle PenStyleToQt(TPenStyle style) {
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle BrushStyleToQt(TBrushStyle style) {
  switch (style) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

// A mode without a case of its own, pmCopy among them, paints normally.
QPainter::CompositionMode PenModeToQt(TPenMode mode) {
  switch (mode) {
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

// Also sets the composition mode, which then stays on the painter: code that must paint normally
// afterwards has to set SourceOver itself, as the fills and the text do.
void CanvasPainter::ApplyPen(QPainter& p) const {
  const TPen& pen = *canvas_.Pen();
  QPen qpen(ToQColor(pen.Color()));
  qpen.setStyle(PenStyleToQt(pen.Style()));
  // Width 0 is Qt's cosmetic pen, one pixel wide whatever the painter's scale; widths 0 and 1 both
  // map to it.
  qpen.setWidth(pen.Width() <= 1 ? 0 : pen.Width());
  // The flat cap leaves the last point of a line out. The shortcut in LineTo counts on the same
  // rule, so the two have to change together.
  qpen.setCapStyle(Qt::FlatCap);
  qpen.setJoinStyle(Qt::MiterJoin);
  p.setPen(qpen);
  p.setCompositionMode(PenModeToQt(pen.Mode()));
}

// Leaves the composition mode alone. FillRect and Rectangle set normal painting for their fill,
// while RoundRect, Ellipse and Polygon apply the pen as well and so fill in the pen's mode.
void CanvasPainter::ApplyBrush(QPainter& p) const {
  const TBrush& brush = *canvas_.Brush();
  p.setBrush(QBrush(ToQColor(brush.Color()), BrushStyleToQt(brush.Style())));
}

void CanvasPainter::ApplyFontFace(QPainter& p) {
  // Setting a font resolves it for the device anew; the painter keeps the
  // font between texts, so most texts find it set already.
  const QFont& font = font_.Font(*canvas_.Font());
  if (p.font() != font) p.setFont(font);
}

// Text is painted with the QPainter's pen, so this replaces whatever ApplyPen set; shapes apply
// their pen again before they draw. The mode is reset so that an earlier pmXor pen does not reach
// the text.
void CanvasPainter::ApplyFont(QPainter& p) {
  ApplyFontFace(p);
  p.setPen(ToQColor(canvas_.Font()->Color()));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Replaces the painter's clip instead of narrowing it, so the canvas's rectangle is the one that
// counts from here on.
void CanvasPainter::ApplyClip(QPainter& p) const {
  if (canvas_.clipping_) p.setClipRect(ToQRect(canvas_.clipRect_));
  else p.setClipping(false);
}

// Colour is left out on purpose: it changes neither widths nor layout, so a text drawn in another
// colour finds the same face. A new font field that affects the shape of the text has to be added
// here and in Refresh.
bool CanvasFont::Face::Matches(const TFont& f) const noexcept {
  return f.Height() == height && f.Style() == style && f.Pitch() == pitch && f.Charset() == charset &&
         f.Name() == name;
}

constexpr std::size_t kCanvasFaces = 4;

// Makes face_ the entry for this font; the functions below call it before they touch face_. The
// list runs from the latest used to the longest unused: with A B C D, asking for C gives C A B D,
// and a new E then drops D and gives E C A B. References into a dropped face die with it.
void CanvasFont::Refresh(const TFont& font) {
  if (face_ && face_->Matches(font)) return;
  auto found = std::find_if(faces_.begin(), faces_.end(), [&](const auto& face) { return face->Matches(font); });
  if (found != faces_.end()) {
    std::rotate(faces_.begin(), found, found + 1);
  } else {
    if (faces_.size() >= kCanvasFaces) faces_.pop_back();
    auto face = std::make_unique<Face>();
    face->name = font.Name();
    face->height = font.Height();
    face->style = font.Style();
    face->charset = font.Charset();
    face->pitch = font.Pitch();
    face->font = ToQFont(font);
    face->metrics.emplace(face->font);
    face->lineHeight = face->metrics->height();
    face->ascent = face->metrics->ascent();
    faces_.insert(faces_.begin(), std::move(face));
  }
  face_ = faces_.front().get();
}

const QFont& CanvasFont::Font(const TFont& font) {
  Refresh(font);
  return face_->font;
}

const QFontMetrics& CanvasFont::Metrics(const TFont& font) {
  Refresh(font);
  return *face_->metrics;
}

Integer CanvasFont::Height(const TFont& font) {
  Refresh(font);
  return face_->lineHeight;
}

Integer CanvasFont::Ascent(const TFont& font) {
  Refresh(font);
  return face_->ascent;
}

// Rough limits: 1 MiB of measured texts for one face, 8 MiB of laid-out lines for the faces
// together. Both are tested before the new entry is counted, so a total may pass its limit by one
// entry.
constexpr std::size_t kCanvasWidthBytes = 1 << 20;
constexpr std::size_t kCanvasLineBytes = 8 << 20;

// Finds or creates the record of a text in the current face, so Refresh has to come first. Over
// the limit the face's whole table is emptied, which also drops its laid-out lines; a Measure or
// Line obtained earlier must not be kept across a call for another text.
CanvasFont::Measure& CanvasFont::Entry(const std::string& text) {
  auto found = face_->widths.find(text);
  if (found != face_->widths.end()) return found->second;
  if (face_->widthBytes > kCanvasWidthBytes) {
    face_->widths.clear();
    face_->widthBytes = 0;
  }
  face_->widthBytes += text.size() + sizeof(std::string) + sizeof(Measure) + 2 * sizeof(void*);
  return face_->widths[text];
}

// Longer texts seldom come again; copying them into the cache would cost
// more than it saves.
constexpr std::size_t kCanvasWidthTextMax = 256;

// shown has to be the plain conversion of text, since the result is stored under text. The width
// of a shortened text must not come through here; TextRect measures that one directly.
Integer CanvasFont::Width(const TFont& font, const QString& shown, const std::string& text) {
  Refresh(font);
  if (text.size() > kCanvasWidthTextMax) return face_->metrics->horizontalAdvance(shown);
  Measure& measure = Entry(text);
  if (measure.width < 0) measure.width = face_->metrics->horizontalAdvance(shown);
  return measure.width;
}

Integer CanvasFont::Width(const TFont& font, const std::string& text) {
  Refresh(font);
  if (text.size() > kCanvasWidthTextMax) return face_->metrics->horizontalAdvance(ToQString(text));
  Measure& measure = Entry(text);
  // The conversion to QString happens only when the width is not known yet; a negative width marks
  // that.
  if (measure.width < 0) measure.width = face_->metrics->horizontalAdvance(ToQString(text));
  return measure.width;
}

namespace {

// A text that drawText lays out as it stands: no line break, tab or
// carriage return that it would turn into another character, and no
// character that asks it for a choice of variants.
bool IsPlainLine(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == u'\t' || u == u'\x9c' || u == QChar::LineSeparator ||
        u == QChar::ParagraphSeparator)
      return false;
  }
  return true;
}

}  // namespace

// Gives the finished layout of a text, from the cache when it can. Null means that the caller has
// to use drawText: the text is empty, long, not a plain line, or did not fit on one line. The
// painter must already carry the canvas's font (ApplyFontFace), because the layout takes its font
// from the painter. The cache owns the line, so use it at once.
const CanvasFont::Line* CanvasFont::LineOf(const TFont& font, const QPainter& painter, const QString& shown,
                                           const std::string& text) {
  Refresh(font);
  if (text.size() > kCanvasWidthTextMax || shown.isEmpty() || !IsPlainLine(shown)) return nullptr;
  Measure& measure = Entry(text);
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
  // A layout fits one resolution. When the same text goes from a 96 dpi device to one of 600 dpi,
  // the line is made again, while the stored width stays.
  if (measure.line && measure.line->dpi != dpi) measure.line.reset();
  if (!measure.line) {
    auto line = std::make_unique<Line>();
    line->dpi = dpi;
    line->layout.setText(shown);
    // The painter's font is the canvas's resolved for the device, as
    // drawText lays the text out in it.
    line->layout.setFont(painter.font());
    // As drawText lays out a line it aligns itself: left to right, no
    // wrapping, the alignment left to the placing.
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    line->layout.setTextOption(option);
    line->layout.setCacheEnabled(true);
    line->layout.beginLayout();
    QTextLine first = line->layout.createLine();
    if (first.isValid()) {
      // 16777216 units are far more than a text of this length needs, so the line does not wrap.
      first.setLineWidth(0x01000000);
      first.setPosition(QPointF(0, 0));
    }
    const bool single = first.isValid() && !line->layout.createLine().isValid();
    line->layout.endLayout();
    if (!single) return nullptr;
    line->naturalWidth = first.naturalTextWidth();
    line->advance = first.horizontalAdvance();
    line->height = first.ascent() + first.descent();
    // Drops the lines of all faces but keeps the measured widths. It happens before the new line
    // is stored, so that one survives, and the measure reference stays valid because no table
    // entry is removed.
    if (lineBytes_ > kCanvasLineBytes) {
      for (auto& face : faces_)
        for (auto& entry : face->widths) entry.second.line.reset();
      lineBytes_ = 0;
    }
    // The layout's own structures, then glyphs with their advances,
    // offsets and attributes.
    lineBytes_ += sizeof(Line) + 512 + static_cast<std::size_t>(shown.size()) * 64;
    measure.line = std::move(line);
  }
  return measure.line.get();
}

// Measures by laying the line out, so that drawing the same text next finds the layout ready and
// the text is shaped once instead of twice. Empty and long texts, which get no cached line, go to
// Width.
Integer CanvasFont::LineWidth(const TFont& font, const QPainter& painter, const std::string& text) {
  Refresh(font);
  if (text.empty() || text.size() > kCanvasWidthTextMax) return Width(font, text);
  if (const Measure& known = Entry(text); known.width >= 0) return known.width;
  const QString shown = ToQString(text);
  const Line* line = LineOf(font, painter, shown, text);
  // The line is laid out in the font resolved for the painter's device; it
  // measures as the metrics do only where both resolve for the same dots
  // per inch.
  const bool sameResolution = line && line->dpi == qRound(face_->metrics->fontDpi());
  Measure& measure = Entry(text);
  // Both ways have to give the number that Width would give, as they share one cache entry; for
  // another resolution, or without a line, the metrics are asked.
  measure.width = sameResolution ? qRound(line->advance) : face_->metrics->horizontalAdvance(shown);
  return measure.width;
}

// The flush brings drawing still held by the bitmap's painter into the image. An opaque bitmap
// answers its image as it is; a transparent one answers a converted copy. That copy is not
// premultiplied, so the colour bits can be compared as they stand. A null or empty graphic, or one
// that is no TBitmap, gives a null image.
QImage GraphicImage(TGraphic* graphic) {
  auto* bitmap = dynamic_cast<TBitmap*>(graphic);
  if (!bitmap || bitmap->Empty()) return QImage();
  bitmap->Image()->Flush();
  const QImage& image = bitmap->Image()->image;
  if (!bitmap->Transparent()) return image;
  QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
  CutOutColor(keyed, ToQColor(bitmap->TransparentColor()).rgb());
  return keyed;
}

// Works on images with 32 bits per pixel. The alpha byte is ignored in the comparison, and a match
// becomes 0, fully transparent: with the key $FF00FF the pixel $FFFF00FF turns into 0. scanLine
// detaches shared data, so other holders of the image are not changed.
void CutOutColor(QImage& image, QRgb key) {
  key &= 0xFFFFFF;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
}

}  // namespace detail

// ---- TCanvas ----------------------------------------------------------------------------------

QEL_RTTI(TCanvas) {}

TCanvas::TCanvas()
    : font_(new TFont), pen_(new TPen), brush_(new TBrush), painter_(new detail::CanvasPainter(*this)) {}

TCanvas::~TCanvas() {
  delete painter_;
  delete font_;
  delete pen_;
  delete brush_;
}

// Without a current painter, CreateHandle gets the chance to attach a device, as TBitmapCanvas
// does with its image. The answer may still be false, and then the callers draw nothing. The
// const_cast lets queries such as Pixels attach the device too.
bool TCanvas::RequireDevice() const {
  if (!painter_->Current()) const_cast<TCanvas*>(this)->CreateHandle();
  return painter_->CanDraw();
}

bool TCanvas::HandleAllocated() const { return painter_->CanDraw(); }

// The part that can be painted now, cut down to the canvas's own clip when clipping is on.
TRect TCanvas::ClipRect() const {
  TRect area = FromQRect(painter_->PaintRect());
  if (!clipping_) return area;
  TRect clip;
  IntersectRect(clip, area, clipRect_);
  return clip;
}

void TCanvas::SetClipRect(const TRect& rect) {
  clipRect_ = rect;
  clipping_ = true;
}

// Switching the clip on without a rectangle takes the whole drawing area, as an empty one would
// hide everything. Switching it off keeps the rectangle for the next time.
void TCanvas::SetClipping(bool clipping) {
  clipping_ = clipping;
  if (clipping && clipRect_.IsEmpty()) clipRect_ = FromQRect(painter_->Bounds());
}

void TCanvas::Changing() { OnChanging(this); }
void TCanvas::Changed() { OnChange(this); }

void TCanvas::MoveTo(Integer x, Integer y) { penPos_ = {x, y}; }

void TCanvas::LineTo(Integer x, Integer y) {
  TPoint from = penPos_;
  // The pen moves before the device is looked for, so a chain of LineTo calls keeps its positions
  // even when nothing can be drawn.
  penPos_ = {x, y};
  if (!RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  const bool alongAxis = from.X == x || from.Y == y;
  if (from.X == x && from.Y == y) {
    // A flat cap leaves the end point out, as the library's LineTo does:
    // nothing is left.
  } else if (alongAxis && pen_->Style() == psSolid && pen_->Width() <= 1 && pen_->Mode() == pmCopy) {
    // A one-pixel line along an axis covers the pixels from its lower end
    // up to its higher end, that one left out, whichever way it is drawn:
    // the stroker's pixels, filled at a fraction of its cost (a grid draws
    // thousands of these).
    const QRect line = from.X == x ? QRect(x, std::min(from.Y, y), 1, std::abs(y - from.Y))
                                   : QRect(std::min(from.X, x), y, std::abs(x - from.X), 1);
    // The mode is set here because this branch skips ApplyPen and an earlier call may have left
    // another one. From (2, 5) to (6, 5) the rectangle is 4 wide and covers the pixels 2 to 5.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(line, ToQColor(pen_->Color()));
  } else {
    painter_->ApplyPen(*p);
    p->drawLine(from.X, from.Y, x, y);
  }
  Changed();
}

// The right and bottom edges are outside the shape. For (0, 0, 10, 5) the fill is 10 by 5, and the
// frame is given to drawRect as 9 by 4 because Qt's outline reaches one pixel further; both cover
// columns 0 to 9 and rows 0 to 4. Corners given in reverse are swapped.
void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  if (!RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (brush_->Style() != bsClear) {
    painter_->ApplyBrush(*p);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), p->brush());
  }
  if (pen_->Style() != psClear && x2 > x1 && y2 > y1) {
    painter_->ApplyPen(*p);
    // The fill is done by now in normal mode; a brush left set would fill the inside again in the
    // pen's mode.
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  }
  Changed();
}

// rx and ry are the full width and height of the corner ellipse, halved here into the radii Qt
// wants. The corners are expected in order, as they are not swapped like those of Rectangle.
void TCanvas::RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer rx, Integer ry) {
  if (!RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  painter_->ApplyPen(*p);
  painter_->ApplyBrush(*p);
  p->drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), rx / 2.0, ry / 2.0);
  Changed();
}

void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) {
  if (!RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  painter_->ApplyPen(*p);
  painter_->ApplyBrush(*p);
  p->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  Changed();
}

namespace {
QPolygon ToQPolygon(const TPoint* points, int count) {
  QPolygon polygon;
  polygon.reserve(count);
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].X, points[i].Y);
  return polygon;
}
}  // namespace

void TCanvas::Polygon(const TPoint* points, int count) {
  if (count < 2 || !RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  painter_->ApplyPen(*p);
  painter_->ApplyBrush(*p);
  p->drawPolygon(ToQPolygon(points, count));
  Changed();
}

// Leaves the pen position at the last point when it draws, so a following LineTo carries on from
// there; Polygon does not move the pen. Fewer than two points draw nothing.
void TCanvas::Polyline(const TPoint* points, int count) {
  if (count < 2 || !RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  painter_->ApplyPen(*p);
  p->setBrush(Qt::NoBrush);
  p->drawPolyline(ToQPolygon(points, count));
  penPos_ = points[count - 1];
  Changed();
}

// With a clear brush nothing is painted, but both change events are raised all the same.
void TCanvas::FillRect(const TRect& rect) {
  if (!RequireDevice() || rect.IsEmpty()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  painter_->ApplyBrush(*p);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (brush_->Style() != bsClear) p->fillRect(ToQRect(rect), p->brush());
  Changed();
}

// Draws a one-pixel frame in the brush's colour; the canvas's pen plays no part. A rectangle 10
// wide goes to drawRect as 9, which keeps the frame inside it.
void TCanvas::FrameRect(const TRect& rect) {
  if (!RequireDevice() || rect.IsEmpty()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setPen(QPen(ToQColor(brush_->Color()), 0));
  p->setBrush(Qt::NoBrush);
  p->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  if (!RequireDevice() || rect.IsEmpty()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  QPen pen(Qt::white, 0, Qt::DotLine);
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  // White combined by XOR inverts what lies beneath, so drawing the same rectangle a second time
  // removes it. The mode is put back afterwards because the painter outlives this call.
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  Changed();
}

// Answers -1 when there is no image to read from or the point lies outside it, so test for that
// before using the result as a colour.
TColor TCanvas::Pixels(Integer x, Integer y) const {
  if (!RequireDevice()) return -1;
  QImage* image = painter_->PixelSource();
  if (!image || !image->valid(x, y)) return -1;
  return FromQColor(QColor(image->pixel(x, y)));
}

void TCanvas::SetPixels(Integer x, Integer y, TColor color) {
  if (!RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  // Source mode stores the colour as it is instead of blending it over the old pixel; it is reset
  // because the painter stays open.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->setPen(QPen(ToQColor(color), 0));
  p->drawPoint(x, y);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  Changed();
}

Integer TCanvas::TextWidth(const std::string& text) const { return painter_->Font().Width(*font_, text); }

// Prefers the painter that is open now, so that TextRect can reuse the line laid out here. It does
// not attach a device: without a painter it falls back to the plain font metrics. The font face
// has to be set first, as LineOf lays the text out in the painter's font.
Integer TCanvas::DrawnTextWidth(const std::string& text) {
  QPainter* p = painter_->Current();
  if (!p) return TextWidth(text);
  painter_->ApplyFontFace(*p);
  return painter_->Font().LineWidth(*font_, *p, text);
}

// The text is not looked at: the height is that of one line of the font, and line breaks do not
// add to it.
Integer TCanvas::TextHeight(const std::string&) const { return painter_->Font().Height(*font_); }

TPoint TCanvas::TextExtent(const std::string& text) const { return {TextWidth(text), TextHeight(text)}; }

void TCanvas::TextOut(Integer x, Integer y, const std::string& text) {
  TPoint extent = TextExtent(text);
  if (RequireDevice()) {
    if (QPainter* p = painter_->Ready()) {
      Changing();
      if (brush_->Style() != bsClear) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(QRect(x, y, extent.X, extent.Y), ToQColor(brush_->Color()));
      }
      painter_->ApplyFont(*p);
      // y is the top of the text while drawText expects the baseline, hence the ascent.
      p->drawText(x, y + painter_->Font().Ascent(*font_), ToQString(text));
      Changed();
    }
  }
  // The pen moves to the end of the text even without a device: a text 30 wide at (10, 20) leaves
  // it at (40, 20).
  penPos_ = {x + extent.X, y};
}

namespace {

// Places a line laid out before as drawText places the same text in the
// same rectangle with the same alignment flags: aligned by its inked width
// vertically centred or at the bottom by its height, drawn at the aligned
// spot (right aligned by its full advance), clipped to the rectangle only
// where it would leave it.
void DrawLaidOutLine(QPainter& p, const QRect& target, int flags, const detail::CanvasFont::Line& line) {
  const QRectF r(target);
  qreal xoff = 0, yoff = 0;
  if (flags & Qt::AlignBottom)
    yoff = r.height() - line.height;
  else if (flags & Qt::AlignVCenter)
    yoff = (r.height() - line.height) / 2;
  if (flags & Qt::AlignRight)
    xoff = r.width() - line.naturalWidth;
  else if (flags & Qt::AlignHCenter)
    xoff = (r.width() - line.naturalWidth) / 2;
  const QRectF bounds(r.x() + xoff, r.y() + yoff, line.naturalWidth, line.height);
  // A target 100 wide, centred: a natural width of 40 gives bounds from 30 to 70 and no clip,
  // while 120 starts at -10 and is clipped. The bounds decide about clipping alone; the drawing
  // offset is worked out again from the advance, so an advance of 44 starts at 28.
  const bool clip = !r.contains(bounds);
  if (clip) {
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
  }
  xoff = 0;
  if (flags & Qt::AlignRight)
    xoff = r.width() - line.advance;
  else if (flags & Qt::AlignHCenter)
    xoff = (r.width() - line.advance) / 2;
  line.layout.lineAt(0).draw(&p, QPointF(r.x() + xoff, r.y() + yoff));
  if (clip) p.restore();
}

}  // namespace

void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, const std::string& text) {
  TextRect(rect, x, y, text, textStyle_);
}

// Fills the background, sets the clip, turns the style into a target rectangle and Qt flags, then
// draws a cached line where the style allows it and calls drawText otherwise. save and restore
// keep the clip and the text colour from leaking into later calls. The pen position does not move.
void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, const std::string& text,
                       const TTextStyle& style) {
  if (!RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  // Before save: the painter keeps the font after restore, so the next text
  // in the same font finds it set.
  painter_->ApplyFontFace(*p);
  p->save();
  if (style.Opaque && brush_->Style() != bsClear) {
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(ToQRect(rect), ToQColor(brush_->Color()));
  }
  if (style.Clipping) {
    // setClipRect replaces the clip that Ready applied, so the canvas's own rectangle has to be
    // worked in here or the text could leave it.
    if (clipping_) {
      TRect clip;
      IntersectRect(clip, rect, clipRect_);
      p->setClipRect(ToQRect(clip));
    } else {
      p->setClipRect(ToQRect(rect));
    }
  }
  // x counts for left-aligned text only, and y for the top layout only; otherwise the rectangle
  // alone places the text.
  TRect place = rect;
  if (style.Alignment == taLeftJustify) place.Left = x;
  if (style.Layout == tlTop) place.Top = y;
  int flags = 0;
  switch (style.Alignment) {
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
    default: flags |= Qt::AlignLeft; break;
  }
  switch (style.Layout) {
    case tlCenter: flags |= Qt::AlignVCenter; break;
    case tlBottom: flags |= Qt::AlignBottom; break;
    default: flags |= Qt::AlignTop; break;
  }
  if (style.SingleLine) flags |= Qt::TextSingleLine;
  if (style.WordBreak) flags |= Qt::TextWordWrap;
  if (style.ExpandTabs) flags |= Qt::TextExpandTabs;
  if (style.ShowPrefix) flags |= Qt::TextShowMnemonic;
  painter_->ApplyFont(*p);
  detail::CanvasFont& font = painter_->Font();
  const QFontMetrics& metrics = font.Metrics(*font_);
  QString shown = ToQString(text);
  // Remembers that shown no longer matches text. The caches are keyed by text, so a shortened
  // version must be neither measured nor laid out through them.
  bool elided = false;
  if (style.EndEllipsis) {
    QString whole = shown;
    shown = metrics.elidedText(whole, Qt::ElideRight, std::max(0, place.Width()));
    elided = shown != whole;
  }
  // An x beyond the right edge would give a negative width, so both sizes stop at 0.
  QRect target(place.Left, place.Top, std::max(0, place.Width()), std::max(0, place.Height()));
  if (style.Alignment == taLeftJustify && style.Layout == tlTop && !style.WordBreak) {
    // Left and top: the text starts at (x, y) even where the rectangle is
    // narrower than the text (the clip cuts it). Its width is known from an
    // earlier measurement more often than not.
    const Integer width = elided ? metrics.horizontalAdvance(shown) : font.Width(*font_, shown, text);
    // The target grows to hold the text, since clipping to a narrow target would cut it even when
    // the style asks for no clipping. The extra pixel leaves room for a fractional width that was
    // rounded down: 40.4 is measured as 40 and fits in 41.
    target.setWidth(std::max(target.width(), width + 1));
    target.setHeight(std::max(target.height(), font.Height(*font_)));
  }
  // A cached line holds the text as it stands, left to right. Wrapping, prefixes, tabs and
  // right-to-left layout would change it, and underlines and similar marks are left to drawText,
  // so those cases go there.
  const detail::CanvasFont::Line* line = nullptr;
  if (!elided && !style.WordBreak && !style.ShowPrefix && !style.ExpandTabs && p->layoutDirection() != Qt::RightToLeft &&
      !p->font().underline() && !p->font().overline() && !p->font().strikeOut())
    line = font.LineOf(*font_, *p, shown, text);
  if (line)
    DrawLaidOutLine(*p, target, flags, *line);
  else
    p->drawText(target, flags, shown);
  p->restore();
  Changed();
}

// Draws at the graphic's own size. The change events are raised here because the graphic's Draw
// works on the painter directly. A null or empty graphic is skipped without an event.
void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  if (!graphic || graphic->Empty() || !RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
  if (!graphic || graphic->Empty() || !RequireDevice()) return;
  QPainter* p = painter_->Ready();
  if (!p) return;
  Changing();
  graphic->Draw(*this, rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
  if (!source || !RequireDevice() || !source->RequireDevice()) return;
  QImage* pixels = source->painter_->PixelSource();
  QPainter* p = painter_->Ready();
  if (!pixels || !p) return;
  Changing();
  // The part is copied out first, so source and destination may overlap on the same image. Drawing
  // it then scales it to dest when the sizes differ.
  QImage part = pixels->copy(ToQRect(sourceRect));
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(ToQRect(dest), part);
  Changed();
}

// ---- TGraphic -----------------------------------------------------------------------------------

QEL_RTTI(TGraphic) {}

void TGraphic::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Changed();
}

// Clearing the flag is silent, whereas setting it raises OnChange even when it was set before.
void TGraphic::SetModified(bool modified) {
  modified_ = modified;
  if (modified) OnChange(this);
}

void TGraphic::Changed() {
  modified_ = true;
  OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  TMemoryStream data;
  data.LoadFromFile(fileName);
  LoadFromStream(data);
}

// The data is complete in memory before the file is touched, so an error while encoding leaves an
// existing file as it was.
void TGraphic::SaveToFile(const std::string& fileName) const {
  TMemoryStream data;
  SaveToStream(data);
  data.SaveToFile(fileName);
}

// ---- TBitmap ------------------------------------------------------------------------------------

namespace {

// The canvas of one bitmap, owned by it. It paints into the bitmap's image, and each change it
// reports goes to its own OnChange first and then on to the bitmap, from where a picture may hear
// of it.
class TBitmapCanvas : public TCanvas {
  QEL_CLASS(TBitmapCanvas, TCanvas)

public:
  explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}

protected:
  void CreateHandle() override { Painter()->SetImage(bitmap_->Image()); }
  void Changed() override {
    TCanvas::Changed();
    bitmap_->ImageChanged();
  }

private:
  TBitmap* bitmap_;
};

QEL_RTTI(TBitmapCanvas) {}

// Negative sizes count as 0. The fill is needed because a new QImage holds arbitrary pixels.
QImage NewImage(int width, int height) {
  QImage image(std::max(0, width), std::max(0, height), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

}  // namespace

QEL_RTTI(TBitmap) {}

TBitmap::TBitmap() : image_(new detail::BitmapImage) {}

// The canvas goes first: its painter may still be open on the image, and a QImage must not be
// destroyed while it is being painted on.
TBitmap::~TBitmap() {
  delete canvas_;
  delete image_;
}

// Null empties the bitmap. Another bitmap is copied deeply, so the two can be drawn on
// independently afterwards. A picture stands for its graphic, and an empty picture therefore
// empties this bitmap.
void TBitmap::Assign(TPersistent* source) {
  if (!source) {
    image_->Flush();
    image_->image = QImage();
    Changed();
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    if (bitmap == this) return;
    // Both sides are flushed: the source so that its latest drawing is in the image, this one
    // because its image is about to be replaced under a painter that may be open.
    bitmap->image_->Flush();
    image_->Flush();
    image_->image = bitmap->image_->image.copy();
    SetTransparent(bitmap->Transparent());
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    pixelFormat_ = bitmap->pixelFormat_;
    Changed();
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(source)) {
    Assign(picture->Graphic());
    return;
  }
  TGraphic::Assign(source);
}

bool TBitmap::Empty() const { return image_->image.isNull() || image_->image.width() == 0 || image_->image.height() == 0; }
Integer TBitmap::Width() const { return image_->image.isNull() ? 0 : image_->image.width(); }
Integer TBitmap::Height() const { return image_->image.isNull() ? 0 : image_->image.height(); }
void TBitmap::SetWidth(Integer width) { SetSize(width, Height()); }
void TBitmap::SetHeight(Integer height) { SetSize(Width(), height); }

// Keeps the old pixels at the top left and leaves new space white; going from 10 to 20 columns
// adds 10 white ones on the right. Content beyond a smaller size is lost.
void TBitmap::SetSize(Integer width, Integer height) {
  if (width == Width() && height == Height()) return;
  image_->Flush();
  QImage resized = NewImage(width, height);
  if (!image_->image.isNull()) {
    QPainter p(&resized);
    p.drawImage(0, 0, image_->image);
  }
  image_->image = resized;
  Changed();
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = new TBitmapCanvas(this);
    // Registers the canvas with the image, as this is how Flush finds the painter it has to end.
    image_->canvas = canvas_;
  }
  return canvas_;
}

// In automatic mode, or with clDefault as the fixed colour, the bottom left pixel decides: for a
// height of 16 that is (0, 15). The answer can thus change when that pixel is drawn over. An empty
// bitmap answers clDefault.
TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  image_->Flush();
  return FromQColor(QColor(image_->image.pixel(0, Height() - 1)));
}

// The mode follows the colour: clDefault goes back to the automatic choice, and any other colour
// fixes it.
void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  transparentMode_ = mode;
  Changed();
}

void TBitmap::LoadFromBytes(const std::string& bytes) {
  QImage loaded;
  // Qt recognises the format from the data itself. The image is decoded into a local first, so
  // data that cannot be read raises the exception and leaves the present picture untouched.
  if (!loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
    throw EInvalidGraphic("Invalid graphic format");
  image_->Flush();
  image_->image = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Changed();
}

// The result is BMP whatever format was loaded, and the conversion to RGB32 drops any alpha.
std::string TBitmap::SaveToBytes() const {
  image_->Flush();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image_->image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TBitmap::LoadFromStream(TStream& stream) { LoadFromBytes(stream.ReadToEnd()); }

void TBitmap::SaveToStream(TStream& stream) const {
  if (Empty()) return;
  stream.WriteString(SaveToBytes());
}

// The data is preceded by its size in four bytes, which lets other data follow it in the stream;
// LoadFromStream takes everything to the end instead. A size of 0 or less empties the bitmap.
void TBitmap::ReadData(TStream& stream) {
  std::int32_t size = 0;
  stream.ReadBuffer(&size, 4);
  if (size <= 0) {
    Assign(nullptr);
    return;
  }
  LoadFromBytes(stream.ReadString(size));
}

// An empty bitmap is written as a size of 0 with nothing after it, which ReadData turns back into
// an empty one.
void TBitmap::WriteData(TStream& stream) const {
  std::string bytes = Empty() ? std::string() : SaveToBytes();
  auto size = static_cast<std::int32_t>(bytes.size());
  stream.WriteBuffer(&size, 4);
  stream.WriteString(bytes);
}

void TBitmap::LoadFromResourceName(const std::string& name) {
  const std::string* bytes = FindResource(name);
  if (!bytes) throw EResNotFound("Resource " + name + " not found");
  LoadFromBytes(*bytes);
}

void TBitmap::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(
      "Data", [this](TStream& stream) { ReadData(stream); },
      [this](TStream& stream) { WriteData(stream); }, !Empty());
}

// Stretches the image to rect. It raises no change events itself, so drawing should go through
// TCanvas::Draw or StretchDraw, which do.
void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  QPainter* p = canvas.Painter()->Ready();
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(ToQRect(rect), detail::GraphicImage(this));
}

// ---- TPicture -----------------------------------------------------------------------------------

QEL_RTTI(TPicture) {}

TPicture::TPicture() = default;

TPicture::~TPicture() { delete graphic_; }

// Takes ownership of the graphic, which must come from new, and deletes the old one; pointers to
// that one end here. The new graphic's changes are passed on through GraphicChanged, and the swap
// counts as a change itself.
void TPicture::TakeGraphic(TGraphic* graphic) {
  delete graphic_;
  graphic_ = graphic;
  if (graphic_) graphic_->OnChange = EventOf<&TPicture::GraphicChanged>(this);
  OnChange(this);
}

void TPicture::GraphicChanged(TObject*) { OnChange(this); }

// Stores a copy in a new TBitmap, so the argument stays the caller's. Passing the picture's own
// graphic does nothing.
void TPicture::SetGraphic(TGraphic* graphic) {
  if (graphic == graphic_) return;
  if (!graphic) {
    TakeGraphic(nullptr);
    return;
  }
  auto* copy = new TBitmap;
  copy->Assign(graphic);
  TakeGraphic(copy);
}

// Never answers null: when there is no bitmap it puts in an empty one, which replaces what was
// there and raises OnChange. Use Graphic to look without changing anything.
TBitmap* TPicture::Bitmap() {
  if (!dynamic_cast<TBitmap*>(graphic_)) TakeGraphic(new TBitmap);
  return static_cast<TBitmap*>(graphic_);
}

void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(source)) {
    SetGraphic(picture->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(graphic);
    return;
  }
  TPersistent::Assign(source);
}

// Loads into a new bitmap and swaps it in once that has worked, so a failed load keeps the present
// graphic.
void TPicture::LoadFromFile(const std::string& fileName) {
  auto* bitmap = new TBitmap;
  try {
    bitmap->LoadFromFile(fileName);
  } catch (...) {
    delete bitmap;
    throw;
  }
  TakeGraphic(bitmap);
}

void TPicture::SaveToFile(const std::string& fileName) const {
  if (graphic_) graphic_->SaveToFile(fileName);
}

// Form text keeps the graphic's class name (a short string) before its data.
void TPicture::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(
      "Data",
      [this](TStream& stream) {
        // One length byte comes first, then that many characters of the class name: 7 and then
        // TBitmap.
        unsigned char length = 0;
        stream.ReadBuffer(&length, 1);
        std::string className = stream.ReadString(length);
        auto* bitmap = new TBitmap;
        try {
          // Data under the name TBitmap starts with its size. Under another name the rest of the
          // stream is taken as an image in a format Qt recognises, and it becomes a TBitmap as
          // well.
          if (SameText(className, "TBitmap")) bitmap->ReadData(stream);
          else bitmap->LoadFromStream(stream);
        } catch (...) {
          delete bitmap;
          throw;
        }
        TakeGraphic(bitmap);
      },
      [this](TStream& stream) {
        // The name can be fixed because the functions here that fill graphic_ give it a TBitmap.
        // The last argument below makes sure that there is a graphic when this writer runs.
        std::string className = "TBitmap";
        auto length = static_cast<unsigned char>(className.size());
        stream.WriteBuffer(&length, 1);
        stream.WriteString(className);
        graphic_->WriteData(stream);
      },
      graphic_ && !graphic_->Empty());
}

}  // namespace qel
