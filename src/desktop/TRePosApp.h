#pragma once
// Window placement: saves a window's position, size, monitor and maximized state and
// restores them at the next start. Qt-free: the window code hands in the monitors' work
// areas and the window's current bounds and state, and applies the rectangle and state
// that come back. Stores: the settings registry (a sub-key of InifileName), an INI file,
// or a stream of little-endian integers.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace lk {

class Registry;

enum TReposMonitor : int32_t { rposPrimary = 0, rposSecondary = 1 };

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A rectangle in screen (virtual desktop) coordinates.
struct TRepRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TRepRect&) const = default;
};

// One monitor, in the order the system lists them (QGuiApplication::screens()); Bounds
// is best its work area (QScreen::availableGeometry()).
struct TRepMonitor {
  TRepRect Bounds;
  bool Primary = false;
};

// The window as the window code sees it (outer bounds), and as it should become.
struct TRepWindow {
  TRepRect Bounds;
  TWindowState State = TWindowState::wsNormal;
  bool Sizeable = true;  // a border the user can drag
  bool operator==(const TRepWindow&) const = default;
};

// The stored values; the defaults are those of missing values.
struct TRepStoredPosition {
  int32_t ShowCmd = 0;  // 1: was maximized
  int32_t Top = -1;
  int32_t Left = -1;
  int32_t Width = -1;
  int32_t Height = -1;
  int32_t Monitor = 0;  // 1: was not on the primary monitor
  bool operator==(const TRepStoredPosition&) const = default;
};

class TRePosApp {
 public:
  // registry: the settings store used unless an INI file or a stream is asked for.
  explicit TRePosApp(Registry& registry);

  std::string LeftName = "Left";
  std::string TopName = "Top";
  std::string HeightName = "Height";
  std::string WidthName = "Width";
  // Registry key path (default "\Software\My Application") or INI file path (default:
  // the program file's path with ".ini"), by the store in use.
  std::string InifileName;
  std::string SectionName = "WindowPosition";
  std::string WindowStateName = "ShowCmd";
  bool AllowMaximized = false;
  // The monitor the window was put on by the last restore.
  TReposMonitor Monitor = rposPrimary;

  // Reads the chosen store (stream when from_stream and stream is given, else INI when
  // from_ini, else registry) and returns where and how to show window.
  TRepWindow RestorePosition(bool from_ini, bool from_stream, std::istream* stream,
                             const TRepWindow& window, const std::vector<TRepMonitor>& monitors);
  // Saves window unless it is minimized, or maximized without AllowMaximized. Errors are
  // swallowed.
  void SavePosition(bool to_ini, const TRepWindow& window,
                    const std::vector<TRepMonitor>& monitors);

  // The pieces, for the window code and tests.
  TRepStoredPosition ReadStored(bool from_ini, bool from_stream, std::istream* stream);
  // The placement arithmetic; sets Monitor.
  TRepWindow Place(const TRepStoredPosition& stored, const TRepWindow& window,
                   const std::vector<TRepMonitor>& monitors);
  // The values SavePosition writes, or nothing when it writes nothing. Width, Height and
  // the rest are not given for a maximized window (only ShowCmd is written then).
  std::optional<TRepStoredPosition> ToStore(const TRepWindow& window,
                                            const std::vector<TRepMonitor>& monitors) const;

  // Stream form: ShowCmd, Top, Left, Height, Width as 32-bit little-endian integers,
  // then one optional Monitor byte. Short or unreadable streams give the defaults.
  static TRepStoredPosition ReadStream(std::istream& in);
  static void WriteStream(std::ostream& out, const TRepStoredPosition& values);

  // The INI file used when InifileName is empty.
  static std::string DefaultIniFileName();

 private:
  TRepStoredPosition ReadRegistry();
  TRepStoredPosition ReadIni();
  void WriteRegistry(const TRepStoredPosition& values, bool maximized);
  void WriteIni(const TRepStoredPosition& values, bool maximized);

  Registry& registry_;
};

}  // namespace lk
