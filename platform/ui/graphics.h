// Colours, fonts, pens, brushes, the canvas and bitmaps of the GUI class
// library.
//
// TColor is 0x00BBGGRR (red in the lowest byte). Values 0x800000xx name the
// system colours (clBtnFace, clWindow...), which follow the widget toolkit's
// palette; clNone and clDefault keep the library's numbers too. Form text may
// write colours by name ("clBtnFace"); the reader learns the names from here.
//
// TCanvas draws with the library's conventions: rectangles exclude their
// right and bottom edges, LineTo stops before the end point, text is placed
// by its top-left corner and a solid brush paints behind TextOut. A control's
// canvas draws only while the control paints (its Paint method); outside
// painting it still measures text. A bitmap's canvas draws at any time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/alignment.h"
#include "platform/classes/events.h"
#include "platform/classes/persistent.h"
#include "platform/ui/types.h"

namespace qel {

class TStream;

namespace detail {
class CanvasPainter;  // the drawing side of a canvas (qtdraw_p.h)
class BitmapImage;    // the pixels of a bitmap (qtdraw_p.h)
}  // namespace detail

// ---- Colours -------------------------------------------------------------------

using TColor = Integer;

// The type information of colour properties ("TColor"), so that form text
// may name colours.
const TTypeInfo* ColorTypeInfo();

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0x00;
constexpr TColor clBackground = clSystemColor | 0x01;
constexpr TColor clActiveCaption = clSystemColor | 0x02;
constexpr TColor clInactiveCaption = clSystemColor | 0x03;
constexpr TColor clMenu = clSystemColor | 0x04;
constexpr TColor clWindow = clSystemColor | 0x05;
constexpr TColor clWindowFrame = clSystemColor | 0x06;
constexpr TColor clMenuText = clSystemColor | 0x07;
constexpr TColor clWindowText = clSystemColor | 0x08;
constexpr TColor clCaptionText = clSystemColor | 0x09;
constexpr TColor clActiveBorder = clSystemColor | 0x0A;
constexpr TColor clInactiveBorder = clSystemColor | 0x0B;
constexpr TColor clAppWorkSpace = clSystemColor | 0x0C;
constexpr TColor clHighlight = clSystemColor | 0x0D;
constexpr TColor clHighlightText = clSystemColor | 0x0E;
constexpr TColor clBtnFace = clSystemColor | 0x0F;
constexpr TColor clBtnShadow = clSystemColor | 0x10;
constexpr TColor clGrayText = clSystemColor | 0x11;
constexpr TColor clBtnText = clSystemColor | 0x12;
constexpr TColor clInactiveCaptionText = clSystemColor | 0x13;
constexpr TColor clBtnHighlight = clSystemColor | 0x14;
constexpr TColor cl3DDkShadow = clSystemColor | 0x15;
constexpr TColor cl3DLight = clSystemColor | 0x16;
constexpr TColor clInfoText = clSystemColor | 0x17;
constexpr TColor clInfoBk = clSystemColor | 0x18;
constexpr TColor clHotLight = clSystemColor | 0x1A;
constexpr TColor clGradientActiveCaption = clSystemColor | 0x1B;
constexpr TColor clGradientInactiveCaption = clSystemColor | 0x1C;
constexpr TColor clMenuHighlight = clSystemColor | 0x1D;
constexpr TColor clMenuBar = clSystemColor | 0x1E;

constexpr TColor RGB(int r, int g, int b) noexcept {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) noexcept { return c & 0xFF; }
constexpr int GetGValue(TColor c) noexcept { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) noexcept { return (c >> 16) & 0xFF; }
constexpr bool IsSystemColor(TColor c) noexcept {
  return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0x80000000u;
}

// The plain 0x00BBGGRR value: system colours as the palette shows them now;
// clNone and clDefault give black.
TColor ColorToRGB(TColor color);
// "clRed" for named colours, else "$00BBGGRR" in hexadecimal.
std::string ColorToString(TColor color);
// A colour name or a number ("$FF0000", "255"); EConvertError otherwise.
TColor StringToColor(const std::string& text);
bool IdentToColor(const std::string& ident, Int64& color);
bool ColorToIdent(Int64 color, std::string& ident);

// The screen's logical pixels per inch; font sizes in points use it.
Integer ScreenPixelsPerInch();

// ---- Other named integer types of published properties ---------------------------

// Cursor numbers, as the library numbers them.
using TCursor = SmallInt;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;
const TTypeInfo* CursorTypeInfo();  // "TCursor", with the names crDefault ...
bool IdentToCursor(const std::string& ident, Int64& cursor);
bool CursorToIdent(Int64 cursor, std::string& ident);

// Character sets of fonts; the program's texts are RUSSIAN_CHARSET.
using TFontCharset = Byte;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset OEM_CHARSET = 255;
const TTypeInfo* FontCharsetTypeInfo();

// ---- Enumerations --------------------------------------------------------------

QEL_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
QEL_SET(TFontStyles, TFontStyle)
QEL_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
QEL_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
QEL_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot,
         pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask,
         pmXor, pmNotXor)
