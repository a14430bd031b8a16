// qpx-imagegen --out FOLDER [--skins-extra FILE] [--global-skins-extra FILE]
//
// Draws every image of the program's skins at 100, 150 and 200 % into FOLDER, with:
//   images.idx        the resource index lines (TYPE NAME absolute-path) of everything drawn
//                     and of the three skin files below
//   skin.xml          the program's skins ("values:skin"): one skin per image and scale, then
//                     the colour skins of --skins-extra
//   global_skin.xml   the shared skins ("UIDEFGLOBAL:global_skin"), then --global-skins-extra
//   sys_skin.xml      the toolkit's system skins ("XML:SYS_XML_SKIN")
//   GIF/SKIN_GIF_LOADING.gif, ICON/ICON_LOGO.ico (16, 24, 29, 32, 48 px) and
//   icons/<N>/qorvapixcvt.png for the desktop launcher.
// Runs without a display: it paints into images only.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <Magick++.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Drawing.h"
#include "ImageTable.h"

namespace {

const int kScales[] = {100, 150, 200};

int Scaled(int v, int scale) { return static_cast<int>(std::lround(v * scale / 100.0)); }

QString ScaledName(const std::string& name, int scale) {
  return QString::fromStdString(scale == 100 ? name : name + "_" + std::to_string(scale));
}

QImage Render(const gen::ImageEntry& s, int scale) {
  QImage image(Scaled(s.width * s.frames, scale), Scaled(s.height, scale), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale / 100.0, scale / 100.0);
  for (int f = 0; f < s.frames; ++f) {
    p.save();
    const QRectF frame(f * s.width, 0, s.width, s.height);
    p.setClipRect(frame);
    s.draw(p, f, frame);
    p.restore();
  }
  return image;
}

QString ReadFile(const QString& path) {
  if (path.isEmpty()) return QString();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "qpx-imagegen: cannot read %s\n", qPrintable(path));
    std::exit(1);
  }
  return QString::fromUtf8(f.readAll());
}

bool WriteText(const QString& path, const QString& text) {
  QFile f(path + ".tmp");
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(text.toUtf8());
  f.close();
  QFile::remove(path);
  return QFile::rename(path + ".tmp", path);
}

// The body of an extra skins file: everything inside its <skin> element.
QString InnerSkins(const QString& xml) {
  const int open = xml.indexOf("<skin>");
  const int close = xml.lastIndexOf("</skin>");
  if (open < 0 || close < open) return QString();
  return xml.mid(open + 6, close - open - 6).trimmed();
}

QString SkinLine(const gen::ImageEntry& s, const std::string& skin, int scale) {
  QString line = QString("  <%1 name=\"%2\" src=\"%3:%4\" states=\"%5\" scale=\"%6\"")
                     .arg(QString::fromStdString(s.skinKind), QString::fromStdString(skin),
                          QString::fromStdString(s.type), ScaledName(s.name, scale))
                     .arg(s.skinKind == "scrollbar" ? 4 : s.frames)
                     .arg(scale);
  // Margins are in the image's own pixels: they grow with the variant's scale.
  if (!s.margin.empty()) {
    QStringList parts;
    for (const QString& v : QString::fromStdString(s.margin).split(','))
      parts << QString::number(Scaled(v.trimmed().toInt(), scale));
    line += QString(" margin=\"%1\"").arg(parts.join(','));
  }
  return line + "/>\n";
}

QImage DrawLogo(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = side / 32.0;
  p.scale(s, s);
  gen::FillRound(p, QRectF(1, 1, 30, 30), 7, gen::kAccent);
  // A picture: a sun and two hills in white, with a small converted-corner fold.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(19, 7, 6, 6));
  QPainterPath hills;
  hills.moveTo(5, 25);
  hills.lineTo(12.5, 13);
  hills.lineTo(18, 21);
  hills.lineTo(21, 17.5);
  hills.lineTo(27, 25);
  hills.closeSubpath();
  p.drawPath(hills);
  return image;
}

Magick::Image ToMagick(const QImage& src) {
  QImage rgba = src.convertToFormat(QImage::Format_RGBA8888);
  return Magick::Image(rgba.width(), rgba.height(), "RGBA", Magick::CharPixel, rgba.constBits());
}

