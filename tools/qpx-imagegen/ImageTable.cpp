/*
 * Builds the table of images the generator can draw, with the type, name, frame size, frame count,
 * painting code and skin names of each one. The small factory functions return closures that paint
 * a single frame from a painter, a frame index and that frame's rectangle. AllImages() hands them
 * to a local Builder, which fills in an entry, gives it a default skin name and appends it;
 * Frame() then marks the entries that stretch. Nothing is painted while the table is built: the
 * closures run when a caller invokes an entry's draw. The frame count in a row has to suit its
 * drawer, since the drawer reads the index as a state, a checked state or a step of an animation.
 */
#include "ImageTable.h"

#include <QPainterPath>

#include <algorithm>
#include <cctype>

#include "Drawing.h"

namespace gen {
namespace {

using Draw = std::function<void(QPainter&, int, const QRectF&)>;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The default skin name of an image: "skin_" + name for the program's own images, "gs_" + the
// lower-case name for the shared ones, "_skin.sys." + the lower-case name for the toolkit's.
std::string DefaultSkin(const std::string& type, const std::string& name) {
  // The type alone picks the prefix, and types not named here, PNGTOOLTIP among them, end up with
  // "skin_" and their case unchanged.
  if (type == "PNGGLOBAL") return "gs_" + Lower(name);
  // Drops the leading "SYS_" before lowering, so "SYS_TAB_PAGE" becomes "_skin.sys.tab_page". The
  // name needs at least four characters, or substr throws std::out_of_range.
  if (type == "PNGSYSTEM") return "_skin.sys." + Lower(name.substr(4));
  return "skin_" + name;
}

// Collects the entries in call order. Add() appends one and returns it, so that a call can be
// wrapped in Frame() or followed by another skin name.
struct Builder {
  std::vector<ImageEntry> list;
  // The reference points into the vector, and the next Add() may reallocate it. Finish with an
  // entry (frame kind, margin, extra skins) before adding another, and don't keep the reference.
  // Width and height are those of a single frame, not of the whole strip.
  ImageEntry& Add(const std::string& type, const std::string& name, int w, int h, int frames, Draw draw) {
    ImageEntry s;
    s.type = type;
    s.name = name;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.draw = std::move(draw);
    // The default name goes in first, so aliases pushed by the caller come after it and don't
    // replace it.
    s.skins.push_back(DefaultSkin(type, name));
    list.push_back(std::move(s));
    return list.back();
  }
  // Makes an entry a stretchable frame. The margin string gives the edge widths that must not
  // stretch, left edge first, and should be wide enough to cover round corners and fixed icons.
  ImageEntry& Frame(ImageEntry& s, const std::string& margin) {
    s.skinKind = "imgframe";
    s.margin = margin;
    return s;
  }
};

// --- frame drawers --------------------------------------------------------------------------

Draw Solid(QColor c) {
  // The colour is captured by value, as in the other factories: the closure outlives the call that
  // made it, so a captured reference would dangle. The frame index is ignored, which suits images
  // of one frame.
  return [c](QPainter& p, int, const QRectF& r) { p.fillRect(r, c); };
}

// Filled accent button; an optional icon at the left edge (the control centres its text).
Draw Primary(Icon icon = Icon::None, double radius = 4) {
  // The icon sits 10 px from the left edge and is 16 px wide, so it covers x 10 to 26. A stretched
  // version needs a left margin beyond 26.
  return [=](QPainter& p, int st, const QRectF& r) {
    FillRound(p, r, radius, AccentFor(st));
    DrawIcon(p, icon, QRectF(r.left() + 10, r.center().y() - 8, 16, 16), WithAlpha(Qt::white, st == Disabled ? 0.7 : 1));
  };
}

// White button with a grey frame.
Draw Secondary(Icon icon = Icon::None, double radius = 4) {
  // Hover and press share the same accent frame and differ by fill alone. Disabled keeps the
  // normal fill and frame, and only its icon turns grey.
  return [=](QPainter& p, int st, const QRectF& r) {
    const QColor fill = st == Hover ? kHoverTint : st == Pushed ? kPushedTint : kPage;
    const QColor frame = st == Hover || st == Pushed ? kAccentHover : kBorder;
    FillRound(p, r, radius, fill, frame);
    DrawIcon(p, icon, QRectF(r.left() + 8, r.center().y() - 8, 16, 16), st == Disabled ? kHint : kAccent);
  };
}

// A dark button for the black theme.
Draw DarkButton(bool strong) {
  // The strong variant takes the same accent colours as the light theme and has no frame. The
  // other one has its own greys, and when disabled its fill fades to half while the frame stays as
  // it is.
  return [=](QPainter& p, int st, const QRectF& r) {
    if (strong) {
      FillRound(p, r, 4, AccentFor(st));
      return;
    }
    const QColor fill = st == Hover ? QColor(0x3A, 0x3D, 0x44) : st == Pushed ? QColor(0x2A, 0x2C, 0x31) : QColor(0x33, 0x35, 0x3B);
    FillRound(p, r, 4, st == Disabled ? WithAlpha(fill, 0.5) : fill, QColor(0x4A, 0x4D, 0x55));
  };
}

// A flat icon button: the icon alone, a faint round tint under it on hover and press.
Draw Ghost(Icon icon, QColor colour = kSecondary, bool dangerHover = false, double iconSide = 16) {
  // Normal and disabled frames get no background, so what lies beneath shows through.
  return [=](QPainter& p, int st, const QRectF& r) {
    QColor ic = colour;
    if (st == Hover || st == Pushed) {
      // A danger button, as used for closing windows, fills its whole square in red instead of the
      // inset round tint, and the icon turns white to stay readable on it.
      if (dangerHover) {
        p.fillRect(r, st == Hover ? kError : QColor(0xE0, 0x30, 0x30));
        ic = Qt::white;
      } else {
        // The icon's own colour tells the theme. kSecondary has lightness 102 and counts as dark,
        // so it gets a black tint; the 0xE6 grey has 230 and gets a white one. An icon colour near
        // 160 could flip to the other tint.
        const bool light = colour.lightness() > 160;
        FillRound(p, r.adjusted(1, 1, -1, -1), 4, light ? QColor(255, 255, 255, st == Hover ? 40 : 70) : QColor(0, 0, 0, st == Hover ? 18 : 36));
        if (!light) ic = kBody;
      }
    }
    // Comes last so that it fades the colour finally chosen, whichever branch set it.
    if (st == Disabled) ic = WithAlpha(ic, 0.4);
    const QRectF box(r.center().x() - iconSide / 2, r.center().y() - iconSide / 2, iconSide, iconSide);
    DrawIcon(p, icon, box, ic);
  };
}

// An icon that is the button (list-row buttons): accent on hover.
Draw RowIcon(Icon icon) {
  // Paints no background in any state, so the row's own tint stays visible around the icon. The
  // box is a fixed 16 px, centred: in a 24 px frame it covers 4 to 20.
  return [=](QPainter& p, int st, const QRectF& r) {
    const QColor ic = st == Hover ? kAccentHover : st == Pushed ? kAccentPushed : st == Disabled ? WithAlpha(kHint, 0.6) : kSecondary;
    DrawIcon(p, icon, QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16), ic);
  };
}

// A bottom-bar link: icon in the fixed left part of a stretched frame.
Draw LinkIcon(Icon icon, bool dark, bool centred = false) {
  // Left-aligned, the icon covers x 4 to 20, inside the 26 px left margin the table gives these
  // frames, so stretching for the text doesn't distort it. The centred form is for buttons without
  // text.
  return [=](QPainter& p, int st, const QRectF& r) {
    QColor ic = dark ? QColor(0xCC, 0xCC, 0xCC) : kSecondary;
    if (st == Hover) ic = kAccentHover;
    if (st == Pushed) ic = kAccentPushed;
    if (st == Disabled) ic = WithAlpha(ic, 0.4);
    const double left = centred ? r.center().x() - 8 : r.left() + 4;
    DrawIcon(p, icon, QRectF(left, r.center().y() - 8, 16, 16), ic);
  };
}

// Input frames (edits, combo boxes): grey frame, accent when hovered or focused.
Draw Input() {
  // The pushed frame stands for focus here and has the full accent. The fill stays white in all
  // states but disabled, which takes the window grey.
  return [](QPainter& p, int st, const QRectF& r) {
    const QColor frame = st == Hover ? kAccentHover : st == Pushed ? kAccent : kBorder;
    FillRound(p, r, 4, st == Disabled ? kWindow : kPage, frame);
  };
}

// One look for all states: the frame index is ignored. A transparent fill leaves just the outline,
// and radius 0 gives square corners.
Draw Panel(QColor fill, QColor frame, double radius) {
  return [=](QPainter& p, int, const QRectF& r) { FillRound(p, r, radius, fill, frame); };
}

// Rows of lists and menus: clear, hover tint, selected tint.
Draw RowTint(QColor base = QColor(0, 0, 0, 0)) {
  // Normal and disabled both use the base colour. The default base is fully transparent, so the
  // list's own background shows; pass an opaque one where rows must cover what is behind them.
  return [=](QPainter& p, int st, const QRectF& r) {
    p.fillRect(r, st == Hover ? kHoverTint : st == Pushed ? kPushedTint : base);
  };
}

// Fills the whole area with the page colour, then lays a 1 px line on one edge. QRectF::bottom()
// is top plus height, unlike QRect's, so "- 1" gives the last pixel row: y 19 in a 20 px frame.
Draw Line(QColor c, bool top) {
  return [=](QPainter& p, int, const QRectF& r) {
    p.fillRect(r, kPage);
    p.fillRect(QRectF(r.left(), top ? r.top() : r.bottom() - 1, r.width(), 1), c);
  };
}

// Unlike Line(), leaves the rest of the frame transparent, so it can lie over another background.
Draw BottomLineOnly(QColor c) {
  return [=](QPainter& p, int, const QRectF& r) { p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), c); };
}