QEL_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal,
         bsCross, bsDiagCross)
QEL_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
QEL_ENUM(TTransparentMode, tmAuto, tmFixed)
QEL_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit,
         pfCustom)

// How TextRect writes: alignment in the rectangle, clipping, line breaking,
// "&" prefixes and a filled background.
struct TTextStyle {
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool SingleLine = false;
  bool Clipping = true;
  bool ExpandTabs = false;
  bool ShowPrefix = false;
  bool WordBreak = false;
  bool Opaque = false;
  bool SystemFont = false;
  bool RightToLeft = false;
  bool EndEllipsis = false;
};

// ---- Fonts, pens and brushes -----------------------------------------------------

// The common part of fonts, pens and brushes: a change tells OnChange.
class TGraphicsObject : public TPersistent {
  QEL_CLASS(TGraphicsObject, TPersistent)

public:
  TGraphicsObject() = default;
  TNotifyEvent OnChange;

protected:
  virtual void Changed();
  // The setter of a plain property: a new value is kept and told.
  template <class V>
  void ChangeField(V& field, const V& value) {
    if (field == value) return;
    field = value;
    Changed();
  }
};

class TFont : public TGraphicsObject {
  QEL_CLASS(TFont, TGraphicsObject)

public:
  TFont() = default;

  void Assign(TPersistent* source) override;

  const std::string& Name() const noexcept { return name_; }
  void SetName(const std::string& name);
  // Negative: the height of the characters in pixels; positive: the height of
  // the character cell; 0: the toolkit's default size.
  Integer Height() const noexcept { return height_; }
  void SetHeight(Integer height);
  // Points at the screen's pixels per inch.
  Integer Size() const;
  void SetSize(Integer size);
  TFontStyles Style() const noexcept { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const noexcept { return color_; }
  void SetColor(TColor color);
  TFontCharset Charset() const noexcept { return charset_; }
  void SetCharset(TFontCharset charset);
  TFontPitch Pitch() const noexcept { return pitch_; }
  void SetPitch(TFontPitch pitch);

  // Same name, height, style, colour, character set and pitch.
  bool IsEqual(const TFont& other) const noexcept;

private:
  std::string name_ = "default";
  Integer height_ = 0;
  TFontStyles style_;
  TColor color_ = clWindowText;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
};

class TPen : public TGraphicsObject {
  QEL_CLASS(TPen, TGraphicsObject)

public:
  TPen() = default;
  void Assign(TPersistent* source) override;

  TColor Color() const noexcept { return color_; }
  void SetColor(TColor color);
  Integer Width() const noexcept { return width_; }
  void SetWidth(Integer width);
  TPenStyle Style() const noexcept { return style_; }
  void SetStyle(TPenStyle style);
  TPenMode Mode() const noexcept { return mode_; }
  void SetMode(TPenMode mode);

private:
  TColor color_ = clBlack;
  Integer width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

class TBrush : public TGraphicsObject {
  QEL_CLASS(TBrush, TGraphicsObject)

public:
  TBrush() = default;
  void Assign(TPersistent* source) override;

