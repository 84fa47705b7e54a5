#pragma once
// The compiled-in images of the main window and the tray.
#include <QIcon>
#include <QString>

namespace lk {

// Registers the resources of lk_ui; safe to call more than once.
void InitUiResources();

// An icon drawn from the SVG ":/icons/<name>.svg", rendered at the usual small sizes, so
// no SVG icon-engine plug-in is needed at run time. A missing image gives a null icon.
QIcon SvgIcon(const QString& name);

}  // namespace lk