// Fully round bars.
Draw Bar(QColor c) {
  return [=](QPainter& p, int, const QRectF& r) { FillRound(p, r, r.height() / 2, c); };
}

// The upright counterpart of Bar(): the radius comes from the width, so the round ends are at top
// and bottom and the margins must protect those instead of the sides.
Draw VBar(QColor c) {
  return [=](QPainter& p, int, const QRectF& r) { FillRound(p, r, r.width() / 2, c); };
}

// Besides the line along the bottom, draws a divider at the right edge between columns. It stops
// 10 px short of top and bottom, so a 36 px header has a 16 px divider.
Draw Header(bool dark = false) {
  return [=](QPainter& p, int st, const QRectF& r) {
    p.fillRect(r, st == Hover ? QColor(0xEE, 0xF0, 0xF3) : st == Pushed ? QColor(0xE6, 0xE9, 0xEE) : kWindow);
    p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), kSeparator);
    p.fillRect(QRectF(r.right() - 1, r.top() + 10, 1, r.height() - 20), kSeparator);
  };
}

// Eight frames: unchecked normal, hover, pushed, disabled, then the same checked.
Draw CheckBox(bool radio) {
  // Frame index and State agree only after the split: frame 5 is checked (5 >= 4) and hovered (5 %
  // 4 = 1). Entries that use this drawer need eight frames.
  return [=](QPainter& p, int st, const QRectF& r) {
    const bool checked = st >= 4;
    const int s = st % 4;
    const QRectF box = r.adjusted(1, 1, -1, -1);
    // Saves the painter because the render hint, pen and brush are all changed below; restore()
    // hands them back as they came.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor frame = s == Hover || s == Pushed ? kAccentHover : kBorder;
    QColor fill = kPage;
    if (checked) {
      frame = AccentFor(s);
      fill = AccentFor(s);
    }
    // Only an unchecked box turns grey here. A checked one keeps the colour AccentFor() gives for
    // the disabled state, so the white mark still has a filled ground.
    if (s == Disabled && !checked) fill = kWindow;
    p.setPen(QPen(frame, 1));
    p.setBrush(fill);
    if (radio) {
      // A 1 px pen is centred on its path, so the half-pixel inset puts the outline on whole
      // pixels and keeps it inside the box.
      p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
      if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The radio's dot is 36 % of the box. A 16 px frame leaves a 14 px box, which gives a dot
        // of about 5 px.
        p.drawEllipse(QRectF(box.center().x() - box.width() * 0.18, box.center().y() - box.height() * 0.18, box.width() * 0.36, box.height() * 0.36));
      }
    } else {
      p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
      if (checked) DrawIcon(p, Icon::Tick, box.adjusted(1, 1, -1, -1), Qt::white);
    }
    p.restore();
  };
}

