#pragma once
// What one run of the external updater reported, and what the caller makes of it.
namespace lk {

struct TUpdateRunResult {
  bool Ran = false;  // the updater was started and has ended (or the wait was given up)
  bool CheckDone = false;
  bool RestartNeeded = false;
  double CheckDate = 0.0;  // days since 30 December 1899; 0 = none reported

  // The LastUpdate to store after a run: the reported date, or now when none came.
  double NewLastUpdate(double now) const {
    return Ran && CheckDone && CheckDate != 0.0 ? CheckDate : now;
  }
  // Whether the user is to be told to restart the program.
  bool RestartAsked() const { return Ran && CheckDone && RestartNeeded; }
};

}  // namespace lk
