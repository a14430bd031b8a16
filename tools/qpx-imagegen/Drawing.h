#pragma once
// The drawing primitives of the program's one flat look: colours, states and line icons.
// Every function draws in 100 % coordinates; the caller scales the painter.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace gen {

// The palette.
inline const QColor kAccent{0x2F, 0x80, 0xED};
inline const QColor kAccentHover{0x4A, 0x93, 0xF0};
inline const QColor kAccentPushed{0x1F, 0x6A, 0xD0};
inline const QColor kHeading{0x1B, 0x1B, 0x1B};
inline const QColor kBody{0x33, 0x33, 0x33};
inline const QColor kSecondary{0x66, 0x66, 0x66};
inline const QColor kHint{0x99, 0x99, 0x99};
inline const QColor kError{0xFF, 0x42, 0x42};
inline const QColor kSeparator{0xD7, 0xD9, 0xDE};
inline const QColor kBorder{0xDD, 0xDD, 0xDD};
inline const QColor kPage{0xFF, 0xFF, 0xFF};
inline const QColor kWindow{0xF5, 0xF6, 0xF8};
inline const QColor kTrack{0xEE, 0xEE, 0xEE};
inline const QColor kSuccess{0x27, 0xAE, 0x60};
inline const QColor kHoverTint{0xF2, 0xF6, 0xFD};
inline const QColor kPushedTint{0xE3, 0xEC, 0xFB};

// Frame order of every state strip: normal, hover, pushed/checked, disabled.
enum State { Normal = 0, Hover = 1, Pushed = 2, Disabled = 3 };

QColor WithAlpha(QColor c, double alpha);
QColor AccentFor(int state);

enum class Icon {
  None, Close, Minimize, Maximize, Restore, Menu, Web, Customer, Update, Refresh, Trash, Folder,
  Plus, Play, Stop, Retry, ChevronDown, ChevronUp, ChevronLeft, ChevronRight, Search, Tick,
  Image, Minus, Info, Warning, Question
};

// A line icon in the box (1.5 px strokes at 16 px, scaled with the box).
void DrawIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& colour);

void FillRound(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& frame = QColor());
void DrawSuccessBadge(QPainter& p, const QRectF& box);
void DrawFailBadge(QPainter& p, const QRectF& box);
void DrawStar(QPainter& p, const QRectF& box, const QColor& fill);

}  // namespace gen