Draw SliderThumb() {
  return [](QPainter& p, int st, const QRectF& r) {
    // Inset by half of the widest pen. The 3 px ring of hover and press then reaches exactly the
    // frame's edge without being cut off.
    const QRectF c = r.adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(AccentFor(st), st == Hover || st == Pushed ? 3 : 2));
    p.setBrush(kPage);
    p.drawEllipse(c);
  };
}

// Scroll bars: eight rows (up, down, vertical thumb, vertical rail, left, right, horizontal
// thumb, horizontal rail), four state columns. Arrows are empty: the program's bars have none.
Draw Scrollbar(bool rail, QColor thumb = QColor(0xC4, 0xC7, 0xCD)) {
  // The thumb colour passed in is for the normal state; disabled is the same colour at 40 %, while
  // hover and press have fixed greys.
  return [=](QPainter& p, int st, const QRectF& cell) {
    // Called once per state column over the whole column (8 rows of equal height).
    const double h = cell.height() / 8;
    // Row i of the column. The 10 by 80 frames of the table give rows of 10 px, so row(2), the
    // vertical thumb, is y 20 to 30.
    auto row = [&](int i) { return QRectF(cell.left(), cell.top() + i * h, cell.width(), h); };
    QColor t = st == Hover ? QColor(0xA9, 0xAD, 0xB5) : st == Pushed ? QColor(0x8E, 0x93, 0x9C) : thumb;
    if (st == Disabled) t = WithAlpha(thumb, 0.4);
    // The thumb is inset more across the bar than along it, and its radius is half the thickness
    // that is left. In a 10 px cell that is 6 px thick with radius 3.
    FillRound(p, row(2).adjusted(2, 1, -2, -1), (cell.width() - 4) / 2, t);
    FillRound(p, row(6).adjusted(1, 2, -1, -2), (h - 4) / 2, t);
    // Without a rail, rows 3 and 7 stay transparent and the bar shows only its thumb over the
    // content.
    if (rail) {
      p.fillRect(row(3), QColor(0xF0, 0xF1, 0xF3));
      p.fillRect(row(7), QColor(0xF0, 0xF1, 0xF3));
    }
  };
}

// The dialog frame's round shadow: the one shadow the look allows.
Draw ShadowRound(bool border) {
  // The outer 7 px are shadow and the sheet's corners take 4 more, 11 in all. The table's 14 px
  // margins cover both, so stretching doesn't smear them.
  return [=](QPainter& p, int, const QRectF& r) {
    // Seven nested translucent shapes, each 1 px further in. They overlap, so the darkness adds up
    // towards the sheet; single alphas run from 4 at the outside to 32 at the inside. The radius
    // shrinks from 11 to 5 to keep the corners concentric.
    for (int i = 0; i < 7; ++i) {
      const double a = 0.018 * (i + 1);
      FillRound(p, r.adjusted(i, i, -i, -i), 4 + 7 - i, QColor(0, 0, 0, static_cast<int>(a * 255)));
    }
    // The sheet goes on last, over the stacked shadow. With border set its fill is transparent and
    // this step adds just the outline.
    FillRound(p, r.adjusted(7, 7, -7, -7), 4, border ? QColor(0, 0, 0, 0) : kPage, kBorder);
  };
}

Draw IconOnly(Icon icon, QColor c, double side = 16) {
  return [=](QPainter& p, int, const QRectF& r) {
    DrawIcon(p, icon, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), c);
  };
}

// The spinner frames: eight dots, one brighter per frame.
Draw Dots(QColor c) {
  // The frame index is a step of the animation here, not a State, so the strip needs eight frames
  // for a full turn.
  return [=](QPainter& p, int st, const QRectF& r) {
    const QPointF centre = r.center();
    // Ring radius and dot radius add up to 45 % of the shorter side, so the dots stay clear of the
    // frame's edge at any size.
    const double radius = std::min(r.width(), r.height()) * 0.36;
    const double dot = std::min(r.width(), r.height()) * 0.09;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
      // Starts at the top and runs clockwise, since y grows downwards.
      const double a = i * M_PI / 4 - M_PI / 2;
      // How many steps ago the bright dot was at i; adding 8 keeps the remainder from going
      // negative. In frame 2, dot 2 has age 0 and full strength, dot 1 has age 1 and 0.89, and dot
      // 3 has age 7 and 0.23, which makes the fading tail.
      const int age = (st - i + 8) % 8;
      p.setBrush(WithAlpha(c, 1.0 - age * 0.11));
      p.drawEllipse(QPointF(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a)), dot, dot);
    }
  };
}