  TColor Color() const noexcept { return color_; }
  // A colour makes a clear brush solid again.
  void SetColor(TColor color);
  TBrushStyle Style() const noexcept { return style_; }
  void SetStyle(TBrushStyle style);

private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// ---- Canvas ------------------------------------------------------------------------

class TGraphic;

class TCanvas : public TPersistent {
  QEL_CLASS(TCanvas, TPersistent)

public:
  TCanvas();
  ~TCanvas() override;

  TFont* Font() const noexcept { return font_; }
  void SetFont(TFont* font) { font_->Assign(font); }
  TPen* Pen() const noexcept { return pen_; }
  void SetPen(TPen* pen) { pen_->Assign(pen); }
  TBrush* Brush() const noexcept { return brush_; }
  void SetBrush(TBrush* brush) { brush_->Assign(brush); }
  TPoint PenPos() const noexcept { return penPos_; }
  void SetPenPos(const TPoint& p) { MoveTo(p.X, p.Y); }
  const TTextStyle& TextStyle() const noexcept { return textStyle_; }
  void SetTextStyle(const TTextStyle& style) { textStyle_ = style; }

  // Whether the canvas can draw now (a control's canvas: while it paints).
  bool HandleAllocated() const;
  // The part that drawing reaches: the area being painted, or the clipping
  // rectangle that SetClipRect set.
  TRect ClipRect() const;
  void SetClipRect(const TRect& rect);
  bool Clipping() const noexcept { return clipping_; }
  void SetClipping(bool clipping);

  // ---- Lines and shapes
  void MoveTo(Integer x, Integer y);
  void LineTo(Integer x, Integer y);
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer rx, Integer ry);
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void Polygon(const TPoint* points, int count);
  void Polygon(std::initializer_list<TPoint> points) { Polygon(points.begin(), static_cast<int>(points.size())); }
  void Polyline(const TPoint* points, int count);
  void Polyline(std::initializer_list<TPoint> points) { Polyline(points.begin(), static_cast<int>(points.size())); }
  // With the brush, without the pen.
  void FillRect(const TRect& rect);
  void FillRect(Integer x1, Integer y1, Integer x2, Integer y2) { FillRect(Rect(x1, y1, x2, y2)); }
  // A frame one pixel wide in the brush's colour.
  void FrameRect(const TRect& rect);
  // The dotted frame of focused items, drawn by inverting (a second call
  // erases it).
  void DrawFocusRect(const TRect& rect);
  TColor Pixels(Integer x, Integer y) const;  // -1 where it cannot be read
  void SetPixels(Integer x, Integer y, TColor color);

  // ---- Text
  // The text's top-left corner at (x, y); a solid brush fills behind it; the
  // pen moves to the text's end.
  void TextOut(Integer x, Integer y, const std::string& text);
  // The text at (x, y) clipped to the rectangle, with the canvas's text style.
  void TextRect(const TRect& rect, Integer x, Integer y, const std::string& text);
  // With a style: left alignment writes from x, top layout from y; other
  // alignments and layouts place the text in the rectangle. Opaque fills the
  // rectangle with the brush first.
  void TextRect(const TRect& rect, Integer x, Integer y, const std::string& text,
                const TTextStyle& style);
  Integer TextWidth(const std::string& text) const;
  // The same width for a text that is about to be drawn: while the canvas
  // paints, the text is laid out once for both its measure and its drawing.
  Integer DrawnTextWidth(const std::string& text);
  Integer TextHeight(const std::string& text) const;
  TPoint TextExtent(const std::string& text) const;

  // ---- Pictures
  void Draw(Integer x, Integer y, TGraphic* graphic);
  void StretchDraw(const TRect& rect, TGraphic* graphic);
  // Part of another canvas that holds pixels (a bitmap's), scaled to dest.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);

  // Nesting counters the library offers for drawing from several places.
  void Lock() noexcept { ++lockCount_; }
  void Unlock() noexcept { --lockCount_; }
  int LockCount() const noexcept { return lockCount_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // The drawing side (platform/ui only).
  detail::CanvasPainter* Painter() const noexcept { return painter_; }

protected:
  // Makes the drawing side ready; a canvas that cannot draw now leaves it
  // without a device. Bitmap and control canvases override it.
  virtual void CreateHandle() {}
  // Ensures the device before drawing; false when there is none.
  bool RequireDevice() const;
  virtual void Changing();
  virtual void Changed();

private:
  friend class detail::CanvasPainter;
  TFont* font_;
  TPen* pen_;
  TBrush* brush_;
  TPoint penPos_;
  TTextStyle textStyle_;
  bool clipping_ = false;
  TRect clipRect_;
  int lockCount_ = 0;
  detail::CanvasPainter* painter_;  // owned
};

// ---- Pictures --------------------------------------------------------------------

class TGraphic : public TPersistent {
  QEL_CLASS(TGraphic, TPersistent)

public:
  TGraphic() = default;