void WriteLoadingGif(const QString& path) {
  // Accent dots: they read over the busy mask's dark veil and over the web dialog's white
  // loading panel alike. GIF keeps one transparent colour only.
  std::vector<Magick::Image> frames;
  const auto dots = [](QPainter& p, int frame, const QRectF& r) {
    const QPointF c = r.center();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
      const double a = i * M_PI / 6 - M_PI / 2;
      const int age = (frame - i + 12) % 12;
      const int alpha = age < 6 ? 255 - age * 30 : 0;
      if (alpha == 0) continue;
      p.setBrush(QColor(0x2F, 0x80, 0xED, alpha));
      p.drawEllipse(QPointF(c.x() + 28 * std::cos(a), c.y() + 28 * std::sin(a)), 5, 5);
    }
  };
  for (int f = 0; f < 12; ++f) {
    QImage image(80, 80, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    dots(p, f, QRectF(0, 0, 80, 80));
    p.end();
    Magick::Image frame = ToMagick(image);
    frame.animationDelay(8);  // hundredths of a second
    frame.gifDisposeMethod(Magick::BackgroundDispose);
    frames.push_back(frame);
  }
  Magick::writeImages(frames.begin(), frames.end(), ("gif:" + path).toStdString());
}

void WriteIcon(const QString& path) {
  std::vector<Magick::Image> sizes;
  // Every size the desktop may ask for: those installed for the launcher and the small ones.
  for (int side : {16, 24, 29, 32, 48, 64, 128, 256}) sizes.push_back(ToMagick(DrawLogo(side)));
  Magick::writeImages(sizes.begin(), sizes.end(), ("ico:" + path).toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  Magick::InitializeMagick(argv[0]);
  QString out, extraSkins, extraGlobal;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--out")) out = QString::fromLocal8Bit(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--skins-extra")) extraSkins = QString::fromLocal8Bit(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--global-skins-extra")) extraGlobal = QString::fromLocal8Bit(argv[i + 1]);
  }
  if (out.isEmpty()) {
    std::fprintf(stderr, "usage: qpx-imagegen --out FOLDER [--skins-extra FILE] [--global-skins-extra FILE]\n");
    return 2;
  }
  QDir dir(out);
  dir.mkpath(".");
  out = dir.absolutePath();

  QString index, skins, global, system;
  for (const gen::ImageEntry& s : gen::AllImages()) {
    const QString type = QString::fromStdString(s.type);
    dir.mkpath(type);
    for (int scale : kScales) {
      const QString file = out + "/" + type + "/" + ScaledName(s.name, scale) + ".png";
      if (!Render(s, scale).save(file, "PNG")) {
        std::fprintf(stderr, "qpx-imagegen: cannot write %s\n", qPrintable(file));
        return 1;
      }
      index += QString("%1 %2 %3\n").arg(type, ScaledName(s.name, scale), file);
      QString& target = s.type == "PNGGLOBAL" ? global : s.type == "PNGSYSTEM" ? system : skins;
      for (const std::string& skin : s.skins) target += SkinLine(s, skin, scale);
    }
  }

  dir.mkpath("GIF");
  dir.mkpath("ICON");
  WriteLoadingGif(out + "/GIF/SKIN_GIF_LOADING.gif");
  index += QString("GIF SKIN_GIF_LOADING %1/GIF/SKIN_GIF_LOADING.gif\n").arg(out);
  WriteIcon(out + "/ICON/ICON_LOGO.ico");
  index += QString("ICON ICON_LOGO %1/ICON/ICON_LOGO.ico\n").arg(out);
  for (int side : {16, 32, 48, 128, 256}) {
    const QString folder = QString("icons/%1").arg(side);
    dir.mkpath(folder);
    DrawLogo(side).save(out + "/" + folder + "/qorvapixcvt.png", "PNG");
  }
  skins += "  <gif name=\"skin_gif_loading\" src=\"GIF:SKIN_GIF_LOADING\"/>\n";

  const QString head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Written by qpx-imagegen; do not edit. -->\n<skin>\n";
  const QString tail = "</skin>\n";
  const QString extra = InnerSkins(ReadFile(extraSkins));
  const QString extraG = InnerSkins(ReadFile(extraGlobal));
  if (!WriteText(out + "/skin.xml", head + skins + (extra.isEmpty() ? "" : "  " + extra + "\n") + tail) ||
      !WriteText(out + "/global_skin.xml", head + global + (extraG.isEmpty() ? "" : "  " + extraG + "\n") + tail) ||
      !WriteText(out + "/sys_skin.xml", head + system + tail) ||
      !WriteText(out + "/images.idx", index + QString("VALUES SKIN %1/skin.xml\nUIDEFGLOBAL GLOBAL_SKIN %1/global_skin.xml\n"
                                                           "XML SYS_XML_SKIN %1/sys_skin.xml\n").arg(out))) {
    std::fprintf(stderr, "qpx-imagegen: cannot write the index or the skin files\n");
    return 1;
  }
  return 0;
}