// A page that could not be loaded: a sheet with a broken corner.
Draw LoadFail(bool dark) {
  return [=](QPainter& p, int, const QRectF& r) {
    const QColor line = dark ? QColor(0x88, 0x8B, 0x92) : kSeparator;
    // The sheet has a fixed size and is centred sideways only. In the 120 by 96 frame it covers x
    // 30 to 90 and y 10 to 82, and the badge over its lower right corner ends at 100 and 88, still
    // inside.
    const QRectF sheet(r.center().x() - 30, r.top() + 10, 60, 72);
    p.setPen(QPen(line, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(dark ? QColor(0x2A, 0x2C, 0x31) : kPage);
    p.drawRoundedRect(sheet, 4, 4);
    // Three lines of text, 12 px apart, each 8 px shorter than the one above: in that frame they
    // end at x 78, 70 and 62.
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(sheet.left() + 12, sheet.top() + 18 + i * 12), QPointF(sheet.right() - 12 - i * 8, sheet.top() + 18 + i * 12));
    DrawFailBadge(p, QRectF(sheet.right() - 14, sheet.bottom() - 18, 24, 24));
  };
}

Draw TooltipBubble() {
  // The arrow in TooltipArrow() repeats this colour and alpha. Change both together, or the arrow
  // stands out from the bubble.
  return [](QPainter& p, int, const QRectF& r) { FillRound(p, r, 6, QColor(0x22, 0x22, 0x22, 0xE6)); };
}

Draw TooltipArrow() {
  return [](QPainter& p, int, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x22, 0x22, 0xE6));
    // Points down: the base is the whole top edge and the tip the middle of the bottom edge.
    p.drawPolygon(QPolygonF({r.topLeft(), r.topRight(), QPointF(r.center().x(), r.bottom())}));
  };
}

// The home page's drop area: a light field with a quiet frame that turns accent under the mouse.
Draw DropArea() {
  // Disabled looks like normal; only hover and press change the fill and the frame.
  return [](QPainter& p, int st, const QRectF& r) {
    const QColor fill = st == Hover ? QColor(0xF5, 0xF9, 0xFF) : st == Pushed ? kPushedTint : QColor(0xFA, 0xFB, 0xFC);
    const QColor frame = st == Hover || st == Pushed ? kAccentHover : kSeparator;
    FillRound(p, r, 4, fill, frame);
  };
}

// The caption's head picture until a user picture exists: a person on a light accent disc.
Draw DefaultHead() {
  return [](QPainter& p, int, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE3, 0xEC, 0xFB));
    p.drawEllipse(r);
    p.save();
    // The shoulders are an ellipse that runs past the bottom of the disc, so they are clipped to
    // it. The clip is set between save() and restore() to keep it from affecting later drawing.
    QPainterPath disc;
    disc.addEllipse(r);
    p.setClipPath(disc);
    p.setBrush(WithAlpha(kAccent, 0.85));
    // One unit is a thirtieth of the width, so the figure scales with the frame. At 30 px the
    // shoulders reach from y 19 to 37, and the disc cuts them off at 30.
    const double u = r.width() / 30.0;
    p.drawEllipse(QPointF(r.center().x(), r.top() + 11.5 * u), 5.5 * u, 5.5 * u);
    p.drawEllipse(QRectF(r.center().x() - 11 * u, r.top() + 19 * u, 22 * u, 18 * u));
    p.restore();
  };
}

Draw Badge(bool ok) {
  return [=](QPainter& p, int, const QRectF& r) { ok ? DrawSuccessBadge(p, r) : DrawFailBadge(p, r); };
}

Draw Star(QColor c) {
  return [=](QPainter& p, int, const QRectF& r) { DrawStar(p, r, c); };
}

// Four message-box icons: information, warning, error, question.
Draw SysIcons() {
  // The index selects the icon, not a state, and goes straight into four-element arrays, so the
  // entry must not have more than four frames.
  return [](QPainter& p, int st, const QRectF& r) {
    static const Icon icons[] = {Icon::Info, Icon::Warning, Icon::Close, Icon::Question};
    static const QColor colours[] = {kAccent, QColor(0xF2, 0x99, 0x1E), kError, kAccent};
    // The error icon is a ready-made badge and returns before the arrays are read. Their third
    // elements keep the question mark at index 3.
    if (st == 2) {
      DrawFailBadge(p, r.adjusted(2, 2, -2, -2));
      return;
    }
    DrawIcon(p, icons[st], r.adjusted(2, 2, -2, -2), colours[st]);
  };
}

// The pushed frame is the selected tab: it takes the page colour, so it seems to join the page,
// and gets a 2 px accent line at the bottom.
Draw TabPage() {
  return [](QPainter& p, int st, const QRectF& r) {
    p.fillRect(r, st == Pushed ? kPage : st == Hover ? kHoverTint : kWindow);
    if (st == Pushed) p.fillRect(QRectF(r.left(), r.bottom() - 2, r.width(), 2), kAccent);
  };
}

Draw TreeToggle() {
  return [](QPainter& p, int st, const QRectF& r) {
    // The four frames are not in State order: 0 and 1 are collapsed, 2 and 3 expanded, and the odd
    // one of each pair is hovered.
    DrawIcon(p, st >= 2 ? Icon::ChevronDown : Icon::ChevronRight, r, st % 2 ? kAccentHover : kSecondary);
  };
}

}  // namespace