  virtual bool Empty() const = 0;
  virtual Integer Width() const = 0;
  virtual Integer Height() const = 0;
  virtual void SetWidth(Integer width) = 0;
  virtual void SetHeight(Integer height) = 0;
  virtual bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool transparent);
  bool Modified() const noexcept { return modified_; }
  void SetModified(bool modified);

  // Any image format the toolkit reads (BMP, PNG, JPEG, GIF, ICO...).
  virtual void LoadFromStream(TStream& stream) = 0;
  // As BMP.
  virtual void SaveToStream(TStream& stream) const = 0;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // How form text stores the picture (a bitmap: 32-bit size, then a BMP).
  virtual void ReadData(TStream& stream) { LoadFromStream(stream); }
  virtual void WriteData(TStream& stream) const { SaveToStream(stream); }

  TNotifyEvent OnChange;

protected:
  friend class TCanvas;
  // Paints into the rectangle of the canvas (scaled when sizes differ).
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  virtual void Changed();

private:
  bool transparent_ = false;
  bool modified_ = false;
};

class TBitmap : public TGraphic {
  QEL_CLASS(TBitmap, TGraphic)

public:
  TBitmap();
  ~TBitmap() override;

  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

  bool Empty() const override;
  Integer Width() const override;
  Integer Height() const override;
  void SetWidth(Integer width) override;
  void SetHeight(Integer height) override;
  // New pixels are white; kept pixels keep their place.
  void SetSize(Integer width, Integer height);

  // Drawing on the bitmap; the canvas is the bitmap's own.
  TCanvas* Canvas();

  // The transparent colour: the bottom-left pixel unless fixed (tmFixed).
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const noexcept { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);
  TPixelFormat PixelFormat() const noexcept { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  void ReadData(TStream& stream) override;
  void WriteData(TStream& stream) const override;
  // An image registered under that name (resources.h); EResNotFound
  // 'Resource "%s" not found' when there is none.
  void LoadFromResourceName(const std::string& name);
  // The pixels of image data (any format the toolkit reads); EInvalidGraphic
  // "Invalid graphic format" when they are not an image.
  void LoadFromBytes(const std::string& bytes);
  // BMP bytes.
  std::string SaveToBytes() const;

  // The pixels (platform/ui only).
  detail::BitmapImage* Image() const noexcept { return image_; }
  // After the pixels were replaced behind the bitmap's back.
  void ImageChanged() { Changed(); }

protected:
  void Draw(TCanvas& canvas, const TRect& rect) override;

private:
  detail::BitmapImage* image_;  // owned
  TCanvas* canvas_ = nullptr;   // owned, made on first use
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
  TPixelFormat pixelFormat_ = pfDevice;
};

QEL_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
QEL_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);

// A picture of any graphic class; form text stores it as "Picture.Data".
class TPicture : public TPersistent {
  QEL_CLASS(TPicture, TPersistent)

public:
  TPicture();
  ~TPicture() override;

  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

  // Nil when empty.
  TGraphic* Graphic() const noexcept { return graphic_; }
  // Takes a copy of the graphic (nil empties the picture).
  void SetGraphic(TGraphic* graphic);
  // The picture as a bitmap: an empty picture gets an empty bitmap.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* bitmap) { SetGraphic(bitmap); }
  Integer Width() const { return graphic_ ? graphic_->Width() : 0; }
  Integer Height() const { return graphic_ ? graphic_->Height() : 0; }

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  TNotifyEvent OnChange;

private:
  void GraphicChanged(TObject* sender);
  void TakeGraphic(TGraphic* graphic);

  TGraphic* graphic_ = nullptr;  // owned
};

}  // namespace qel
