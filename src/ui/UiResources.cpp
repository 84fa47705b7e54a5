/*
 * Turns compiled-in SVG resources into icons of several sizes: SvgIcon first makes sure the
 * resource bundle is registered, then renders one SVG onto a transparent pixmap for each of seven
 * sizes.
 */
#include "ui/UiResources.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitIconsQrc() { Q_INIT_RESOURCE(icons); }

namespace lk {

void InitUiResources() {
  // A function-local static runs the registration only on the first call, and C++ makes that first
  // initialization thread-safe.
  static const bool done = (InitIconsQrc(), true);
  (void)done;
}

QIcon SvgIcon(const QString& name) {
  InitUiResources();
  const QString path = QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
  if (!QFile::exists(path)) return {};
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  QIcon icon;
  for (const int size : {16, 20, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace lk