// Rows run by resource type: the program's pages, tooltips, shared skins, then the toolkit's. A
// plain Add() leaves the skin kind and margin at the entry's defaults; Frame() is for images that
// stretch. To add an image, pick a frame count its drawer understands and a margin that covers its
// corners.
std::vector<ImageEntry> AllImages() {
  Builder b;
  auto& L = b;
  const QColor white = kPage;
  const QColor lightIcon(0xE6, 0xE6, 0xE6);

  // --- the program's pages and dialogs (PNG) ---
  L.Add("PNG", "btn_add_file", 112, 32, 4, Primary(Icon::Plus));
  L.Add("PNG", "btn_add_dir", 126, 32, 4, Secondary(Icon::Folder));
  L.Add("PNG", "btn_add_clearAll", 112, 32, 4, Secondary(Icon::Trash));
  L.Frame(L.Add("PNG", "Drop_bkg", 40, 40, 4, DropArea()), "8,8,8,8");
  L.Frame(L.Add("PNG", "conver_bkg_top", 20, 20, 1, Line(kSeparator, false)), "2,2,2,2");
  L.Frame(L.Add("PNG", "conver_bkg_bottom", 20, 20, 1, Line(kSeparator, true)), "2,2,2,2");
  // Bars protect their round ends: the side margins equal half the height, 3 for a 6 px bar, and 4
  // for the 8 px bars further down. Change height and margin together.
  L.Frame(L.Add("PNG", "progress_empty_radius", 20, 6, 1, Bar(kTrack)), "3,0,3,0");
  L.Frame(L.Add("PNG", "progress_full_radius", 20, 6, 1, Bar(kAccent)), "3,0,3,0");
  L.Frame(L.Add("PNG", "progress_fail_radius", 20, 6, 1, Bar(kError)), "3,0,3,0");
  L.Frame(L.Add("PNG", "list_header_skin", 20, 36, 4, Header()), "2,2,2,2");
  L.Frame(L.Add("PNG", "list_item_bkg", 20, 48, 4, RowTint(white)), "2,2,2,2");
  L.Add("PNG", "list_item_success_tip", 16, 16, 1, Badge(true));
  L.Add("PNG", "list_item_fail_tip", 16, 16, 1, Badge(false));
  // The left margin of 30 keeps the play icon, which ends at x 26, out of the part that stretches.
  L.Frame(L.Add("PNG", "btn_start_convert", 120, 36, 4, Primary(Icon::Play)), "30,6,6,6");
  L.Add("PNG", "btn_stop_item", 24, 24, 4, RowIcon(Icon::Stop));
  L.Add("PNG", "btn_renew_item", 24, 24, 4, RowIcon(Icon::Retry));
  L.Add("PNG", "btn_open_file_dir", 24, 24, 4, RowIcon(Icon::Folder));
  L.Add("PNG", "btn_clear_item", 24, 24, 4, RowIcon(Icon::Trash));
  L.Frame(L.Add("PNG", "cbx_s_bkg", 20, 32, 4, Input()), "5,5,5,5");
  L.Add("PNG", "btn_dropdown", 16, 16, 4, RowIcon(Icon::ChevronDown));
  L.Frame(L.Add("PNG", "cbx_s_list_item", 20, 28, 4, RowTint()), "2,2,2,2");
  L.Frame(L.Add("PNG", "btn_search_edit_bkg1", 20, 32, 1, Panel(kPage, kBorder, 4)), "5,5,5,5");
  L.Frame(L.Add("PNG", "btn_search_edit_bkg2", 20, 32, 1, Panel(kPage, kAccent, 4)), "5,5,5,5");
  L.Frame(L.Add("PNG", "cbx_s_empty_bkg", 20, 20, 1, Panel(kPage, kBorder, 4)), "5,5,5,5");
  {
    // Scroll bars have their own skin kind, so they bypass Frame() and set the fields by hand. The
    // block ends the reference's life before the next Add() can invalidate it.
    auto& s = L.Add("PNG", "sbar_null_bkg", 10, 80, 4, Scrollbar(false));
    s.skinKind = "scrollbar";
    s.margin = "3,3,3,3";
  }
  L.Add("PNG", "btn_chx_s_delete", 16, 16, 4, RowIcon(Icon::Close));
  L.Frame(L.Add("PNG", "cbx_s_root_bkg", 20, 20, 1, Panel(kPage, kBorder, 4)), "5,5,5,5");
  L.Add("PNG", "btn_slider_circle", 16, 16, 4, SliderThumb());
  L.Frame(L.Add("PNG", "progress_full", 20, 8, 1, Bar(kAccent)), "4,0,4,0");
  L.Frame(L.Add("PNG", "progress_empty", 20, 8, 1, Bar(kTrack)), "4,0,4,0");
  L.Frame(L.Add("PNG", "edit_bkg", 20, 32, 4, Input()), "5,5,5,5");
  L.Add("PNG", "editbtn_up", 16, 12, 4, RowIcon(Icon::ChevronUp));
  L.Add("PNG", "editbtn_down", 16, 12, 4, RowIcon(Icon::ChevronDown));
  L.Add("PNG", "ic_image_tip", 48, 48, 1, IconOnly(Icon::Image, kAccent, 44));
  L.Frame(L.Add("PNG", "cbx_dir_bkg", 20, 32, 4, Input()), "5,5,5,5");
  L.Frame(L.Add("PNG", "cbx_dir_list_bkg", 20, 20, 1, Panel(kPage, kBorder, 4)), "5,5,5,5");
  L.Frame(L.Add("PNG", "cbx_dir_list_item_bkg", 20, 28, 4, RowTint()), "2,2,2,2");
  // The icon's fixed 8 px offset happens to centre it here: 8 + 16 + 8 makes up the 32 px width.
  L.Add("PNG", "btn_open_dir", 32, 32, 4, Secondary(Icon::Folder));
  L.Frame(L.Add("PNG", "btn_normal_ok", 88, 32, 4, Primary()), "6,6,6,6");
  L.Frame(L.Add("PNG", "btn_normal_cancel", 88, 32, 4, Secondary()), "6,6,6,6");
  for (const char* dlg : {"dlg_analze_bkg", "dlg_error_file_bkg", "dlg_cmn_set_bkg", "dlg_new_tip_bkg", "dlg_success_bkg"})
    L.Frame(L.Add("PNG", dlg, 40, 40, 1, ShadowRound(false)), "14,14,14,14");
  L.Add("PNG", "dlg_normol_close", 28, 28, 4, Ghost(Icon::Close));
  {
    auto& s = L.Add("PNG", "sbar_error", 10, 80, 4, Scrollbar(true));
    s.skinKind = "scrollbar";
    s.margin = "3,3,3,3";
  }
  L.Add("PNG", "checkbox_cmn", 16, 16, 8, CheckBox(false));

  // --- tooltips ---
  L.Frame(L.Add("PNGTOOLTIP", "bg_tooltip", 20, 20, 1, TooltipBubble()), "7,7,7,7");
  L.Add("PNGTOOLTIP", "tt_bg", 18, 9, 1, TooltipArrow());

  // --- shared skins (PNGGLOBAL) ---
  L.Add("PNGGLOBAL", "COLOR_WHITE", 8, 8, 1, Solid(kPage));
  L.Add("PNGGLOBAL", "COLOR_GRAY", 8, 8, 1, Solid(kTrack));
  L.Add("PNGGLOBAL", "COLOR_GRAY_LIGHT", 8, 8, 1, Solid(kWindow));
  L.Frame(L.Add("PNGGLOBAL", "BG_MENU", 20, 20, 1, Panel(kPage, kBorder, 0)), "3,3,3,3");
  L.Frame(L.Add("PNGGLOBAL", "bg_menu_round", 20, 20, 1, Panel(kPage, kBorder, 4)), "5,5,5,5");
  // Paints nothing when normal or disabled, so the menu's background shows. The 6 px margin covers
  // the 2 px side inset plus the 4 px corner.
  L.Frame(L.Add("PNGGLOBAL", "bg_menu_item_round", 20, 32, 4, [](QPainter& p, int st, const QRectF& r) {
    if (st == Hover || st == Pushed) FillRound(p, r.adjusted(2, 1, -2, -1), 4, st == Hover ? kHoverTint : kPushedTint);
  }), "6,6,6,6");
  // The extra name makes one image serve two skins, "gs_bg_checkbox" and "gs_check".
  L.Add("PNGGLOBAL", "BG_CHECKBOX", 16, 16, 8, CheckBox(false)).skins.push_back("gs_check");
  L.Add("PNGGLOBAL", "BG_RADIO", 16, 16, 8, CheckBox(true));
  L.Add("PNGGLOBAL", "BG_RADIO_FOCUS", 16, 16, 8, CheckBox(true));
  L.Add("PNGGLOBAL", "BTN_COMBOBOX_PNG", 16, 16, 4, RowIcon(Icon::ChevronDown)).skins.push_back("gs_btn_combobox");
  L.Frame(L.Add("PNGGLOBAL", "BG_CBB_LISTITEM", 20, 28, 4, RowTint()), "2,2,2,2");
  for (const char* sb : {"SCROLL_BAR", "sb_no_bkgnd"}) {
    // Only SCROLL_BAR gets a rail and the alias "gs_scrollbar"; the other one shows its thumb
    // alone.
    auto& s = L.Add("PNGGLOBAL", sb, 10, 80, 4, Scrollbar(std::string(sb) == "SCROLL_BAR"));
    s.skinKind = "scrollbar";
    s.margin = "3,3,3,3";
    if (std::string(sb) == "SCROLL_BAR") s.skins.push_back("gs_scrollbar");
  }
  L.Frame(L.Add("PNGGLOBAL", "BG_PROGRESS_EMPTY", 20, 8, 1, Bar(kTrack)), "4,0,4,0");
  L.Frame(L.Add("PNGGLOBAL", "BG_PROGRESS_POS", 20, 8, 1, Bar(kAccent)), "4,0,4,0");
  L.Frame(L.Add("PNGGLOBAL", "BG_SLIDERBAR", 20, 4, 1, Bar(kTrack)), "2,0,2,0").skins.push_back("gs_sliderbar_empty");
  L.Frame(L.Add("PNGGLOBAL", "BG_POS_SLIDERBAR", 20, 4, 1, Bar(kAccent)), "2,0,2,0").skins.push_back("gs_sliderbar_pos");
  L.Add("PNGGLOBAL", "BTN_SLIDERBAR", 16, 16, 4, SliderThumb()).skins.push_back("gs_sliderbar_thumb");
  L.Frame(L.Add("PNGGLOBAL", "BTN_NORMAL", 88, 32, 4, Secondary()), "6,6,6,6");
  L.Frame(L.Add("PNGGLOBAL", "BTN_STRONG", 88, 32, 4, Primary()), "6,6,6,6");
  L.Add("PNGGLOBAL", "BTN_DEGREE", 16, 16, 4, SliderThumb());
  L.Frame(L.Add("PNGGLOBAL", "BG_DEGREE_EMPTY", 20, 4, 1, Bar(kTrack)), "2,0,2,0");
  L.Frame(L.Add("PNGGLOBAL", "BG_DEGREE_SELECT", 20, 4, 1, Bar(kAccentHover)), "2,0,2,0");
  L.Frame(L.Add("PNGGLOBAL", "BG_DEGREE_POS", 20, 4, 1, Bar(kAccent)), "2,0,2,0");
  L.Frame(L.Add("PNGGLOBAL", "BG_SHADOWROUND", 40, 40, 1, ShadowRound(false)), "14,14,14,14");
  L.Frame(L.Add("PNGGLOBAL", "BG_SHADOWBORDER", 40, 40, 1, ShadowRound(true)), "14,14,14,14")
      .skins.push_back("gs_bg_border_shadow");  // the web dialog's frame
  L.Frame(L.Add("PNGGLOBAL", "BG_BORDER_GRAY", 20, 20, 1, Panel(QColor(0, 0, 0, 0), kBorder, 4)), "5,5,5,5");
  L.Frame(L.Add("PNGGLOBAL", "BG_LINE_BOTTOM", 20, 20, 1, BottomLineOnly(kSeparator)), "2,2,2,2");
  L.Frame(L.Add("PNGGLOBAL", "BG_LINE_BOTTOM_GRAY_LIGHT", 20, 20, 1, BottomLineOnly(kTrack)), "2,2,2,2");
  L.Add("PNGGLOBAL", "loading_dotted_v3", 32, 32, 8, Dots(kAccent));
  L.Add("PNGGLOBAL", "loading_dotted", 32, 32, 8, Dots(kAccent));
  L.Add("PNGGLOBAL", "loading_dotted_black", 32, 32, 8, Dots(lightIcon));
  // Caption buttons: dark icons on the light theme, light ones on the black theme.
  L.Add("PNGGLOBAL", "btn_main_close_black", 30, 30, 4, Ghost(Icon::Close, lightIcon, true));
  L.Add("PNGGLOBAL", "btn_max_black", 30, 30, 4, Ghost(Icon::Maximize, lightIcon));
  L.Add("PNGGLOBAL", "btn_min_black", 30, 30, 4, Ghost(Icon::Minimize, lightIcon));
  L.Add("PNGGLOBAL", "btn_restore_black", 30, 30, 4, Ghost(Icon::Restore, lightIcon));
  L.Add("PNGGLOBAL", "btn_menu_black", 30, 30, 4, Ghost(Icon::Menu, lightIcon));
  for (const char* v : {"", "_v3"}) {
    // Each pass adds the same five caption buttons under another suffix, so "BTN_MENU" gives the
    // skin "gs_btn_menu" and "BTN_MENU_v3" gives "gs_btn_menu_v3".
    const std::string s(v);
    L.Add("PNGGLOBAL", "BTN_MAIN_CLOSE" + s, 30, 30, 4, Ghost(Icon::Close, kSecondary, true));
    L.Add("PNGGLOBAL", "BTN_MAXIMIZE" + s, 30, 30, 4, Ghost(Icon::Maximize));
    L.Add("PNGGLOBAL", "BTN_MINIMIZE" + s, 30, 30, 4, Ghost(Icon::Minimize));
    L.Add("PNGGLOBAL", "BTN_RESTORE" + s, 30, 30, 4, Ghost(Icon::Restore));
    L.Add("PNGGLOBAL", "BTN_MENU" + s, 30, 30, 4, Ghost(Icon::Menu));
  }
  // Bottom-bar links: the icon sits in the frame's fixed left part, the text follows it.
  L.Frame(L.Add("PNGGLOBAL", "btn_web_black", 30, 20, 4, LinkIcon(Icon::Web, true)), "26,0,2,0");
  L.Frame(L.Add("PNGGLOBAL", "btn_customer_black", 30, 20, 4, LinkIcon(Icon::Customer, true)), "26,0,2,0");
  // The update button has no text: a plain icon button.
  L.Add("PNGGLOBAL", "btn_update_black", 20, 20, 4, LinkIcon(Icon::Update, true, true));
  L.Frame(L.Add("PNGGLOBAL", "BTN_WEB", 30, 20, 4, LinkIcon(Icon::Web, false)), "26,0,2,0");
  L.Frame(L.Add("PNGGLOBAL", "BTN_CUSTOMER", 30, 20, 4, LinkIcon(Icon::Customer, false)), "26,0,2,0");
  L.Add("PNGGLOBAL", "BTN_UPDATE", 20, 20, 4, LinkIcon(Icon::Update, false, true));
  L.Add("PNGGLOBAL", "BTN_DLG_CLOSE", 28, 28, 4, Ghost(Icon::Close));
  L.Add("PNGGLOBAL", "ICON_SUCCESS", 48, 48, 1, Badge(true));
  L.Add("PNGGLOBAL", "icon_wechat", 30, 30, 1, DefaultHead());  // the caption's head picture
  L.Add("PNGGLOBAL", "ICON_FAIL", 48, 48, 1, Badge(false));
  L.Frame(L.Add("PNGGLOBAL", "btn_normal_v2", 88, 32, 4, Secondary()), "6,6,6,6");
  L.Frame(L.Add("PNGGLOBAL", "btn_strong_v2", 88, 32, 4, Primary()), "6,6,6,6");
  L.Frame(L.Add("PNGGLOBAL", "btn_normal_blackv2", 88, 32, 4, DarkButton(false)), "6,6,6,6");
  L.Frame(L.Add("PNGGLOBAL", "btn_strong_blackv2", 88, 32, 4, DarkButton(true)), "6,6,6,6");
  L.Add("PNGGLOBAL", "btn_close_black", 28, 28, 4, Ghost(Icon::Close, kSecondary));
  L.Add("PNGGLOBAL", "btn_close_white", 28, 28, 4, Ghost(Icon::Close, lightIcon));
  L.Add("PNGGLOBAL", "BTN_REFRESH", 28, 28, 4, Ghost(Icon::Refresh));
  L.Add("PNGGLOBAL", "bkg_load_fail", 120, 96, 1, LoadFail(false));
  L.Add("PNGGLOBAL", "bkg_load_fail_black", 120, 96, 1, LoadFail(true));
  L.Add("PNGGLOBAL", "btn_loadclose", 28, 28, 4, Ghost(Icon::Close));
  L.Add("PNGGLOBAL", "btn_loadclose_black", 28, 28, 4, Ghost(Icon::Close, lightIcon));
  L.Add("PNGGLOBAL", "star1", 24, 24, 1, Star(kSeparator));
  L.Add("PNGGLOBAL", "star2", 24, 24, 1, Star(kAccent));
  L.Frame(L.Add("PNGGLOBAL", "bg_tkpt_invite_comment", 40, 40, 1, ShadowRound(false)), "14,14,14,14");
  L.Add("PNGGLOBAL", "btn_tkpt_close", 28, 28, 4, Ghost(Icon::Close));

  // --- the toolkit's system skins (PNGSYSTEM) ---
  L.Frame(L.Add("PNGSYSTEM", "SYS_BORDER", 20, 20, 1, Panel(QColor(0, 0, 0, 0), kBorder, 0)), "2,2,2,2");
  L.Add("PNGSYSTEM", "SYS_CHECKBOX", 16, 16, 8, CheckBox(false));
  L.Add("PNGSYSTEM", "SYS_RADIO", 16, 16, 8, CheckBox(true));
  L.Add("PNGSYSTEM", "SYS_FOCUS_CHECKBOX", 16, 16, 8, CheckBox(false));
  L.Add("PNGSYSTEM", "SYS_FOCUS_RADIO", 16, 16, 8, CheckBox(true));
  L.Add("PNGSYSTEM", "SYS_DROPBTN", 16, 16, 4, RowIcon(Icon::ChevronDown));
  {
    auto& s = L.Add("PNGSYSTEM", "SYS_SCROLLBAR", 10, 80, 4, Scrollbar(true));
    s.skinKind = "scrollbar";
    s.margin = "3,3,3,3";
  }
  L.Add("PNGSYSTEM", "SYS_TREE_CHECKBOX", 16, 16, 8, CheckBox(false));
  L.Add("PNGSYSTEM", "SYS_TREE_TOGGLE", 16, 16, 4, TreeToggle());
  L.Add("PNGSYSTEM", "SYS_TREE_LINES", 16, 16, 1, [](QPainter& p, int, const QRectF& r) {
    p.fillRect(QRectF(r.center().x(), r.top(), 1, r.height()), kSeparator);
  });
  L.Frame(L.Add("PNGSYSTEM", "SYS_HEADER", 20, 32, 4, Header()), "2,2,2,2");
  L.Add("PNGSYSTEM", "SYS_SPLIT_VERT", 4, 16, 1, Solid(kSeparator));
  L.Add("PNGSYSTEM", "SYS_SPLIT_HORZ", 16, 4, 1, Solid(kSeparator));
  L.Frame(L.Add("PNGSYSTEM", "SYS_PROG_BKGND", 20, 8, 1, Bar(kTrack)), "4,0,4,0");
  L.Frame(L.Add("PNGSYSTEM", "SYS_PROG_BAR", 20, 8, 1, Bar(kAccent)), "4,0,4,0");
  // Upright bars swap the margins: 4 px at top and bottom, half of the 8 px width, and none at the
  // sides.
  L.Frame(L.Add("PNGSYSTEM", "SYS_VERT_PROG_BKGND", 8, 20, 1, VBar(kTrack)), "0,4,0,4");
  L.Frame(L.Add("PNGSYSTEM", "SYS_VERT_PROG_BAR", 8, 20, 1, VBar(kAccent)), "0,4,0,4");
  L.Add("PNGSYSTEM", "SYS_SLIDER_THUMB", 16, 16, 4, SliderThumb());
  L.Frame(L.Add("PNGSYSTEM", "SYS_TAB_PAGE", 20, 32, 4, TabPage()), "3,3,3,3");
  L.Add("PNGSYSTEM", "SYS_BTN_MINIMIZE", 30, 30, 4, Ghost(Icon::Minimize));
  L.Add("PNGSYSTEM", "SYS_BTN_RESTORE", 30, 30, 4, Ghost(Icon::Restore));
  L.Add("PNGSYSTEM", "SYS_BTN_CLOSE", 30, 30, 4, Ghost(Icon::Close, kSecondary, true));
  L.Add("PNGSYSTEM", "SYS_BTN_MAXIMIZE", 30, 30, 4, Ghost(Icon::Maximize));
  L.Add("PNGSYSTEM", "SYS_MENU_CHECK", 16, 16, 1, IconOnly(Icon::Tick, kAccent));
  L.Add("PNGSYSTEM", "SYS_MENU_ARROW", 16, 16, 1, IconOnly(Icon::ChevronRight, kSecondary));
  L.Add("PNGSYSTEM", "SYS_MENU_SEP", 16, 3, 1, [](QPainter& p, int, const QRectF& r) {
    p.fillRect(QRectF(r.left(), r.center().y(), r.width(), 1), kSeparator);
  });
  L.Frame(L.Add("PNGSYSTEM", "SYS_MENU_BORDER", 20, 20, 1, Panel(kPage, kBorder, 0)), "2,2,2,2");
  L.Frame(L.Add("PNGSYSTEM", "SYS_MENU_SKIN", 20, 28, 4, RowTint()), "2,2,2,2");
  L.Add("PNGSYSTEM", "SYS_ICONS", 32, 32, 4, SysIcons());
  L.Add("PNGSYSTEM", "SYS_WND_BKGND", 8, 8, 1, Solid(kPage));
  L.Add("PNGSYSTEM", "SYS_BTN_PREV", 16, 16, 4, RowIcon(Icon::ChevronLeft));
  L.Add("PNGSYSTEM", "SYS_BTN_NEXT", 16, 16, 4, RowIcon(Icon::ChevronRight));
  L.Add("PNGSYSTEM", "SYS_SPIN_DOWN", 16, 12, 4, RowIcon(Icon::ChevronDown));
  L.Add("PNGSYSTEM", "SYS_SPIN_UP", 16, 12, 4, RowIcon(Icon::ChevronUp));
  // The move is needed because list is a member of b: returning a member is not treated as a move
  // by itself and would copy the whole table.
  return std::move(b.list);
}

}  // namespace gen
